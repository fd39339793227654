// The settings file's format: an INI file of "[section]" lines and "key=value" lines,
// read and written as the private-profile functions do. Names are compared without
// regard to case; a value is taken without its surrounding blanks and without one pair
// of enclosing quotes; a write changes one key and keeps every other line of the file.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
// windows.h makes WriteProfileString a macro for the system's own call of that name
// (WriteProfileStringW, which writes win.ini). Taken in here, once, so that no later
// include of it renames the functions below.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#undef WriteProfileString
#endif

namespace lorvane {

// Copies the value of `key` in `section` of the file at `path` into `out`, which has room
// for `room` characters, terminator included (room must not be 0). Empty when the file,
// the section or the key is missing, and when the value does not fit: a path cut short
// would name another folder.
void ReadProfileString(const std::string& path, const char* section, const char* key, char* out,
                       size_t room);

// Sets `key` in `section` to `value`, adding the section at the end of the file and the
// key at the end of its section when they are missing, and creating the file. The new
// text replaces the file whole once it is written, so a failed write leaves the old file.
// False, changing nothing, when the file cannot be read or written, and when the value
// holds a line break, which one line cannot carry.
[[nodiscard]] bool WriteProfileString(const std::string& path, const char* section, const char* key,
                                      const char* value);

// The keys of a whole section, in file order, each with its value as ReadProfileString
// takes it; none when the file or the section is missing.
using ProfileKeys = std::vector<std::pair<std::string, std::string>>;
ProfileKeys ReadProfileSection(const std::string& path, const char* section);

// Makes `section` hold exactly `keys`, in order, keeping every other line of the file; an
// empty list takes the section out. False, changing nothing, as WriteProfileString.
[[nodiscard]] bool WriteProfileSection(const std::string& path, const char* section,
                                       const ProfileKeys& keys);

}  // namespace lorvane
