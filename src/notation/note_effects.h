// Note effects that the readers of version 5 and later give in the same terms: the slide
// bits, the harmonic kinds and a trill, set into the note's working fields.
#pragma once

#include <cstdint>

namespace lorvane {

// Slide bits: 0x01 shift and 0x02 legato slides to the next note and 0x04 and 0x08 slides
// out of it downwards or upwards are slides; 0x10 and 0x20, slides into the note from
// below or above, have no place and count one "+slide from" each.
inline constexpr uint8_t kMaxSlideBits = 0x3F;
void TakeSlideBits(uint8_t bits);

// Harmonic kinds 1..5: 1 natural, 2 artificial, 3 tapped, 4 pinch, 5 semi (the last four
// as artificial harmonics).
inline constexpr uint8_t kMaxHarmonicKind = 5;
void TakeHarmonicKind(uint8_t kind);

// A trill on `fret` is carried as a grace note, unless the note already has one: then it
// counts "+trill".
void TakeTrill(int8_t fret);

}  // namespace lorvane
