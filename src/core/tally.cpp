/*
 * Keeps the counts of the conversion context and the printed names side by side, both indexed by
 * TallyRow.
 */
#include "core/tally.h"

#include "core/context.h"

namespace lorvane {

// Position alone ties a name to its row: TallyPop is 3, so it picks the fourth string, "+Pop". A
// string left out would shift the later names and leave the last pointer null, which still
// compiles.
const char* const kTallyNames[kTallyRows] = {
    "+Track",
    "+Appogiature",
    "-Note out of measure",
    "+Pop",
    "+Hammer On/Pull off",
    "+Slide",
    "+Vibrato stroke",
    "+Fade in",
    "+Slap",
    "+Natural harmonic",
    "+Artificial harmonic",
    "+Text",
    "-Appogiature without note",
    "+Dead appogiature",
    "+Brush",
    "+Tempo change",
    "+Midi change",
    "+Volume change",
    "+Panoramic change",
    "+Chorus change",
    "+Reverb. change",
    "+Too many repetitions",
    "+Bend(/Rel) suppressed or changed",
    "+Phaser change",
    "+Tremolo change",
    "+Remaining data at logical end of tab",
    "+Track with tune not supported by Scrivane",
    "+Let ring",
    "+Tapping",
    "+Vibrato",
    "-Drums added to instrument track",
    "+Drum",
    "+track shifted one octave",
    "-Linked Drum (no effect)",
    "+slide from",
    "+trill",
    "+palm mute",
    "+staccato",
    "+double bar",
    "+tremolo picking",
    "+finger info",
    "+Second voice",
    "+Triplet feel",
    "+Alternate endings",
    "+Direction",
    "+Note without string",
    "+Rhythm",
    "+Second staff",
    "+Other effect",
};

// Needs pP set and a row below kTallyRows, as neither is checked here.
void Tally(TallyRow row, uint32_t n) {
  pP->ElementTally[row] += n;
}

}  // namespace lorvane
