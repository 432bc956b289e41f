/*
 * Drives the automation client against real child processes and compares what it returns or throws
 * with what the server recorded. In most tests a recording server is linked into a temporary
 * folder under the identifier's name, and instructions written beforehand make it refuse, stall,
 * die or send nonsense. The client's calls reach it as CREATE, GET, CALL, PUT and RELEASE lines,
 * which it logs. Releasing the last object ends the server, so the tests compare complete logs
 * after the objects are reset and then look for children left over.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation.h"
#include "platform/posix/automation_client.h"
#include "support/proc_info.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using korvane::Automation;
using korvane::AutomationError;
using korvane::AutomationObject;
using korvane::AutomationTimeouts;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// The identifier is also the file name of the server in the server folder and the stem of its
// .conf, .log, .values and .pid files.
constexpr const char* kProgId = "Excel.Application";
constexpr const char* kMacro = "Quillet.XLS!Modul1.Plot_Start";

using korvane::testing::ourChildren;
using korvane::testing::procStat;
using korvane::testing::readFile;
using korvane::testing::readProcFile;
using korvane::testing::TempFolder;

bool waitFor(const std::function<bool()>& condition, milliseconds limit = seconds(30)) {
    // A steady clock, so setting the system time neither shortens nor stretches the wait. The
    // condition is tried before the deadline is looked at, so it gets at least one try however
    // short the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

// Every byte as %xx, in small letters: what a server may send, independent of the client's
// own encoder.
std::string encodeEveryByte(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string encoded;
    for (const char ch : bytes) {
        // A plain char may be negative, and its shifted value would then index before the table.
        // As unsigned, byte 0xff gives "%ff" and the letter O gives "%4f".
        const auto c = static_cast<unsigned char>(ch);
        encoded += '%';
        encoded += kHex[c >> 4];
        encoded += kHex[c & 0x0F];
    }
    return encoded;
}

std::vector<std::string> readLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// The server's record of string values: "<length>:<bytes>\n" each.
std::vector<std::string> readValues(const fs::path& path) {
    const std::string text = readFile(path);
    std::vector<std::string> values;
    size_t at = 0;
    while (at < text.size()) {
        const size_t colon = text.find(':', at);
        // The length in front lets a value contain colons and line ends. For "2:ab\n" the colon is
        // at 1 and the length is 2, so the value starts at 2 and the next record at 5.
        const size_t length = std::stoul(text.substr(at, colon - at));
        values.push_back(text.substr(colon + 1, length));
        at = colon + 1 + length + 1;
    }
    return values;
}

// Running or a zombie, as long as it is ours.
bool isOurChild(pid_t pid) {
    // The parent is compared too, because the number of a process that has been reaped may be
    // given to an unrelated one.
    const auto stat = procStat(pid);
    return stat && stat->ppid == getpid();
}

bool isRunningChild(pid_t pid) {
    const auto stat = procStat(pid);
    // State Z is a process that has ended but has not been reaped; it still counts for isOurChild.
    return stat && stat->ppid == getpid() && stat->state != 'Z';
}

// Our children whose command line mentions `text`.
std::vector<pid_t> childrenMentioning(const std::string& text) {
    std::vector<pid_t> found;
    for (const pid_t pid : ourChildren(false)) {
        // The arguments in cmdline are separated by zero bytes, so the text has to lie within one
        // argument. A zombie's cmdline is empty and is not found.
        if (readProcFile(pid, "cmdline").find(text) != std::string::npos) {
            found.push_back(pid);
        }
    }
    return found;
}

void expectNoZombies() {
    // Waits rather than looking once, since a child may be reaped a little after the call that
    // ended it.
    EXPECT_TRUE(waitFor([] { return ourChildren(true).empty(); }))
        << "zombie children remain: " << ourChildren(true).size();
}

// The steps in the order of the plotter's calls. A run's step names the call being tried, and Done
// means that none failed.
enum class Step { Create, Workbooks, Open, Run, Visible, Done };

const char* stepName(Step step) {
    switch (step) {
        case Step::Create:
            return "Create";
        case Step::Workbooks:
            return "Workbooks";
        case Step::Open:
            return "Open";
        case Step::Run:
            return "Run";
        case Step::Visible:
            return "Visible";
        case Step::Done:
            return "Done";
    }
    return "?";
}

// GoogleTest finds this through the argument's namespace and prints the step's name in failures
// instead of its number.
void PrintTo(Step step, std::ostream* os) {
    *os << stepName(step);
}

// The plotter's calls in its order, stopping at the first error like the plotter does.
struct PlotterRun {
    // When a test leaves early, the members are destroyed in reverse order, so the workbooks
    // object is released before the application.
    std::unique_ptr<AutomationObject> app;
    std::unique_ptr<AutomationObject> books;
    Step reached = Step::Create;
    std::string error;
};

// The step is advanced before each call, so after an exception it names the call that failed.
// Objects obtained until then stay in the run, and the caller can go on using or releasing them.
// Errors of another type are not caught.
void runPlotterCalls(Automation& automation, PlotterRun& run, const std::string& workbook) {
    try {
        run.app = automation.createObject(kProgId);
        run.reached = Step::Workbooks;
        run.books = run.app->getObject("Workbooks");
        run.reached = Step::Open;
        run.books->call("Open", {workbook});
        run.reached = Step::Run;
        // Made a std::string explicitly, because the argument list takes bools too and a bare
        // pointer converts to bool.
        run.app->call("Run", {std::string(kMacro)});
        run.reached = Step::Visible;
        run.app->setProperty("Visible", true);
        run.reached = Step::Done;
    } catch (const AutomationError& error) {
        run.error = error.what();
    }
}

// Each test gets a program folder of its own:
//   <tmp>/                 the program folder, the server's working directory and files
//   <tmp>/automation/      the server folder handed to the client
class AutomationTest : public ::testing::Test {
  protected:
    AutomationTest() : programDir_(temp_.path()), serverDir_(temp_.path() / "automation") {
        fs::create_directories(serverDir_);
    }
    // A server a failed test left running would hold the test's output open.
    ~AutomationTest() override {
        // Finds the servers by the folder in their command line, so children of other origin are
        // left alone. It runs before the members are destroyed, while the folder still exists.
        for (const pid_t pid : childrenMentioning(serverDir_.string())) {
            kill(pid, SIGKILL);
        }
    }

    void installServer(const std::string& name = kProgId) {
        fs::create_symlink(AUTOMATION_TEST_SERVER, serverDir_ / name);
    }

    // One instruction per line for the recording server (automation_test_server.cpp).
    void configure(const std::string& instructions, const std::string& name = kProgId) {
        // The temporary stream closes at the end of the statement, so the instructions are on disk
        // before a createObject that follows.
        std::ofstream(programDir_ / (name + ".conf")) << instructions;
    }

    // The three limits are, in order, the wait for the reply to a CALL, the wait for the other
    // replies, and the wait for the server to end after the last release. Empty braces keep the
    // defaults.
    std::unique_ptr<Automation> automation(const AutomationTimeouts& timeouts = {}) const {
        return korvane::systemAutomation(serverDir_.string() + "/", timeouts);
    }

    std::vector<std::string> log(const std::string& name = kProgId) const {
        return readLines(programDir_ / (name + ".log"));
    }

    std::vector<std::string> values(const std::string& name = kProgId) const {
        return readValues(programDir_ / (name + ".values"));
    }

    pid_t serverPid(const std::string& name = kProgId) const {
        const fs::path file = programDir_ / (name + ".pid");
        if (!waitFor([&] { return fs::exists(file); })) {
            // Records the failure without returning, since GoogleTest's FAIL can be used only in
            // functions that return void. The caller then gets -1.
            ADD_FAILURE() << "the server never wrote " << file;
            return -1;
        }
        return static_cast<pid_t>(std::stol(readFile(file)));
    }

    // The server has ended after its objects are gone and is no zombie.
    void expectServerEnded(pid_t pid) const {
        // A zombie is still our child, so this waits until the client has reaped the server and
        // not merely until it has ended.
        EXPECT_TRUE(waitFor([&] { return !isOurChild(pid); })) << "server " << pid << " remains";
        expectNoZombies();
    }

    // Declared first because the two paths are taken from it; it is also destroyed after them.
    TempFolder temp_;
    fs::path programDir_;
    fs::path serverDir_;
};

TEST_F(AutomationTest, PlotterCallsArriveInOrderAndTheServerEnds) {
    installServer();
    const std::string workbook = (programDir_ / "Spice runs" / "Quillet.XLS").string();
    // The local variable hides the method of the same name already in its own initialiser, so the
    // method needs this-> here and in the tests below.
    auto automation = this->automation();
    PlotterRun run;
    runPlotterCalls(*automation, run, workbook);
    ASSERT_EQ(run.reached, Step::Done) << run.error;
    const pid_t pid = serverPid();
    EXPECT_TRUE(isRunningChild(pid));

    run.books.reset();
    run.app.reset();
    // Reaped before the last release returned: no waiting here.
    EXPECT_FALSE(isOurChild(pid));
    expectNoZombies();

    // The log lies in the program folder: the server ran there.
    const std::string dir = programDir_.string();
    // Handle 1 comes from CREATE and 2 from GET. Strings carry "s:" and bools "b:", and a blank
    // travels as %20 and an exclamation mark as %21, while slashes stay as they are.
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "CREATE 1 Excel.Application",
                         "GET 1 Workbooks",
                         "CALL 2 Open s:" + dir + "/Spice%20runs/Quillet.XLS",
                         "CALL 1 Run s:Quillet.XLS%21Modul1.Plot_Start",
                         "PUT 1 Visible b:1",
                         "RELEASE 2",
                         "RELEASE 1",
                     }));
    // Strings alone are recorded here, decoded to their bytes; the bool given to Visible does not
    // appear.
    EXPECT_EQ(values(), (std::vector<std::string>{workbook, kMacro}));
}

TEST_F(AutomationTest, StringsArriveByteForByte) {
    installServer();
    std::string everyByte;
    for (int c = 0; c < 256; ++c) {
        everyByte += static_cast<char>(c);
    }
    // The split literal in the fourth string is needed: a hex escape takes in as many hex digits
    // as follow, so an "e" directly after \x9f would become part of it. The last string includes
    // the zero byte, which works because its length is stored.
    const std::vector<std::string> strings{
        "/home/anna/Spice \"runs\" 'neu'\nzweite Zeile/\xff\xfe Quillet.XLS",
        "",
        "100% *?[a] $HOME `ls` \\ ; & | < > # ~ \t\r",
        "Gr\xc3\xb6\xc3\x9f"
        "e \xe2\x82\xac",
        everyByte,
    };
    auto automation = this->automation();
    auto app = automation->createObject(kProgId);
    auto books = app->getObject("Workbooks");
    for (const std::string& value : strings) {
        books->call("Open", {value});
    }
    // An empty string in last place still has to arrive as an argument, seen as the bare "s:" in
    // the log.
    app->call("Run", {std::string("a"), true, false, std::string()});
    app->setProperty("Caption", everyByte);
    books.reset();
    app.reset();

    std::vector<std::string> expected = strings;
    // Run adds "a" and the empty string but not its two bools, and the caption comes last.
    expected.insert(expected.end(), {"a", "", everyByte});
    EXPECT_EQ(values(), expected);

    const std::vector<std::string> lines = log();
    // Two lines for CREATE and GET, five for Open, two for Run and Caption and two releases make
    // eleven. Run therefore stands at index 7.
    ASSERT_EQ(lines.size(), 2 + strings.size() + 2 + 2);
    EXPECT_EQ(lines[2 + strings.size()], "CALL 1 Run s:a b:1 b:0 s:");
    // One line per request, each token safe from a shell's word splitting and patterns.
    const std::regex safeLine("[A-Z]+( [A-Za-z0-9._~/%:-]+)+");
    // The pattern has to match the whole line, so one raw byte, a doubled blank or an empty token
    // fails the check.
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, safeLine)) << line;
    }
}

TEST_F(AutomationTest, TheServersHandlesAreSentBackAsGiven) {
    installServer();
    // The handle is text to the client: 0042 goes back with its zeros and is not turned into 42.
    // The carriage return before the line end is dropped.
    configure("on Workbooks reply " + encodeEveryByte("OK 0042\r") + "\n");
    auto automation = this->automation();
    PlotterRun run;
    runPlotterCalls(*automation, run, "/w.xls");
    ASSERT_EQ(run.reached, Step::Done) << run.error;
    run.books.reset();
    run.app.reset();
    const std::vector<std::string> lines = log();
    // CREATE, GET, two CALL, PUT and two RELEASE lines. Open is then at index 2 and the release of
    // the workbooks at 5.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "CALL 0042 Open s:/w.xls");
    EXPECT_EQ(lines[5], "RELEASE 0042");
}

TEST_F(AutomationTest, AnEmptyMemberNameIsRefusedWithoutSending) {
    installServer();
    auto automation = this->automation();
    auto app = automation->createObject(kProgId);
    EXPECT_THROW(app->getObject(""), AutomationError);
    EXPECT_THROW(app->call("", {}), AutomationError);
    EXPECT_THROW(app->setProperty("", true), AutomationError);
    // The connection has to work after three refusals. The log below, without a trace of them,
    // shows that the client refused the names itself.
    app->setProperty("Visible", false);
    app.reset();
    EXPECT_EQ(log(), (std::vector<std::string>{"CREATE 1 Excel.Application", "PUT 1 Visible b:0",
                                               "RELEASE 1"}));
}

// ---- No usable server -------------------------------------------------------------------

struct MissingServerCase {
    const char* name;
    // A plain function pointer, which lambdas without captures convert to. It gets the server
    // folder after the fixture has created it empty.
    void (*prepare)(const fs::path& serverDir);
};

void PrintTo(const MissingServerCase& c, std::ostream* os) {
    *os << c.name;
}

class MissingServerTest : public AutomationTest,
                          public ::testing::WithParamInterface<MissingServerCase> {};

// The cases fail at different points. A directory usually has its execute bits set, so that bit
// alone does not tell it from a program. With a missing interpreter the file exists and is
// executable, and the failure shows only when the system tries to run it.
const MissingServerCase kMissingServerCases[] = {
    {"NoFile", [](const fs::path&) {}},
    {"NoServerFolder", [](const fs::path& dir) { fs::remove_all(dir); }},
    // Mode 0644: no execute bit at all, which refuses even root.
    {"NotExecutable",
     [](const fs::path& dir) {
         std::ofstream(dir / kProgId) << "#!/bin/sh\n";
         fs::permissions(dir / kProgId, fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::others_read);
     }},
    {"Directory", [](const fs::path& dir) { fs::create_directories(dir / kProgId); }},
    {"MissingInterpreter",
     [](const fs::path& dir) {
         std::ofstream(dir / kProgId) << "#!/nonexistent/interpreter\n";
         fs::permissions(dir / kProgId, fs::perms::owner_all);
     }},
    {"DanglingLink", [](const fs::path& dir) { fs::create_symlink(dir / "gone", dir / kProgId); }},
};

TEST_P(MissingServerTest, CreateFailsNamingTheIdentifier) {
    GetParam().prepare(serverDir_);
    auto automation = this->automation();
    try {
        automation->createObject(kProgId);
        // FAIL returns from the test and throws nothing, so the handler below does not take it for
        // the expected error.
        FAIL() << "no error";
    } catch (const AutomationError& error) {
        EXPECT_NE(std::string(error.what()).find(kProgId), std::string::npos) << error.what();
    }
    // A start that failed may have created a child first; it has to be reaped all the same.
    expectNoZombies();
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingServerTest, ::testing::ValuesIn(kMissingServerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Servers wait at every place an identifier with a path in it could reach; none may start.
class BadIdentifierTest : public AutomationTest,
                          public ::testing::WithParamInterface<std::string> {};

TEST_P(BadIdentifierTest, IsRefusedAndNothingStarts) {
    installServer();
    // The servers lie where a path would lead: "../x" to this link, "a/b" to the one below, and
    // "../automation/Excel.Application" to the regular one. An identifier cut at its zero byte
    // would reach the regular one too.
    fs::create_symlink(AUTOMATION_TEST_SERVER, programDir_ / "x");
    fs::create_directories(serverDir_ / "a");
    fs::create_symlink(AUTOMATION_TEST_SERVER, serverDir_ / "a" / "b");
    auto automation = this->automation();
    EXPECT_THROW(automation->createObject(GetParam()), AutomationError);
    // A server that had started would have left a pid file under its own name in the program
    // folder.
    for (const char* started : {"x.pid", "b.pid", "Excel.Application.pid"}) {
        EXPECT_FALSE(fs::exists(programDir_ / started)) << started;
    }
}

// The length 19 keeps the zero byte and the x behind the 17 letters of the identifier. The cases
// are named by index because GoogleTest allows no dots, slashes or empty text in a test name.
INSTANTIATE_TEST_SUITE_P(Cases, BadIdentifierTest,
                         ::testing::Values("", ".", "..", "../x", "a/b",
                                           "../automation/Excel.Application",
                                           std::string("Excel.Application\0x", 19)),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- Refusals: ERR replies ----------------------------------------------------------------

struct RefusalCase {
    const char* name;
    const char* key;       // the request the server refuses
    std::string reply;     // its reply line
    std::string expected;  // what() exactly; empty: a text of the client's own
    // The call at which the plotter's sequence has to stop.
    Step failsAt;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

// Quotes, a line end, a byte that is not valid UTF-8 and a percent sign all have to come through
// in the exception's text unchanged. Both texts are defined before the table that copies them.
const std::string kOpenText = "Die Datei \"Quillet.XLS\" gibt es nicht.\nZeile 2: \xff 100%";
const std::string kRunText = "Das Makro Plot_Start ist fehlgeschlagen.";

// An escaped text is decoded, but literal blanks are accepted as well, and a carriage return at
// the end is dropped. A bare ERR carries no text, so the client has to supply its own.
const RefusalCase kRefusalCases[] = {
    {"Create", "CREATE", "ERR " + encodeEveryByte("Version 1 is not spoken here"),
     "Version 1 is not spoken here", Step::Create},
    {"Workbooks", "Workbooks", "ERR " + encodeEveryByte("No workbooks"), "No workbooks",
     Step::Workbooks},
    {"Open", "Open", "ERR " + encodeEveryByte(kOpenText), kOpenText, Step::Open},
    {"Run", "Run", "ERR " + encodeEveryByte(kRunText), kRunText, Step::Run},
    {"Visible", "Visible", "ERR Hidden%20for%20good", "Hidden for good", Step::Visible},
    {"LiteralBlanks", "Open", "ERR File not found", "File not found", Step::Open},
    {"CarriageReturn", "Run", "ERR Macro%20failed\r", "Macro failed", Step::Run},
    {"NoReason", "Open", "ERR", "", Step::Open},
};

class RefusalTest : public AutomationTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, CarriesTheServersTextAndTheConnectionGoesOn) {
    const RefusalCase& c = GetParam();
    installServer();
    // The reply is encoded once more for the instruction file, so blanks, carriage returns and
    // percent signs survive there. A "%20" meant for the client is written as "%25%32%30".
    configure(std::string("on ") + c.key + " reply " + encodeEveryByte(c.reply) + "\n");
    auto automation = this->automation();
    PlotterRun run;
    runPlotterCalls(*automation, run, "/w.xls");
    EXPECT_EQ(run.reached, c.failsAt);
    if (c.expected.empty()) {
        // The client's own wording is not fixed here; it has to name the server.
        EXPECT_NE(run.error.find(kProgId), std::string::npos) << run.error;
    } else {
        EXPECT_EQ(run.error, c.expected);
    }
    const pid_t pid = serverPid();
    // An ERR reply refuses one request and does not end the connection, so the next call has to go
    // through. After a refused CREATE there is no object to try it with.
    if (run.app) {
        run.app->setProperty("Caption", std::string("x"));
        EXPECT_EQ(log().back(), "PUT 1 Caption s:x");
    }
    // One RELEASE is expected for each object obtained: none if CREATE was refused, one if
    // Workbooks was, two otherwise.
    const size_t objects = (run.app ? 1 : 0) + (run.books ? 1 : 0);
    const size_t before = log().size();
    run.books.reset();
    run.app.reset();
    EXPECT_EQ(log().size(), before + objects);
    expectServerEnded(pid);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Broken servers -----------------------------------------------------------------------

struct BrokenCase {
    const char* name;
    std::string config;
    Step failsAt;
    // A part of the message that tells the kind of failure: the server gone, no reply in time, a
    // line too long or a reply that cannot be read.
    const char* messagePart;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

// One instruction line for the server. The encoding lets the reply hold a line end of its own,
// which makes two reply lines out of one instruction.
std::string replyOn(const std::string& key, const std::string& line) {
    return "on " + key + " reply " + encodeEveryByte(line) + "\n";
}

// A reply has to match its request exactly: GET needs OK, one blank and a short row of digits,
// while CALL takes a bare OK. "die-after 3" fails at Open, the third request. In the last case "OK
// 2" answers Workbooks, and the surplus "OK 3" must not be taken for the reply to Open, which
// fails instead.
const BrokenCase kBrokenCases[] = {
    {"ExitsAtOnce", "exit-at-start\n", Step::Create, "stopped answering"},
    {"DiesOnOpen", "die-after 3\n", Step::Open, "stopped answering"},
    {"DiesDuringRun", "on Run die\n", Step::Run, "stopped answering"},
    {"NeverAnswersCreate", "on CREATE silent\n", Step::Create, "within"},
    {"NeverAnswersRun", "on Run silent\n", Step::Run, "within"},
    {"NeverAnswersVisible", "on Visible silent\n", Step::Visible, "within"},
    {"OneMebibyteLine", "on Workbooks huge\n", Step::Workbooks, "longer than"},
    {"NoLineEnd", "on Workbooks unterminated\n", Step::Workbooks, "longer than"},
    {"Chatter", replyOn("Workbooks", "Hello"), Step::Workbooks, "unreadable"},
    {"EmptyLine", replyOn("Workbooks", ""), Step::Workbooks, "unreadable"},
    {"NoHandle", replyOn("Workbooks", "OK"), Step::Workbooks, "unreadable"},
    {"WordForHandle", replyOn("Workbooks", "OK two"), Step::Workbooks, "unreadable"},
    {"NegativeHandle", replyOn("Workbooks", "OK -2"), Step::Workbooks, "unreadable"},
    {"TwoHandles", replyOn("Workbooks", "OK 2 3"), Step::Workbooks, "unreadable"},
    {"TwoBlanks", replyOn("Workbooks", "OK  2"), Step::Workbooks, "unreadable"},
    {"HandleTooLong", replyOn("Workbooks", "OK 1234567890"), Step::Workbooks, "unreadable"},
    {"SmallLetters", replyOn("Workbooks", "ok 2"), Step::Workbooks, "unreadable"},
    {"HandleForCall", replyOn("Open", "OK 5"), Step::Open, "unreadable"},
    {"OkayForCall", replyOn("Open", "OKAY"), Step::Open, "unreadable"},
    {"ErrGlued", replyOn("Run", "ERRor"), Step::Run, "unreadable"},
    {"LoneEscape", replyOn("Run", "ERR 50%"), Step::Run, "unreadable"},
    {"BadEscape", replyOn("Run", "ERR %G1"), Step::Run, "unreadable"},
    {"ReplyNobodyAskedFor", replyOn("Workbooks", "OK 2\nOK 3"), Step::Open, "nobody asked for"},
};

class BrokenServerTest : public AutomationTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenServerTest, FailsInTimeAndTheConnectionIsDead) {
    const BrokenCase& c = GetParam();
    installServer();
    configure(c.config);
    // Short limits, because the silent cases wait out a full one: 2 s for a reply, and up to 5 s
    // for the server to end.
    auto automation = this->automation({seconds(2), seconds(2), seconds(5)});
    PlotterRun run;
    const auto start = std::chrono::steady_clock::now();
    runPlotterCalls(*automation, run, "/w.xls");
    // Far above the 2 s that a silent server costs, so this fails when a limit is not kept and not
    // merely because the machine is slow.
    EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(20));
    EXPECT_EQ(run.reached, c.failsAt);
    EXPECT_NE(run.error.find(std::string("The automation server ") + kProgId), std::string::npos)
        << run.error;
    EXPECT_NE(run.error.find(c.messagePart), std::string::npos) << run.error;
    // This waits for the pid file, so even the server that exits at once must have written it.
    const pid_t pid = serverPid();

    // Later calls fail at once with the same text, and nothing more reaches the server.
    const size_t requests = log().size();
    // Both objects share one connection, so a failure met by one has to stop the other too. Either
    // is null if the sequence ended before it was created.
    for (AutomationObject* object : {run.app.get(), run.books.get()}) {
        if (object == nullptr) {
            continue;
        }
        try {
            object->setProperty("Visible", true);
            ADD_FAILURE() << "a call on a dead connection went through";
        } catch (const AutomationError& error) {
            // The first failure's text is kept and given again, so a later call reports the real
            // cause.
            EXPECT_EQ(std::string(error.what()), run.error);
        }
    }
    run.books.reset();
    run.app.reset();
    // The releases on a dead connection send nothing, so the count stays as it was before the
    // objects were reset.
    EXPECT_EQ(log().size(), requests);
    expectServerEnded(pid);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenServerTest, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Waits --------------------------------------------------------------------------------

struct WaitCase {
    const char* name;
    AutomationTimeouts timeouts;
    // Whether the macro's 1.5 s fit into the limit that applies to Run.
    bool succeeds;
};

void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

// The macro takes 1.5 s: longer than one limit, shorter than the other.
const WaitCase kWaitCases[] = {
    {"CallWaitsItsOwnLimit", {seconds(30), seconds(1), seconds(5)}, true},
    {"CallLimitEndsIt", {milliseconds(500), seconds(30), seconds(5)}, false},
};

class WaitTest : public AutomationTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTest, RunIsBoundByTheCallLimit) {
    installServer();
    // With limits of 30 s and 1 s Run succeeds only if the first one applies. With 500 ms and 30 s
    // it fails only if the first one applies, so the pair shows which limit is used.
    configure("on Run delay 1500\n");
    auto automation = this->automation(GetParam().timeouts);
    PlotterRun run;
    runPlotterCalls(*automation, run, "/w.xls");
    if (GetParam().succeeds) {
        EXPECT_EQ(run.reached, Step::Done) << run.error;
    } else {
        EXPECT_EQ(run.reached, Step::Run);
        // The message names the request and the limit that ran out, here in milliseconds.
        EXPECT_NE(run.error.find("no reply to CALL Run within 500 ms"), std::string::npos)
            << run.error;
    }
    const pid_t pid = serverPid();
    run.books.reset();
    run.app.reset();
    // After a timeout the server is still busy with the macro, and it has to end and be reaped all
    // the same.
    expectServerEnded(pid);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitTest, ::testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Release ------------------------------------------------------------------------------

class ReleaseOrderTest : public AutomationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReleaseOrderTest, TheRemainingObjectWorksAndTheLastReleaseEndsTheServer) {
    const bool appFirst = GetParam();
    installServer();
    auto automation = this->automation();
    auto app = automation->createObject(kProgId);
    auto books = app->getObject("Workbooks");
    const pid_t pid = serverPid();
    // Either object can go first, and the one that remains has to keep the connection working with
    // its own handle.
    if (appFirst) {
        app.reset();
        books->call("Open", {std::string("/w.xls")});
    } else {
        books.reset();
        app->setProperty("Visible", true);
    }
    EXPECT_TRUE(isRunningChild(pid));
    // Resetting an empty pointer does nothing, so these two lines release whichever object is left
    // in both orders.
    app.reset();
    books.reset();
    EXPECT_FALSE(isOurChild(pid));
    // The handle in RELEASE shows which object was let go, and the request between the two
    // releases shows that the server was still answering.
    EXPECT_EQ(log(),
              (appFirst ? std::vector<std::string>{"CREATE 1 Excel.Application", "GET 1 Workbooks",
                                                   "RELEASE 1", "CALL 2 Open s:/w.xls", "RELEASE 2"}
                        : std::vector<std::string>{"CREATE 1 Excel.Application", "GET 1 Workbooks",
                                                   "RELEASE 2", "PUT 1 Visible b:1", "RELEASE 1"}));
    expectNoZombies();
}

INSTANTIATE_TEST_SUITE_P(Orders, ReleaseOrderTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "AppFirst" : "WorkbooksFirst");
});

// A server must see the end of its input although another one started after it: the pipe
// ends stay out of every other child.
TEST_F(AutomationTest, ServersDoNotHoldEachOtherOpen) {
    installServer("Excel.Application");
    installServer("Quillet.Application");
    auto automation = this->automation();
    auto first = automation->createObject("Excel.Application");
    // Started while the first server's pipes are open. If this child inherited the writing end,
    // the first server would not see the end of its input when the client closes it.
    auto second = automation->createObject("Quillet.Application");
    const pid_t firstPid = serverPid("Excel.Application");
    const pid_t secondPid = serverPid("Quillet.Application");
    first.reset();
    EXPECT_FALSE(isOurChild(firstPid));
    // The end of one server must not touch the other one, which still answers below.
    EXPECT_TRUE(isRunningChild(secondPid));
    second->setProperty("Visible", true);
    second.reset();
    EXPECT_FALSE(isOurChild(secondPid));
    // Handles belong to one server, so the second also counts from 1.
    EXPECT_EQ(log("Quillet.Application").back(), "RELEASE 1");
    expectNoZombies();
}

// The test ends the server itself (by its pid) once it has seen it left running.
TEST_F(AutomationTest, AServerThatStaysIsLeftRunningAndReapedLater) {
    installServer();
    configure("linger\n");
    // The third limit is short, so the last release gives up on the lingering server after 300 ms.
    auto automation = this->automation({seconds(10), seconds(10), milliseconds(300)});
    auto app = automation->createObject(kProgId);
    const pid_t pid = serverPid();
    app.reset();
    // The release has returned although the server lives on: it is neither waited for without end
    // nor killed.
    EXPECT_TRUE(isRunningChild(pid));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // The test makes no further call to the client here, so the client has to notice the end and
    // reap the child by itself.
    EXPECT_TRUE(waitFor([&] { return !isOurChild(pid); })) << "not reaped";
    expectNoZombies();
}

// A request written after the server closed its input must not end us with SIGPIPE, nor
// leave the signal pending or the caller's mask changed.
class ClosedInputTest : public AutomationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClosedInputTest, WritingFailsWithoutSigpipe) {
    const bool blockedBefore = GetParam();
    installServer();
    // The server answers CREATE and then closes its input, so the failure comes with the next
    // request that is written.
    configure("on CREATE close-input\n");
    auto automation = this->automation({seconds(10), seconds(10), seconds(5)});
    auto app = automation->createObject(kProgId);
    const pid_t pid = serverPid();
    // Without this wait the request could still be written to an open pipe, and the test would not
    // meet the broken one.
    ASSERT_TRUE(waitFor([&] { return fs::exists(programDir_ / "Excel.Application.closed"); }));

    sigset_t pipeOnly;
    sigset_t callerMask;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    // The mask belongs to this thread, and the old one is kept for restoring. With SIGPIPE
    // unblocked, a signal that got through would end the whole test program, since that is its
    // default action.
    pthread_sigmask(blockedBefore ? SIG_BLOCK : SIG_UNBLOCK, &pipeOnly, &callerMask);
    try {
        app->getObject("Workbooks");
        ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
        EXPECT_NE(std::string(error.what()).find("stopped answering"), std::string::npos)
            << error.what();
    }
    sigset_t mask;
    sigset_t pending;
    // With a null set the first argument is ignored and the mask is only read.
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    sigpending(&pending);
    // Restored after both have been read. Restoring first would hide a changed mask, and
    // unblocking the signal would deliver a pending one.
    pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);
    // Blocked before means blocked after, and open before means open after.
    EXPECT_EQ(sigismember(&mask, SIGPIPE) == 1, blockedBefore);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));

    app.reset();
    expectServerEnded(pid);
}

INSTANTIATE_TEST_SUITE_P(CallerMask, ClosedInputTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "SigpipeBlocked" : "SigpipeOpen");
});

// ---- The example server of the protocol description ---------------------------------------

std::string exampleServerFromDocs() {
    const std::string doc = readFile(fs::path(KORVANE_SOURCE_DIR) / "docs/automation-protocol.md");
    const std::string begin = "<!-- example-server:begin -->\n```sh\n";
    const std::string end = "```\n<!-- example-server:end -->";
    const size_t from = doc.find(begin);
    const size_t to = doc.find(end);
    // A missing marker, or markers in the wrong order, gives an empty text, which the caller's
    // check for the first line turns into a failure.
    if (from == std::string::npos || to == std::string::npos || to < from) {
        return {};
    }
    // Skips the opening marker together with its fence and stops before the closing fence, so what
    // remains is the script with its last line end.
    return doc.substr(from + begin.size(), to - from - begin.size());
}

TEST_F(AutomationTest, TheExampleServerOfTheDocsAnswersThePlotter) {
    const std::string script = exampleServerFromDocs();
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // text begins with that line. It stops the test before anything is written.
    ASSERT_EQ(script.rfind("#!/bin/sh\n", 0), 0u) << "no example server between the markers";
    std::ofstream(serverDir_ / kProgId) << script;
    // A newly written file has no execute bit, and without it the script could not be started.
    fs::permissions(serverDir_ / kProgId, fs::perms::owner_all);

    auto automation = this->automation();
    PlotterRun run;
    runPlotterCalls(*automation, run, "/home/anna/Spice runs/Quillet.XLS");
    ASSERT_EQ(run.reached, Step::Done) << run.error;
    // The script is found by its path, which the system hands to /bin/sh as an argument; no pid
    // file is needed.
    const std::vector<pid_t> servers = childrenMentioning(serverDir_.string());
    ASSERT_EQ(servers.size(), 1u);

    try {
        run.app->getObject("Charts");
        ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
        // The refusal arrives decoded, with its blanks, and the calls below show that the
        // connection goes on.
        EXPECT_EQ(std::string(error.what()), "No member Charts here");
    }
    // A second object for the same member while the first is still held. Releasing it must not end
    // the server, which has two more objects to serve.
    auto second = run.app->getObject("Workbooks");
    second->call("Open", {std::string("/b.xls")});
    second.reset();
    run.books.reset();
    run.app.reset();
    // Gone as soon as the last release returns, as with the recording server.
    EXPECT_FALSE(isOurChild(servers.front()));
    expectNoZombies();
}

}  // namespace
