/*
 * Runs a table of shell start results through takeStartResult() and checks both the outcome it
 * returns and its effect on the user and the application. Each row gets fresh recording fakes, so
 * the counts belong to that row alone. A missing program must lead to one error message and one
 * request to terminate; the other rows must leave both records empty.
 */
#include "gui/start_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/run_external.h"
#include "support/recording_fakes.h"

namespace korvane {
namespace {

using testing::RecordingApplication;
using testing::RecordingDialogs;

TEST(TakeStartResult, OnlyAMissingProgramIsToldAndEndsTheApplication) {
    const struct {
        // The rows test both sides of the limit: kShellLastFailure is still a failure, one more is
        // a start.
        int result;
        ProgramStart outcome;
    } cases[] = {
        {kShellStarted, ProgramStart::Started},
        {kShellLastFailure + 1, ProgramStart::Started},
        {42, ProgramStart::Started},
        {kShellFileNotFound, ProgramStart::ProgramMissing},
        {kShellLastFailure, ProgramStart::NotStarted},
        {kShellOutOfMemory, ProgramStart::NotStarted},
        {kShellPathNotFound, ProgramStart::NotStarted},
        {kShellAccessDenied, ProgramStart::NotStarted},
        {kShellBadFormat, ProgramStart::NotStarted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // Modal dialogs cannot be answered here: the user's side is recorded.
        RecordingDialogs dialogs;
        RecordingApplication application;
        EXPECT_EQ(takeStartResult(c.result, "spice3 not found!", dialogs, application), c.outcome);
        const bool missing = c.outcome == ProgramStart::ProgramMissing;
        EXPECT_EQ(application.terminateRequests, missing ? 1 : 0);
        // An ASSERT, because the checks below read messages[0], which does not exist when the list
        // is empty.
        ASSERT_EQ(dialogs.messages.size(), missing ? 1U : 0U);
        if (missing) {
            EXPECT_EQ(dialogs.messages[0].type, MessageType::Error);
            EXPECT_EQ(dialogs.messages[0].text, "spice3 not found!");
            EXPECT_EQ(dialogs.messages[0].buttons, std::vector{MessageButton::Abort});
        }
    }
}

}  // namespace
}  // namespace korvane
