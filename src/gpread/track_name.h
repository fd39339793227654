// The track name as both generations' track headers give it.
#pragma once

#include <cstdint>

namespace lorvane {

struct TrackState;

// A length byte and 40 characters into TrkNme, of which the track record keeps the first
// 17.
[[nodiscard]] uint16_t ReadTrackName(TrackState* track);

}  // namespace lorvane
