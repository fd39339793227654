/*
 * Turns track header values into track state; MarkDrumTrack has to run before SetStringTuning,
 * which chooses between the file's value and the standard tuning by the PercAsInstr flag set
 * there.
 */
#include "gpread/track_setup.h"

#include <cstring>

#include "core/context.h"
#include "core/cursor.h"

namespace lorvane {

namespace {

constexpr uint8_t kTrackNameWidth = 40;
constexpr size_t kRecNameChars = sizeof(TrackRec::Name) - 1;

// E4 B3 G3 D3 A2 E2, and nothing on a seventh string.
constexpr uint8_t kStandardTuning[kMaxReadStrings] = {64, 59, 55, 50, 45, 40, 0};

}  // namespace

void MarkDrumTrack(TrackState* track) {
  track->Percussion = 1;
  track->PercAsInstr = pP->DrumsTab ? 0 : 1;
}

uint16_t ReadTrackName(TrackState* track) {
  uint32_t nameLen;
  if (ReadStr(kTrackNameWidth, pP->TrkNme, &nameLen, true)) return 1;
  // The copy stops one short of the field's size, leaving its last byte untouched.
  std::memcpy(track->Rec.Name, pP->TrkNme, nameLen < kRecNameChars ? nameLen : kRecNameChars);
  return 0;
}

void SetStringTuning(TrackState* track, int index, uint32_t tuning) {
  track->Rec.Tuning[index] =
      track->PercAsInstr ? kStandardTuning[index] : static_cast<uint8_t>(tuning);
}

}  // namespace lorvane
