/*
 * Measures a font and scales dialog units to pixels by it, through one rounded division.
 */
#include "shell/window/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace lorvane {

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  QFontMetrics metrics(font);
  int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // letters / 26 is twice the average width, so adding 1 before halving rounds it: 390 gives 15,
  // then 8.
  return {(letters / 26 + 1) / 2, metrics.height()};
}

int MulDiv(int a, int b, int c) {
  long long product = static_cast<long long>(a) * b;
  long long half = c / 2;
  bool negative = (product < 0) != (c < 0);
  // Rounding works on magnitudes and the sign returns last: -3 * 1 / 2 becomes 4 / 2, then -2. c
  // must not be 0.
  long long magnitude = (product < 0 ? -product : product) + (half < 0 ? -half : half);
  long long quotient = magnitude / (c < 0 ? -static_cast<long long>(c) : c);
  return static_cast<int>(negative ? -quotient : quotient);
}

QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
  return QRect(MulDiv(x, units.X, 4), MulDiv(y, units.Y, 8), MulDiv(width, units.X, 4),
               MulDiv(height, units.Y, 8));
}

}  // namespace lorvane
