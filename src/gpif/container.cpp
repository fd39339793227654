/*
 * Recognises a container by its first four bytes and passes it to the matching reader. Compressed
 * BCFZ input is first decoded to a BCFS image, which then takes the same path as plain BCFS.
 */
#include "gpif/container.h"

#include <cstring>

#include "core/memory.h"
#include "core/report.h"
#include "gpif/bcfs.h"
#include "gpif/bcfz.h"
#include "gpif/zip_archive.h"

namespace lorvane {

namespace {

constexpr uint32_t kMagicSize = 4;
constexpr uint8_t kBcfz[] = {'B', 'C', 'F', 'Z'};
constexpr uint8_t kBcfs[] = {'B', 'C', 'F', 'S'};
constexpr uint8_t kZip[] = {'P', 'K', 0x03, 0x04};

// The size test comes first, so memcmp never reads past an input shorter than four bytes.
bool StartsWith(const uint8_t* bytes, uint32_t size, const uint8_t (&magic)[kMagicSize]) {
  return size >= kMagicSize && std::memcmp(bytes, magic, kMagicSize) == 0;
}

// A decoded image is kept only while the score lies in it.
uint16_t ExtractFromGpx(const uint8_t* in, uint32_t size, ScoreBytes* out) {
  if (StartsWith(in, size, kBcfs)) return ReadBcfsScore(in, size, out);
  if (!StartsWith(in, size, kBcfz)) return ReportFailure("Bad GPX container");
  uint8_t* image = nullptr;
  uint32_t imageSize = 0;
  if (DecodeBcfz(in, size, &image, &imageSize)) return 1;
  if (ReadBcfsScore(image, imageSize, out)) {
    FreeMem(image);
    return 1;
  }
  // Owned is set when scattered sectors were joined into a separate buffer, so nothing points into
  // the image any more.
  if (out->Owned) {
    FreeMem(image);
  } else {
    // The score still points into the image, so the image passes to the caller through Owned
    // instead of being freed.
    out->Owned = image;
  }
  return 0;
}

}  // namespace

ContainerKind ContainerOf(const uint8_t* bytes, uint32_t size) {
  if (StartsWith(bytes, size, kBcfz) || StartsWith(bytes, size, kBcfs)) return ContainerKind::Gpx;
  if (StartsWith(bytes, size, kZip)) return ContainerKind::Gp;
  return ContainerKind::None;
}

uint16_t ExtractScore(const uint8_t* in, uint32_t size, ContainerKind kind, ScoreBytes* out) {
  *out = {nullptr, 0, nullptr};
  switch (kind) {
    case ContainerKind::Gpx:
      return ExtractFromGpx(in, size, out);
    case ContainerKind::Gp:
      return ReadZipScore(in, size, out);
    case ContainerKind::None:
      break;
  }
  // Reached for None, with out already emptied.
  return ReportFailure("Bad file type");
}

}  // namespace lorvane
