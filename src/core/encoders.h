// The little-endian encoders of the document's records.
#pragma once

#include <cstdint>

#include "core/svf_header.h"
#include "core/track_rec.h"

namespace lorvane {

// The 258-byte header block (SvfHeader, then RecordCount) as it stands in the document.
void EncodeHeaderBlock(uint8_t out[kHeaderBlockSize]);

// A track record as it stands in the document.
void EncodeTrackRec(const TrackRec& rec, uint8_t out[kTrackRecSize]);

// A 16-bit value as the document stores it.
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace lorvane
