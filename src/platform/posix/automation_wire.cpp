/*
 * Turns values into tokens for a one-line request and a reply line into a Reply. percentEncode
 * serves both encodeValue and excerpt; readReply uses percentDecode for the text of a refusal and
 * isHandle for the number after "OK". A line that fits none of the expected forms becomes a
 * default Reply, whose kind is Unreadable.
 */
#include "platform/posix/automation_wire.h"

#include <algorithm>

namespace korvane::automation_wire {
namespace {

// Handles are decimal numbers below one billion.
constexpr std::size_t kMaxHandleDigits = 9;

// "%" is outside the set, so it is sent as "%25" and decoding stays unambiguous.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '~' || c == '/' || c == '-';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The handle stays text and goes back as received, so "007" remains "007".
bool isHandle(std::string_view text) {
    if (text.empty() || text.size() > kMaxHandleDigits) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string percentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size());
    for (const char ch : bytes) {
        // Without the cast a negative char would index kHex out of range. 0xE9 gives 14 and 9, so
        // "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

bool percentDecode(std::string_view text, std::string& decoded) {
    decoded.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must be there: "%4" fails (2 >= 2), "%41" passes and gives 4 * 16 + 1 = 65,
        // an "A".
        if (i + 2 >= text.size()) {
            return false;
        }
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string encodeValue(const AutomationValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) {
        return *flag ? "b:1" : "b:0";
    }
    return "s:" + percentEncode(std::get<std::string>(value));
}

std::string excerpt(std::string_view line) {
    constexpr std::size_t kShown = 60;
    // Cut before encoding, so no escape is split; 60 bytes give at most 180 characters.
    std::string shown = percentEncode(line.substr(0, kShown));
    if (line.size() > kShown) {
        shown += "...";
    }
    return shown;
}

Reply readReply(std::string_view line, bool wantHandle) {
    if (line.substr(0, 3) == "ERR" && (line.size() == 3 || line[3] == ' ')) {
        Reply refusal{ReplyKind::Refused, {}};
        // For a bare "ERR" this takes substr(3), which is empty; substr(4) would throw.
        if (!percentDecode(line.substr(std::min<std::size_t>(line.size(), 4)), refusal.value)) {
            return {};
        }
        return refusal;
    }
    if (!wantHandle && line == "OK") {
        return {ReplyKind::Done, {}};
    }
    if (wantHandle && line.substr(0, 3) == "OK " && isHandle(line.substr(3))) {
        return {ReplyKind::Handle, std::string(line.substr(3))};
    }
    return {};
}

}  // namespace korvane::automation_wire
