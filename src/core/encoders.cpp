/*
 * Encodes records by copying the whole struct, then rewriting its 16-bit fields low byte first, so
 * the result doesn't depend on the host's byte order.
 */
#include "core/encoders.h"

#include <cstddef>
#include <cstring>

#include "core/context.h"

namespace lorvane {

void EncodeHeaderBlock(uint8_t out[kHeaderBlockSize]) {
  const SvfHeader& h = pP->Hdr;
  std::memcpy(out, &h, sizeof h);
  Put16(out + offsetof(SvfHeader, MeasureCount), h.MeasureCount);
  Put16(out + offsetof(SvfHeader, KeySig), static_cast<uint16_t>(h.KeySig));
  Put16(out + offsetof(SvfHeader, Tempo), h.Tempo);
  // The struct is 256 bytes, so this fills bytes 256 and 257.
  Put16(out + sizeof h, pP->RecordCount);
}

void EncodeTrackRec(const TrackRec& rec, uint8_t out[kTrackRecSize]) {
  std::memcpy(out, &rec, sizeof rec);
  Put16(out + offsetof(TrackRec, Strings), rec.Strings);
  Put16(out + offsetof(TrackRec, FirstString), rec.FirstString);
}

}  // namespace lorvane
