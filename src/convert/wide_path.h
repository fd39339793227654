// Windows only: paths are UTF-8 inside lorvane and UTF-16 in the wide (W) calls of the
// system. Converted without the heap, into texts of a fixed room, so that the file calls
// take no memory beyond the document's.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>
#include <cstddef>
#include <cstring>

namespace lorvane {

// Room for any path lorvane handles, and a current directory deeper than those.
inline constexpr size_t kWidePathRoom = 4096;

// The UTF-16 form of a UTF-8 text; false when it is no UTF-8 or does not fit.
inline bool ToWide(const char* utf8, size_t n, wchar_t* out, size_t room) {
  if (room == 0) return false;
  out[0] = L'\0';
  if (n == 0) return true;
  if (n > static_cast<size_t>(INT_MAX)) return false;
  int done = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, static_cast<int>(n), out,
                                 static_cast<int>(room - 1));
  if (done <= 0) return false;
  out[done] = L'\0';
  return true;
}

// The UTF-8 form of a UTF-16 text of `n` units; false when it does not fit. A lone
// surrogate, which Windows allows in a name, becomes U+FFFD.
inline bool ToUtf8(const wchar_t* wide, size_t n, char* out, size_t room) {
  if (room == 0) return false;
  out[0] = '\0';
  if (n == 0) return true;
  if (n > static_cast<size_t>(INT_MAX)) return false;
  int done = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), out,
                                 static_cast<int>(room - 1), nullptr, nullptr);
  if (done <= 0) return false;
  out[done] = '\0';
  return true;
}

inline bool ToUtf8(const wchar_t* wide, char* out, size_t room) {
  return ToUtf8(wide, wcslen(wide), out, room);
}

// A path in UTF-16, for the W calls.
struct WidePath {
  wchar_t Text[kWidePathRoom];
  size_t Length = 0;

  // False, leaving an empty text, when `utf8` is no UTF-8 or does not fit.
  bool Set(const char* utf8) { return Set(utf8, std::strlen(utf8)); }
  bool Set(const char* utf8, size_t n) {
    bool done = ToWide(utf8, n, Text, kWidePathRoom);
    if (!done) Text[0] = L'\0';
    Length = done ? wcslen(Text) : 0;
    return done;
  }
  // Appends `more` (UTF-16); false when it does not fit.
  bool Append(const wchar_t* more) {
    size_t n = wcslen(more);
    if (Length + n + 1 > kWidePathRoom) return false;
    std::memcpy(Text + Length, more, (n + 1) * sizeof(wchar_t));
    Length += n;
    return true;
  }
  // Appends a UTF-8 text; false when it does not fit.
  bool AppendUtf8(const char* utf8) {
    wchar_t more[kWidePathRoom];
    return ToWide(utf8, std::strlen(utf8), more, kWidePathRoom - Length) && Append(more);
  }
};

}  // namespace lorvane
