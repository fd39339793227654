// The effect flag word that carries every beat and note effect from the readers of
// both file generations to the mapping. The working fields themselves live in the
// conversion context (core/context.h).
#pragma once

#include <cstdint>

namespace lorvane {

// Note-level bits (0-13): cleared at the start of every note.
inline constexpr uint32_t FxFret = 1u << 0;     // the note has a type and a fret
inline constexpr uint32_t FxNoteDur = 1u << 1;  // the note has a duration of its own
inline constexpr uint32_t FxBend = 1u << 2;
inline constexpr uint32_t FxHammer = 1u << 3;
inline constexpr uint32_t FxSlide = 1u << 4;
inline constexpr uint32_t FxLetRing = 1u << 5;
inline constexpr uint32_t FxGrace = 1u << 6;  // grace note, or a trill carried as one
inline constexpr uint32_t FxNoteDot = 1u << 7;
inline constexpr uint32_t FxNoteXlet = 1u << 8;
inline constexpr uint32_t FxGhost = 1u << 9;
inline constexpr uint32_t FxPalmMute = 1u << 10;
inline constexpr uint32_t FxStaccato = 1u << 11;
inline constexpr uint32_t kNoteLevelBits = 0x3FFFu;  // bits 0-13 (12 and 13 are never set)

// Beat-level bits (14-31): set while the beat is read, kept for all its notes.
inline constexpr uint32_t FxTieBeat = 1u
                                      << 14;  // whole beat tied to the previous one (older files)
inline constexpr uint32_t FxXlet = 1u << 15;
inline constexpr uint32_t FxDot = 1u << 16;
inline constexpr uint32_t FxTempo = 1u << 17;
inline constexpr uint32_t FxMidi = 1u << 18;
inline constexpr uint32_t FxBrushLast = 1u << 19;   // first stroke byte non-zero
inline constexpr uint32_t FxBrushFirst = 1u << 20;  // second stroke byte non-zero
inline constexpr uint32_t FxVibrato = 1u << 21;
inline constexpr uint32_t FxWideVib = 1u << 22;
inline constexpr uint32_t FxNatHarm = 1u << 23;
inline constexpr uint32_t FxArtHarm = 1u << 24;
inline constexpr uint32_t FxFadeIn = 1u << 25;
inline constexpr uint32_t FxPop = 1u << 26;
inline constexpr uint32_t FxSlap = 1u << 27;
inline constexpr uint32_t FxTap = 1u << 28;
inline constexpr uint32_t FxTremBar = 1u << 29;
inline constexpr uint32_t FxText = 1u << 30;
inline constexpr uint32_t FxRest = 1u << 31;  // cleared by the first fretted note of the beat

// NoteType values.
inline constexpr uint8_t kNoteNormal = 1;
inline constexpr uint8_t kNoteTie = 2;
inline constexpr uint8_t kNoteDead = 3;

// OptSil values.
inline constexpr uint8_t kBeatEmpty = 0;
inline constexpr uint8_t kBeatRest = 2;

// BeatDur values, as every generation writes them.
inline constexpr int8_t kMinBeatDur = -2;  // whole
inline constexpr int8_t kMaxBeatDur = 4;   // sixty-fourth

// Dynamic and AppoDyn values: 1 ppp .. 8 fff; a note that gives none is mf.
inline constexpr uint8_t kMinDynamic = 1;
inline constexpr uint8_t kMaxDynamic = 8;
inline constexpr uint8_t kDefaultDynamic = 6;

// AppoDur values.
inline constexpr uint8_t kMinGraceDur = 1;
inline constexpr uint8_t kMaxGraceDur = 3;

// Fret on a percussion track: a MIDI drum note, 0..99 as the source gives it.
inline constexpr uint8_t kMaxSourceDrumNote = 99;

}  // namespace lorvane
