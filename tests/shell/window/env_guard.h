// Sets an environment variable, or unsets it, while it lives.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace lorvane::test {

class EnvGuard {
 public:
  EnvGuard(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied, because the pointer getenv returns may go stale once the variable
    // is changed below.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvGuard() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  // Kept as a pointer, so the name must outlive the guard.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace lorvane::test
