// What the steps of the GPIF reader share while they read one score: the XML, the id
// tables, the track order and what each track's header took from the file, the master
// bars, and what the rhythms and the automations give. It lives while the score is read
// and goes with it; the conversion's own fields stay in the context.
#pragma once

#include <cstdint>

#include <pugixml.hpp>

#include "core/track_state.h"
#include "gpif/id_tables.h"
#include "gpif/score_xml.h"

namespace lorvane {

// A rhythm of the Rhythms table, decoded once, when a beat first uses it.
struct GpifRhythm {
  uint8_t Checked;   // its values were checked and decoded
  int8_t BeatDur;    // the nearest version 5 value, -2 whole .. 4 sixty-fourth
  uint8_t Dotted;    // one dot or more
  uint8_t Xlet;      // the nearest version 5 tuplet, 0 none
  uint8_t Unheld;    // no version 5 form: written as the nearest, with its exact length
  uint8_t GraceDur;  // as a grace note's duration, 1..3
  uint32_t Exact;    // ticks, for an unheld rhythm
};

// A tempo or instrument change of an automation: where it lands and what it sets.
struct GpifChange {
  uint32_t Bar;
  double Position;  // a ratio of the bar's length
  int32_t Value;    // a tempo 0..65535, or a program 0..127
};

struct GpifTrack {
  pugi::xml_node Element;          // its Track
  pugi::xml_node FirstStaff;       // Staves/Staff[1], or none
  uint32_t Staves;                 // its bar ids in each MasterBar/Bars
  uint32_t FirstBarWord;           // the word of its first staff in MasterBar/Bars
  uint8_t Pitch[kMaxReadStrings];  // the tuning as the file gives it, string 0 the highest
  uint8_t Program;                 // the program its channel starts with
  GpifChange* Changes;             // instrument changes, by bar then position
  uint32_t ChangeCount;
};

struct GpifSharedElements;  // what the body keeps of shared elements, while it is read

struct GpifScore {
  ScoreXml Xml;
  pugi::xml_node Gpif;
  IdTable Tracks, Bars, Voices, Beats, Notes, Rhythms;
  GpifRhythm* RhythmInfo = nullptr;  // one per entry of Rhythms
  GpifTrack* Order = nullptr;        // the tracks in track order
  uint32_t OrderCount = 0;
  uint32_t StaffCount = 0;  // staves of every track in the order: the words of MasterBar/Bars
  pugi::xml_node* MasterBars = nullptr;  // MeasureCount of them
  GpifChange* TempoChanges = nullptr;    // on the first track, by bar, each bar's in file order
  uint32_t TempoChangeCount = 0;
  GpifSharedElements* Caches = nullptr;

  GpifScore() = default;
  ~GpifScore();
  GpifScore(const GpifScore&) = delete;
  GpifScore& operator=(const GpifScore&) = delete;
};

// The failure report of the reading of a score, at `element` (its offset goes into the
// position line). Returns 1.
[[nodiscard]] uint16_t FailAt(pugi::xml_node element, const char* message);

// " OutRange" at `element`.
[[nodiscard]] uint16_t OutRangeAt(pugi::xml_node element);

// "GPIF id " and the id as a document text, at `element`.
[[nodiscard]] uint16_t BadIdAt(pugi::xml_node element, const char* id, uint32_t length);

// The converter's failure line when the memory for the score is refused.
[[nodiscard]] uint16_t NoMemoryForScore();

}  // namespace lorvane
