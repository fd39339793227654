/*
 * Checks the arithmetic that turns dialog units into pixels: MulDiv rounds a scaled product,
 * MapDialogRect applies it to a rectangle, and BaseUnitsOf takes the two factors from a font. A
 * horizontal unit is a quarter of the base width and a vertical one an eighth of the base height.
 */
#include "shell/window/dialog_units.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace lorvane {
namespace {

TEST(MulDiv, RoundsToTheNearestHalvesAwayFromZero) {
  struct Row {
    int A;
    int B;
    int C;
    int Result;
  };
  const Row rows[] = {
      {1, 6, 4, 2},                       // 1.5
      {1, 5, 4, 1},                       // 1.25
      {3, 5, 4, 4},                       // 3.75
      {4, 13, 8, 7},                      // 6.5
      {1, 13, 8, 2},                      // 1.625
      {3, 13, 8, 5},                      // 4.875
      {308, 6, 4, 462},                   // exact
      {209, 13, 8, 340},                  // 339.625
      {0, 13, 8, 0},     {-1, 6, 4, -2},  // -1.5
      {-1, 5, 4, -1},                     // -1.25
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.A << " * " << row.B << " / " << row.C);
    EXPECT_EQ(MulDiv(row.A, row.B, row.C), row.Result);
  }
}

TEST(MapDialogRect, MapsEachEdgeOnItsOwn) {
  const DialogBaseUnits units{6, 13};
  struct Row {
    int X, Y, Width, Height;
    QRect Pixels;
  };
  // Position and size are scaled separately, so a size does not depend on where the rectangle
  // lies. In the third row the height 12 * 13 / 8 = 19.5 gives 20, while the bottom edge 101 would
  // map to 164 and leave only 19 below the top at 145.
  const Row rows[] = {
      {243, 8, 60, 13, QRect(365, 13, 90, 21)},
      {5, 6, 234, 70, QRect(8, 10, 351, 114)},
      {10, 89, 202, 12, QRect(15, 145, 303, 20)},
      {0, 0, 308, 209, QRect(0, 0, 462, 340)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.X << "," << row.Y << " " << row.Width << "x" << row.Height);
    EXPECT_EQ(MapDialogRect(units, row.X, row.Y, row.Width, row.Height), row.Pixels);
  }
}

TEST(BaseUnitsOf, TakesTheFontsHeightAndItsRoundedAverageLetterWidth) {
  for (int points : {8, 10, 14}) {
    SCOPED_TRACE(points);
    QFont font(QStringLiteral("Helvetica"), points);
    QFontMetrics metrics(font);
    // The sum runs over 52 letters, so rounding the average by up to half a pixel moves the
    // product by up to 52 / 2 = 26.
    int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogBaseUnits units = BaseUnitsOf(font);
    EXPECT_EQ(units.Y, metrics.height());
    // Within half a pixel of the exact average.
    EXPECT_LE(std::abs(units.X * 52 - letters), 26);
    EXPECT_GT(units.X, 0);
  }
}

}  // namespace
}  // namespace lorvane
