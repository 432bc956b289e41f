/*
 * Checks that an INI file survives two processes writing to it at once. The parent forks one
 * writer per section, releases both together through a pipe, and reads the file over and over
 * while they run. Each value carries a rising counter, so a snapshot can show a half-written file,
 * a missing section or an update that was overwritten by older content. Once both writers have
 * ended, the final values, their exit statuses and the contents of the folder are checked.
 */
#include "shared/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// 200 writes over 20 keys store each key ten times, so an older value has many chances to
// reappear.
constexpr int kWrites = 200;
constexpr int kKeys = 20;

// Each writer has its own section, and its tag marks its values, so text that strayed in from the
// other section is noticed.
struct Writer {
    std::string section;
    std::string tag;
};

const Writer kWriters[] = {{"WriterA", "a"}, {"WriterB", "b"}};

// Wraps around the keys: writes 17 and 37 both go to k17.
std::string keyName(int i) {
    return "k" + std::to_string(i % kKeys);
}

// Runs in the child: every write stores a counter, so a lost update shows as a value that
// goes back in time. Returns the exit status.
int runWriter(const std::string& path, const Writer& writer, int gate) {
    char ignored = 0;
    // Blocks until the last write end of the pipe is closed. The read then returns 0, which is the
    // starting signal; only a negative result is an error.
    if (::read(gate, &ignored, 1) < 0) {
        return 4;
    }
    try {
        const IniFile file(path);
        for (int i = 0; i < kWrites; ++i) {
            file.writeString(writer.section, keyName(i), writer.tag + "-" + std::to_string(i));
        }
    } catch (...) {
        // An exception must not leave the child's code, where it would run on into the test
        // framework copied by the fork. It becomes an exit status that the parent checks.
        return 3;
    }
    return 0;
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Checks one snapshot of the file; `lastSeen` holds the newest counter seen per key so far.
std::string problemIn(const std::string& content, std::map<std::string, int>& lastSeen) {
    if (content.size() < 2 || content.compare(content.size() - 2, 2, "\r\n") != 0) {
        return "file does not end with a line break";
    }
    for (const Writer& writer : kWriters) {
        if (occurrences(content, "[" + writer.section + "]\r\n") != 1) {
            return "section " + writer.section + " not present exactly once";
        }
        bool started = false;
        for (const IniEntry& entry : ini_text::sectionEntries(content, writer.section)) {
            if (entry.key == "start") {
                started = entry.value == "1";
                continue;
            }
            const std::string prefix = writer.tag + "-";
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the value begins with the prefix.
            if (entry.value.rfind(prefix, 0) != 0) {
                return "torn value " + entry.key + "=" + entry.value;
            }
            const int counter = std::stoi(entry.value.substr(prefix.size()));
            // A key not seen before starts at 0, the lowest counter there is. Equal counters are
            // accepted below, since two snapshots may fall between the same two writes.
            int& newest = lastSeen[writer.section + "/" + entry.key];
            if (counter < newest) {
                return "lost update of " + writer.section + "/" + entry.key + ": " +
                       std::to_string(counter) + " after " + std::to_string(newest);
            }
            newest = counter;
        }
        if (!started) {
            return "key start of " + writer.section + " lost";
        }
    }
    return {};
}

TEST(IniConcurrency, TwoWritingProcessesLoseNothingAndReadersNeverSeeATornFile) {
    const testing::TempFolder temp("korvane-ini-");
    const std::string folder = temp.path().string();
    const std::string path = folder + "/korvane.ini";
    for (const Writer& writer : kWriters) {
        // Creates both sections before the race, so that even the first snapshot must hold them.
        // No writer touches this key again, so its loss means that a write dropped content it had
        // not meant to change.
        IniFile(path).writeString(writer.section, "start", "1");
    }

    // Both writers wait on the pipe and start together when it is closed.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (const Writer& writer : kWriters) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child closes its own copy of the write end, for as long as one is open its read
        // would never end. _exit leaves without running destructors, so the child does not clean
        // up the temporary folder the parent still uses.
        if (child == 0) {
            ::close(gate[1]);
            ::_exit(runWriter(path, writer, gate[0]));
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);

    std::map<std::string, int> lastSeen;
    std::string problem;
    std::size_t running = children.size();
    std::map<pid_t, int> exitStatus;
    while (running > 0) {
        // The first problem is kept and reading stops, but the loop goes on until both children
        // are collected.
        if (problem.empty()) {
            problem = problemIn(testing::readFile(path), lastSeen);
        }
        for (const pid_t child : children) {
            int status = 0;
            // WNOHANG returns at once for a child still running, so snapshots go on in between. A
            // child already collected is skipped, since waiting for it again would be an error.
            if (exitStatus.count(child) == 0 && ::waitpid(child, &status, WNOHANG) == child) {
                exitStatus[child] = status;
                --running;
            }
        }
    }
    EXPECT_EQ(problem, "");
    for (const auto& [child, status] : exitStatus) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "writer " << child << " ended with status " << status;
    }

    const std::string finalContent = testing::readFile(path);
    EXPECT_EQ(problemIn(finalContent, lastSeen), "");
    for (const Writer& writer : kWriters) {
        // The last 20 writes, 180 to 199, touch each key exactly once, so k0 must end with counter
        // 180 and k19 with 199.
        for (int i = kWrites - kKeys; i < kWrites; ++i) {
            EXPECT_EQ(ini_text::value(finalContent, writer.section, keyName(i)),
                      writer.tag + "-" + std::to_string(i))
                << writer.section << "/" << keyName(i);
        }
    }
    // The INI file has to be the single entry left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "temporary files were left behind";
}

}  // namespace
}  // namespace korvane
