// Sets an environment variable, or unsets it, while it lives.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <filesystem>
#endif

namespace lorvane::test {

#ifdef _WIN32
// The environment as the program reads it, in UTF-16: values are UTF-8 here. Windows
// keeps no empty variable, so an empty value unsets it.
inline std::wstring WideOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

inline std::optional<std::string> GetEnv(const char* name) {
  const wchar_t* value = _wgetenv(WideOf(name).c_str());
  if (!value) return std::nullopt;
  std::u8string text = std::filesystem::path(value).u8string();
  return std::string(text.begin(), text.end());
}

inline void SetEnv(const char* name, const std::optional<std::string>& value) {
  _wputenv_s(WideOf(name).c_str(), value ? WideOf(*value).c_str() : L"");
}
#else
inline std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

inline void SetEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}
#endif

class EnvGuard {
 public:
  EnvGuard(const char* name, const std::optional<std::string>& value)
      : name_(name), old_(GetEnv(name)) {
    SetEnv(name, value);
  }
  ~EnvGuard() { SetEnv(name_, old_); }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  // Kept as a pointer, so the name must outlive the guard.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace lorvane::test
