#include "platform/text_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

#include "shared/file_text.h"
#include "shared/search_path.h"

namespace korvane {
namespace {

// Our own programs: the desktop may hand decks to them, which would run a deck where the
// user asked to read it.
constexpr const char* kOwnPrograms[] = {"korvane", "wendrak"};

std::string variableOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : fallback;
}

std::vector<std::string> folderList(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    std::istringstream list(value != nullptr && *value != '\0' ? value : fallback);
    std::vector<std::string> folders;
    for (std::string folder; std::getline(list, folder, ':');) {
        if (!folder.empty() && folder.front() == '/') {
            folders.push_back(folder);
        }
    }
    return folders;
}

std::string home() {
    return variableOr("HOME", "/");
}

// The program `name` names: itself when it holds a slash, else the first match along PATH.
// A folder or a file without the right to run it is no program, whatever its name.
std::optional<std::string> programNamed(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return isExecutableFile(name) ? std::optional<std::string>(name) : std::nullopt;
    }
    std::string found = findProgram(name, searchPath());
    return found.empty() ? std::nullopt : std::optional<std::string>(std::move(found));
}

bool isOwnProgram(const std::string& program) {
    std::vector<std::string> names{program.substr(program.rfind('/') + 1)};
    if (char* resolved = realpath(program.c_str(), nullptr)) {
        const std::string path = resolved;
        std::free(resolved);
        names.push_back(path.substr(path.rfind('/') + 1));
    }
    return std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return std::find(std::begin(kOwnPrograms), std::end(kOwnPrograms), name) !=
               std::end(kOwnPrograms);
    });
}

// $VISUAL may name a terminal editor, which would open in no window at all; only one of the
// graphical candidates, given alone by name or path, is taken.
std::optional<std::string> visualEditor() {
    const char* visual = std::getenv("VISUAL");
    if (visual == nullptr || *visual == '\0') {
        return std::nullopt;
    }
    const std::string value = visual;
    if (value.find_first_of(" \t") != std::string::npos) {
        return std::nullopt;
    }
    const std::string name = value.substr(value.rfind('/') + 1);
    const auto& candidates = textEditorCandidates();
    if (std::find(candidates.begin(), candidates.end(), name) == candidates.end()) {
        return std::nullopt;
    }
    return value;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The keys of one group of a desktop-style file (mimeapps.list, a .desktop entry).
std::vector<std::pair<std::string, std::string>> groupOf(const std::string& file,
                                                         const std::string& group) {
    std::vector<std::pair<std::string, std::string>> keys;
    std::istringstream lines(readFileText(file));
    bool inGroup = false;
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inGroup = line == "[" + group + "]";
        } else if (const auto equals = line.find('='); inGroup && equals != std::string::npos) {
            keys.emplace_back(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
        }
    }
    return keys;
}

// The desktop's default applications for plain text, most important first, as the
// mimeapps.list files in their order of precedence name them.
std::vector<std::string> desktopDefaults(const std::string& dataHome,
                                         const std::vector<std::string>& dataDirs) {
    std::vector<std::string> desktops;
    std::istringstream current(
        std::getenv("XDG_CURRENT_DESKTOP") != nullptr ? std::getenv("XDG_CURRENT_DESKTOP") : "");
    for (std::string desktop; std::getline(current, desktop, ':');) {
        std::transform(desktop.begin(), desktop.end(), desktop.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        desktops.push_back(desktop);
    }
    std::vector<std::string> lists;
    const auto addFolder = [&](const std::string& folder) {
        for (const std::string& desktop : desktops) {
            lists.push_back(folder + "/" + desktop + "-mimeapps.list");
        }
        lists.push_back(folder + "/mimeapps.list");
    };
    addFolder(variableOr("XDG_CONFIG_HOME", home() + "/.config"));
    for (const std::string& folder : folderList("XDG_CONFIG_DIRS", "/etc/xdg")) {
        addFolder(folder);
    }
    addFolder(dataHome + "/applications");
    for (const std::string& folder : dataDirs) {
        addFolder(folder + "/applications");
    }
    std::vector<std::string> ids;
    for (const std::string& list : lists) {
        for (const auto& [key, value] : groupOf(list, "Default Applications")) {
            if (key != "text/plain") {
                continue;
            }
            std::istringstream entries(value);
            for (std::string id; std::getline(entries, id, ';');) {
                id = trimmed(id);
                if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) {
                    ids.push_back(id);
                }
            }
        }
    }
    return ids;
}

// The program a desktop entry starts: the first word of its Exec line. Entries that run in a
// terminal or are hidden open no window of their own and count as none.
std::optional<std::string> entryProgram(const std::string& id, const std::string& dataHome,
                                        const std::vector<std::string>& dataDirs) {
    std::vector<std::string> folders{dataHome};
    folders.insert(folders.end(), dataDirs.begin(), dataDirs.end());
    for (const std::string& folder : folders) {
        const std::string file = folder + "/applications/" + id;
        const auto keys = groupOf(file, "Desktop Entry");
        if (keys.empty()) {
            continue;
        }
        std::string exec;
        for (const auto& [key, value] : keys) {
            if ((key == "Terminal" || key == "Hidden") && value == "true") {
                return std::nullopt;
            }
            if (key == "Exec" && exec.empty()) {
                exec = value;
            }
        }
        if (!exec.empty() && exec.front() == '"') {
            const auto close = exec.find('"', 1);
            return close == std::string::npos ? std::nullopt
                                              : std::optional(exec.substr(1, close - 1));
        }
        const std::string program = exec.substr(0, exec.find_first_of(" \t"));
        return program.empty() ? std::nullopt : std::optional(program);
    }
    return std::nullopt;
}

// How each editor is told the line to show, as its own command line takes it.
enum class LineOption { None, Plus, LineThenNumber, LineEquals, JumpEquals };

LineOption lineOptionOf(const std::string& name) {
    static const std::pair<const char*, LineOption> kOptions[] = {
        {"gedit", LineOption::Plus},          {"xed", LineOption::Plus},
        {"pluma", LineOption::Plus},          {"geany", LineOption::Plus},
        {"featherpad", LineOption::Plus},     {"fpad", LineOption::Plus},
        {"kate", LineOption::LineThenNumber}, {"kwrite", LineOption::LineThenNumber},
        {"mousepad", LineOption::LineEquals}, {"leafpad", LineOption::JumpEquals},
        // gnome-text-editor opens a file at its start, whatever else it is given.
    };
    for (const auto& [editor, option] : kOptions) {
        if (name == editor) {
            return option;
        }
    }
    return LineOption::None;
}

}  // namespace

std::vector<std::string> textEditorArgumentsAt(const std::string& program, const std::string& file,
                                               int line) {
    LineOption option = lineOptionOf(program.substr(program.rfind('/') + 1));
    // A link named otherwise ("editor" to gedit) still starts the editor it points to.
    if (option == LineOption::None && program.find('/') != std::string::npos) {
        if (char* resolved = realpath(program.c_str(), nullptr)) {
            const std::string path = resolved;
            std::free(resolved);
            option = lineOptionOf(path.substr(path.rfind('/') + 1));
        }
    }
    if (line < 1) {
        option = LineOption::None;
    }
    const std::string number = std::to_string(line);
    switch (option) {
        case LineOption::Plus:
            return {"+" + number, file};
        case LineOption::LineThenNumber:
            return {"--line", number, file};
        case LineOption::LineEquals:
            return {"--line=" + number, file};
        case LineOption::JumpEquals:
            return {"--jump=" + number, file};
        case LineOption::None:
            break;
    }
    return {file};
}

const std::vector<std::string>& textEditorCandidates() {
    static const std::vector<std::string> candidates{
        "gnome-text-editor", "gedit", "kate",   "kwrite", "mousepad", "xed", "pluma",
        "featherpad",        "geany", "leafpad"};
    return candidates;
}

TextEditorChoice chooseTextEditor() {
    TextEditorChoice choice;
    const auto take = [&choice](const std::string& name) {
        choice.searched.push_back(name);
        auto found = programNamed(name);
        if (found && !isOwnProgram(*found)) {
            choice.program = std::move(*found);
            return true;
        }
        return false;
    };
    if (const auto visual = visualEditor(); visual && take(*visual)) {
        return choice;
    }
    // The desktop's own choice for plain text, never its opener, which may hand a deck to
    // whatever the desktop pairs with its type (our launcher, for one).
    const std::string dataHome = variableOr("XDG_DATA_HOME", home() + "/.local/share");
    const std::vector<std::string> dataDirs =
        folderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    for (const std::string& id : desktopDefaults(dataHome, dataDirs)) {
        const std::optional<std::string> program = entryProgram(id, dataHome, dataDirs);
        if (!program) {
            choice.searched.push_back(id);
            continue;
        }
        if (std::find(choice.searched.begin(), choice.searched.end(), *program) ==
                choice.searched.end() &&
            take(*program)) {
            return choice;
        }
    }
    for (const std::string& candidate : textEditorCandidates()) {
        if (std::find(choice.searched.begin(), choice.searched.end(), candidate) ==
                choice.searched.end() &&
            take(candidate)) {
            return choice;
        }
    }
    return choice;
}

}  // namespace korvane
