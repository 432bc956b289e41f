/*
 * Settles a program's command line before the toolkit starts, on the text of the arguments and a
 * few environment variables alone. One function reduces an argument to its bare option name, and
 * the scans look that name up in two fixed tables to tell which arguments pass and which also use
 * up the next one. The last function ties the steps together: options are answered first, then the
 * display is checked, and an exit status comes back if either ends the run. The operand helpers
 * are separate steps for callers, and no state is kept between calls.
 */
#include "shared/program_options.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>

namespace korvane {
namespace {

// The toolkit's options that take a value in the next argument (or after "=").
constexpr std::array<std::string_view, 14> kToolkitOptionsWithValue{
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "name",          "title"};
// A name listed here passes without using up the next argument. A "=value" attached to it passes
// too, as the name is cut at the "=".
constexpr std::array<std::string_view, 7> kToolkitFlags{
    "reverse", "widgetcount", "nograb", "dograb", "sync", "qmljsdebugger", "testability"};

// The option's name without its dashes and any "=value"; empty for no option.
std::string_view optionName(std::string_view argument) {
    // A lone "-" is too short to be an option and so counts as an operand.
    if (argument.size() < 2 || argument.front() != '-') {
        return {};
    }
    // "-style=NAME" and "--style" both give "style". "--" alone gives an empty name, the same as
    // an operand, so callers test for it first. The result is a view into the argument and must
    // not outlive it.
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

bool contains(const auto& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The `about` text gets its line end here, but `options` goes in as it is: its last line must
// bring its own, or the next sentence would run on in it.
std::string helpText(const ProgramDescription& program) {
    const std::string name(program.name);
    const std::string operand(program.operand);
    return "Usage: " + name + " [OPTION]... [" + operand + "]\n" + std::string(program.about) +
           "\n"
           "Options:\n"
           "  --help       show this help and exit\n"
           "  --version    show the version and exit\n"
           "  --           end of the options: what follows is the " +
           operand +
           ",\n"
           "               even when it begins with \"-\"\n" +
           std::string(program.options) +
           "The toolkit's own options, such as -platform offscreen, may come before the " +
           operand + ".\n";
}

}  // namespace

std::string_view programVersion() {
    return KORVANE_VERSION;
}

std::optional<EarlyAnswer> answerOptions(const std::vector<std::string>& arguments,
                                         const ProgramDescription& program) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            break;
        }
        // Compared before the table lookup, since "help" is in neither table. Only this exact
        // spelling counts: "-help" is an unknown option. The first argument that settles the
        // matter wins.
        if (argument == "--help") {
            return EarlyAnswer{0, helpText(program), {}};
        }
        if (argument == "--version") {
            return EarlyAnswer{
                0, std::string(program.name) + " " + std::string(programVersion()) + "\n", {}};
        }
        const std::string_view name = optionName(argument);
        if (name.empty()) {
            continue;
        }
        if (contains(kToolkitOptionsWithValue, name)) {
            // In "-platform offscreen" the value is skipped unread, so in "-title --help" the
            // second word is a title, not a request. With "=" the value is in the same argument.
            if (argument.find('=') == std::string::npos) {
                ++i;
            }
            continue;
        }
        if (contains(kToolkitFlags, name)) {
            continue;
        }
        return EarlyAnswer{2,
                           {},
                           std::string(program.name) + ": unknown option " + argument + " (" +
                               std::string(program.name) + " --help lists the options)\n"};
    }
    return std::nullopt;
}

std::vector<std::string> operandsOf(std::vector<std::string> arguments) {
    // Only the first "--" goes; a later one is an operand like any other.
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    if (end != arguments.end()) {
        arguments.erase(end);
    }
    return arguments;
}

std::string pathOfOperands(const std::vector<std::string>& operands) {
    std::string path;
    for (const std::string& operand : operands) {
        // "my" and "plot.raw" give "my plot.raw". Each gap becomes one blank, however many were
        // typed.
        path += (path.empty() ? "" : " ") + operand;
    }
    return path;
}

std::vector<std::string> operandsWithoutToolkitOptions(const std::vector<std::string>& arguments) {
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            operands.insert(operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                            arguments.end());
            break;
        }
        const std::string_view name = optionName(argument);
        // An option that matches neither branch is dropped by itself, and the argument after it is
        // still looked at.
        if (name.empty()) {
            operands.push_back(argument);
        } else if (contains(kToolkitOptionsWithValue, name) &&
                   argument.find('=') == std::string::npos) {
            ++i;
        }
    }
    return operands;
}

std::optional<std::string> missingDisplay(
    const std::vector<std::string>& arguments,
    const std::function<const char*(const char*)>& environment) {
#ifdef _WIN32
    (void)arguments;
    (void)environment;
    return std::nullopt;
#else
    const auto variable = [&environment](const char* name) {
        // An unset variable comes as null, which a std::string must not be built from; unset and
        // empty count alike from here on.
        const char* value = environment(name);
        return std::string(value != nullptr ? value : "");
    };
    std::string platform = variable("QT_QPA_PLATFORM");
    for (std::size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
        if (optionName(arguments[i]) == "platform") {
            const std::size_t equals = arguments[i].find('=');
            if (equals != std::string::npos) {
                platform = arguments[i].substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // Stepping onto the value keeps it from being read as an option itself. A later
                // -platform overrides an earlier one, and a last one without a value changes
                // nothing.
                platform = arguments[++i];
            }
        }
    }
    const bool x11 = !variable("DISPLAY").empty();
    const bool wayland = !variable("WAYLAND_DISPLAY").empty();
    // A list of platforms to try in turn ("wayland;xcb"), each perhaps with arguments
    // ("xcb:nograb"); the default is X11 or Wayland, whichever is there.
    std::string_view rest = platform;
    for (;;) {
        const std::string_view entry = rest.substr(0, rest.find(';'));
        const std::string_view name = entry.substr(0, entry.find(':'));
        // Any other name, such as "offscreen", is taken to open without either variable. With only
        // DISPLAY set, "wayland;xcb:nograb" fails on its first entry and opens on "xcb".
        const bool opens = name.empty()                  ? x11 || wayland
                           : name == "xcb"               ? x11
                           : name.starts_with("wayland") ? wayland
                                                         : true;
        if (opens) {
            return std::nullopt;
        }
        // No ";" was left, so this was the last entry. The test must come before the removal
        // below, which would otherwise go one past the view's end.
        if (entry.size() == rest.size()) {
            break;
        }
        rest.remove_prefix(entry.size() + 1);
    }
    return platform.empty()
               ? std::string(
                     "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are "
                     "not set)")
               : "cannot open a window: no display for the platform " + platform;
#endif
}

std::optional<int> answerBeforeWindow(const std::vector<std::string>& arguments,
                                      const ProgramDescription& program) {
    // Comes before the display check so that --help and --version work without a display.
    if (const std::optional<EarlyAnswer> answer = answerOptions(arguments, program)) {
        std::cout << answer->standardOutput << std::flush;
        std::cerr << answer->standardError << std::flush;
        return answer->exitStatus;
    }
    if (const std::optional<std::string> reason = missingDisplay(arguments, std::getenv)) {
        std::cerr << program.name << ": " << *reason << std::endl;
        return 1;
    }
    return std::nullopt;
}

}  // namespace korvane
