#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/automation.h"

// The line format spoken with a local automation server (docs/automation-protocol.md): how
// values travel in a request and how a reply reads. No descriptors, no processes.
namespace korvane::automation_wire {

inline constexpr int kProtocolVersion = 1;
// A reply line longer than this is a broken server, not a reply to wait for.
inline constexpr std::size_t kMaxReplyLine = std::size_t{64} * 1024;

// Every byte outside the unreserved set becomes %XX, so a token never holds a blank, a line
// break or anything a shell would expand.
std::string percentEncode(std::string_view bytes);

// %XX escapes decoded, other bytes taken as they are; false for a '%' that does not start an
// escape.
bool percentDecode(std::string_view text, std::string& decoded);

// A request's argument: "b:1", "b:0" or "s:" and the percent-encoded string.
std::string encodeValue(const AutomationValue& value);

// A short, printable piece of an unreadable reply for an error text.
std::string excerpt(std::string_view line);

// What a reply line (without its line end) says.
enum class ReplyKind { Done, Handle, Refused, Unreadable };
struct Reply {
    ReplyKind kind = ReplyKind::Unreadable;
    // The handle of "OK <handle>", or the decoded text of a refusal (possibly empty).
    std::string value;
};

// A reply to a request that yields a handle (`wantHandle`) or nothing; a refusal ("ERR" and
// its text) is read either way.
Reply readReply(std::string_view line, bool wantHandle);

}  // namespace korvane::automation_wire
