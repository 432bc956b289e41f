#pragma once

#include <string>
#include <vector>

#include "platform/automation.h"

namespace korvane::win32 {

// What the plain interface has no call for, and the tests need to see the effect of the
// others: the value of a member (a property read or a method call with a result) as the text
// the system converts it to, booleans as "-1" and "0". `object` must come from
// systemAutomation; throws AutomationError.
std::string readValue(AutomationObject& object, const std::string& member,
                      const std::vector<AutomationValue>& arguments = {});

}  // namespace korvane::win32
