// The identification texts of the song information (title, artist, ...).
#pragma once

#include <cstdint>

namespace lorvane {

struct IdentRec {
  char Text[256];  // up to 255 characters and a NUL
  uint32_t Len;
};

// Ident record order, and the labels the notice prints.
enum IdentIndex : uint8_t {
  IdentTitle,
  IdentSubtitle,
  IdentArtist,
  IdentAlbum,
  IdentAuthor,
  IdentCopyright,
  IdentTab,
  IdentInstructions,
  kIdentCount
};

}  // namespace lorvane
