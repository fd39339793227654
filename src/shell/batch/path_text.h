// Path texts of batch conversion: the separator at the end of a folder, the file name
// of a path, the extension of a name, and whether a destination lies in a tree.
#pragma once

#include <cstddef>

namespace lorvane {

// Appends the separator to a path that is not empty and does not end with one. False,
// leaving the path as it was, when `room` (terminator included) cannot take it.
[[nodiscard]] bool AddBackslash(char* path, size_t room);

// Copies the part of `path` after its last separator into `name`. Fails, copying
// nothing, when that part has `capacity` characters or more.
[[nodiscard]] bool FilePart(const char* path, char* name, size_t capacity);

// Replaces everything after the last "." of `name` with `ext`, or appends "." and `ext`
// to a name without one. False, leaving the name as it was, when the result would not
// fit in `room` (terminator included).
[[nodiscard]] bool ReplaceExt(char* name, size_t room, const char* ext);

// True when `dest` is `folder` itself or lies beneath it. Both are compared as the texts
// stand, one trailing separator aside; letters that differ in case are different names.
[[nodiscard]] bool DestInTree(const char* dest, const char* folder);

}  // namespace lorvane
