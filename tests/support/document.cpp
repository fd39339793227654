/*
 * Decodes documents through the inspector into plain lists and strings, then compares two
 * decodings so that a failure names the first difference. SameDocuments and SameButNotice share
 * SameSections, which walks header, tracks, records, playing order, texts, notice and keys in turn
 * and stops at the first mismatch. No section is compared unless both inputs pass inspection, and
 * track records are paired only once their counts agree.
 */
#include "document.h"

#include <algorithm>
#include <cstdio>

namespace lorvane::test {

Decoded Decode(const uint8_t* bytes, uint32_t size) {
  Decoded d;
  d.Doc = std::make_shared<SvfDocument>();
  char message[kInspectMessageSize];
  // A nonzero result means refusal: Sound stays false, Fault takes the message and the lists stay
  // empty, so callers must test Sound before reading them.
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
    // Page markers take a Rec with zeroed place and data, so two of them compare equal wherever
    // they lie. One entry is pushed per record either way, which keeps Places[i] and Records[i]
    // about the same record.
    if (r.Kind == SvfPageMarker) {
      d.Places.push_back(PageMarker());
    } else {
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
  // Keys are signed bytes, one per measure: 0xff becomes -1. Without per-measure keys the list
  // stays empty.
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
  // The common prefix is checked before the lengths, so a changed record is named even when the
  // counts differ too.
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
    // n is the smaller size, hence the index of the first unmatched record: with 5 expected and 7
    // written, actual[5] is the first extra. The sizes differ here, so exactly one of these two
    // lines applies.
    if (n < actual.size()) failure << "; first extra: " << Describe(actual[n]);
    if (n < expected.size()) failure << "; first missing: " << Describe(expected[n]);
    return failure;
  }
  return ::testing::AssertionSuccess();
}

namespace {

std::string TrackText(const SvfTrackInfo& t) {
  char text[160];
  std::snprintf(text, sizeof text,
                "\"%s\": strings %u, first %u, instrument %u, drum tab %u, capo %u, pan %u, "
                "volume %u, flags %u, tuning",
                t.Name, t.Strings, t.FirstString, t.Instrument, t.DrumTab, t.Capo, t.Pan, t.Volume,
                t.Flags);
  std::string out = text;
  for (uint8_t tune : t.Tuning) out += " " + std::to_string(tune);
  return out;
}

template <typename T>
::testing::AssertionResult Differ(const char* what, const T& expected, const T& actual) {
  return ::testing::AssertionFailure()
         << what << " differ: expected " << ::testing::PrintToString(expected) << ", written "
         << ::testing::PrintToString(actual);
}

// The sections in turn, the notice when asked; rest records only when asked.
::testing::AssertionResult SameSections(const std::vector<uint8_t>& expected,
                                        const std::vector<uint8_t>& actual, bool notice,
                                        bool rests) {
  Decoded e = Decode(expected);
  Decoded a = Decode(actual);
  if (!e.Sound) return ::testing::AssertionFailure() << "the expected document: " << e.Fault;
  if (!a.Sound) return ::testing::AssertionFailure() << "the document written: " << a.Fault;
  // The record count follows the header; without the rests it may differ.
  size_t header = std::min({expected.size(), actual.size(), rests ? size_t{258} : size_t{256}});
  for (size_t i = 0; i < header; ++i) {
    if (expected[i] != actual[i]) {
      return ::testing::AssertionFailure() << "header byte " << i << " differs: expected "
                                           << int{expected[i]} << ", written " << int{actual[i]};
    }
  }
  if (e.Doc->TrackCount != a.Doc->TrackCount)
    return Differ("track counts", e.Doc->TrackCount, a.Doc->TrackCount);
  for (uint32_t t = 0; t < e.Doc->TrackCount; ++t) {
    std::string et = TrackText(e.Doc->Tracks[t]), at = TrackText(a.Doc->Tracks[t]);
    if (et != at) return Differ(("track records " + std::to_string(t)).c_str(), et, at);
  }
  // Takes the list by value, so the decoded one keeps its rests. With rests dropped, the index
  // SameRecords reports counts only the records that remain.
  auto kept = [rests](std::vector<Rec> places) {
    if (!rests) std::erase_if(places, [](const Rec& r) { return r.Kind == SvfRest; });
    return places;
  };
  if (::testing::AssertionResult records = SameRecords(kept(e.Places), kept(a.Places)); !records)
    return records;
  if (e.Pairs != a.Pairs) return Differ("playing orders", e.Pairs, a.Pairs);
  if (e.Texts != a.Texts) return Differ("texts", e.Texts, a.Texts);
  if (notice && e.Notice != a.Notice) return Differ("notices", e.Notice, a.Notice);
  if (e.Keys != a.Keys) return Differ("keys", e.Keys, a.Keys);
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult SameDocuments(const std::vector<uint8_t>& expected,
                                         const std::vector<uint8_t>& actual) {
  // Equal bytes succeed before any decoding, so this holds even for two identical documents that
  // the inspector refuses. SameButNotice has no such shortcut.
  if (expected == actual) return ::testing::AssertionSuccess();
  if (::testing::AssertionResult sections = SameSections(expected, actual, true, true); !sections)
    return sections;
  // Reached when the sections agree but the bytes do not. If one document is a prefix of the
  // other, i ends at the shorter size: 300 and 302 bytes with the first 300 equal give byte 300.
  size_t n = std::min(expected.size(), actual.size());
  size_t i = 0;
  while (i < n && expected[i] == actual[i]) ++i;
  return ::testing::AssertionFailure() << "documents of " << expected.size() << " and "
                                       << actual.size() << " bytes differ at byte " << i;
}

::testing::AssertionResult SameButNotice(const std::vector<uint8_t>& expected,
                                         const std::vector<uint8_t>& actual, bool rests) {
  return SameSections(expected, actual, false, rests);
}

std::vector<Rec> TrackRecords(const Decoded& d, uint32_t track) {
  std::vector<Rec> out;
  for (const Rec& r : d.Places) {
    // A page marker's Track is 0 by default, so without the kind test it would be listed under
    // track 0.
    if (r.Kind != SvfPageMarker && r.Kind != SvfMeasure && r.Track == track) out.push_back(r);
  }
  return out;
}

}  // namespace lorvane::test
