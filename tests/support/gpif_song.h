// The GPIF score of a version 5.10 song of the byte builder, for songs written both ways:
// each field of the file becomes the GPIF element that the GPIF reading turns back into
// the same version 5 field, so that both convert to the same document but for the
// notice's version.
#pragma once

#include "gp_file.h"
#include "gpif_builder.h"

namespace lorvane::test {

struct GpifOptions {
  gpif::Flavour Kind = gpif::Flavour::Gp7;
  // The beat unit of every tempo automation (1 half .. 5 dotted half; 2 a quarter): the
  // bpm is the song's tempo over the unit's quarter notes.
  int TempoUnit = 2;
  gpif::Sharing Shared = gpif::Sharing::None;
};

// Throws std::invalid_argument, naming the field, for content that a GPIF score cannot
// hold or that reads back as another field (a second voice, a key mark that changes
// nothing, a tempo change off the first track, an instrument change in a Guitar Pro 6
// score, a fret count other than 24 in one, ...).
gpif::ScoreSpec GpifFromSong(const SongSpec& song, const GpifOptions& options = {});

// Windows-1252 as UTF-8; a byte that Windows-1252 leaves undefined, or that XML cannot
// hold, throws.
std::string Utf8FromWindows1252(std::string_view text);

}  // namespace lorvane::test
