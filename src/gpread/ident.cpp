#include "gpread/ident.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "core/cursor.h"
#include "core/job.h"
#include "core/memory.h"
#include "core/report.h"
#include "core/version.h"
#include "notation/song_info.h"

namespace lorvane {

namespace {

constexpr const char* kIdentNew = "FICHIER GUITAR PRO v";
constexpr const char* kIdentOld = "FICHIER GUITARE PRO ";  // the 'v' after it is not examined
constexpr size_t kIdentPrefixLen = 20;
constexpr uint8_t kFileTypeMax = 25;
// "FICHIER GUITARE PRO v1": a version written as one digit.
constexpr uint32_t kSingleDigitIdentLen = 22;

uint16_t ReadFileType(uint32_t* digitPos) {
  uint32_t len = 0;
  if (ReadStr(kFileTypeMax, pP->FileType, &len, true)) return 1;
  if (std::memcmp(pP->FileType, kIdentNew, kIdentPrefixLen) == 0) {
    *digitPos = 20;
  } else if (std::memcmp(pP->FileType, kIdentOld, kIdentPrefixLen) == 0) {
    *digitPos = 21;
    // Shown as 1.00 in every later report, so the text itself is completed.
    if (len == kSingleDigitIdentLen) std::memcpy(pP->FileType + kSingleDigitIdentLen, ".00", 4);
  } else {
    return ReportFailure("Bad file type");
  }
  pP->ResultCode = 0;
  return 0;
}

bool IsTranslatable(uint16_t version) {
  return (version >= kVersionFirst && version <= kVersionLast) || version == kVersion500 ||
         version == kVersion510;
}

// No character is tested for being a digit: the arithmetic is the check.
uint16_t DeriveVersion(uint32_t d) {
  const auto* t = reinterpret_cast<const uint8_t*>(pP->FileType);
  pP->VerMaj = static_cast<uint8_t>(t[d] - '0');
  pP->VerMin = static_cast<uint16_t>((t[d + 2] - '0') * 10 + (t[d + 3] - '0'));
  pP->Version = static_cast<uint16_t>(pP->VerMaj * 100 + pP->VerMin);
  if (!IsTranslatable(pP->Version) && !(pP->Options & OptForce)) {
    pP->ResultCode = ResVersion;
    if (pP->Options & OptReport) ReportPrintf("V%d.%02d ", pP->VerMaj, pP->VerMin);
    return ReportFailure("not yet translatable");
  }
  ReportVersionLine();
  return 0;
}

// Version 5 has nine texts: the words and the music in place of the one author.
uint16_t ReadIdentTexts() {
  IdentRec music{};
  for (int i = 0; i < kIdentCount; ++i) {
    IdentRec& rec = pP->Ident[i];
    if (ReadSizedStr(rec.Text, &rec.Len)) return 1;
    bool musicFollows = i == IdentAuthor && pP->Version >= kVersion500;
    if (musicFollows && ReadSizedStr(music.Text, &music.Len)) return 1;
  }
  JoinAuthor(music);
  return 0;
}

}  // namespace

uint16_t ReadSongInformation() {
  if (ReadIdentTexts()) return 1;
  int32_t lines;
  if (ReadLong(&lines, kSigned, 0, 2147483647)) return 1;
  if (lines == 0) return 0;
  constexpr size_t kMaxLineText = 255;
  // Room for no more lines than the rest of the input holds, a line taking at least its
  // field size and length byte: a count beyond that fails with " EOF" where the input
  // ends, and never asks the heap for lines that cannot come.
  constexpr uint32_t kMinLineBytes = 5;
  uint32_t fit = (pP->InSz - pP->InPos) / kMinLineBytes;
  size_t room = static_cast<uint32_t>(lines) < fit ? static_cast<uint32_t>(lines) : fit;
  if (room > SIZE_MAX / kMaxLineText) return ReportFailure("Malloc pP->Notice2");
  if (StartNoticeLines(room, kMaxLineText * room)) return 1;
  for (int32_t i = 0; i < lines; ++i) {
    uint32_t len;
    if (ReadSizedStr(pP->Notice, &len)) return 1;
    AppendNoticeLine(pP->Notice, len);
  }
  EndNoticeLines();
  return 0;
}

uint16_t ReadIdentification() {
  uint32_t digitPos = 0;
  if (ReadFileType(&digitPos)) return 1;
  StartNotice();
  if (DeriveVersion(digitPos)) return 1;
  if (SkipBytes(pP->Version < kVersion300 ? 6 : 5)) return 1;
  if (pP->Version < kVersion300) return 0;
  return ReadSongInformation();
}

}  // namespace lorvane
