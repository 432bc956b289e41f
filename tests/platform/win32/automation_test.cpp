// Automation through IDispatch against real automation servers that Wine provides: the
// dictionary and file system objects of its scripting run-time, its script control (whose
// VBScript code object is an IDispatch of its own) and the installer's automation server,
// which fills in its own error description.
#include "platform/automation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/automation_read.h"

namespace korvane {
namespace {

using win32::readValue;

class AutomationTest : public ::testing::Test {
  protected:
    std::unique_ptr<Automation> automation_ = systemAutomation("");

    std::unique_ptr<AutomationObject> create(const std::string& programmaticId) {
        return automation_->createObject(programmaticId);
    }

    // A script control running `code` in VBScript, and the IDispatch of the script's own
    // functions and variables.
    struct Script {
        std::unique_ptr<AutomationObject> control;
        std::unique_ptr<AutomationObject> code;
    };
    Script vbscript(const std::string& code) {
        Script script;
        script.control = create("MSScriptControl.ScriptControl");
        script.control->setProperty("Language", std::string("VBScript"));
        script.control->call("AddCode", {code});
        script.code = script.control->getObject("CodeObject");
        return script;
    }
};

class ClassNotRegisteredTest : public AutomationTest,
                               public ::testing::WithParamInterface<const char*> {};

// The plotter's "Could not start Microsoft Excel !" comes from this failure.
TEST_P(ClassNotRegisteredTest, CreationFails) {
    EXPECT_THROW(create(GetParam()), AutomationError);
}

INSTANTIATE_TEST_SUITE_P(Automation, ClassNotRegisteredTest,
                         ::testing::Values("Excel.Application", "Korvane.NoSuchClass", ""));

const std::vector<std::string> kStrings = {R"(C:\My Circuits\Quillet.XLS)",
                                           "Quillet.XLS!Modul1.Plot_Start", "", R"(say "hi")",
                                           std::string(3000, 'x')};

TEST_F(AutomationTest, StringsArriveWholeInMethodCalls) {
    auto dictionary = create("Scripting.Dictionary");
    for (std::size_t i = 0; i < kStrings.size(); ++i) {
        dictionary->call("Add", {"key " + std::to_string(i), kStrings[i]});
    }
    EXPECT_EQ(readValue(*dictionary, "Count"), std::to_string(kStrings.size()));
    for (std::size_t i = 0; i < kStrings.size(); ++i) {
        EXPECT_EQ(readValue(*dictionary, "Item", {"key " + std::to_string(i)}), kStrings[i]);
    }
}

TEST_F(AutomationTest, BooleanTravelsAsAllBitsSet) {
    auto dictionary = create("Scripting.Dictionary");
    dictionary->call("Add", {std::string("yes"), true});
    dictionary->call("Add", {std::string("no"), false});
    EXPECT_EQ(readValue(*dictionary, "Item", {std::string("yes")}), "-1");
    EXPECT_EQ(readValue(*dictionary, "Item", {std::string("no")}), "0");

    // VBScript sees the type and the value it got: 11 is its boolean type.
    Script script = vbscript(
        "Function Look(x)\nLook = VarType(x) & \":\" & CStr(CInt(x))\n"
        "End Function\n");
    EXPECT_EQ(readValue(*script.code, "Look", {true}), "11:-1");
    EXPECT_EQ(readValue(*script.code, "Look", {false}), "11:0");
}

TEST_F(AutomationTest, PropertiesAreWrittenAndReadByName) {
    Script script = vbscript("Dim Seen\n");
    EXPECT_EQ(readValue(*script.control, "Language"), "VBScript");
    script.code->setProperty("Seen", std::string(R"(C:\My Circuits\amp.out)"));
    EXPECT_EQ(readValue(*script.code, "Seen"), R"(C:\My Circuits\amp.out)");

    script.control->setProperty("AllowUI", false);
    EXPECT_EQ(readValue(*script.control, "AllowUI"), "0");
    script.control->setProperty("AllowUI", true);
    EXPECT_EQ(readValue(*script.control, "AllowUI"), "-1");

    // A string given for a number is converted by the server.
    auto installer = create("WindowsInstaller.Installer");
    installer->setProperty("UILevel", std::string("2"));
    EXPECT_EQ(readValue(*installer, "UILevel"), "2");
}

TEST_F(AutomationTest, MemberThatYieldsAnObjectGivesAUsableObject) {
    auto files = create("Scripting.FileSystemObject");
    auto drives = files->getObject("Drives");
    EXPECT_GE(std::stoi(readValue(*drives, "Count")), 1);

    // Calls on the object reach the server: the script's variable changes.
    Script script = vbscript(
        "Dim Calls\nSub Record(a, b)\nCalls = Calls & a & \"|\" & b & \";\"\n"
        "End Sub\n");
    script.code->call("Record", {std::string("one"), std::string("two words")});
    script.code->call("Record", {std::string(""), std::string(R"(C:\x\)")});
    EXPECT_EQ(readValue(*script.code, "Calls"), R"(one|two words;|C:\x\;)");
}

TEST_F(AutomationTest, MemberThatYieldsNoObjectFails) {
    auto dictionary = create("Scripting.Dictionary");
    EXPECT_THROW(dictionary->getObject("Count"), AutomationError);
}

TEST_F(AutomationTest, ServerErrorCarriesTheServersOwnDescription) {
    auto installer = create("WindowsInstaller.Installer");
    try {
        installer->call("OpenDatabase",
                        {std::string(R"(C:\no such folder\Quillet.msi)"), std::string("0")});
        ADD_FAILURE() << "the call did not fail";
    } catch (const AutomationError& error) {
        // The installer describes a failed call by its member and parameter names.
        EXPECT_EQ(std::string(error.what()), "OpenDatabase,DatabasePath,OpenMode");
    }
}

struct FailingCallCase {
    const char* name;
    const char* member;
    std::vector<AutomationValue> arguments;
};

std::ostream& operator<<(std::ostream& out, const FailingCallCase& c) {
    return out << c.name;
}

class FailingCallTest : public AutomationTest,
                        public ::testing::WithParamInterface<FailingCallCase> {};

// Failures without a description of the server's still raise an error with a text.
TEST_P(FailingCallTest, RaisesAnErrorWithText) {
    auto dictionary = create("Scripting.Dictionary");
    dictionary->call("Add", {std::string("k"), std::string("v")});
    try {
        dictionary->call(GetParam().member, GetParam().arguments);
        ADD_FAILURE() << "the call did not fail";
    } catch (const AutomationError& error) {
        EXPECT_NE(std::string(error.what()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Automation, FailingCallTest,
    ::testing::Values(FailingCallCase{"UnknownMember", "Plot_Start", {}},
                      FailingCallCase{
                          "KeyAlreadyThere", "Add", {std::string("k"), std::string("again")}},
                      FailingCallCase{"MissingKey", "Remove", {std::string("gone")}},
                      FailingCallCase{"TooFewArguments", "Add", {std::string("only")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutomationTest, ReadOnlyPropertyCannotBeWritten) {
    auto dictionary = create("Scripting.Dictionary");
    EXPECT_THROW(dictionary->setProperty("Count", std::string("3")), AutomationError);
}

TEST_F(AutomationTest, ObjectsOutliveTheAutomationThatMadeThem) {
    auto dictionary = create("Scripting.Dictionary");
    automation_.reset();
    dictionary->call("Add", {std::string("k"), std::string("v")});
    EXPECT_EQ(readValue(*dictionary, "Item", {std::string("k")}), "v");
}

}  // namespace
}  // namespace korvane
