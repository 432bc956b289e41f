#include "shared/text_encoding.h"

#include <windows.h>

namespace korvane {
namespace {

std::string converted(std::string_view text, UINT from, UINT to) {
    if (text.empty()) {
        return {};
    }
    const int wideLength =
        MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        wideLength);
    const int length =
        WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(to, 0, wide.data(), wideLength, result.data(), length, nullptr, nullptr);
    return result;
}

}  // namespace

std::string utf8ToProgramText(std::string_view utf8) {
    return converted(utf8, CP_UTF8, CP_ACP);
}

std::string programTextToUtf8(std::string_view text) {
    return converted(text, CP_ACP, CP_UTF8);
}

}  // namespace korvane
