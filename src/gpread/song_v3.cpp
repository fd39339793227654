#include "gpread/song_v3.h"

#include "core/context.h"
#include "core/cursor.h"
#include "core/report.h"
#include "core/tally.h"
#include "core/version.h"
#include "gpread/repeat_marks.h"
#include "gpread/song.h"
#include "gpread/song_v5.h"
#include "gpread/track_name.h"
#include "notation/song_structure.h"
#include "notation/track_setup.h"

namespace lorvane {

namespace {

constexpr int64_t kMaxSignedLong = 2147483647;

// ---- song settings

constexpr int kLyricLines = 5;

// Version 4 lyrics: a track and five lines, none of which reaches the target.
uint16_t ReadLyrics() {
  if (ReadLong(nullptr, kSigned, 0, kMaxSignedLong)) return 1;
  for (int i = 0; i < kLyricLines; ++i) {
    if (ReadLong(nullptr, kSigned, 0, kMaxSignedLong)) return 1;  // starting measure
    uint32_t length;
    if (ReadLong(&length, kSigned, 0, kMaxSignedLong)) return 1;
    if (length != 0 && SkipBytes(length)) return 1;
  }
  return 0;
}

// Version 5 gives the triplet feel on every measure header instead, and puts the master
// effect, the page setup and the tempo's name before the tempo.
uint16_t ReadSongSettings() {
  bool v5 = pP->Version >= kVersion500;
  bool v510 = pP->Version >= kVersion510;
  if (!v5 && ReadByte(&pP->Hdr.TripletFeel, kUnsigned, 0, 1)) return 1;
  if (pP->Version >= kVersion400 && ReadLyrics()) return 1;
  if (v510 && ReadMasterEffect()) return 1;
  if (v5 && ReadPageSetup()) return 1;
  if (v5 && ReadDroppedTexts(1)) return 1;  // the tempo's name
  uint32_t tempo;
  if (ReadLong(&tempo, kUnsigned, 0, kMaxSongTempo)) return 1;
  pP->Hdr.Tempo = static_cast<uint16_t>(tempo);
  if (v510 && ReadByte(nullptr, kUnsigned, 0, kAnyByte)) return 1;  // the tempo hidden
  int32_t key;
  if (ReadLong(&key, kSigned, kMinKey, kMaxKey)) return 1;
  pP->Hdr.KeySig = static_cast<int16_t>(key);
  if (pP->Version >= kVersion400) {
    // Version 5 readers call this byte the octave; every file seen has 0.
    uint8_t minor;
    if (ReadByte(&minor, kUnsigned, 0, 1)) return 1;
    pP->MinorNb = minor;
  }
  return 0;
}

// ---- MIDI channel table: 64 entries of 12 bytes, skipped now and consulted in place
// as each track header names its channel.

constexpr uint32_t kChannelCount = 64;
constexpr uint32_t kChannelEntrySize = 12;
constexpr uint32_t kChannelProgram = 0;  // signed 32-bit
constexpr uint32_t kChannelVolume = 4;
constexpr uint32_t kChannelPan = 5;
constexpr uint32_t kChannelChorus = 6;
constexpr uint32_t kChannelReverb = 7;  // bytes 8-11: phaser, tremolo, two blanks

uint16_t ReadMidiTable() {
  pP->MidiTable = pP->InBuf + pP->InPos;
  if (ReadBytes(nullptr, kChannelCount * kChannelEntrySize) == 0) {
    return ReportFailure("V3 Tuning table");
  }
  return 0;
}

// ---- version 5: the musical directions and the master reverb, after the channel table

uint16_t ReadDirectionsAndReverb() {
  if (ReadDirections()) return 1;
  return ReadLong(nullptr, kSigned, INT32_MIN, INT32_MAX);  // master reverb
}

// ---- measure count, track count

uint16_t ReadTrackCount() {
  return ReadLong(&pP->TrkNb, kSigned, 1, kMaxTracks);
}

// ---- measure header

constexpr uint8_t kMeasNumerator = 0x01;
constexpr uint8_t kMeasDenominator = 0x02;
constexpr uint8_t kMeasRepeatStart = 0x04;
constexpr uint8_t kMeasRepeatEnd = 0x08;
constexpr uint8_t kMeasEnding = 0x10;
constexpr uint8_t kMeasMarker = 0x20;
constexpr uint8_t kMeasKey = 0x40;
constexpr uint8_t kMeasDoubleBar = 0x80;
constexpr uint8_t kMeasSignature = kMeasNumerator | kMeasDenominator;
constexpr RepeatFlags kRepeatFlags = {kMeasRepeatStart, kMeasRepeatEnd, kMeasEnding};

constexpr uint32_t kMaxMarkerSize = 90;
constexpr uint32_t kMarkerColourSize = 4;
constexpr int kBeamBytes = 4;           // version 5, with a new signature
constexpr uint8_t kMaxTripletFeel = 2;  // version 5: 0 none, 1 eighths, 2 sixteenths

uint16_t ReadTripletFeel() {
  uint8_t feel;
  if (ReadByte(&feel, kUnsigned, 0, kMaxTripletFeel)) return 1;
  TakeTripletFeel(feel);
  return 0;
}

// What version 5 adds after the key: the beams of a new signature, the ending mask (or a
// blank in its place) and the triplet feel.
uint16_t ReadMeasureTailV5(MeasureInfo* m, uint8_t flags) {
  if ((flags & kMeasSignature) && ReadAnyBytes(kBeamBytes)) return 1;
  if (flags & kMeasEnding) {
    if (ReadEndingMask(m, flags, kRepeatFlags)) return 1;
  } else if (ReadByte(nullptr, kUnsigned, 0, kAnyByte)) {
    return 1;
  }
  return ReadTripletFeel();
}

uint16_t ReadMeasureHeader(MeasureInfo* m, const MeasureInfo* prev) {
  bool v5 = pP->Version >= kVersion500;
  uint8_t flags;
  if (ReadByte(&flags, kUnsigned, 0, 255)) return 1;
  if (!prev && (flags & kMeasSignature) != kMeasSignature) return ReportFailure("Sig V3 no 1rst");
  if (flags & kMeasNumerator) {
    if (ReadByte(&m->Num, kUnsigned, 1, kMaxSignaturePart)) return 1;
  } else {
    m->Num = prev->Num;
  }
  if (flags & kMeasDenominator) {
    if (ReadByte(&m->Den, kUnsigned, 1, kMaxSignaturePart)) return 1;
  } else {
    m->Den = prev->Den;
  }
  if (ReadRepeatMarks(m, flags, kRepeatFlags)) return 1;
  if (flags & kMeasMarker) {
    // The name (length byte and text) and its colour; nothing of it is kept.
    uint32_t size;
    if (ReadLong(&size, kUnsigned, 0, kMaxMarkerSize)) return 1;
    if (SkipBytes(size + kMarkerColourSize)) return 1;
  }
  int8_t key = 0;
  uint8_t minor = 0;
  if (flags & kMeasKey) {
    if (ReadByte(&key, kSigned, kMinKey, kMaxKey)) return 1;
    if (ReadByte(&minor, kUnsigned, 0, 1)) return 1;
  }
  TakeMeasureKey(m, flags & kMeasKey, key, minor);
  if (v5 && ReadMeasureTailV5(m, flags)) return 1;
  if (flags & kMeasDoubleBar) Tally(TallyDoubleBar);
  return SettleTimeSignature(m);
}

// ---- track header

constexpr uint8_t kTrackDrums = 0x01;
constexpr uint8_t kTrackTwelveString = 0x02;
constexpr uint8_t kTrackNoEffect = 0x04;  // read, not used
constexpr uint8_t kTrackFlagsMax = kTrackDrums | kTrackTwelveString | kTrackNoEffect;
// Version 5: 0x04 banjo, 0x08 visible, 0x10 solo, 0x20 mute, 0x40 RSE, 0x80 show tuning;
// none of them has an effect.
constexpr uint8_t kTrackFlagsMaxV5 = 0xFF;

// Every track may declare 1 to 99 frets: real files give 32 on ordinary tracks and 24
// on drum tracks, and the count only bounds a grace note's fret.
constexpr uint32_t kMinFrets = 1;
constexpr uint32_t kMaxFrets = 99;

// The entry of the channel a track header names, in the table read before the headers.
ChannelEntry ChannelOf(uint32_t channel) {
  const uint8_t* entry = pP->MidiTable + (channel - 1) * kChannelEntrySize;
  return ChannelEntry{Little32(entry + kChannelProgram), entry[kChannelVolume], entry[kChannelPan],
                      entry[kChannelChorus], entry[kChannelReverb]};
}

uint16_t ReadTrackHeader(TrackState* t) {
  bool v5 = pP->Version >= kVersion500;
  uint8_t flags;
  if (ReadByte(&flags, kUnsigned, 0, v5 ? kTrackFlagsMaxV5 : kTrackFlagsMax)) return 1;
  if (flags & kTrackTwelveString) t->Rec.Flags |= kTrackFlagTwelveString;
  if (flags & kTrackDrums) MarkDrumTrack(t);
  if (ReadTrackName(t)) return 1;
  int32_t strings;
  if (ReadLong(&strings, kSigned, 1, kMaxReadStrings)) return 1;
  t->Rec.Strings = static_cast<uint16_t>(strings);
  for (int i = 0; i < kMaxReadStrings; ++i) {
    t->AllStr = static_cast<uint8_t>(t->AllStr << 1);
    uint32_t tuning;
    if (ReadLong(&tuning, kUnsigned, 0, kAnyLong)) return 1;
    if (i < strings) {
      t->AllStr |= 1;
      SetStringTuning(t, i, tuning);
    }
  }
  if (ReadLong(nullptr, kUnsigned, 1, 4)) return 1;  // MIDI port
  uint32_t channel;
  if (ReadLong(&channel, kUnsigned, 1, kChannelCount)) return 1;
  if (ApplyChannel(t, ChannelOf(channel))) return 1;
  if (ReadLong(nullptr, kUnsigned, 1, kChannelCount)) return 1;  // effect channel
  if (ReadLong(&t->FretNb, kUnsigned, kMinFrets, kMaxFrets)) return 1;
  uint32_t capo;
  if (ReadLong(&capo, kUnsigned, 0, kMaxCapo)) return 1;
  t->Rec.Capo = static_cast<uint8_t>(capo);
  if (ReadLong(nullptr, kUnsigned, 0, kAnyLong)) return 1;  // colour
  return v5 ? ReadTrackTail() : 0;
}

// Version 5 puts a blank byte between the headers (before every measure header but the
// first, before the first track header and after the last).
uint16_t ReadBlank() {
  return pP->Version >= kVersion500 ? ReadByte(nullptr, kUnsigned, 0, kAnyByte) : 0;
}

}  // namespace

uint16_t ReadSongV3() {
  if (ReadSongSettings()) return 1;
  if (ReadMidiTable()) return 1;
  if (pP->Version >= kVersion500 && ReadDirectionsAndReverb()) return 1;
  if (ReadMeasureCount()) return 1;
  if (ReadTrackCount()) return 1;
  for (pP->CurMeas = 0; pP->CurMeas < pP->Hdr.MeasureCount; ++pP->CurMeas) {
    MeasureInfo* m = &pP->Measures[pP->CurMeas];
    if (pP->CurMeas && ReadBlank()) return 1;
    if (ReadMeasureHeader(m, pP->CurMeas ? m - 1 : nullptr)) return 1;
  }
  if (ReadBlank()) return 1;
  for (pP->CurTrk = 0; pP->CurTrk < pP->TrkNb; ++pP->CurTrk) {
    if (ReadTrackHeader(&pP->Tracks[pP->CurTrk])) return 1;
  }
  return ReadBlank();
}

}  // namespace lorvane
