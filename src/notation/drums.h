// Drum tablature: a percussion track becomes eight drum lines, each interim entry
// moving to the line of its drum.
#pragma once

namespace lorvane {

struct TrackState;

void MapDrums(TrackState* track);

}  // namespace lorvane
