// Songs for the version 5 checks: one that versions 4 and 5 hold alike, written in the
// layout its identification names, and a 5.10 song with every beat and note effect in
// both voices.
#pragma once

#include <string>

#include "gp_file.h"

namespace lorvane::test {

// Four tracks (guitar, bass, drums, twelve-string), repeats with endings, a marker, key
// changes, a double bar, the song's triplet feel and, on voice 1, every beat and note
// effect that both versions have. Written as 4.06, 5.00 or 5.10 it converts to the same
// document.
SongSpec SharedSong(const std::string& ident);

// 5.10: directions, a music credit, per-measure triplet feels, an ending mask of
// endings 1 and 3, line breaks, the end byte, and both voices full of beat and note
// effects, the version 5 ones included.
SongSpec EveryEffectSong();

}  // namespace lorvane::test
