/*
 * Reads a track's name into the shared context, then has the track keep it.
 */
#include "gpread/track_name.h"

#include "core/context.h"
#include "core/cursor.h"
#include "notation/track_setup.h"

namespace lorvane {

uint16_t ReadTrackName(TrackState* track) {
  uint32_t nameLen;
  if (ReadStr(kTrackNameWidth, pP->TrkNme, &nameLen, true)) return 1;
  // Must follow a successful read, as nameLen starts uninitialised.
  KeepTrackName(track, nameLen);
  return 0;
}

}  // namespace lorvane
