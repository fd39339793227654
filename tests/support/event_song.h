// Songs filled into the context by hand, as the readers would leave them: measures,
// tracks and the events of each track with their slots. For tests of the arrangement
// and the writer that must not wait for a reader.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/context.h"

namespace lorvane::test {

inline constexpr uint32_t kWhole = 11531520;  // ticks of a whole note
inline constexpr uint32_t kQuarter = kWhole / 4;
inline constexpr uint32_t kEighth = kWhole / 8;
inline constexpr uint32_t kSixtyFourth = kWhole / 64;

// Measures with these signatures (numerator, denominator), as the measure headers would
// leave them: Measures, MeasureCount, SigNum/SigDen and the longest measure.
void SetMeasures(const std::vector<std::pair<uint8_t, uint8_t>>& signatures);
// `count` measures of 4/4.
void SetMeasures(uint32_t count);

// The next source track, with `strings` strings tuned to the MIDI notes given (standard
// guitar tuning when none are), as a track header would leave it.
TrackState& AddTrack(uint16_t strings = 6, std::vector<uint8_t> tuning = {},
                     const char* name = "Track");

// Appends an event to the track's list.
BeatEvent* AddEvent(TrackState& t, uint16_t measure, uint32_t start, uint32_t length);

// A note in slot `s` (string s + 1), counted in the track's NoteCnt as the mapping would;
// a tuplet shift becomes the event's, which all its shifted slots share.
NoteSlot& PutNote(TrackState& t, BeatEvent* ev, int s, uint8_t code, uint8_t durDyn = 0x49,
                  uint8_t eff = 0, uint8_t xtra = 0, uint32_t tupletShift = 0);

// A rest in the middle slot, counted in RestCnt.
void PutRest(TrackState& t, BeatEvent* ev, uint8_t durCode);

// Pending beat items, counted as the end of the beat counts them.
void PendText(TrackState& t, BeatEvent* ev, uint8_t textIdx);
void PendTempo(TrackState& t, BeatEvent* ev, uint16_t tempo);
void PendInstrument(TrackState& t, BeatEvent* ev, uint8_t program);

// Adds a text to the pool as the text pool would.
void AddPoolText(const std::string& text);

// What the arrangement leaves for the writer, for writer tests that skip it: the
// given tracks active in this order, strings numbered, the two fixed header bytes.
void Activate(const std::vector<TrackState*>& tracks);

}  // namespace lorvane::test
