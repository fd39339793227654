#include "gpread/song_v1.h"

#include "core/context.h"
#include "core/cursor.h"
#include "core/report.h"
#include "core/version.h"
#include "gpread/beats_v1.h"
#include "gpread/repeat_marks.h"
#include "gpread/song.h"
#include "gpread/track_name.h"
#include "notation/song_structure.h"
#include "notation/track_setup.h"

namespace lorvane {

namespace {

// Song texts: fixed-width fields, with one stray byte after the title and the author.
constexpr uint8_t kTitleWidth = 100;
constexpr uint8_t kAuthorWidth = 50;
constexpr uint8_t kInstructionsWidth = 100;

constexpr int32_t kMinStrings = 4;
constexpr int32_t kMaxStrings = 6;

// Files above 1.02 hold eight tracks, the last of them the drum track.
constexpr int32_t kOneTrack = 1;
constexpr int32_t kEightTracks = 8;
constexpr int kDrumTrack = 7;

// Track details.
constexpr int32_t kNoInstrument = -1;
constexpr uint32_t kDefaultFrets = 24;  // no fret count in the file
constexpr uint32_t kDrumDefaultFrets = 99;
constexpr uint32_t kMinFrets = 3;
constexpr uint32_t kMaxFrets = 24;
constexpr uint32_t kMinDrumFrets = 87;
constexpr uint32_t kMaxDrumFrets = 99;
constexpr uint8_t kDefaultVolume = 3;  // files up to 1.02 give no volume or pan
constexpr uint8_t kDefaultPan = 7;
constexpr uint8_t kNameFieldSize = 41;  // the only size this layout ever writes
constexpr uint32_t kMaxVolume = 128;    // 128 is taken as 127
constexpr uint32_t kMaxMidiValue = 127;
constexpr uint8_t kMidiToLevelShift = 3;  // 0..127 onto the 16 levels of the document
constexpr uint8_t kMaxLevel = 15;
constexpr uint32_t kClosingBytes = 10;

// Track details flags.
constexpr uint8_t kTrackFlagsMax = 0x0F;
constexpr uint8_t kTrackTwelveString = 0x08;  // 0x01, 0x02 and 0x04 have no effect

// Measure header.
constexpr uint32_t kMeasureSkip = 8;
constexpr uint32_t kTrackMeasureSkip = 8;

// Measure header flags.
constexpr uint8_t kMeasRepeatStart = 0x01;
constexpr uint8_t kMeasRepeatEnd = 0x02;
constexpr uint8_t kMeasEnding = 0x04;
constexpr uint8_t kMeasFlagsMax = 0x07;
constexpr RepeatFlags kRepeatFlags = {kMeasRepeatStart, kMeasRepeatEnd, kMeasEnding};

uint16_t ReadSongTexts() {
  IdentRec& title = pP->Ident[IdentTitle];
  IdentRec& author = pP->Ident[IdentAuthor];
  IdentRec& instructions = pP->Ident[IdentInstructions];
  if (ReadStr(kTitleWidth, title.Text, &title.Len, true)) return 1;
  if (SkipBytes(1)) return 1;
  if (ReadStr(kAuthorWidth, author.Text, &author.Len, true)) return 1;
  if (SkipBytes(1)) return 1;
  return ReadStr(kInstructionsWidth, instructions.Text, &instructions.Len, true);
}

uint16_t ReadSongSettings() {
  uint32_t tempo;
  if (ReadLong(&tempo, kUnsigned, 0, kMaxSongTempo)) return 1;
  pP->Hdr.Tempo = static_cast<uint16_t>(tempo);
  if (pP->Version > kVersion100) {
    uint32_t tripletFeel;
    if (ReadLong(&tripletFeel, kUnsigned, 0, 1)) return 1;
    pP->Hdr.TripletFeel = static_cast<uint8_t>(tripletFeel);
  }
  if (pP->Version > kVersion102) {
    int32_t key;
    if (ReadLong(&key, kSigned, kMinKey, kMaxKey)) return 1;
    pP->Hdr.KeySig = static_cast<int16_t>(key);
  }
  return 0;
}

// AllStr numbers the strings from the low bit up: string 1 of an n-string track is bit n - 1.
uint16_t ReadStringDefinition(TrackState* track) {
  int32_t strings;
  if (ReadLong(&strings, kSigned, kMinStrings, kMaxStrings)) return 1;
  track->Rec.Strings = static_cast<uint16_t>(strings);
  for (int32_t i = 0; i < strings; ++i) {
    uint32_t tuning;
    track->AllStr = static_cast<uint8_t>(track->AllStr << 1 | 1);
    if (ReadLong(&tuning, kUnsigned, 0, kAnyLong)) return 1;
    SetStringTuning(track, i, tuning);
  }
  return 0;
}

uint16_t ReadStringDefinitions() {
  for (pP->CurTrk = 0; pP->CurTrk < pP->TrkNb; ++pP->CurTrk) {
    TrackState* track = &pP->Tracks[pP->CurTrk];
    if (pP->CurTrk == kDrumTrack) MarkDrumTrack(track);
    if (ReadStringDefinition(track)) return 1;
  }
  return 0;
}

uint8_t MidiToLevel(uint32_t value) {
  return static_cast<uint8_t>(kMaxLevel - (value >> kMidiToLevelShift));
}

// Fret count, name, flags, volume, pan, chorus, reverb and capo: files above 1.02 only.
uint16_t ReadTrackExtras(TrackState* track, int32_t instrument, bool firstTrack) {
  if (instrument == kNoInstrument) {
    if (SkipBytes(4)) return 1;
    track->FretNb = track->Percussion ? kDrumDefaultFrets : kDefaultFrets;
  } else if (track->Percussion) {
    if (ReadLong(&track->FretNb, kUnsigned, kMinDrumFrets, kMaxDrumFrets)) return 1;
  } else {
    if (ReadLong(&track->FretNb, kUnsigned, kMinFrets, kMaxFrets)) return 1;
  }

  if (ReadByte(nullptr, kUnsigned, kNameFieldSize, kNameFieldSize)) return 1;
  if (ReadTrackName(track)) return 1;

  uint8_t flags;
  if (ReadByte(&flags, kUnsigned, 0, kTrackFlagsMax)) return 1;
  if (flags & kTrackTwelveString) track->Rec.Flags |= kTrackFlagTwelveString;

  uint32_t volume, pan, chorus, reverb, capo;
  if (ReadLong(&volume, kUnsigned, 0, kMaxVolume)) return 1;
  track->Rec.Volume = MidiToLevel(volume == kMaxVolume ? kMaxMidiValue : volume);
  if (ReadLong(&pan, kUnsigned, 0, kMaxMidiValue)) return 1;
  track->Rec.Pan = MidiToLevel(pan);
  if (ReadLong(&chorus, kUnsigned, 0, kMaxMidiValue)) return 1;
  if (ReadLong(&reverb, kUnsigned, 0, kMaxMidiValue)) return 1;
  // The song has one chorus and one reverb: the first track's; the others are dropped.
  if (firstTrack) {
    pP->Hdr.Chorus = static_cast<uint8_t>(chorus);
    pP->Hdr.Reverb = static_cast<uint8_t>(reverb);
  }
  if (ReadLong(&capo, kUnsigned, 0, kMaxCapo)) return 1;
  track->Rec.Capo = static_cast<uint8_t>(capo);
  return 0;
}

uint16_t ReadTrackDetails() {
  for (pP->CurTrk = 0; pP->CurTrk < pP->TrkNb; ++pP->CurTrk) {
    TrackState* track = &pP->Tracks[pP->CurTrk];
    int32_t instrument;
    if (ReadLong(&instrument, kSigned, kNoInstrument, kMaxProgram)) return 1;
    track->Rec.Instrument = track->PercAsInstr || instrument == kNoInstrument
                                ? kPercAsInstrProgram
                                : static_cast<uint8_t>(instrument);
    if (pP->Version > kVersion102) {
      if (ReadTrackExtras(track, instrument, pP->CurTrk == 0)) return 1;
    } else {
      track->FretNb = kDefaultFrets;
      track->Rec.Volume = kDefaultVolume;
      track->Rec.Pan = kDefaultPan;
    }
  }
  return 0;
}

uint16_t ReadMeasureHeader(MeasureInfo* m) {
  m->Key = static_cast<int8_t>(pP->Hdr.KeySig);
  if (ReadByte(&m->Num, kUnsigned, 1, kMaxSignaturePart)) return 1;
  if (ReadByte(&m->Den, kUnsigned, 1, kMaxSignaturePart)) return 1;
  if (SettleTimeSignature(m)) return 1;
  if (SkipBytes(kMeasureSkip)) return 1;
  for (pP->CurTrk = 0; pP->CurTrk < pP->TrkNb; ++pP->CurTrk) {
    if (ReadLong(&pP->Tracks[pP->CurTrk].BeatNb, kUnsigned, 0, kAnyLong)) return 1;
    if (SkipBytes(kTrackMeasureSkip)) return 1;
  }

  uint8_t flags;
  if (ReadByte(&flags, kUnsigned, 0, kMeasFlagsMax)) return 1;
  return ReadRepeatMarks(m, flags, kRepeatFlags);
}

// Each measure header is followed directly by the beats of every track in that measure.
uint16_t ReadMeasures() {
  for (pP->CurMeas = 0; pP->CurMeas < pP->Hdr.MeasureCount; ++pP->CurMeas) {
    if (ReadMeasureHeader(&pP->Measures[pP->CurMeas])) return 1;
    if (ReadMeasureBeatsV1()) return 1;
  }
  return 0;
}

}  // namespace

uint16_t ReadSongV1() {
  pP->TrkNb = pP->Version > kVersion102 ? kEightTracks : kOneTrack;
  if (ReadSongTexts()) return 1;
  if (ReadSongSettings()) return 1;
  if (ReadStringDefinitions()) return 1;
  if (ReadMeasureCount()) return 1;
  if (ReadTrackDetails()) return 1;
  if (pP->Version > kVersion102 && SkipBytes(kClosingBytes)) return 1;
  return ReadMeasures();
}

}  // namespace lorvane
