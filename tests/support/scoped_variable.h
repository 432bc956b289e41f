/*
 * Swaps one environment variable for the life of an object; the constructor saves the present
 * value before setting the new one, and the destructor puts it back.
 */
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace korvane::testing {

// An environment variable set (or, with nullopt, removed) for a scope, then put back.
class ScopedVariable {
  public:
    ScopedVariable(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)) {
        if (const char* old = ::getenv(name_.c_str())) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedVariable() { set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    void set(const std::optional<std::string>& value) const {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

    std::string name_;
    // Empty when the variable was unset, so the destructor removes it; a variable set to nothing
    // comes back as an empty string.
    std::optional<std::string> old_;
};

}  // namespace korvane::testing
