/*
 * Checks where settings, scratch files, exports, examples and views go for a given program folder
 * and set of base directories, and the functions that make, refresh and probe such places. Most
 * tests build a Scratch tree, call the code under test and note mismatches in a Checks object.
 * They do so because the body may run in a forked child, whose gtest failures the parent would not
 * see: asOrdinaryUser carries the noted text back and fails the test there. A body passed to it
 * should therefore report through Checks and not through EXPECT macros.
 */
#include "shared/user_folders.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shared/file_text.h"
#include "shared/ini_file.h"
#include "shared/settings.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// What went wrong in a child process, one line each.
class Checks {
  public:
    // Only a failed check leaves text, so an empty failures() means that each check passed.
    void expect(bool passed, const std::string& what) {
        if (!passed) {
            failures_ << what << '\n';
        }
    }
    // Value is deduced from both arguments, so they must have the same type; that is why callers
    // write std::string(...) and mode_t{0700}. The type also needs an operator<<, and modes print
    // in decimal: 0700 appears as 448.
    template <typename Value>
    void expectEqual(const Value& actual, const Value& expected, const std::string& what) {
        std::ostringstream text;
        text << what << ": got '" << actual << "', expected '" << expected << "'";
        expect(actual == expected, text.str());
    }
    std::string failures() const { return failures_.str(); }

  private:
    std::ostringstream failures_;
};

// A fresh folder made (and removed) by whoever runs the checks, open for others to pass.
class Scratch {
  public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "korvane-folders-XXXXXX").string();
        // mkdtemp puts the real name into the buffer it is given, so the pattern has to be a
        // writable string and can be taken as the root only afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = pattern;
        // mkdtemp makes the folder with mode 0700. Left like that, a child running as nobody could
        // not even reach the folder of root's that one test hands to it.
        chmod(root_.c_str(), 0755);
    }
    ~Scratch() {
        // A read-only folder of a case would keep its content.
        std::error_code ignored;
        // Deleting an entry takes write and search permission on its folder, and cases leave
        // folders at 0555. The iterator hands out a folder before going into it, so the rights are
        // added in time for the descent as well.
        for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
            // Both calls follow links, so a link to a folder has to be left out by name: one test
            // links to /usr/lib, whose mode would otherwise be changed.
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
        fs::remove_all(root_, ignored);
    }
    // A copy would remove the same tree a second time, or while the other object still uses it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string folder(const std::string& name, mode_t mode) const {
        const std::string path = root_ + "/" + name;
        fs::create_directories(path);
        // The mode is set after creation because the umask cuts what create_directories asks for:
        // with umask 022 a folder meant to be 0777 would end up 0755, and the case would test
        // something else.
        chmod(path.c_str(), mode);
        // The slash at the end lets callers append a name directly; path() and file() return none.
        return path + "/";
    }
    std::string file(const std::string& name) const {
        const std::string path = root_ + "/" + name;
        std::ofstream(path) << "not a folder\n";
        return path;
    }
    std::string path(const std::string& name) const { return root_ + "/" + name; }

  private:
    std::string root_;
};

// Root may write anywhere, so the checks of who may write run in a forked child that has
// become `nobody`; run by an ordinary user they run as that user. Failures come back over a
// pipe.
void asOrdinaryUser(const std::function<void(Checks&)>& body) {
    if (geteuid() != 0) {
        Checks checks;
        body(checks);
        EXPECT_EQ(checks.failures(), "");
        return;
    }
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user nobody to run the checks as";
    // The ids are copied at once, as getpwnam returns a pointer to storage that a later lookup may
    // overwrite.
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        std::string report;
        // The order matters: dropping the extra groups and changing the group need root's rights,
        // which setuid gives up for good. The first failure ends the chain, and the body then does
        // not run at all, so no check is made with half the change.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
            report = "could not become nobody\n";
        } else {
            // An exception that left this block would unwind into the child's copy of the gtest
            // run, so it is turned into report text instead.
            try {
                Checks checks;
                body(checks);
                report = checks.failures();
            } catch (const std::exception& error) {
                report = std::string("exception: ") + error.what() + "\n";
            }
        }
        const ssize_t written = write(pipeEnds[1], report.data(), report.size());
        // _exit ends the child without the exit handlers it inherited and without going on to
        // further tests. The body has returned by now, so its Scratch tree is already gone. A
        // short write gives status 1, so a cut report cannot pass for a whole one.
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    // read() reports the end only when no process holds a write end open. With its own copy still
    // open the parent would wait forever in the loop below.
    close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    // The pipe is emptied before waitpid because it holds a limited amount: a child with a longer
    // report blocks in write until somebody reads, and both sides would wait for each other.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that crashed also leaves an empty report, so the exit status is needed to tell it
    // from one that passed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(report, "");
}

// lstat looks at a link itself, not at its target. The mask drops the file type and keeps the
// permission bits with setuid, setgid and sticky. A failed lookup gives 0, which equals none of
// the modes expected here.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Gives the home that the tests expect when HOME is unset or relative. Called inside a body it
// sees the user the child has become, so under root it is the home of nobody. A path such as
// /home/u gets its slash, while a bare / stays as it is.
std::string accountHome() {
    const passwd* account = getpwuid(geteuid());
    std::string home = account != nullptr ? account->pw_dir : "/";
    return home.ends_with('/') ? home : home + "/";
}

// The program folder serves for everything only if the user owns it, may write there and shares
// that right with nobody. One extra bit decides: 0755 keeps all in one place, 0775 does not.
TEST(UserFoldersTest, ProgramFolderHoldsEverythingOnlyWhenItIsTheUsersAlone) {
    asOrdinaryUser([](Checks& checks) {
        const Scratch scratch;
        struct Case {
            std::string name;
            std::string programDir;
            bool apart;
        };
        const std::vector<Case> cases{
            {"owned and writable", scratch.folder("own", 0755), false},
            {"owned, writable, closed to others", scratch.folder("private", 0700), false},
            {"owned but read-only", scratch.folder("read-only", 0555), true},
            {"owned, writable by its group", scratch.folder("group", 0775), true},
            {"owned, writable by everyone", scratch.folder("everyone", 0777), true},
            {"owned by root", "/usr/", true},
            {"owned by root, writable by everyone", "/tmp/", true},
            {"missing", scratch.path("missing/"), true},
        };
        // The base directories stay unset, so whatever leaves the program folder has to go below
        // this home.
        const FolderEnvironment environment{scratch.folder("home", 0700), {}, {}, {}};
        for (const Case& c : cases) {
            const UserFolders folders = chooseUserFolders(c.programDir, environment);
            checks.expectEqual(folders.apart, c.apart, c.name + ": apart");
            if (!c.apart) {
                checks.expectEqual(folders.settingsDir, c.programDir, c.name + ": settings");
                checks.expectEqual(folders.scratchDir, c.programDir, c.name + ": scratch");
                checks.expectEqual(folders.exportDir, c.programDir, c.name + ": export");
                checks.expectEqual(folders.examplesDir, c.programDir + "examples/",
                                   c.name + ": examples");
                checks.expectEqual(folders.viewsDir, c.programDir + "views/", c.name + ": views");
            } else {
                // Only the inequality is checked, since the exact places depend on the environment
                // and have a table of their own in the next test.
                checks.expect(
                    folders.settingsDir != c.programDir && folders.scratchDir != c.programDir,
                    c.name + ": nothing stays in the program folder");
            }
        }
    });
}

// The program folder is writable by everyone, so each row is set apart and the environment alone
// decides. A base directory that is unset, empty, relative or the name of a plain file gives way
// to the default below home, but one that does not exist yet is kept.
TEST(UserFoldersTest, UsersFoldersFollowTheBaseDirectoryRules) {
    asOrdinaryUser([](Checks& checks) {
        const Scratch scratch;
        const std::string shared = scratch.folder("shared", 0777);
        const std::string home = scratch.folder("home", 0700);
        const std::string config = scratch.folder("config", 0700);
        const std::string cache = scratch.folder("cache", 0700);
        const std::string runtime = scratch.folder("runtime", 0700);
        // The user owns this folder, so its mode 0755 is the one thing that can rule it out as a
        // runtime folder.
        const std::string openRuntime = scratch.folder("open runtime", 0755);
        const std::string file = scratch.file("a file");
        struct Case {
            std::string name;
            FolderEnvironment environment;
            std::string settingsDir;
            std::string scratchDir;
        };
        const std::string homeConfig = home + ".config/korvane/";
        // Scratch files in a cache folder get a plots/ level of their own, while in a runtime
        // folder they lie directly in korvane/.
        const std::string homeCache = home + ".cache/korvane/plots/";
        // Scratch prefers a private runtime folder, then the cache folder, then .cache below home.
        // A base directory may come with or without its final slash: both forms of config lead to
        // config/korvane/, with a single slash between them.
        const std::vector<Case> cases{
            {"all set", {home, config, cache, runtime}, config + "korvane/", runtime + "korvane/"},
            {"all unset", {home, {}, {}, {}}, homeConfig, homeCache},
            {"all empty", {home, "", "", ""}, homeConfig, homeCache},
            {"all relative", {home, "rel/config", "rel/cache", "rel/run"}, homeConfig, homeCache},
            {"all name a file", {home, file, file, file}, homeConfig, homeCache},
            {"without a slash at the end",
             {home, config.substr(0, config.size() - 1), cache.substr(0, cache.size() - 1), {}},
             config + "korvane/",
             cache + "korvane/plots/"},
            {"a runtime folder open to others",
             {home, {}, cache, openRuntime},
             homeConfig,
             cache + "korvane/plots/"},
            {"a runtime folder of another user", {home, {}, {}, "/root"}, homeConfig, homeCache},
            {"folders not made yet",
             {home, scratch.path("new/config"), scratch.path("new/cache"), {}},
             scratch.path("new/config") + "/korvane/",
             scratch.path("new/cache") + "/korvane/plots/"},
            {"HOME unset",
             {{}, {}, {}, {}},
             accountHome() + ".config/korvane/",
             accountHome() + ".cache/korvane/plots/"},
            {"HOME relative",
             {"home", {}, {}, {}},
             accountHome() + ".config/korvane/",
             accountHome() + ".cache/korvane/plots/"},
        };
        for (const Case& c : cases) {
            const UserFolders folders = chooseUserFolders(shared, c.environment);
            checks.expect(folders.apart, c.name + ": apart");
            checks.expectEqual(folders.settingsDir, c.settingsDir, c.name + ": settings");
            checks.expectEqual(folders.scratchDir, c.scratchDir, c.name + ": scratch");
        }
    });
}

TEST(UserFoldersTest, ScratchFolderIsMadePrivateAndRefusedWhenOthersCouldEnterIt) {
    // A folder of another user's, which only root can make.
    std::optional<Scratch> rootsOwn;
    std::string othersFolder;
    if (geteuid() == 0) {
        // Made before the fork, while the process still is root. The parent removes it when the
        // test ends; the child leaves through _exit and so does not run this destructor.
        rootsOwn.emplace();
        othersFolder = rootsOwn->folder("root's", 0700);
    }
    asOrdinaryUser([&othersFolder](Checks& checks) {
        const Scratch scratch;
        const std::string made = scratch.path("new/deeper/korvane/");
        // None of the three levels exists yet. The parents made on the way have to be as private
        // as the folder itself, so both ends of the chain are checked for 0700.
        makePrivateFolder(made);
        checks.expectEqual(modeOf(scratch.path("new/deeper/korvane")), mode_t{0700},
                           "a new scratch folder's mode");
        checks.expectEqual(modeOf(scratch.path("new")), mode_t{0700}, "a new parent's mode");

        const std::string kept = scratch.folder("kept", 0700);
        // The file shows that a folder which is already private is taken as it is, neither emptied
        // nor made anew.
        std::ofstream(kept + "Wendrak_In.inp") << "plot v(1)\n";
        makePrivateFolder(kept);
        checks.expect(fs::exists(kept + "Wendrak_In.inp"), "a private folder keeps its files");

        // The target is the user's own and has mode 0700, so a refusal can only come from the link
        // itself.
        fs::create_directory_symlink(scratch.path("kept"), scratch.path("link"));
        const std::string readOnlyParent = scratch.folder("read-only", 0555);
        struct Refused {
            std::string name;
            std::string dir;
        };
        std::vector<Refused> refused{
            {"open to others", scratch.folder("open", 0755)},
            {"open to its group", scratch.folder("group", 0750)},
            {"writable by everyone, sticky", scratch.folder("sticky", 01777)},
            {"a link to a private folder", scratch.path("link") + "/"},
            {"a file", scratch.file("file") + "/"},
            {"cannot be made", readOnlyParent + "korvane/"},
        };
        // Without root there is no such folder and the row is left out; the other rows still run.
        if (!othersFolder.empty()) {
            refused.push_back({"another user's", othersFolder});
        }
        for (const Refused& r : refused) {
            try {
                makePrivateFolder(r.dir);
                // Reached only if nothing was thrown. expect() just notes the failure, so the loop
                // goes on with the next row.
                checks.expect(false, r.name + ": accepted");
            } catch (const SettingsWriteError& error) {
                // The whole message is compared, with the folder spelled as it was passed in,
                // final slash included.
                checks.expectEqual(std::string(error.what()),
                                   "nach " + r.dir + " kann nicht geschrieben werden",
                                   r.name + ": the settings error names the folder");
            }
        }
        // Refusing must not turn into repairing: the folder that was open at 0755 may not have
        // been tightened to 0700.
        checks.expectEqual(modeOf(scratch.path("open")), mode_t{0755},
                           "a refused folder is left as it was");
    });
    // Skipped only after the body has run, so an ordinary user still gets the results of the
    // remaining rows.
    if (othersFolder.empty()) {
        GTEST_SKIP() << "a folder of another user needs root to make";
    }
}

TEST(UserFoldersTest, SettingsFolderIsMadeOnTheFirstWriteOrNamedInTheError) {
    asOrdinaryUser([](Checks& checks) {
        const Scratch scratch;
        const std::string config = scratch.path("config/korvane/");
        const std::string shared = scratch.folder("shared", 0777);
        // Neither config nor korvane below it exists, so the write has to make both folders before
        // it can store anything.
        writeSetting(UserFolders{config, shared, true}, kLastFileSection, kFileKey,
                     "/decks/rc.cir");
        // The literal names pin what the two constants put into the file, so changing a constant,
        // which would orphan stored settings, fails here.
        checks.expectEqual(IniFile(config + "korvane.ini").readString("LastFile", "File"),
                           std::string("/decks/rc.cir"), "the stored deck");
        checks.expectEqual(modeOf(scratch.path("config")), mode_t{0700}, "a new folder's mode");

        // Mode 0555 stops only an ordinary user from making a folder here; root would get past it,
        // hence the body runs through asOrdinaryUser.
        const std::string blocked = scratch.folder("read-only", 0555) + "korvane/";
        try {
            writeSetting(UserFolders{blocked, shared, true}, kLastFileSection, kFileKey,
                         "/decks/rc.cir");
            checks.expect(false, "a folder that cannot be made was accepted");
        } catch (const SettingsWriteError& error) {
            checks.expectEqual(std::string(error.what()),
                               "nach " + blocked + " kann nicht geschrieben werden",
                               "the settings error names the folder");
        }
    });
}

// The source has time 2000 in each row. A copy of time 1000 is replaced, while copies of 2000 and
// 3000 keep the user's edits, so equal times count as up to date.
TEST(UserFoldersTest, WorkbookCopyIsRefreshedWhenMissingOrOlder) {
    const Scratch scratch;
    const std::string source = scratch.path("Quillet.XLS");
    const std::string copy = scratch.path("copy.XLS");
    auto write = [](const std::string& path, const std::string& text, time_t when) {
        // The unnamed stream is closed at the end of this statement. Were it still open at utime,
        // its late flush would set the time back to now.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const utimbuf times{when, when};
        utime(path.c_str(), &times);
    };
    struct Case {
        std::string name;
        std::optional<time_t> copyTime;
        std::string expected;
        bool writeProtected = false;
    };
    // The length 8 is given because the text holds a NUL: without it the string would end after
    // "new", and a copy cut short at the NUL would pass.
    const std::vector<Case> cases{
        {"missing", std::nullopt, std::string("new\0book", 8)},
        {"older", 1000, std::string("new\0book", 8)},
        // The copy is made again like any file in the user's folder.
        {"older and write-protected", 1000, std::string("new\0book", 8), true},
        {"newer", 3000, "edited by the user"},
        {"as old", 2000, "edited by the user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(copy);
        write(source, std::string("new\0book", 8), 2000);
        if (c.copyTime) {
            write(copy, "edited by the user", *c.copyTime);
        }
        // Protected only after the text is in, as an ordinary user could not write the file any
        // more.
        if (c.writeProtected) {
            chmod(copy.c_str(), 0444);
        }
        // True also comes back when a newer copy was left alone, so the result does not tell
        // whether anything was copied.
        EXPECT_TRUE(refreshCopy(source, copy));
        EXPECT_EQ(readFileText(copy), c.expected);
    }
    fs::remove(source);
    // The copy of the last row still exists, yet the result is false because the source is gone.
    EXPECT_FALSE(refreshCopy(source, copy));
}

// Exports may be large: they go to the cache folder on disk, never the runtime folder, which
// is memory; the examples are offered from the user's data folder.
TEST(UserFoldersTest, ExportsGoToDiskAndExamplesToTheUsersDataFolder) {
    asOrdinaryUser([](Checks& checks) {
        const Scratch scratch;
        const std::string shared = scratch.folder("shared", 0777);
        const std::string home = scratch.folder("home", 0700);
        const std::string cache = scratch.folder("cache", 0700);
        const std::string runtime = scratch.folder("runtime", 0700);
        const std::string data = scratch.folder("data", 0700);
        const std::string state = scratch.folder("state", 0700);
        struct Case {
            std::string name;
            FolderEnvironment environment;
            std::string scratchDir;
            std::string exportDir;
            std::string examplesDir;
            std::string viewsDir;
        };
        // The environment lists home, config, cache, runtime, data and state in that order. With a
        // runtime folder the scratch and export folders part; without one both fall back on the
        // same cache folder.
        const std::vector<Case> cases{
            {"all set",
             {home, {}, cache, runtime, data, state},
             runtime + "korvane/",
             cache + "korvane/plots/",
             data + "korvane/examples/",
             state + "korvane/views/"},
            {"all unset",
             {home, {}, {}, {}, {}},
             home + ".cache/korvane/plots/",
             home + ".cache/korvane/plots/",
             home + ".local/share/korvane/examples/",
             home + ".local/state/korvane/views/"},
            {"data and state homes relative",
             {home, {}, {}, runtime, "rel/data", "rel/state"},
             runtime + "korvane/",
             home + ".cache/korvane/plots/",
             home + ".local/share/korvane/examples/",
             home + ".local/state/korvane/views/"},
        };
        for (const Case& c : cases) {
            const UserFolders folders = chooseUserFolders(shared, c.environment);
            checks.expectEqual(folders.scratchDir, c.scratchDir, c.name + ": scratch");
            checks.expectEqual(folders.exportDir, c.exportDir, c.name + ": export");
            checks.expectEqual(folders.examplesDir, c.examplesDir, c.name + ": examples");
            checks.expectEqual(folders.viewsDir, c.viewsDir, c.name + ": views");
            checks.expectEqual(folders.homeDir, home, c.name + ": home");
        }
    });
}

// Whoever runs it, root included: a folder the package manager installed is nobody's own,
// while a folder of root's own elsewhere (a build of root's) still is root's.
TEST(UserFoldersTest, PackagedProgramFolderIsNobodysOwn) {
    const Scratch scratch;
    const std::string own = scratch.folder("own", 0755);
    // The name gives no hint of /usr, so this row passes only if links are resolved before the
    // folder is judged.
    fs::create_directory_symlink("/usr/lib", scratch.path("link to usr lib"));
    struct Case {
        std::string dir;
        bool packaged;
    };
    // Being below /usr is not enough: /usr/local/ does not count as packaged. A folder that does
    // not exist does not count either.
    const std::vector<Case> cases{
        {"/usr/lib/", true},    {"/usr/share", true}, {scratch.path("link to usr lib") + "/", true},
        {"/usr/local/", false}, {own, false},         {scratch.path("missing/"), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(isPackagedFolder(c.dir), c.packaged) << c.dir;
    }
    const FolderEnvironment environment{scratch.folder("home", 0700), {}, {}, {}, {}};
    // For root, who owns /usr/lib, ownership would speak for keeping everything there; the
    // packaged rule has to win over it.
    EXPECT_TRUE(chooseUserFolders("/usr/lib/", environment).apart);
    EXPECT_FALSE(chooseUserFolders(own, environment).apart);
}

TEST(UserFoldersTest, WhatKeepsAFileFromBeingWrittenIsKnownBeforehand) {
    asOrdinaryUser([](Checks& checks) {
        const Scratch scratch;
        const std::string open = scratch.folder("open", 0755);
        const std::string closed = scratch.folder("closed", 0555);
        std::ofstream(open + "kept.out") << "x";
        // For a file that exists its own mode decides, even in a folder the user may write to; for
        // a new one the folder's mode does.
        chmod((open + "kept.out").c_str(), 0444);
        std::ofstream(open + "free.out") << "x";
        fs::create_directory(open + "folder.out");
        const std::string permission = std::strerror(EACCES);
        struct Case {
            std::string file;
            std::string reason;
        };
        // An empty reason means that the file can be written or made. The others are the system's
        // texts for the error that opening the file would meet, so a folder of that name and a
        // parent that does not exist are told apart from lack of permission.
        const std::vector<Case> cases{{open + "new.out", ""},
                                      {open + "free.out", ""},
                                      {closed + "new.out", permission},
                                      {open + "kept.out", permission},
                                      {open + "folder.out", std::strerror(EISDIR)},
                                      {scratch.path("missing/new.out"), std::strerror(ENOENT)}};
        for (const Case& c : cases) {
            checks.expectEqual(cannotWriteReason(c.file), c.reason, c.file);
        }
    });
}

}  // namespace
}  // namespace korvane
