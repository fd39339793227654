// The converter's single working record, reached through pP and cleared at the start
// of every conversion. Fields are grouped by the unit that owns them; each says its
// width, meaning and who sets it.
#pragma once

#include <cstdint>

#include "core/ident_rec.h"
#include "core/notice_text.h"
#include "core/repeat_list.h"
#include "core/svf_header.h"
#include "core/tally.h"
#include "core/track_state.h"

namespace lorvane {

struct EventBlock;
struct MeasureInfo;

struct ConversionContext {
  // --- document header block: SvfHeader then RecordCount, copied to the document last
  SvfHeader Hdr;
  uint16_t RecordCount;  // 6-byte records that follow the header (writer)

  // --- conversion core (start of a conversion)
  uint16_t ResultCode;  // 260 while identifying, 0 once recognised, 256..261 before a named failure
  const char* SrcName;  // source path, or "(unknown file name)"
  uint32_t KeptEffects;  // complement of the job's EffMask
  uint32_t Options;      // Opt* bits
  uint8_t TrackLimit;    // 7, or 16 with OptSv262
  uint8_t PairLimit;     // 48, or 96 with OptSv262
  uint8_t DrumsTab;      // OptDrumsTab given

  // --- position of the element being read, counted from 0 (readers; shown from 1)
  uint16_t CurMeas;
  uint8_t CurTrk;
  uint8_t CurBeat;
  uint8_t CurStr;

  // --- voice being read (version 5 body)
  uint8_t SecondVoice;  // reading voice 2: read and checked, never mapped
  uint8_t VoiceOneMix;  // voice 1 of this measure and track has a mix table change

  // --- input cursor
  const uint8_t* InBuf;  // whole source; null = no input attached
  uint32_t InSz;         // bytes in InBuf
  uint32_t InPos;        // bytes consumed

  // --- identification and song information
  char FileType[26];  // identification string, up to 25 characters and a NUL
  uint8_t VerMaj;     // major version digit
  uint16_t VerMin;    // minor version, two digits
  uint16_t Version;   // VerMaj * 100 + VerMin
  IdentRec
      Ident[kIdentCount];  // title, subtitle, artist, album, author, copyright, tab, instructions
  char Notice[256];        // the notice line being read
  char* Notice2;           // heap: "Original notice:\r\n" and the source's notice lines, or none
  uint32_t Notice2Len;

  // --- song structure (both generations)
  MeasureInfo* Measures;           // heap: MeasureCount entries
  RepEntry RepList[kRepListSize];  // repeat marks; entry 0 is the start at measure 0
  uint16_t RepNb;                  // entries in use
  int32_t TrkNb;                   // source tracks, 1..64
  const uint8_t* MidiTable;        // the 64-entry MIDI channel table, inside InBuf
  uint8_t KeyChange;               // a measure gives a key other than the song key
  uint16_t MinorNb;                // minor-key counter
  uint8_t FirstTripletFeel;        // version 5: the first measure's triplet feel, 0..2
  uint32_t LongestMeas;            // longest measure, ticks
  uint32_t LongestMeas256;         // the same in 1/256 whole notes
  char TrkNme[41];                 // track name being read
  TrackState Tracks[kMaxTracks];

  // --- beat being read (both generations). The beat and note working fields run from
  // EfctFlags to AppoDur without a break: the second voice of a version 5 file is read
  // over them and they are then put back as voice 1 left them.
  uint32_t EfctFlags;  // Fx* bits; 0 at the start of every beat
  uint8_t OptSil;      // status byte: 0 empty, 2 rest (kept from the last beat that had one)
  int8_t BeatDur;      // -2 whole .. 4 sixty-fourth
  uint32_t Xlet;       // tuplet as read; 6 and 12 become 3
  uint8_t DurCode;     // duration code of the beat's entries
  int16_t CurText;     // text pool index of the beat's text; -1 pool full
  int8_t MixVal[7];    // instrument, volume, pan, chorus, reverb, phaser, tremolo; <0 none
  int32_t MixTempo;    // <0 none
  uint8_t BmpNote;     // strings with a note; each bit goes as its note is read
  uint8_t BmpEffect;   // older files: strings whose note has an effect code
  uint8_t BmpGrace;    // older files: strings whose note has a grace note

  // --- note being read (both generations)
  uint8_t NoteType;   // 1 normal, 2 tie, 3 dead; kept until the next note with a type
  int8_t NoteDur;     // own duration, -2..6
  int8_t NoteXlet;    // own tuplet, 1..13 (1 none); 6 and 12 become 3
  uint8_t Dynamic;    // 1 ppp .. 8 fff; 6 by default
  uint8_t Fret;       // fret; MIDI drum note on percussion tracks
  int8_t AppoFret;    // grace note (or trill) fret; -1 dead grace note
  uint8_t AppoDyn;    // grace note dynamic, 1..8
  uint8_t AppoTrans;  // 0 none, 1 slide, 2 bend, 3 hammer, 128 trill
  uint8_t AppoDur;    // grace note duration, 1..3

  // --- text pool (TextCount is header byte 228)
  char TextPool[256 * 51];  // texts with their NULs, in index order; the read area behind them
  uint16_t TextPoolUsed;    // bytes taken by the texts and their NULs

  // --- event store
  EventBlock* FirstBlock;
  EventBlock* LastBlock;  // entries are taken from here

  // --- track arrangement (StringCount is header byte 240)
  TrackState* ActiveList;  // head of the tracks to write, in writing order
  uint8_t ActiveCount;     // active track count

  // --- element tally and notice
  uint32_t ElementTally[kTallyRows];
  char NoticeText[kNoticeTextLimit + 1];
  uint32_t NoticeLen;

  // --- output buffer and writer
  uint8_t* SvfBuf;             // heap: the document, until handed to the job
  uint32_t SvfSz;              // planned size
  uint32_t SvfEnd;             // write position
  uint8_t AppendRefused;       // an append was refused: the size check must fail
  uint16_t CurPage;            // pages opened so far
  uint8_t MarkerTaken;         // a record on 0xFFFC stands in for the next page marker
  uint32_t PendingMeasurePos;  // held-back measure record's position, 0 = none
  uint8_t MeasStage[6];        // staging record for measure records
  uint8_t SlotStage[6];        // staging record for slot records
};

// The one context of this process; conversions run one after another through it. Its
// address is a constant, so that the compiler can reach every field directly.
extern ConversionContext gConversionContext;
inline constexpr ConversionContext* pP = &gConversionContext;

// Releases every heap buffer the context still holds.
void FreeContext();

}  // namespace lorvane
