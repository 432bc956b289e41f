#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/automation.h"

namespace korvane {

// How long the client waits for a local automation server (docs/automation-protocol.md).
struct AutomationTimeouts {
    // The reply to CALL: a macro may run for a long time.
    std::chrono::milliseconds call{std::chrono::seconds(120)};
    // The reply to CREATE, GET, PUT and RELEASE.
    std::chrono::milliseconds other{std::chrono::seconds(15)};
    // The server's exit once its last object is released; after that it is left running.
    std::chrono::milliseconds exit{std::chrono::seconds(5)};
};

// systemAutomation(serverDir, workDir) with other waits than the usual ones.
std::unique_ptr<Automation> systemAutomation(const std::string& serverDir,
                                             const AutomationTimeouts& timeouts,
                                             const std::string& workDir = {});

}  // namespace korvane
