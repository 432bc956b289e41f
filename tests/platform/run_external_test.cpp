/*
 * Checks how an external program is looked up, started and watched, by letting small shell scripts
 * run and report on themselves. A fixture builds a fresh tree, a PATH and a working directory; a
 * recorder script writes down what it received, and the test waits for that record and compares
 * it. Failures to start are checked by their return code alone. A release file keeps recorders
 * running while a test looks at them in /proc, and its creation lets them end. Later tests follow
 * a watch object that learns the ending and, if asked, the error output.
 */
#include "platform/run_external.h"
#include "support/proc_info.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using korvane::RunExternal;

namespace {

using korvane::testing::ourChildren;
using korvane::testing::procStat;
using korvane::testing::ScopedVariable;
using korvane::testing::TempFolder;
using korvane::testing::writeFile;

// Changes the working directory of the whole process, not just of one thread, and puts the old one
// back at the end of the scope. Copies are ruled out because each would put it back again.
class ScopedCwd {
  public:
    // old_ is filled in before the body changes the directory. If that change throws, the
    // destructor does not run and nothing needs undoing.
    explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    // Uses the overload that does not throw: an exception leaving a destructor would end the test
    // program, for instance if the old directory no longer exists.
    ~ScopedCwd() {
        std::error_code ignored;
        fs::current_path(old_, ignored);
    }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

  private:
    fs::path old_;
};

// Mode 0755.
constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
// Mode 0644, the same without execute bits. An access check for execution fails on it for root as
// well.
constexpr fs::perms kReadWrite =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

// A script that writes its tag, physical working directory, pid and arguments,
// NUL-separated, to `out`; with `release` it then stays running until that file appears
// (at most 30 s, so a failed test leaves nothing behind for long).
std::string recorderScript(const fs::path& out, const std::string& tag,
                           const fs::path& release = {}, const std::string& prelude = {}) {
    // The record is written to a ".part" file and then renamed, so `out` appears complete or not
    // at all. `prelude` runs before that, so its output is finished once `out` exists. mv has its
    // full path because PATH reaches only the test's folders. Tag "work" with arguments one and
    // two gives work, directory, pid, one, two, each followed by a NUL. The paths and the tag
    // stand in single quotes and so must contain none.
    std::string script = "#!/bin/sh\n" + prelude + "printf '%s\\0' '" + tag +
                         "' \"$(pwd -P)\" \"$$\" \"$@\" > '" + out.string() +
                         ".part' && /bin/mv '" + out.string() + ".part' '" + out.string() + "'\n";
    if (!release.empty()) {
        // 600 rounds of 0.05 s make the 30 s. sleep is called by full path for the same reason as
        // mv.
        script += "i=0\nwhile [ ! -e '" + release.string() +
                  "' ] && [ $i -lt 600 ]; do /bin/sleep 0.05; i=$((i+1)); done\n";
    }
    return script;
}

// One recorder's report. The pid is the shell's own, which is the process that was started, so it
// can be looked up in /proc while the script still waits.
struct Record {
    std::string tag;
    std::string cwd;
    pid_t pid = 0;
    std::vector<std::string> arguments;
};

// Polls every 20 ms for up to 30 s. The condition is tested first in each round, so one already
// true returns without sleeping.
bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A watch hears of the end while the child is still a zombie (so a stop cannot reach a
// stranger that took its number); the reap follows at once, so it is waited for.
bool allReaped() {
    return waitFor([] { return ourChildren(true).empty(); });
}

// Gives nothing when no record appears in 30 s or when it has fewer than the three fixed fields. A
// program started without arguments still yields those three.
std::optional<Record> waitForRecord(const fs::path& out) {
    if (!waitFor([&] { return fs::exists(out); })) {
        return std::nullopt;
    }
    std::ifstream in(out, std::ios::binary);
    std::vector<std::string> fields;
    std::string field;
    // NUL is the only byte an argument cannot contain, so blanks and line breaks arrive unchanged.
    // Empty arguments are kept, also the last: "a", NUL, NUL gives "a" and "", and the end of the
    // file adds no further field.
    while (std::getline(in, field, '\0')) {
        fields.push_back(field);
    }
    if (fields.size() < 3) {
        return std::nullopt;
    }
    Record record{fields[0], fields[1], static_cast<pid_t>(std::stol(fields[2])), {}};
    // Everything after tag, directory and pid, in the order it was passed.
    record.arguments.assign(fields.begin() + 3, fields.end());
    return record;
}

// The bit of `signal` in a signal mask line ("SigBlk:", "SigIgn:") of a copy of
// /proc/PID/status.
bool maskHasSignal(const fs::path& status, const std::string& key, int signal) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        // True only for a line that begins with the key, as the search is limited to position 0.
        if (line.rfind(key, 0) == 0) {
            // The mask is hexadecimal, with signal n at bit n - 1; stoull skips the tab before it.
            // Where SIGUSR1 is 10, as on x86 Linux, it is bit 9, so a mask of 200 has it set.
            const unsigned long long mask = std::stoull(line.substr(key.size()), nullptr, 16);
            return (mask >> (signal - 1)) & 1U;
        }
    }
    // The callers expect false, so a missing line must be reported here. Otherwise it would look
    // like a signal that is not in the mask.
    ADD_FAILURE() << key << " not found in " << status;
    return false;
}

// Every test gets a fresh tree and a PATH that reaches only its own folders:
//   caller/  the test's working directory while it runs
//   work/    the usual `dir` argument
//   bin/     on PATH, after an empty entry (the caller's directory)
//   none/    on PATH, always empty
class RunExternalTest : public ::testing::Test {
  protected:
    // The folders must exist before the working directory can move into caller/, which is why
    // path_ and cwd_ are optionals filled in the body.
    RunExternalTest()
        : caller_(temp_.path() / "caller"),
          work_(temp_.path() / "work"),
          bin_(temp_.path() / "bin"),
          none_(temp_.path() / "none") {
        for (const fs::path& dir : {caller_, work_, bin_, none_}) {
            fs::create_directories(dir);
        }
        // The two colons enclose an empty entry, which stands for the current directory. Lookup
        // order is thus none/, the caller's directory, bin/.
        path_.emplace("PATH", none_.string() + "::" + bin_.string());
        cwd_.emplace(caller_);
    }
    // The body runs before any member is destroyed, so the tree is still there to take the release
    // file.
    ~RunExternalTest() override {
        // Lets any recorder still waiting finish.
        std::ofstream(release()) << "";
    }

    // Does not exist until a recorder has finished writing, so its mere existence is the signal
    // that waitForRecord waits for.
    fs::path out() const { return temp_.path() / "record"; }
    fs::path release() const { return temp_.path() / "release"; }

    // Must stay the first member: the four paths are built from it, and it is destroyed last,
    // after the working directory and PATH have been put back.
    TempFolder temp_;
    fs::path caller_, work_, bin_, none_;
    std::optional<ScopedVariable> path_;
    std::optional<ScopedCwd> cwd_;
};

// One start that must fail. `prepare` gets the root of the tree, and its second string may be
// empty, which means that no directory is given.
struct FailureCase {
    const char* name;
    // Sets up the tree and returns {fileName, dir}.
    std::pair<std::string, std::string> (*prepare)(const fs::path& base);
    int expected;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes WithParamInterface rather than TestWithParam, since the fixture already derives from
// ::testing::Test and a second such base would be ambiguous.
class RunExternalFailureTest : public RunExternalTest,
                               public ::testing::WithParamInterface<FailureCase> {
  public:
    const fs::path& base() const { return temp_.path(); }
};

// The comparison is with exact codes, so each entry is built to have a single reason to fail:
// where the directory is wrong the program exists, and where the program is wrong the directory is
// fine.
const FailureCase kFailureCases[] = {
    {"MissingByFullPath",
     [](const fs::path& base) {
         return std::pair<std::string, std::string>((base / "work/absent").string(), "");
     },
     korvane::kShellFileNotFound},
    {"MissingByBareName",
     [](const fs::path& base) {
         return std::pair<std::string, std::string>("korvane-absent-program",
                                                    (base / "work").string());
     },
     korvane::kShellFileNotFound},
    {"MissingByPathRelativeToDir",
     [](const fs::path& base) {
         // Exists relative to the caller's directory, but not to `dir`.
         writeFile(base / "caller/sub/program", "#!/bin/sh\n", kExecutable);
         // If the lookup wrongly used the caller's directory, this executable would be found and
         // the call would report a start.
         return std::pair<std::string, std::string>("sub/program", (base / "work").string());
     },
     korvane::kShellFileNotFound},
    {"DirIsAFile",
     [](const fs::path& base) {
         writeFile(base / "plain", "", kReadWrite);
         // /bin/true could be started from any directory, so the failure comes from `dir` alone,
         // here a plain file in place of a folder.
         return std::pair<std::string, std::string>("/bin/true", (base / "plain").string());
     },
     korvane::kShellPathNotFound},
    {"DirMissing",
     [](const fs::path& base) {
         return std::pair<std::string, std::string>("/bin/true", (base / "gone").string());
     },
     korvane::kShellPathNotFound},
    // Mode 0644: no execute bit at all, which refuses even root.
    {"NotExecutableByPath",
     [](const fs::path& base) {
         writeFile(base / "work/data", "#!/bin/sh\n", kReadWrite);
         return std::pair<std::string, std::string>((base / "work/data").string(), "");
     },
     korvane::kShellAccessDenied},
    {"NotExecutableByBareName",
     [](const fs::path& base) {
         // The name exists nowhere else along the lookup. With an executable of the same name on
         // PATH the result is another one, as NonExecutableInDirIsPassedOver among the lookup
         // cases shows.
         writeFile(base / "work/data", "#!/bin/sh\n", kReadWrite);
         return std::pair<std::string, std::string>("data", (base / "work").string());
     },
     korvane::kShellAccessDenied},
    {"DirectoryAsProgram",
     [](const fs::path& base) {
         // A folder normally has execute bits too, so testing those alone is not enough to tell
         // that it cannot be run.
         return std::pair<std::string, std::string>((base / "bin").string(), "");
     },
     korvane::kShellAccessDenied},
    {"NeitherScriptNorBinary",
     [](const fs::path& base) {
         // The execute bits are set, so the file passes a permission check and is turned down only
         // when the system tries to run it: it has neither a "#!" line nor a known binary format.
         writeFile(base / "work/garbage", std::string("\x01\x02\x03 no program\n"), kExecutable);
         return std::pair<std::string, std::string>("garbage", (base / "work").string());
     },
     korvane::kShellBadFormat},
};

TEST_P(RunExternalFailureTest, ReportsTheShellCode) {
    // Runs after the fixture's constructor, so the folders exist and the working directory is
    // already caller/.
    const auto [fileName, dir] = GetParam().prepare(base());
    EXPECT_EQ(RunExternal(fileName, {"arg"}, dir), GetParam().expected)
        << "fileName=" << fileName << " dir=" << dir;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunExternalFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One lookup that must succeed. The tag tells which of several files with the same name ran, and
// the directory is checked apart from it, because where a program is found and where it runs are
// separate questions.
struct LookupCase {
    const char* name;
    // Sets up recorders; returns {fileName, dir}.
    std::pair<std::string, std::string> (*prepare)(const fs::path& base, const fs::path& out);
    const char* expectedTag;
    const char* expectedCwd;  // relative to the tree
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

class RunExternalLookupTest : public RunExternalTest,
                              public ::testing::WithParamInterface<LookupCase> {};

// Where an entry writes several recorders they share one `out` and differ in their tags, so the
// record names the one that was chosen.
const LookupCase kLookupCases[] = {
    {"BareNameInDirBeforePath",
     [](const fs::path& base, const fs::path& out) {
         writeFile(base / "work/rec", recorderScript(out, "work"), kExecutable);
         writeFile(base / "bin/rec", recorderScript(out, "path"), kExecutable);
         return std::pair<std::string, std::string>("rec", (base / "work").string());
     },
     "work", "work"},
    {"BareNameAlongPath",
     [](const fs::path& base, const fs::path& out) {
         writeFile(base / "bin/rec", recorderScript(out, "path"), kExecutable);
         return std::pair<std::string, std::string>("rec", (base / "work").string());
     },
     "path", "work"},
    {"EmptyPathEntryIsTheCallersDirectory",
     [](const fs::path& base, const fs::path& out) {
         // The empty entry comes before bin/ in PATH, so the copy in caller/ wins. It still runs
         // in work/: the caller's directory serves the lookup only.
         writeFile(base / "caller/rec", recorderScript(out, "caller"), kExecutable);
         writeFile(base / "bin/rec", recorderScript(out, "path"), kExecutable);
         return std::pair<std::string, std::string>("rec", (base / "work").string());
     },
     "caller", "work"},
    {"NonExecutableInDirIsPassedOver",
     [](const fs::path& base, const fs::path& out) {
         // Same name, but mode 0644 in work/. The lookup has to go on to PATH instead of stopping
         // with an access error.
         writeFile(base / "work/rec", recorderScript(out, "work"), kReadWrite);
         writeFile(base / "bin/rec", recorderScript(out, "path"), kExecutable);
         return std::pair<std::string, std::string>("rec", (base / "work").string());
     },
     "path", "work"},
    {"RelativePathAgainstDir",
     [](const fs::path& base, const fs::path& out) {
         // A name with a slash is not looked up along PATH. Both directories have a sub/rec, and
         // the one below `dir` must be taken.
         writeFile(base / "work/sub/rec", recorderScript(out, "work-sub"), kExecutable);
         writeFile(base / "caller/sub/rec", recorderScript(out, "caller-sub"), kExecutable);
         return std::pair<std::string, std::string>("sub/rec", (base / "work").string());
     },
     "work-sub", "work"},
    {"RelativePathWithEmptyDir",
     [](const fs::path& base, const fs::path& out) {
         writeFile(base / "caller/sub/rec", recorderScript(out, "caller-sub"), kExecutable);
         return std::pair<std::string, std::string>("sub/rec", "");
     },
     "caller-sub", "caller"},
    {"AbsolutePathWithEmptyDir",
     [](const fs::path& base, const fs::path& out) {
         writeFile(base / "bin/rec", recorderScript(out, "path"), kExecutable);
         return std::pair<std::string, std::string>((base / "bin/rec").string(), "");
     },
     "path", "caller"},
    {"BareNameWithEmptyDir",
     [](const fs::path& base, const fs::path& out) {
         writeFile(base / "bin/rec", recorderScript(out, "path"), kExecutable);
         return std::pair<std::string, std::string>("rec", "");
     },
     "path", "caller"},
    {"RelativeDirFromTheCallersDirectory",
     [](const fs::path& base, const fs::path& out) {
         // A relative `dir` counts from the caller's directory, so "nested" means caller/nested,
         // both for finding rec and for running it.
         writeFile(base / "caller/nested/rec", recorderScript(out, "nested"), kExecutable);
         return std::pair<std::string, std::string>("rec", "nested");
     },
     "nested", "caller/nested"},
};

TEST_P(RunExternalLookupTest, StartsTheRightProgramInTheRightDirectory) {
    const auto [fileName, dir] = GetParam().prepare(temp_.path(), out());
    // ASSERT, because after a failed start the wait below would take its full 30 s.
    ASSERT_EQ(RunExternal(fileName, {"one", "two"}, dir), korvane::kShellStarted);
    const auto record = waitForRecord(out());
    ASSERT_TRUE(record) << "the program did not run";
    EXPECT_EQ(record->tag, GetParam().expectedTag);
    // The script reports `pwd -P`, with symbolic links resolved, so this equality holds only if
    // the path of the temporary folder contains none.
    EXPECT_EQ(record->cwd, (temp_.path() / GetParam().expectedCwd).string());
    EXPECT_EQ(record->arguments, (std::vector<std::string>{"one", "two"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RunExternalLookupTest, ::testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunExternalTest, ArgumentsAndDirectoryArriveExactly) {
    // The two names are 219 and 222 bytes long, below the usual limit of 255 for one name, while
    // the whole path exceeds 440. Blanks at both ends and a part that looks like an option would
    // show any splitting or trimming.
    const fs::path dir = temp_.path() / ("dir with blanks -x " + std::string(200, 'd')) /
                         (" " + std::string(220, 'e') + " ");
    writeFile(dir / "rec", recorderScript(out(), "rec"), kExecutable);
    // Covers what a shell or a joined command line would change: empty strings first and last,
    // blanks alone, quotes, expansions and line breaks. The argument of 100000 bytes stays below
    // the 128 KiB that Linux allows for one argument with 4 KiB pages.
    const std::vector<std::string> arguments = {
        "",
        "plain",
        "-b",
        "--option=with blanks",
        "  ",
        std::string(150, 'a') + " between blanks " + std::string(150, 'z'),
        "quotes ' \" `echo no` $HOME $(echo no) \\ ; | & * ?",
        "line one\nline two\t tab",
        std::string(100000, 'l'),
        "",
    };
    ASSERT_EQ(RunExternal("rec", arguments, dir.string()), korvane::kShellStarted);
    const auto record = waitForRecord(out());
    ASSERT_TRUE(record) << "the program did not run";
    EXPECT_EQ(record->cwd, dir.string());
    EXPECT_EQ(record->arguments, arguments);
}

TEST_F(RunExternalTest, ChildHasItsOwnSessionAndDefaultSignals) {
    // The shell blocks signals for a moment whenever it forks, so the child copies its own
    // status first, with builtins only.
    const fs::path status = temp_.path() / "status";
    // `IFS=` and `-r` keep each line as it is, blanks and backslashes included. As a prelude it
    // runs before the record, so the copy is complete when waitForRecord returns.
    const std::string copyStatus =
        "while IFS= read -r line; do printf '%s\\n' \"$line\"; done < /proc/$$/status > '" +
        status.string() + "'\n";
    // With the release file the script stays alive, so that its entry in /proc can still be read
    // after the record has arrived.
    writeFile(work_ / "rec", recorderScript(out(), "rec", release(), copyStatus), kExecutable);

    // A caller that blocks one signal and ignores another must not hand either on.
    sigset_t block;
    sigset_t oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    // Blocked and ignored signals both survive an exec, unlike handlers, which the system resets.
    // The new program is therefore free of them only if the start clears them.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &oldMask), 0);
    struct sigaction ignore {};
    struct sigaction oldAction {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGUSR2, &ignore, &oldAction), 0);
    const int result = RunExternal("rec", {}, work_.string());
    // Mask and action are put back before the result is asserted: a failing ASSERT returns at once
    // and would leave both changed for the tests that follow.
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGUSR2, &oldAction, nullptr);
    ASSERT_EQ(result, korvane::kShellStarted);

    const auto record = waitForRecord(out());
    ASSERT_TRUE(record) << "the program did not run";
    const auto stat = procStat(record->pid);
    ASSERT_TRUE(stat);
    // A process leads its session when the session number equals its own pid.
    EXPECT_EQ(stat->session, record->pid) << "not a session leader";
    EXPECT_FALSE(maskHasSignal(status, "SigBlk:", SIGUSR1));
    EXPECT_FALSE(maskHasSignal(status, "SigIgn:", SIGUSR2));

    std::ofstream(release()) << "";
    // An ended child keeps its entry in /proc until it is reaped, so the entry going away shows
    // both.
    EXPECT_TRUE(waitFor([&] { return !procStat(record->pid); }));
}

TEST_F(RunExternalTest, ChildGetsNoDescriptorOfTheCallerBeyondTheStandardOnes) {
    // Listed with builtins only, so that no other process's descriptors get in.
    const fs::path listed = temp_.path() / "fds";
    const std::string listDescriptors =
        "for f in /proc/$$/fd/*; do printf '%s\\n' \"${f##*/}\"; done > '" + listed.string() +
        "'\n";
    writeFile(work_ / "rec", recorderScript(out(), "rec", {}, listDescriptors), kExecutable);
    constexpr int kLeaked = 47;  // as a library's descriptor without close-on-exec
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // A descriptor made by dup2 never has close-on-exec set, whatever the original had, so the
    // system itself would pass this one on to the new program.
    ASSERT_EQ(::dup2(leaked, kLeaked), kLeaked);
    const int result = RunExternal("rec", {}, work_.string());
    ::close(kLeaked);
    ::close(leaked);
    ASSERT_EQ(result, korvane::kShellStarted);
    ASSERT_TRUE(waitForRecord(out()));
    ASSERT_TRUE(waitFor([&] { return fs::exists(listed) && fs::file_size(listed) > 0; }));
    std::ifstream in(listed);
    std::vector<std::string> descriptors;
    for (std::string line; std::getline(in, line);) {
        descriptors.push_back(line);
    }
    // Standard input must be in the list. This shows that the listing worked; an empty one would
    // pass the next check as well.
    EXPECT_NE(std::find(descriptors.begin(), descriptors.end(), "0"), descriptors.end());
    // Compares whole lines, so 47 is not found inside a longer number.
    EXPECT_EQ(std::find(descriptors.begin(), descriptors.end(), std::to_string(kLeaked)),
              descriptors.end());
}

TEST_F(RunExternalTest, TwoStartsRunSideBySideAndLeaveNoZombie) {
    const fs::path first = temp_.path() / "first";
    const fs::path second = temp_.path() / "second";
    // Both scripts wait for the same release file, so neither can end before the test has looked
    // at both. This is what makes the check for running side by side reliable.
    writeFile(work_ / "rec1", recorderScript(first, "1", release()), kExecutable);
    writeFile(work_ / "rec2", recorderScript(second, "2", release()), kExecutable);

    ASSERT_EQ(RunExternal("rec1", {}, work_.string()), korvane::kShellStarted);
    ASSERT_EQ(RunExternal("rec2", {}, work_.string()), korvane::kShellStarted);
    const auto one = waitForRecord(first);
    const auto two = waitForRecord(second);
    ASSERT_TRUE(one && two) << "a program did not run";
    EXPECT_NE(one->pid, two->pid);
    for (const pid_t pid : {one->pid, two->pid}) {
        const auto stat = procStat(pid);
        ASSERT_TRUE(stat) << pid << " is not running";
        EXPECT_NE(stat->state, 'Z');
        // The program is a direct child of this process, so this process is also the one that has
        // to reap it.
        EXPECT_EQ(stat->ppid, getpid());
    }

    std::ofstream(release()) << "";
    // A reaped child vanishes from /proc; an unreaped one stays there as a zombie.
    const bool bothGone = waitFor([&] {
        for (const pid_t pid : {one->pid, two->pid}) {
            const auto stat = procStat(pid);
            // The parent is compared too, since the number of a reaped child may already belong to
            // a process of somebody else.
            if (stat && stat->ppid == getpid()) {
                return false;
            }
        }
        return true;
    });
    EXPECT_TRUE(bothGone);
    // Also catches a helper process that might have been left behind, which the two pids above
    // would not show.
    EXPECT_EQ(ourChildren(true), std::vector<pid_t>{});
}

// The watch of a batch run learns how the program ended, whichever way it ends.
TEST_F(RunExternalTest, AWatchLearnsHowTheProgramEnded) {
    // The expected ending is a pair: true with an exit code, or false with the number of the
    // signal that ended the program. "exit 3" gives {true, 3}, "kill -TERM $$" gives {false,
    // SIGTERM}.
    struct Case {
        const char* script;
        korvane::ProgramEnding expected;
    };
    const Case cases[] = {
        {"exit 0", {true, 0}},
        {"exit 3", {true, 3}},
        {"kill -TERM $$", {false, SIGTERM}},
        {"kill -KILL $$", {false, SIGKILL}},
    };
    for (const Case& c : cases) {
        // A new watch for each run, because the wait below asks only whether an ending is there
        // and one from an earlier run would satisfy it.
        auto watch = std::make_shared<korvane::RunWatch>();
        ASSERT_EQ(RunExternal("/bin/sh", {"-c", c.script}, work_.string(), watch),
                  korvane::kShellStarted);
        ASSERT_TRUE(waitFor([&] { return watch->ending().has_value(); })) << c.script;
        EXPECT_EQ(watch->ending()->exited, c.expected.exited) << c.script;
        EXPECT_EQ(watch->ending()->code, c.expected.code) << c.script;
    }
    EXPECT_TRUE(allReaped());

    // A program that cannot start tells the watch nothing: there is no end to tell.
    auto watch = std::make_shared<korvane::RunWatch>();
    // The start fails before there is a process, so the watch must stay empty although it was
    // handed over.
    EXPECT_EQ(RunExternal("no-such-program-here", {}, work_.string(), watch),
              korvane::kShellFileNotFound);
    EXPECT_FALSE(watch->ending().has_value());
}

// A watch that keeps the error output learns what the program said before it ended, also
// from a child of its own that shares it; one without learns nothing of it.
TEST_F(RunExternalTest, AWatchKeepsWhatTheProgramSaidOnItsStandardError) {
    // `keep` goes to the constructor of the watch; `said` is the exact error output expected, line
    // break included.
    struct Case {
        const char* script;
        bool keep;
        std::string said;
        int code;
    };
    const Case cases[] = {
        {"echo 'spice3: exwrite sp_plot.plt: No space left on device' >&2; exit 4", true,
         "spice3: exwrite sp_plot.plt: No space left on device\n", 4},
        {"echo to the terminal; (echo from a child >&2); exit 0", true, "from a child\n", 0},
        {"echo not kept >&2; exit 1", false, "", 1},
    };
    for (const Case& c : cases) {
        auto watch = std::make_shared<korvane::RunWatch>(c.keep);
        ASSERT_EQ(RunExternal("/bin/sh", {"-c", c.script}, work_.string(), watch),
                  korvane::kShellStarted);
        // Blocks until the ending is known. The error output is compared right after it, so all of
        // it must have been collected by the time this returns.
        const std::optional<korvane::ProgramEnding> ending = watch->waitForEnding();
        ASSERT_TRUE(ending.has_value()) << c.script;
        EXPECT_EQ(ending->code, c.code) << c.script;
        EXPECT_EQ(watch->errorOutput(), c.said) << c.script;
    }
    // A long complaint keeps its end, where the reason is.
    auto watch = std::make_shared<korvane::RunWatch>(true);
    // Writes 2000 times 50 zeros and then "reason" with a line break, 100007 bytes in all. That is
    // far above the 16 KiB checked below and also above the 64 KiB a Linux pipe holds by default,
    // so a pipe that nobody empties would stall the script.
    ASSERT_EQ(RunExternal("/bin/sh",
                          {"-c",
                           "i=0; while [ $i -lt 2000 ]; do printf '%050d' 0 >&2; i=$((i+1)); done; "
                           "echo reason >&2"},
                          work_.string(), watch),
              korvane::kShellStarted);
    ASSERT_TRUE(watch->waitForEnding().has_value());
    // The zero in front shows that the kept part runs on without a gap into the last line.
    EXPECT_TRUE(watch->errorOutput().ends_with("0reason\n"));
    EXPECT_LE(watch->errorOutput().size(), std::size_t{16 * 1024});
    EXPECT_TRUE(allReaped());
}

// A starter that cannot learn the end says so, so that a caller waiting for it goes on.
TEST_F(RunExternalTest, AStarterThatCannotTellTheEndLetsWaitersGoOn) {
    // Overrides RunExternal and nothing else, so the RunWatched called below is the inherited one.
    class PlainStarter final : public korvane::ProgramStarter {
      public:
        // Reports a start without starting anything, so no ending can ever arrive.
        int RunExternal(const std::string&, const std::vector<std::string>&,
                        const std::string&) override {
            return korvane::kShellStarted;
        }
    } starter;
    auto watch = std::make_shared<korvane::RunWatch>(true);
    EXPECT_EQ(starter.RunWatched("anything", {}, "", watch), korvane::kShellStarted);
    // The point is that this returns at all: a watch never told that no ending will come would
    // keep its waiter here for good. The empty result tells the caller that the ending is unknown.
    EXPECT_FALSE(watch->waitForEnding().has_value());
}

}  // namespace
