/*
 * Carries one job through the shared context `pP`: the job's settings go in, a reader chosen by
 * the source's format runs, then the arranging, notice and writing stages follow in that order. A
 * stage that returns non-zero stops the rest. The document is handed to the job only when its
 * written end matches the planned size.
 */
#include "convert/translate.h"

#include "core/context.h"
#include "core/report.h"
#include "core/version.h"
#include "gpif/gpif_reader.h"
#include "gpread/beats_v3.h"
#include "gpread/ident.h"
#include "gpread/song_v1.h"
#include "gpread/song_v3.h"
#include "notation/song_structure.h"
#include "svf/arrange.h"
#include "svf/notice.h"
#include "svf/writer.h"

namespace lorvane {

namespace {

constexpr uint8_t kTrackLimit = 7;
constexpr uint8_t kTrackLimitSv262 = 16;
constexpr uint8_t kPairLimit = 48;
constexpr uint8_t kPairLimitSv262 = 96;

void StartConversion(const ConversionJob* job) {
  ClearContext();
  pP->KeptEffects = ~job->EffMask;
  pP->SrcName = job->SrcName ? job->SrcName : "(unknown file name)";
  // The mask names what to drop: an EffMask of 0x05 clears bits 0 and 2 here and leaves the others
  // set.
  pP->Options = job->Options;
  if (!(pP->Options & OptReport)) pP->Options &= ~(OptVerLine | OptUnused10);
  bool sv262 = pP->Options & OptSv262;
  pP->TrackLimit = sv262 ? kTrackLimitSv262 : kTrackLimit;
  pP->PairLimit = sv262 ? kPairLimitSv262 : kPairLimit;
  pP->InBuf = job->InBuf;
  pP->InSz = job->InSz;
  pP->InPos = 0;
  pP->DrumsTab = (pP->Options & OptDrumsTab) ? 1 : 0;
  pP->ResultCode = ResFileType;
  SetSongStartValues();
}

uint16_t EndConversion(ConversionJob* job) {
  // A refused append leaves records out even when later appends happen to end on the plan.
  if (pP->AppendRefused || pP->SvfEnd != pP->SvfSz) {
    return ReportFailure("fwrite/pP->SvfEnd!=pP->SvfSz");
  }
  job->OutBuf = pP->SvfBuf;
  job->OutSz = pP->SvfSz;
  // The job holds the buffer from here; the cleared pointer keeps FreeContext from releasing it as
  // well.
  pP->SvfBuf = nullptr;
  return 0;
}

}  // namespace

uint16_t Translate(ConversionJob* job) {
  StartConversion(job);
  if (IsGpifSource()) {
    if (ReadGpif()) return 1;
  } else {
    if (ReadIdentification()) return 1;
    if (pP->Version >= kVersion300) {
      if (ReadSongV3()) return 1;
      if (ReadBodyV3()) return 1;
    } else {
      if (ReadSongV1()) return 1;
    }
  }
  if (ArrangeTracks()) return 1;
  if (BuildNotice()) return 1;
  if (WriteDocument()) return 1;
  return EndConversion(job);
}

uint16_t TranslateJob(ConversionJob* job) {
  job->OutBuf = nullptr;
  job->OutSz = 0;
  uint16_t status = Translate(job);
  // A non-zero ResultCode wins over the plain status, and it has to be read before FreeContext
  // lets the context go.
  uint16_t result = pP->ResultCode ? pP->ResultCode : status;
  FreeContext();
  return result;
}

}  // namespace lorvane
