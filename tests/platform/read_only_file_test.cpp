/*
 * Checks how a read-only file opens, reads, moves and closes, in a shared and in an exclusive way,
 * against real files and real processes. Two tables of paths and openers are combined into one
 * parameterized test; a third table starts processes that hold a file open, each owned by an
 * object that kills and reaps it. The exclusive open is expected to fail while such a process can
 * write and to work again once it has been reaped. Tests on descriptors compare counts or let a
 * started program list its own. Tests on SIGIO run in a re-executed child, since a wrong result
 * there can end the process.
 */
#include "platform/read_only_file.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. Both spawning places pass it on, so that started
// programs get the environment of the test process.
extern char** environ;

namespace fs = std::filesystem;
using korvane::ReadOnlyFile;
using namespace std::chrono_literals;

namespace {

using korvane::testing::TempFolder;
using korvane::testing::writeFile;

// Appends one read after another until a read returns 0. A negative count fails the test but still
// returns the text so far; ASSERT_* cannot be used here because the function returns a value.
std::string readAll(ReadOnlyFile& file, std::size_t chunk) {
    std::string text;
    std::vector<char> buffer(chunk);
    for (;;) {
        const long count = file.read(buffer.data(), buffer.size());
        if (count <= 0) {
            EXPECT_EQ(count, 0) << "read error";
            return text;
        }
        text.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

// The directory iterator holds a descriptor of its own while it lists, and that one is counted
// too. It is there in each count, so only differences between two counts mean anything, not the
// number itself.
std::size_t openDescriptorCount() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// The condition is tested before the clock, so it runs at least once, and one that came true
// during the last sleep still counts as success even if the deadline has passed meanwhile.
bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

using Opener = std::optional<ReadOnlyFile> (*)(const std::string&);

// The open runs on its own thread so that one that blocks shows as a failure instead of a
// hung test; a FIFO open stuck waiting for a writer is then released by opening the write end.
std::optional<ReadOnlyFile> openWithoutHanging(Opener open, const fs::path& path, bool& blocked) {
    // std::launch::async is needed: with the default policy the call could be deferred to get(),
    // and wait_for would then report `deferred` instead of measuring the open.
    auto pending = std::async(std::launch::async, open, path.string());
    blocked = pending.wait_for(10s) != std::future_status::ready;
    if (blocked) {
        // O_NONBLOCK keeps this open from hanging in its turn: on a FIFO that nobody has open for
        // reading it fails at once with ENXIO. The path need not be a FIFO, so a failure is simply
        // passed over.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    // Waits for the thread to end, so the open must have been released before this point. An
    // exception thrown by the open comes out here.
    return pending.get();
}

// 31 bytes, which fits the 256-byte buffer of the path test, so a single read is enough to compare
// it whole.
const std::string kText = "Title: read back\nNo. Points: 3\n";

// ---------------------------------------------------------------------------------------------
// What kind of path opens, and what reading it gives; the same for both ways to open when
// nobody writes the file.

enum class ReadGives { Data, End, Error };

// One kind of path. `make` creates what is needed inside `dir` and returns the path to open; it is
// a plain function pointer, so the lambdas in the table cannot capture anything. `read` is not
// looked at when `opens` is false.
struct PathCase {
    const char* name;
    fs::path (*make)(const fs::path& dir);
    bool opens;
    ReadGives read;  // when it opens
};

// Seven paths, each combined with both openers, give 14 tests. Each test has its own folder, so
// names may repeat between entries, as "link" does.
const PathCase kPathCases[] = {
    {"RegularFile",
     [](const fs::path& dir) {
         writeFile(dir / "file", kText);
         return dir / "file";
     },
     true, ReadGives::Data},
    {"EmptyFile",
     [](const fs::path& dir) {
         writeFile(dir / "empty", "");
         return dir / "empty";
     },
     true, ReadGives::End},
    {"Missing", [](const fs::path& dir) { return dir / "absent"; }, false, ReadGives::Error},
    {"Directory",
     [](const fs::path& dir) {
         // On Linux open() accepts a directory for reading and only read() fails, with EISDIR. The
         // case therefore expects an open file and then a negative count.
         fs::create_directory(dir / "folder");
         return dir / "folder";
     },
     true, ReadGives::Error},
    {"FifoWithoutWriter",
     [](const fs::path& dir) {
         // Throws because an ASSERT_* cannot leave a function that returns a path; GoogleTest by
         // default reports the exception as a failure of the test that called `make`.
         if (mkfifo((dir / "fifo").c_str(), 0600) != 0) {
             throw std::runtime_error("mkfifo failed");
         }
         // Reading a FIFO that no process has open for writing gives 0, the same as the end of a
         // file, so the expected result is End and not Error.
         return dir / "fifo";
     },
     true, ReadGives::End},
    {"DanglingSymlink",
     [](const fs::path& dir) {
         fs::create_symlink(dir / "gone", dir / "link");
         return dir / "link";
     },
     false, ReadGives::Error},
    {"SymlinkToFile",
     [](const fs::path& dir) {
         writeFile(dir / "target", kText);
         fs::create_symlink(dir / "target", dir / "link");
         return dir / "link";
     },
     true, ReadGives::Data},
};

// GoogleTest finds this by the argument's type and uses it to show the parameter. Without it a
// failure would print the struct as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

struct OpenerCase {
    const char* name;
    Opener open;
};

const OpenerCase kOpeners[] = {
    {"Shared", &ReadOnlyFile::openShared},
    {"Exclusive", &ReadOnlyFile::openExclusive},
};

void PrintTo(const OpenerCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadOnlyFilePathTest : public ::testing::TestWithParam<std::tuple<PathCase, OpenerCase>> {};

TEST_P(ReadOnlyFilePathTest, OpensAndReadsAsThePathAllows) {
    const auto& [pathCase, opener] = GetParam();
    TempFolder temp;
    // `temp` is declared first and so outlives the opened file below; the folder is removed only
    // after the descriptor is closed.
    const fs::path path = pathCase.make(temp.path());

    bool blocked = false;
    auto file = openWithoutHanging(opener.open, path, blocked);
    EXPECT_FALSE(blocked) << "the open blocked";
    ASSERT_EQ(file.has_value(), pathCase.opens);
    if (!file) {
        return;
    }
    char buffer[256];
    const long count = file->read(buffer, sizeof buffer);
    switch (pathCase.read) {
        case ReadGives::Data:
            // A failed read would turn -1 into a huge size_t. Clamped to 0 it gives an empty
            // string, which differs from kText and fails the comparison in the ordinary way.
            EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max(count, 0L))), kText);
            break;
        case ReadGives::End:
            EXPECT_EQ(count, 0);
            break;
        case ReadGives::Error:
            EXPECT_LT(count, 0);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyFilePathTest,
                         ::testing::Combine(::testing::ValuesIn(kPathCases),
                                            ::testing::ValuesIn(kOpeners)),
                         [](const auto& info) {
                             // Builds names such as "EmptyFile_Shared". GoogleTest needs them
                             // unique within the suite and made of letters, digits and
                             // underscores, so the names in both tables must keep to that.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST(ReadOnlyFileTest, ReadsALargeFileBackWhole) {
    TempFolder temp;
    // 307217 bytes, a multiple of none of the chunk sizes below: chunks of 1000 leave 217 at the
    // end, chunks of 4096 leave 17, and a chunk of 1 MiB is larger than the file. The short last
    // read is thus covered each time.
    std::string content(300 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        // i * 131 alone repeats every 256 bytes, so all blocks of 4096 would look alike. Adding i
        // / 4096 shifts each block: byte 0 is 0, but byte 4096 is 1. A block read twice or left
        // out then shows as a difference.
        content[i] = static_cast<char>((i * 131 + i / 4096) & 0xff);
    }
    writeFile(temp.path() / "data", content);
    for (const std::size_t chunk : {std::size_t{1000}, std::size_t{4096}, std::size_t{1} << 20}) {
        SCOPED_TRACE(chunk);
        auto file = ReadOnlyFile::openShared((temp.path() / "data").string());
        ASSERT_TRUE(file);
        // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 300 KB.
        EXPECT_TRUE(readAll(*file, chunk) == content);
    }
}

TEST(ReadOnlyFileTest, MovesHandTheFileOnAndCloseItOnce) {
    TempFolder temp;
    writeFile(temp.path() / "a", "first file");
    writeFile(temp.path() / "b", "second file");
    // Taken before the first open; the checks below count from this number.
    const std::size_t before = openDescriptorCount();
    {
        auto opened = ReadOnlyFile::openShared((temp.path() / "a").string());
        ASSERT_TRUE(opened);
        std::optional<ReadOnlyFile> moved(std::move(*opened));
        // The moved-from object goes first: had it kept the descriptor, `moved` could no
        // longer read.
        opened.reset();
        EXPECT_EQ(readAll(*moved, 64), "first file");

        auto other = ReadOnlyFile::openShared((temp.path() / "b").string());
        ASSERT_TRUE(other);
        // Two files are open here: the first in `moved`, the second in `other`. `opened` is
        // already empty and must not add a third.
        EXPECT_EQ(openDescriptorCount(), before + 2);
        *other = std::move(*moved);
        // The assignment has to close the second file before taking over the first. Two open files
        // become one; a count still at `before + 2` means the old descriptor leaked.
        EXPECT_EQ(openDescriptorCount(), before + 1) << "the overwritten file stayed open";
        // Destroys the source of the assignment. If it still owned the descriptor, the read
        // through `other` below would fail.
        moved.reset();
        char c = 0;
        // The read position belongs to the open file and moves with it. readAll already went to
        // the end of the first file, so 0 is right; the second file, never read, would have given
        // 1.
        EXPECT_EQ(other->read(&c, 1), 0) << "not the first file, read to its end";
    }
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(ReadOnlyFileTest, ProgramsStartedLaterDoNotInheritTheFile) {
    TempFolder temp;
    const fs::path data = temp.path() / "inherited-or-not";
    const fs::path listing = temp.path() / "listing";
    writeFile(data, kText);
    for (const auto& opener : kOpeners) {
        SCOPED_TRACE(opener.name);
        auto file = opener.open(data.string());
        ASSERT_TRUE(file);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Becomes find's standard output. O_TRUNC clears the listing of the previous opener, so
        // the second round cannot pass or fail on old lines.
        posix_spawn_file_actions_addopen(&actions, 1, listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // Where each of find's own descriptors points.
        std::vector<std::string> args{"find", "/proc/self/fd/", "-mindepth",
                                      "1",    "-printf",        "%l\\n"};
        // posix_spawnp takes an array of char* with a null pointer at its end. The pointers lead
        // into `args`, which must stay alive and unchanged until the call returns.
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        // The result is an error number and 0 means success; errno is not the place to look.
        ASSERT_EQ(posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The listing may be read only after find has ended, as its output could be incomplete
        // before that.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        std::ifstream in(listing);
        const std::string seen((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // find's own standard output is this very file, so its path must turn up. Without this
        // check an empty listing would pass the next one, which only asks that a path is absent.
        EXPECT_NE(seen.find(listing.string()), std::string::npos) << "listing is incomplete";
        EXPECT_EQ(seen.find(data.string()), std::string::npos) << seen;
    }
}

// ---------------------------------------------------------------------------------------------
// openExclusive while another process has the file open.

// A real process that holds a file open until stopped.
class Holder {
  public:
    Holder() = default;
    // Takes over the child: `pid` must be one this process may wait for, or -1 for a start that
    // failed, which started() then reports.
    Holder(pid_t pid, fs::path path) : pid_(pid), path_(std::move(path)) {}
    // Leaves -1 behind, so that the destructor of the moved-from holder does not kill the child
    // that the new one now owns.
    Holder(Holder&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), path_(std::move(other.path_)) {}
    Holder& operator=(Holder&&) = delete;
    ~Holder() { stop(); }

    bool started() const { return pid_ > 0; }
    const fs::path& path() const { return path_; }

    // With WNOHANG, waitpid returns 0 while the child lives and its pid once it has ended. The
    // second case also reaps it, so pid_ is cleared: the number may be given to another process
    // and must not be signalled later.
    bool running() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    // Returns after the child has been reaped, when its descriptors are closed, so an exclusive
    // open may be tried right away. A second call finds pid_ at -1 and does nothing, which lets
    // the destructor follow an explicit stop.
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

  private:
    // Above 0 only while there is a child still to be reaped.
    pid_t pid_ = -1;
    fs::path path_;
};

// `program` with `descriptor` opened on `path` by `flags`; other output to /dev/null.
pid_t spawnWith(const std::vector<std::string>& arguments, int descriptor, const fs::path& path,
                int flags) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These come before the action for `descriptor`, as actions run in the order they were added.
    // With descriptor 1 the later open replaces /dev/null by `path`; the other way round the child
    // would not hold the file.
    for (const int standard : {1, 2}) {
        posix_spawn_file_actions_addopen(&actions, standard, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, descriptor, path.c_str(), flags, 0644);
    // argv needs writable strings, and `arguments` is const.
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv;
    for (auto& argument : copy) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        // The value of pid is not specified after a failed spawn, so it is set back to the one
        // that Holder takes as not started.
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A forked child that opens the file with `flags` and waits to be killed.
pid_t forkHolding(const fs::path& path, int flags) {
    // Carries one byte from child to parent: 'y' when the file is open, 'n' when not. Without it
    // the parent could go on and test before the child has opened anything.
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    // After the fork the child keeps to open, write and pause, which are async-signal-safe. That
    // matters if the test process has other threads, whose locks would stay taken in the child.
    const pid_t pid = fork();
    if (pid == 0) {
        const int descriptor = ::open(path.c_str(), flags);
        const char result = descriptor >= 0 ? 'y' : 'n';
        (void)!::write(ready[1], &result, 1);
        // pause returns after a handled signal, hence the loop. The child must never leave this
        // function, or a second copy of the test program would carry on with the tests.
        for (;;) {
            pause();
        }
    }
    ::close(ready[1]);
    char result = 'n';
    // The parent has closed its own write end by now, so a child that dies without writing makes
    // this read return 0 instead of blocking for ever.
    const bool told = pid > 0 && ::read(ready[0], &result, 1) == 1;
    ::close(ready[0]);
    // A child that could not open the file still sits in its loop, so it is killed and reaped
    // here. If fork itself failed, pid is -1 and is returned below as it is.
    if (pid > 0 && (!told || result != 'y')) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

fs::path existingFile(const fs::path& dir) {
    writeFile(dir / "held", kText);
    return dir / "held";
}

// Runs for ever (a 10 s transient at 1 ns steps), so the rawfile stays open for writing until
// the test ends ngspice.
constexpr const char* kEndlessDeck =
    "endless transient\n"
    "V1 in 0 SIN(0 1 1k)\n"
    "R1 in out 1k\n"
    "C1 out 0 1u\n"
    ".tran 1n 10\n"
    ".end\n";

// One kind of holder. `start` returns a Holder that is already holding its file or whose started()
// is false; `refusesExclusive` is set for those that have the file open for writing.
struct HolderCase {
    const char* name;
    Holder (*start)(const fs::path& dir);
    bool refusesExclusive;
};

const HolderCase kHolderCases[] = {
    {"SleepWithStdoutAppendingToIt",
     [](const fs::path& dir) {
         const fs::path path = existingFile(dir);
         // O_APPEND without O_TRUNC keeps the text in the file, which the last read of the test
         // needs. sleep writes nothing; having the descriptor is enough.
         return Holder(spawnWith({"sleep", "600"}, 1, path, O_WRONLY | O_APPEND), path);
     },
     true},
    {"ForkedChildWithWriteDescriptor",
     [](const fs::path& dir) {
         const fs::path path = existingFile(dir);
         return Holder(forkHolding(path, O_WRONLY), path);
     },
     true},
    {"NgspiceWritingItsRawfile",
     [](const fs::path& dir) {
         writeFile(dir / "endless.cir", kEndlessDeck);
         const fs::path raw = dir / "endless.out";
         Holder holder(spawnWith({"ngspice", "-b", (dir / "endless.cir").string(), "-r",
                                  raw.string(), "-o", (dir / "endless.log").string()},
                                 0, "/dev/null", O_RDONLY),
                       raw);
         // ngspice creates the rawfile when the analysis starts and keeps it open; the header
         // follows a moment later, and the check after the holder is gone reads it.
         if (holder.started() && !waitFor([&] {
                 // The error_code overload is used because the file may not exist yet. The wait
                 // also ends when ngspice does: running() then clears the pid, started() becomes
                 // false and the test fails at its first check rather than after 30 s.
                 std::error_code missing;
                 const auto size = fs::file_size(raw, missing);
                 return (!missing && size > 0) || !holder.running();
             })) {
             holder.stop();
         }
         return holder;
     },
     true},
    {"SleepReadingItAsStdin",
     [](const fs::path& dir) {
         const fs::path path = existingFile(dir);
         return Holder(spawnWith({"sleep", "600"}, 0, path, O_RDONLY), path);
     },
     false},
    {"ForkedChildWithReadDescriptor",
     [](const fs::path& dir) {
         const fs::path path = existingFile(dir);
         return Holder(forkHolding(path, O_RDONLY), path);
     },
     false},
};

void PrintTo(const HolderCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadOnlyFileHolderTest : public ::testing::TestWithParam<HolderCase> {};

TEST_P(ReadOnlyFileHolderTest, ExclusiveOpenOnlyWhileNobodyWrites) {
    TempFolder temp;
    // Declared after `temp` and so destroyed before it: the process is gone when the folder is
    // removed, also when an assertion leaves the test early.
    Holder holder = GetParam().start(temp.path());
    ASSERT_TRUE(holder.started());
    ASSERT_TRUE(holder.running()) << "the holder ended before the check";

    // Only the answer is kept. The temporary closes its file at the end of this statement, so the
    // shared open below does not meet an exclusive one of our own.
    const bool opened = ReadOnlyFile::openExclusive(holder.path().string()).has_value();
    // If the holder had ended during the open, neither a success nor a refusal would say anything
    // about writers.
    ASSERT_TRUE(holder.running()) << "the holder ended during the check";
    EXPECT_EQ(opened, !GetParam().refusesExclusive);
    EXPECT_TRUE(ReadOnlyFile::openShared(holder.path().string()))
        << "a shared open works while others write";

    holder.stop();
    auto after = ReadOnlyFile::openExclusive(holder.path().string());
    ASSERT_TRUE(after) << "still refused once the holder is gone";
    char buffer[16];
    // Each holder leaves at least one byte in its file: kText for the files made here, the start
    // of the rawfile for ngspice.
    EXPECT_GT(after->read(buffer, sizeof buffer), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyFileHolderTest, ::testing::ValuesIn(kHolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Cases that need a fresh process (death tests, re-executed), where SIGIO starts out with its
// default action.

class ReadOnlyFileDeathTest : public ::testing::Test {
  protected:
    // The child runs the test again from the start, SetUp included, up to the death test
    // statement. It therefore has its own temporary folder and file, apart from those of the
    // parent.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// An own file with the lease taken; the child removes its folder itself, as _Exit skips the
// destructors.
class ReadOnlyFileSigioDeathTest : public ReadOnlyFileDeathTest {
  protected:
    void SetUp() override {
        ReadOnlyFileDeathTest::SetUp();
        writeFile(temp_.path() / "file", kText);
    }
    bool openExclusive() const {
        return ReadOnlyFile::openExclusive((temp_.path() / "file").string()).has_value();
    }
    // Turns the result into the exit code that the parent checks: 0 for passed, 1 for failed.
    // Errors of the removal are ignored so that they cannot change that result.
    [[noreturn]] void exitChild(bool passed) const {
        std::error_code ignored;
        fs::remove_all(temp_.path(), ignored);
        std::_Exit(passed ? 0 : 1);
    }
    TempFolder temp_;
};

// SIGIO ends a process by default. Were that action still in place after the open, the child would
// die by the signal, and ExitedWithCode(0) does not match such an end.
TEST_F(ReadOnlyFileSigioDeathTest, ProcessSurvivesSigioAfterAnExclusiveOpen) {
    EXPECT_EXIT(
        {
            const bool opened = openExclusive();
            kill(getpid(), SIGIO);
            exitChild(opened);
        },
        ::testing::ExitedWithCode(0), "");
}

// A signal handler may write an object of this type; volatile makes the program read it again
// after the signal.
volatile std::sig_atomic_t gSigioSeen = 0;

// The handler is installed before the open, so an open that sets an action of its own without
// looking would replace it. gSigioSeen then stays 0 and the child exits with 1.
TEST_F(ReadOnlyFileSigioDeathTest, KeepsTheProgramsOwnSigioHandler) {
    EXPECT_EXIT(
        {
            struct sigaction action {};
            action.sa_handler = [](int) { gSigioSeen = 1; };
            sigemptyset(&action.sa_mask);
            sigaction(SIGIO, &action, nullptr);
            const bool opened = openExclusive();
            kill(getpid(), SIGIO);
            exitChild(opened && gSigioSeen == 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Without the right to a lease (not the owner, no CAP_LEASE) the system cannot tell who
// writes: the file opens as a shared one would. /etc/passwd belongs to root and everybody
// may read it; as root the check runs as user nobody.
TEST_F(ReadOnlyFileDeathTest, OpensWithoutTheRightToALease) {
    ASSERT_TRUE(fs::exists("/etc/passwd"));
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                // A code of its own, so that failing to become user 65534 is not mistaken for a
                // failed open, which gives 1. The group is changed first because after setuid the
                // right to do so is gone.
                std::_Exit(2);
            }
            auto file = ReadOnlyFile::openExclusive("/etc/passwd");
            char c = 0;
            std::_Exit(file && file->read(&c, 1) == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
