/*
 * Turns a written document into plain vectors and strings, and compares record lists so that a
 * failing test names the place. Decode lets the inspector judge the bytes first and walks records,
 * play pairs, texts, notice and keys only when it finds no fault. SameRecords and TrackRecords
 * then work on the simplified Rec form.
 */
#include "document.h"

#include <cstdio>

namespace lorvane::test {

Decoded Decode(const uint8_t* bytes, uint32_t size) {
  Decoded d;
  d.Doc = std::make_shared<SvfDocument>();
  char message[kInspectMessageSize];
  // A nonzero return is a fault: the message is kept, Sound stays false and the lists stay empty,
  // so tests should check Sound before they read them.
  if (InspectDocument(bytes, size, d.Doc.get(), message)) {
    d.Fault = message;
    return d;
  }
  d.Sound = true;
  const SvfDocument& doc = *d.Doc;
  SvfWalk walk{};
  SvfRecord r;
  while (NextRecord(doc, &walk, &r)) {
    d.Records.push_back(r);
    if (r.Kind == SvfPageMarker) {
      d.Places.push_back(PageMarker());
    } else {
      // The data bytes of a record start at index 2, so Bytes[2] to Bytes[5] become Code, DurDyn,
      // Eff and Xtra.
      d.Places.push_back(Rec{r.Kind, r.Measure, r.Track, r.TrackString, r.Offset, r.Bytes[2],
                             r.Bytes[3], r.Bytes[4], r.Bytes[5]});
    }
  }
  for (uint32_t i = 0; i < doc.RepPairs; ++i) {
    uint32_t first, last;
    PlayPairAt(doc, i, &first, &last);
    d.Pairs.emplace_back(first, last);
  }
  for (uint32_t i = 0; i < doc.TextCount; ++i) {
    d.Texts.emplace_back(reinterpret_cast<const char*>(doc.Bytes + doc.TextOffset[i]),
                         doc.TextLen[i]);
  }
  if (doc.HasNotice)
    d.Notice.assign(reinterpret_cast<const char*>(doc.Bytes + doc.NoticeAt), doc.NoticeLen);
  if (doc.PerMeasureKeys) {
    for (uint32_t m = 0; m < doc.MeasureCount; ++m)
      d.Keys.push_back(static_cast<int8_t>(doc.Bytes[doc.KeysAt + m]));
  }
  return d;
}

Decoded Decode(const std::vector<uint8_t>& document) {
  return Decode(document.data(), static_cast<uint32_t>(document.size()));
}

std::string Describe(const Rec& r) {
  char text[160];
  if (r.Kind == SvfPageMarker) return "page marker";
  std::snprintf(text, sizeof text,
                "%s at measure %u, track %u, string %u, offset %u: %02x %02x %02x %02x",
                kSvfRecordKindNames[r.Kind], r.Measure, r.Track, r.String, r.Offset, r.Code,
                r.DurDyn, r.Eff, r.Xtra);
  return text;
}

::testing::AssertionResult SameRecords(const std::vector<Rec>& expected,
                                       const std::vector<Rec>& actual) {
  // The common prefix is compared before the lengths, so a wrong record is reported ahead of a
  // wrong count. With 3 expected and 5 written records that agree as far as they go, n is 3 and
  // the record at index 3 is named as the first extra.
  size_t n = expected.size() < actual.size() ? expected.size() : actual.size();
  for (size_t i = 0; i < n; ++i) {
    if (!(expected[i] == actual[i])) {
      return ::testing::AssertionFailure()
             << "record " << i << " differs: expected " << Describe(expected[i]) << ", written "
             << Describe(actual[i]);
    }
  }
  if (expected.size() != actual.size()) {
    auto failure = ::testing::AssertionFailure();
    failure << expected.size() << " records expected, " << actual.size() << " written";
    if (n < actual.size()) failure << "; first extra: " << Describe(actual[n]);
    if (n < expected.size()) failure << "; first missing: " << Describe(expected[n]);
    return failure;
  }
  return ::testing::AssertionSuccess();
}

std::vector<Rec> TrackRecords(const Decoded& d, uint32_t track) {
  std::vector<Rec> out;
  for (const Rec& r : d.Places) {
    // Measure records are dropped by kind, whatever their Track field holds.
    if (r.Kind != SvfPageMarker && r.Kind != SvfMeasure && r.Track == track) out.push_back(r);
  }
  return out;
}

}  // namespace lorvane::test
