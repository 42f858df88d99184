#pragma once
// An environment variable set, or unset, for one scope, and put back as it was.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace qv_testing {

class EnvVar {
  public:
    /// Sets `name` to `value`; a null `value` unsets it.
    EnvVar(std::string name, const char* value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        put(value);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;
    ~EnvVar() { put(old_ ? old_->c_str() : nullptr); }

  private:
    void put(const char* value) {
        if (value)
            ::setenv(name_.c_str(), value, 1);
        else
            ::unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace qv_testing
