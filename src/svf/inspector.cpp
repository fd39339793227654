/*
 * Checks a document held in memory and decodes it into an SvfDocument, ending at the first broken
 * rule with a message and a return of 1. InspectDocument decodes the header, then passes one
 * running offset through the sections behind it, since each begins where the one before it ends,
 * and walks the records last. That walk needs the measure length, the track table and the
 * string-to-track map from the earlier steps. NextRecord and PlayPairAt do not check the
 * document's size themselves but rely on those checks. Sections are kept as offsets into the
 * caller's bytes, which must outlive the use of the SvfDocument.
 */
#include "svf/inspector.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "notation/note_entry.h"

namespace lorvane {

const char* const kSvfRecordKindNames[] = {
    "note", "rest", "text", "instrument", "tempo", "drum", "measure", "page",
};

namespace {

// The record count in bytes 256 and 257 is the header's last field, so the records start at 258.
constexpr uint32_t kHeaderBlock = 258;
constexpr uint32_t kRecordBytes = 6;
constexpr uint32_t kTrackBytes = 50;
// The low half of a position at which the page number steps up, four short of the page's 65536
// positions.
constexpr uint16_t kMarkerLow = 0xFFFC;
constexpr uint8_t kMeasureLowBits = 0x1B;
constexpr uint8_t kMeasureLowMask = 0x1F;
constexpr uint16_t kMinorBit = 0x0008;
constexpr uint16_t kPerMeasureKeys = 16;
constexpr uint8_t kTrackMark = 99;
constexpr uint8_t kAlways2 = 2;
constexpr uint32_t kMaxStringsPerTrack = 12;
constexpr uint8_t kMaxSigNum = 20;
constexpr uint8_t kMaxDenLog2 = 5;
constexpr uint8_t kFretCodeMask = 0x3F;
constexpr uint8_t kDurationMask = 0x1F;
constexpr uint32_t kFormatTracks = 7;
constexpr uint32_t kFormatPairs = 48;
constexpr uint32_t kHeldBackOffset = 4;

// Low byte first, read bytewise so that `p` needs no alignment: 0x34 0x12 gives 0x1234.
uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

[[nodiscard]] uint16_t Fault(char* message, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Returns 1 so that a check can report and fail in one statement. A long message is cut to
// kInspectMessageSize, which the buffer must hold.
uint16_t Fault(char* message, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, kInspectMessageSize, format, args);
  va_end(args);
  return 1;
}

// Room for `n` more bytes at `at`.
bool Fits(const SvfDocument& d, uint32_t at, uint64_t n) {
  // The first test keeps the subtraction from wrapping, and no sum is formed that could overflow.
  // With 300 bytes and `at` 258, up to 42 more fit.
  return at <= d.Size && n <= d.Size - at;
}

// Reads fixed offsets without judging the values, so the caller must first make sure of 258 bytes.
void DecodeHeader(SvfDocument* d) {
  const uint8_t* h = d->Bytes;
  // The three texts lie one behind the other's NUL; the area is 200 bytes.
  uint32_t at = 0;
  for (auto& text : d->InfoTexts) {
    // The bytes "AB", NUL, "C", NUL give "AB", then "C", and an empty third text if the next byte
    // is zero.
    uint32_t n = 0;
    while (at + n < 200 && h[at + n]) ++n;
    std::memcpy(text, h + at, n);
    text[n] = '\0';
    at += n + 1;
    // A text that runs to the area's end without a NUL would step to 201; held at 200, the texts
    // after it come out empty.
    if (at > 200) at = 200;
  }
  d->MeasureCount = Get16(h + 200);
  d->SigNum = h[202];
  d->SigDen = h[204];
  d->FormatLevel = h[205];
  d->KeySig = Get16(h + 206);
  d->Tempo = Get16(h + 220);
  d->RepPairs = h[222];
  d->TripletFeel = h[224];
  d->TextCount = h[228];
  d->Byte230 = h[230];
  d->HasNotice = h[238];
  d->Byte239 = h[239];
  d->StringCount = h[240];
  d->LastTrack = h[241];
  d->Chorus = h[242];
  d->Reverb = h[243];
  d->RecordCount = Get16(h + 256);
  // The minor bit is masked out first, so both 16 and 24 call for a key byte per measure, 24 being
  // minor as well.
  d->PerMeasureKeys = (d->KeySig & ~kMinorBit) == kPerMeasureKeys;
  d->Minor = d->KeySig & kMinorBit;
}

// Besides checking, this derives MeasureLen and PairWidth, which the later steps read, so it must
// run before them.
[[nodiscard]] uint16_t CheckHeader(SvfDocument* d, char* message) {
  if (d->Byte230 != kAlways2) return Fault(message, "header byte 230 is %u, not 2", d->Byte230);
  if (d->Byte239 != kAlways2) return Fault(message, "header byte 239 is %u, not 2", d->Byte239);
  if (d->HasNotice > 1) {
    return Fault(message, "header byte 238 (notice present) is %u", d->HasNotice);
  }
  if (d->MeasureCount == 0) return Fault(message, "the header counts no measure");
  if (d->StringCount == 0) return Fault(message, "the header counts no string");
  // Finds the power of two that equals the denominator: 8 gives 3, while 0 or 6 match none and
  // leave 6, which the next test refuses.
  uint8_t log2 = 0;
  while (log2 <= kMaxDenLog2 && (1u << log2) != d->SigDen) ++log2;
  if (d->SigNum < 1 || d->SigNum > kMaxSigNum || log2 > kMaxDenLog2) {
    return Fault(message, "the header's time signature %u/%u is not one a document holds",
                 d->SigNum, d->SigDen);
  }
  // A whole note is 256 units, so 3/4 gives 3 * 64 = 192. The limits above keep the result at 8 or
  // more, never zero.
  d->MeasureLen = d->SigNum * (256u >> log2);
  // Measure numbers up to 255 fit one byte; from 256 measures on, each number takes two.
  d->PairWidth = d->MeasureCount < 256 ? 1 : 2;
  return 0;
}

// The sections behind the header, in document order. Each step checks its section where it
// lies, from `*at`, and moves `*at` behind it.

[[nodiscard]] uint16_t LocateRecords(SvfDocument* d, uint32_t* at, char* message) {
  d->RecordsAt = *at;
  uint64_t records = uint64_t{kRecordBytes} * d->RecordCount;
  // This check is what lets NextRecord copy six bytes for any index below RecordCount.
  if (!Fits(*d, *at, records)) {
    return Fault(message, "%u records need %llu bytes behind the header, the document has %u",
                 d->RecordCount, static_cast<unsigned long long>(records), d->Size - *at);
  }
  *at += static_cast<uint32_t>(records);
  return 0;
}

[[nodiscard]] uint16_t LocatePlayOrder(SvfDocument* d, uint32_t* at, char* message) {
  d->PlayOrderAt = *at;
  // Two measure numbers a pair: 3 pairs of two-byte numbers take 12 bytes.
  uint32_t pairs = 2u * d->PairWidth * d->RepPairs;
  if (!Fits(*d, *at, pairs)) {
    return Fault(message, "the playing order of %u pairs passes the end", d->RepPairs);
  }
  for (uint32_t i = 0; i < d->RepPairs; ++i) {
    uint32_t first, last;
    PlayPairAt(*d, i, &first, &last);
    // Measures count from 1 and both ends belong to the range, so a pair such as 4-4 is valid.
    if (first < 1 || first > last || last > d->MeasureCount) {
      return Fault(message, "playing order pair %u is %u-%u, outside measures 1-%u", i + 1, first,
                   last, d->MeasureCount);
    }
  }
  *at += pairs;
  return 0;
}

[[nodiscard]] uint16_t LocateTexts(SvfDocument* d, uint32_t* at, char* message) {
  d->TextsAt = *at;
  for (uint32_t i = 0; i < d->TextCount; ++i) {
    if (!Fits(*d, *at, 2)) return Fault(message, "text %u passes the end", i + 1);
    uint16_t n = Get16(d->Bytes + *at);
    // The length counts the closing NUL, so an empty text has length 1 and a length of 0 is
    // refused.
    if (n == 0 || !Fits(*d, *at + 2, n)) {
      return Fault(message, "text %u of %u bytes passes the end", i + 1, n);
    }
    const uint8_t* t = d->Bytes + *at + 2;
    // The only NUL must be the last byte, so TextLen agrees with what a search for the NUL would
    // find.
    if (t[n - 1] != 0 || std::memchr(t, 0, n - 1u)) {
      return Fault(message, "text %u does not end at its NUL", i + 1);
    }
    d->TextOffset[i] = *at + 2;
    d->TextLen[i] = static_cast<uint16_t>(n - 1);
    *at += 2u + n;
  }
  return 0;
}

[[nodiscard]] uint16_t LocateNotice(SvfDocument* d, uint32_t* at, char* message) {
  // Without a notice `*at` stays put, and NoticeAt and NoticeLen keep the zeros InspectDocument
  // set.
  if (!d->HasNotice) return 0;
  if (!Fits(*d, *at, 2)) return Fault(message, "the notice passes the end");
  uint16_t n = Get16(d->Bytes + *at);
  if (n == 0 || !Fits(*d, *at + 2, n)) {
    return Fault(message, "the notice of %u bytes passes the end", n);
  }
  // Only the last byte is tested. Zero bytes may also stand inside the notice, so its end is known
  // from NoticeLen, not from the first zero.
  if (d->Bytes[*at + 2 + n - 1] != 0) {
    return Fault(message, "the notice does not end with a zero byte");
  }
  d->NoticeAt = *at + 2;
  d->NoticeLen = n - 1u;
  *at += 2u + n;
  return 0;
}

void DecodeTrack(const uint8_t* r, SvfTrackInfo* t) {
  t->Strings = Get16(r);
  t->FirstString = Get16(r + 2);
  t->Mark = r[4];
  t->DrumTab = r[6];
  t->Instrument = r[8];
  t->Capo = r[12];
  t->Pan = r[17];
  t->Volume = r[18];
  t->Flags = r[19];
  std::memcpy(t->Tuning, r + 20, sizeof t->Tuning);
  // A name may fill all 18 bytes up to the record's end without a NUL, so one is added behind it.
  std::memcpy(t->Name, r + 32, 18);
  t->Name[18] = '\0';
}

// The track records share out the header's strings in order, each track taking the
// ones behind its predecessor's.
[[nodiscard]] uint16_t LocateTracks(SvfDocument* d, uint32_t* at, char* message) {
  d->TracksAt = *at;
  // The header holds the last track's index from 0, so a value of 0 still means one track.
  d->TrackCount = d->LastTrack + 1u;
  if (!Fits(*d, *at, uint64_t{kTrackBytes} * d->TrackCount)) {
    return Fault(message, "%u track records pass the end", d->TrackCount);
  }
  uint32_t nextString = 0;
  for (uint32_t i = 0; i < d->TrackCount; ++i) {
    SvfTrackInfo& t = d->Tracks[i];
    DecodeTrack(d->Bytes + *at + i * kTrackBytes, &t);
    if (t.Mark != kTrackMark) {
      return Fault(message, "track %u: byte 4 is %u, not 99", i + 1, t.Mark);
    }
    if (t.Strings < 1 || t.Strings > kMaxStringsPerTrack) {
      return Fault(message, "track %u has %u strings", i + 1, t.Strings);
    }
    if (t.FirstString != nextString) {
      return Fault(message, "track %u starts at string %u, not %u", i + 1, t.FirstString + 1u,
                   nextString + 1);
    }
    nextString += t.Strings;
    // Tested before the loop below, so that StringTrack is filled only for strings the header
    // counts.
    if (nextString > d->StringCount) {
      return Fault(message, "track %u ends at string %u, beyond the header's %u", i + 1, nextString,
                   d->StringCount);
    }
    // NextRecord uses this map to find a record's track from its document-wide string number.
    for (uint32_t s = t.FirstString; s < nextString; ++s) {
      d->StringTrack[s] = static_cast<uint8_t>(i);
    }
  }
  // Strings left over would have no track, and their zeroed map entries would point to the first
  // one. Tracks of 6 and 4 strings need a header count of 10.
  if (nextString != d->StringCount) {
    return Fault(message, "the tracks have %u strings, the header %u", nextString, d->StringCount);
  }
  *at += kTrackBytes * d->TrackCount;
  return 0;
}

[[nodiscard]] uint16_t LocateKeys(SvfDocument* d, uint32_t* at, char* message) {
  d->KeysAt = *at;
  if (!d->PerMeasureKeys) return 0;
  if (!Fits(*d, *at, d->MeasureCount)) return Fault(message, "the key bytes pass the end");
  for (uint32_t m = 0; m < d->MeasureCount; ++m) {
    // The byte is signed: 0xFD is key -3.
    int8_t key = static_cast<int8_t>(d->Bytes[*at + m]);
    if (key < -7 || key > 7) return Fault(message, "measure %u has key %d", m + 1, key);
  }
  *at += d->MeasureCount;
  return 0;
}

// The sections must end exactly at the document's end, and the format level must be the one
// its track and pair counts call for.
[[nodiscard]] uint16_t CheckWhole(const SvfDocument& d, uint32_t end, char* message) {
  if (end != d.Size) {
    return Fault(message, "the document is %u bytes, its sections end at %u", d.Size, end);
  }
  // Either count is enough: 8 tracks or 49 pairs call for level 5, while 7 tracks with 48 pairs
  // stay at 3.
  bool large = d.TrackCount > kFormatTracks || d.RepPairs > kFormatPairs;
  if (d.FormatLevel != (large ? 5 : 3)) {
    return Fault(message, "format level %u with %u tracks and %u pairs", d.FormatLevel,
                 d.TrackCount, d.RepPairs);
  }
  return 0;
}

// Finds every section behind the header and checks it.
[[nodiscard]] uint16_t LocateSections(SvfDocument* d, char* message) {
  uint32_t at = kHeaderBlock;
  if (LocateRecords(d, &at, message)) return 1;
  if (LocatePlayOrder(d, &at, message)) return 1;
  if (LocateTexts(d, &at, message)) return 1;
  if (LocateNotice(d, &at, message)) return 1;
  if (LocateTracks(d, &at, message)) return 1;
  if (LocateKeys(d, &at, message)) return 1;
  return CheckWhole(*d, at, message);
}

// Relies on NextRecord having zeroed the record, as each kind sets only its own fields. Frets
// start at -1 because 0 is a valid fret.
void DecodeSlot(SvfRecord* r) {
  uint8_t code = r->Bytes[2];
  uint8_t durDyn = r->Bytes[3];
  uint8_t eff = r->Bytes[4];
  uint8_t xtra = r->Bytes[5];
  r->Fret = -1;
  r->GraceFret = -1;
  // Must come before the fret decoding, which would take these codes for notes. The bare 0x1B,
  // with its top three bits zero, is not a measure.
  if ((code & kMeasureLowMask) == kMeasureLowBits && (code >> 5) >= 1) {
    r->Kind = SvfMeasure;
    // The top three bits hold the denominator's exponent plus one: 0x7B has 3 there, giving 1 << 2
    // = 4.
    r->Value = 1u << ((code >> 5) - 1);
    r->Velocity = durDyn;
    return;
  }
  switch (code) {
    case kCodeRest:
      r->Kind = SvfRest;
      r->Duration = durDyn & kDurationMask;
      return;
    case kCodeText:
      r->Kind = SvfText;
      r->Value = durDyn;
      return;
    case kCodeInstrument:
      r->Kind = SvfInstrument;
      r->Value = durDyn;
      return;
    case kCodeTempo:
      r->Kind = SvfTempo;
      // The tempo spans two bytes, low byte first: 0x2C and 0x01 give 300.
      r->Value = static_cast<uint32_t>(durDyn | eff << 8);
      return;
    case kCodeMidiDrum:
      r->Kind = SvfDrum;
      r->Value = durDyn;
      r->Velocity = eff;
      return;
    default:
      break;
  }
  r->Kind = SvfNote;
  r->Duration = durDyn & kDurationMask;
  r->Dynamic = static_cast<uint8_t>(durDyn >> kDynamicShift);
  r->Effect = eff;
  // Byte 5 extends the fret here, 3 giving fret 27, so it must not be read on as marks or grace
  // data.
  if (code == kCodeExtendedFret) {
    r->Fret = 24 + xtra;
    return;
  }
  // Stored one higher than the fret, so 13 means fret 12.
  r->Fret = (code & kFretCodeMask) - 1;
  if (code & kCodeMarkBit) {
    r->HasMarks = true;
    r->Marks = xtra;
  }
  if (code & kCodeGraceBit) {
    r->GraceFret = xtra & kGraceFretMask;
    // Masked but not shifted down, so the value keeps its bit position within byte 5.
    r->GraceTransition = xtra & kGraceTransitionMask;
  }
}

// DecodeSlot takes any code it does not recognise for a note, so CheckRecords needs this test to
// refuse codes outside the known ranges.
bool IsKnownCode(uint8_t code) {
  if ((code & kMeasureLowMask) == kMeasureLowBits && (code >> 5) >= 1 &&
      (code >> 5) <= kMaxDenLog2 + 1) {
    return true;
  }
  if (code == kCodeRest || code == kCodeText || code == kCodeInstrument || code == kCodeTempo ||
      code == kCodeMidiDrum || code == kCodeExtendedFret) {
    return true;
  }
  uint8_t fret = code & kFretCodeMask;
  return fret >= kCodeDeadOrFret0 && fret <= kCodeMaxFret;
}

[[nodiscard]] uint16_t CheckRecords(SvfDocument* d, char* message) {
  SvfWalk walk{};
  SvfRecord r;
  uint64_t last = 0;
  bool any = false;
  // The positions of one measure, each string having its own run of MeasureLen: 6 strings in 4/4
  // take 6 * 256 = 1536.
  uint64_t perMeasure = uint64_t{d->StringCount} * d->MeasureLen;
  while (NextRecord(*d, &walk, &r)) {
    uint32_t n = r.Index + 1;
    // A marker opens the next page: it has no place of its own to keep in order.
    if (r.Kind == SvfPageMarker) continue;
    // Only a step backwards is refused; records may share a position.
    if (any && r.Position < last) {
      return Fault(message,
                   "record %u (byte %u) at page %u, 0x%04x comes before the record ahead of it", n,
                   r.ByteOffset, r.Position >> 16, r.Position & 0xFFFF);
    }
    any = true;
    last = r.Position;
    if (!IsKnownCode(r.Bytes[2])) {
      return Fault(message, "record %u (byte %u) has the unknown entry code %u", n, r.ByteOffset,
                   r.Bytes[2]);
    }
    if (r.Position >= perMeasure * d->MeasureCount) {
      return Fault(message, "record %u (byte %u) lies beyond the last measure", n, r.ByteOffset);
    }
    if (r.Kind == SvfMeasure) {
      // A measure record belongs on the document's first string, at the measure's start or at
      // offset 4, with bytes 4 and 5 zero.
      bool held = r.Offset == kHeldBackOffset;
      if (r.String != 0 || (r.Offset != 0 && !held) || r.Bytes[4] || r.Bytes[5]) {
        return Fault(message, "record %u (byte %u): a measure record on string %u, offset %u", n,
                     r.ByteOffset, r.String + 1, r.Offset);
      }
    }
    // Text numbers count from 0 in the record, so a value equal to the count is already too high;
    // the message counts from 1.
    if (r.Kind == SvfText && r.Value >= d->TextCount) {
      return Fault(message, "record %u (byte %u) names text %u of %u", n, r.ByteOffset, r.Value + 1,
                   d->TextCount);
    }
  }
  uint32_t span = uint32_t{d->StringCount} * d->MeasureCount * d->MeasureLen;
  // The steps must match the document's full extent, even where the last measures hold no records:
  // 100 measures of 1536 positions make 153600, which needs 2.
  if (walk.Page != span >> 16) {
    return Fault(message, "%u page steps, the document's %u measures need %u", walk.Page,
                 d->MeasureCount, span >> 16);
  }
  d->PageSteps = walk.Page;
  return 0;
}

}  // namespace

// Returns 0 with an empty message when all checks pass. After a failure `doc` is filled only as
// far as the checks came, the rest being zero.
uint16_t InspectDocument(const uint8_t* bytes, uint32_t size, SvfDocument* doc, char* message) {
  std::memset(doc, 0, sizeof *doc);
  message[0] = '\0';
  doc->Bytes = bytes;
  doc->Size = size;
  if (size < kHeaderBlock) {
    return Fault(message, "%u bytes, shorter than the 258-byte header", size);
  }
  DecodeHeader(doc);
  if (CheckHeader(doc, message)) return 1;
  if (LocateSections(doc, message)) return 1;
  return CheckRecords(doc, message);
}

// Start with a zeroed walk and call until it returns false, which leaves `rec` untouched. Records
// must be taken in order, since the page depends on the markers passed so far.
bool NextRecord(const SvfDocument& doc, SvfWalk* walk, SvfRecord* rec) {
  if (walk->Next >= doc.RecordCount) return false;
  std::memset(rec, 0, sizeof *rec);
  rec->Index = walk->Next++;
  rec->ByteOffset = doc.RecordsAt + rec->Index * kRecordBytes;
  std::memcpy(rec->Bytes, doc.Bytes + rec->ByteOffset, kRecordBytes);
  uint16_t low = Get16(rec->Bytes);
  // The page supplies the upper 16 bits: low half 0x0010 on page 1 is position 0x10010.
  rec->Position = walk->Page << 16 | low;
  // Zero data tells a bare marker from a real record that happens to lie on 0xFFFC.
  bool zeroData = !rec->Bytes[2] && !rec->Bytes[3] && !rec->Bytes[4] && !rec->Bytes[5];
  if (low == kMarkerLow && zeroData) {
    rec->Kind = SvfPageMarker;
    rec->Fret = -1;
    rec->GraceFret = -1;
    ++walk->Page;
    return true;
  }
  // Falling back to 1 keeps the divisions below defined for a document whose header gave zero.
  uint32_t perString = doc.MeasureLen ? doc.MeasureLen : 1;
  uint32_t strings = doc.StringCount ? doc.StringCount : 1;
  // With 6 strings of 256 units, position 1800 is offset 8 in run 7, hence string 1 of measure 1,
  // both counted from 0.
  rec->Offset = rec->Position % perString;
  rec->String = (rec->Position / perString) % strings;
  rec->Measure = rec->Position / perString / strings;
  rec->Track = doc.StringTrack[rec->String];
  rec->TrackString = rec->String - doc.Tracks[rec->Track].FirstString;
  DecodeSlot(rec);
  // A record on 0xFFFC opens the next page as a marker would.
  if (low == kMarkerLow) {
    // The page steps only after decoding, because this record itself still lies on the old page.
    rec->StandsIn = true;
    ++walk->Page;
  }
  return true;
}

// `i` counts from 0 and must be below RepPairs, which is not tested here. With two-byte numbers,
// pair 3 starts 12 bytes in.
void PlayPairAt(const SvfDocument& doc, uint32_t i, uint32_t* first, uint32_t* last) {
  const uint8_t* p = doc.Bytes + doc.PlayOrderAt + i * 2u * doc.PairWidth;
  if (doc.PairWidth == 1) {
    *first = p[0];
    *last = p[1];
  } else {
    *first = Get16(p);
    *last = Get16(p + 2);
  }
}

}  // namespace lorvane
