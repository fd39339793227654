#include "svf/notice.h"

#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "core/job.h"
#include "core/notice_text.h"
#include "core/report.h"
#include "core/tally.h"

namespace lorvane {

namespace {

constexpr char kModifiedClass = '+';
constexpr uint32_t kInfoTextRoom = 197;  // text bytes of the three header texts together

// Labels of the Ident records, in record order.
constexpr const char* kIdentLabels[kIdentCount] = {
    "title", "subtitle", "artist", "album", "author", "copyright", "tab", "instructions",
};

// The three header texts, each the first non-empty record of its list (the last one
// stands even when it is empty too).
constexpr IdentIndex kInfoPicks[3][3] = {
    {IdentTitle, IdentSubtitle, IdentSubtitle},
    {IdentAuthor, IdentArtist, IdentAlbum},
    {IdentTab, IdentCopyright, IdentInstructions},
};

void ListTally() {
  NoticeAppend("Following tablature elements or effects have been suppressed\r\n");
  for (int row = 0; row < kTallyRows; ++row) {
    if (!pP->ElementTally[row]) continue;
    char line[96];
    std::snprintf(line, sizeof line, "- %s:%ld\r\n", kTallyNames[row] + 1,
                  static_cast<long>(pP->ElementTally[row]));
    NoticeAppend(line);
  }
  NoticeAppend("\r\n");
}

// A text copied whole leaves its record empty, so that it gets no "Original" line.
void CopyInfoTexts() {
  uint32_t room = kInfoTextRoom;
  uint32_t at = 0;
  for (const auto& pick : kInfoPicks) {
    IdentIndex i = pick[0];
    if (!pP->Ident[i].Len) i = pick[1];
    if (!pP->Ident[i].Len) i = pick[2];
    IdentRec& rec = pP->Ident[i];
    uint32_t n = rec.Len <= room ? rec.Len : room;
    std::memcpy(pP->Hdr.InfoTexts + at, rec.Text, n);
    at += n + 1;  // the header's zero byte is the NUL
    room -= n;
    if (n == rec.Len) rec.Len = 0;
  }
}

}  // namespace

uint16_t BuildNotice() {
  bool anything = false;
  bool modified = false;
  for (int row = 0; row < kTallyRows; ++row) {
    if (!pP->ElementTally[row]) continue;
    anything = true;
    if (kTallyNames[row][0] == kModifiedClass) modified = true;
  }
  if (modified && (pP->Options & OptNoChange)) {
    pP->ResultCode = ResChanged;
    return ReportFailure("Can't translate without modification");
  }
  if (anything) ListTally();
  CopyInfoTexts();
  for (int i = 0; i < kIdentCount; ++i) {
    if (!pP->Ident[i].Len) continue;
    char line[sizeof pP->Ident[i].Text + 32];
    std::snprintf(line, sizeof line, "Original %s:\"%s\"\r\n", kIdentLabels[i], pP->Ident[i].Text);
    NoticeAppend(line);
  }
  return 0;
}

}  // namespace lorvane
