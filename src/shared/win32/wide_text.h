/*
 * Converts text between an 8-bit code page and wide characters, asking the system for the length
 * first and then filling a string of that size.
 */
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace korvane::win32 {

// Text of an 8-bit code page (CP_ACP, CP_UTF8) as the system's wide characters, and back.
inline std::wstring toWide(std::string_view text, UINT codePage) {
    // The system call treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    // Given an explicit size, the call counts no closing null, so the result holds the text alone.
    // In UTF-8 the two bytes C3 A9 become one wide character.
    const int length =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        length);
    return result;
}

inline std::string fromWide(std::wstring_view text, UINT codePage) {
    if (text.empty()) {
        return {};
    }
    const int length = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        length, nullptr, nullptr);
    return result;
}

}  // namespace korvane::win32
