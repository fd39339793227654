// Tablature text: a document shown as a guitarist reads it, track by track, in plain-text
// tab, from the document's bytes alone (what the editor will hold, not what the source
// held). It works on its arguments only, with no state of its own, so any thread may
// render a document while others convert.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "svf/inspector.h"

namespace lorvane {

inline constexpr uint32_t kTabMinWidth = 40;
inline constexpr uint32_t kTabMaxWidth = 65535;

struct TabLine {
  uint32_t String;  // from 1, the highest string or the first drum line
  std::string Text;
};

// A row of measures, or of the parts of a measure too wide for a row of its own.
struct TabSystem {
  uint32_t FirstMeasure;  // from 1
  uint32_t LastMeasure;
  std::string Numbers;  // the first measure's number and the play counts, above the lines
  std::vector<TabLine> Lines;
};

struct TabTrack {
  uint32_t Number;      // from 1
  std::string Name;     // as the track record holds it
  std::string Heading;  // number, name, strings, tuning or drum tablature, capo
  uint32_t Strings;
  uint32_t Capo;
  bool DrumTab;
  std::vector<TabSystem> Systems;
  std::vector<std::string> Marks;   // the marks in use, "h hammer-on/pull-off", ...
  std::vector<std::string> Legend;  // the marks joined by ", " in lines of the width
};

// Renders every track of `doc`, which must have passed InspectDocument, in systems of at
// most `width` columns (kTabMinWidth to kTabMaxWidth; a width outside is taken as the
// nearest end).
std::vector<TabTrack> RenderTab(const SvfDocument& doc, uint32_t width);

// The plain text of one track: its heading, its systems (each under its numbers line) and
// its legend, a blank line before each, every line ending in "\n".
void AppendTabText(const TabTrack& track, std::string* out);

}  // namespace lorvane
