/*
 * Fills a track's record from its header and MIDI channel, rescaling levels to the ranges of the
 * target. MarkDrumTrack must run before SetStringTuning and ApplyChannel, which both choose by
 * PercAsInstr.
 */
#include "notation/track_setup.h"

#include <cstring>

#include "core/context.h"
#include "core/report.h"
#include "core/track_rec.h"

namespace lorvane {

namespace {

constexpr size_t kRecNameChars = sizeof(TrackRec::Name) - 1;

// E4 B3 G3 D3 A2 E2, and nothing on a seventh string.
constexpr uint8_t kStandardTuning[kMaxReadStrings] = {64, 59, 55, 50, 45, 40, 0};

// 0..16 from the channel to 15..0 in the track record; 9 and 10 both give 6.
uint8_t TrackVolume(uint8_t v) {
  // Level 16 gives 0 and level 0 gives 16, then 15. A level above 16 would wrap, so ApplyChannel
  // checks it first.
  uint8_t level = static_cast<uint8_t>(kChannelMaxLevel - v);
  return level >= 7 ? static_cast<uint8_t>(level - 1) : level;
}

// 0..16 to 0..15, the centre 8 giving 7.
uint8_t TrackPan(uint8_t p) {
  // Here 6 and 7 share the result 6, and 16 gives 15.
  return p < 7 ? p : static_cast<uint8_t>(p - 1);
}

// 0..16 to 0..127.
uint8_t SongEffectLevel(uint8_t v) {
  // 1 gives 7 and 16 gives 127. Zero is handled apart because 0 * 8 - 1 would wrap to 255.
  return v == 0 ? 0 : static_cast<uint8_t>(v * 8 - 1);
}

}  // namespace

void MarkDrumTrack(TrackState* track) {
  track->Percussion = 1;
  track->PercAsInstr = pP->DrumsTab ? 0 : 1;
}

void KeepTrackName(TrackState* track, uint32_t length) {
  // Copies no NUL; the rest of the name field stays as it was.
  std::memcpy(track->Rec.Name, pP->TrkNme, length < kRecNameChars ? length : kRecNameChars);
}

void SetStringTuning(TrackState* track, int index, uint32_t tuning) {
  track->Rec.Tuning[index] =
      track->PercAsInstr ? kStandardTuning[index] : static_cast<uint8_t>(tuning);
}

// Stops at the first bad value, with the fields set before it left in place.
uint16_t ApplyChannel(TrackState* t, const ChannelEntry& entry) {
  if (entry.Volume > kChannelMaxLevel) return ReportFailure("V3 volume");
  t->Rec.Volume = TrackVolume(entry.Volume);
  if (entry.Pan > kChannelMaxLevel) return ReportFailure("V3 panoramic");
  t->Rec.Pan = TrackPan(entry.Pan);
  if (entry.Reverb > kChannelMaxLevel) return ReportFailure("V3 reverb");
  pP->Hdr.Reverb = SongEffectLevel(entry.Reverb);
  if (entry.Chorus > kChannelMaxLevel) return ReportFailure("V3 chorus");
  pP->Hdr.Chorus = SongEffectLevel(entry.Chorus);
  if (!t->Percussion && entry.Program > kMaxProgram) return ReportFailure("MIDI V3");
  t->Rec.Instrument = t->PercAsInstr ? kPercAsInstrProgram : static_cast<uint8_t>(entry.Program);
  return 0;
}

}  // namespace lorvane
