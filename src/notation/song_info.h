// The song information every generation leaves in the same fields: the notice's first
// line and the version line of the identification, the author rule, and the source's
// notice lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ident_rec.h"

namespace lorvane {

// "Translated from ..." and the converter's version, from FileType without its first
// eight characters; not under OptNoStamp.
void StartNotice();

// With option r, the report line with the version and the source's name.
void ReportVersionLine();

// The author record takes the words, the music when there are no words, and both when
// they differ ("words / music", cut to 255 characters).
void JoinAuthor(const IdentRec& music);

// The source's notice lines: room for `textBytes` bytes of line texts over `lines` lines
// (each then ended by "\r\n"), after the heading, and a closing "\r\n". Fails with
// "Malloc pP->Notice2" when the room cannot be had.
[[nodiscard]] uint16_t StartNoticeLines(size_t lines, size_t textBytes);
void AppendNoticeLine(const char* text, size_t n);
void EndNoticeLines();

}  // namespace lorvane
