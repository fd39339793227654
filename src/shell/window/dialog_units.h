// Dialog units: the window is laid out in units of the dialog font, a quarter of its
// average character width across and an eighth of its character height down, so that
// the controls keep their proportions whatever the font's size in pixels.
#pragma once

#include <QFont>
#include <QRect>

namespace lorvane {

// The font's average character width and character height, in pixels.
struct DialogBaseUnits {
  int X;
  int Y;
};

// The average width is taken over the 52 letters of the alphabet, both cases, rounded.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// a * b / c rounded to the nearest whole number, halves away from zero.
int MulDiv(int a, int b, int c);

// A rectangle given in dialog units, in pixels.
QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height);

}  // namespace lorvane
