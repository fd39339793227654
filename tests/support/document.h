// A written document as the inspector decodes it, in containers that tests can compare,
// and record lists compared with the first difference named.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "svf/inspector.h"

namespace lorvane::test {

// One record as a test states it: where it lies and its four data bytes. Page markers
// name no place.
struct Rec {
  SvfRecordKind Kind;
  uint32_t Measure = 0;  // from 0
  uint32_t Track = 0;    // track record, from 0
  uint32_t String = 0;   // string of the track, from 0
  uint32_t Offset = 0;
  uint8_t Code = 0;
  uint8_t DurDyn = 0;
  uint8_t Eff = 0;
  uint8_t Xtra = 0;
  bool operator==(const Rec&) const = default;
};

inline Rec PageMarker() {
  return Rec{SvfPageMarker};
}

struct Decoded {
  bool Sound = false;
  std::string Fault;                 // the inspector's message when not sound
  std::shared_ptr<SvfDocument> Doc;  // header, parts and tracks
  std::vector<SvfRecord> Records;
  std::vector<Rec> Places;  // the records as Recs
  std::vector<std::pair<uint32_t, uint32_t>> Pairs;
  std::vector<std::string> Texts;
  std::string Notice;
  std::vector<int8_t> Keys;
};

Decoded Decode(const std::vector<uint8_t>& document);
Decoded Decode(const uint8_t* bytes, uint32_t size);

std::string Describe(const Rec& r);

// Equal lists, or the index and both sides of the first difference.
::testing::AssertionResult SameRecords(const std::vector<Rec>& expected,
                                       const std::vector<Rec>& actual);

// Equal documents byte for byte, or the first section that differs (the header's first
// byte, a track record's field, the first record, the playing order, a text, the notice,
// the keys) with both sides.
::testing::AssertionResult SameDocuments(const std::vector<uint8_t>& expected,
                                         const std::vector<uint8_t>& actual);

// The same sections but for the notice (which may list other counts); without `rests`, the
// rest records and the record count are left out too.
::testing::AssertionResult SameButNotice(const std::vector<uint8_t>& expected,
                                         const std::vector<uint8_t>& actual, bool rests = true);

// The records of one track, page markers and measure records left out.
std::vector<Rec> TrackRecords(const Decoded& d, uint32_t track);

}  // namespace lorvane::test
