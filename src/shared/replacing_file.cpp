// What both systems' replacing files share.
#include "shared/replacing_file.h"

namespace korvane {

void replaceWhole(const std::string& path, std::string_view content, Durability durability,
                  Attributes attributes) {
    ReplacingFile file(path, durability, attributes);
    file.write(content);
    // Has to come last: if write() throws, the file is dropped without a commit and the target
    // keeps its old content.
    file.commit();
}

std::optional<std::string> tryReplaceWhole(const std::string& path, std::string_view content,
                                           Durability durability, Attributes attributes) {
    try {
        replaceWhole(path, content, durability, attributes);
        return std::nullopt;
    } catch (const ReplaceError& error) {
        // The text is copied into the returned string before the exception goes. Exceptions other
        // than ReplaceError still reach the caller.
        return error.what();
    }
}

}  // namespace korvane
