#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

// A failed automation call; the text is the server's own where it gave one.
class AutomationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using AutomationValue = std::variant<bool, std::string>;

// A reference to an object of an automation server; destroying it releases the reference.
class AutomationObject {
  public:
    virtual ~AutomationObject() = default;

    // A member that yields an object: a method call that may also be a property read.
    virtual std::unique_ptr<AutomationObject> getObject(const std::string& member) = 0;
    virtual void call(const std::string& method, const std::vector<AutomationValue>& arguments) = 0;
    virtual void setProperty(const std::string& property, const AutomationValue& value) = 0;
};

// Creates objects by their programmatic identifier ("Excel.Application"). Every failure,
// a class that is not registered included, throws AutomationError.
class Automation {
  public:
    virtual ~Automation() = default;
    virtual std::unique_ptr<AutomationObject> createObject(const std::string& programmaticId) = 0;
};

// The system's automation: on POSIX, local servers that are executables named after the
// programmatic identifier in `serverDir`, spoken to over their standard input and output.
// They start in `workDir`, by default the folder above `serverDir`.
std::unique_ptr<Automation> systemAutomation(const std::string& serverDir,
                                             const std::string& workDir = {});

}  // namespace korvane
