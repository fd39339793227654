/*
 * Checks the placing of the dialog's controls as plain rectangles, without opening a window.
 * DialogSize, SmallestDialogSize and FittedDialogSize turn font base units into window sizes, and
 * LayOutDialog turns units and a size into one rectangle for each slot. At the dialog's own size
 * the result is compared with kPlacements; at other sizes the tests check containment, spacing and
 * growth. Two tests run over all of kUnits, as rounding differs from font to font.
 */
#include "shell/window/dialog_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lorvane {
namespace {

// The base units of desktop fonts from small to large.
constexpr DialogBaseUnits kUnits[] = {{5, 13}, {7, 15}, {8, 17}, {8, 19}, {12, 26}};

std::string Named(const DialogBaseUnits& units) {
  return "units " + std::to_string(units.X) + "x" + std::to_string(units.Y);
}

TEST(LayOutDialog, AtItsOwnSizeEveryControlIsAtItsPlace) {
  for (const DialogBaseUnits& units : kUnits) {
    SCOPED_TRACE(Named(units));
    const DialogPlaces places = LayOutDialog(units, DialogSize(units));
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const Placement& at = kPlacements[slot];
      EXPECT_EQ(places[slot], MapDialogRect(units, at.X, at.Y, at.Width, at.Height)) << slot;
    }
  }
}

TEST(LayOutDialog, NothingOverlapsOrLeavesTheWindowAtAnySize) {
  for (const DialogBaseUnits& units : kUnits) {
    const QSize own = DialogSize(units);
    const QSize least = SmallestDialogSize(units);
    ASSERT_LT(least.width(), own.width());
    ASSERT_LT(least.height(), own.height());
    // The sizes lie on both sides of the dialog's own: larger, one pixel smaller, the smallest,
    // large one way and smallest the other, and below the smallest in both. The two assertions
    // above ensure that one pixel less than its own size is still no smaller than the smallest.
    const QSize sizes[] = {own,
                           own + QSize(1, 1),
                           QSize(900, 700),
                           QSize(2400, 1500),
                           least,
                           own - QSize(1, 1),
                           QSize(2400, least.height()),
                           QSize(least.width(), 1500),
                           least - QSize(50, 50)};
    for (const QSize& size : sizes) {
      SCOPED_TRACE(Named(units) + ", window " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
      const DialogPlaces places = LayOutDialog(units, size);
      // A size below the smallest is laid out as the smallest, so the bounds are raised in each
      // dimension: least - QSize(50, 50) is checked against least itself.
      const QRect window(QPoint(0, 0), size.expandedTo(least));
      for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_TRUE(window.contains(places[slot])) << slot;
        EXPECT_FALSE(places[slot].isEmpty()) << slot;
      }
      // The destination box and its button stand in their group; all else apart.
      EXPECT_TRUE(places[SlotDestGroup].contains(places[SlotDestBox]));
      EXPECT_TRUE(places[SlotDestGroup].contains(places[SlotBrowseDest]));
      for (int a = 0; a < kSlotCount; ++a) {
        for (int b = a + 1; b < kSlotCount; ++b) {
          // The group encloses two other slots, so those pairs do intersect. Both orders are
          // tested because the loops give a < b without telling which of the two slots comes
          // first.
          if (a == SlotDestGroup && (b == SlotDestBox || b == SlotBrowseDest)) continue;
          if (b == SlotDestGroup && (a == SlotDestBox || a == SlotBrowseDest)) continue;
          EXPECT_FALSE(places[a].intersects(places[b])) << a << " and " << b;
        }
      }
      // Buttons and boxes keep their size; the report shows a few lines at the least.
      for (Slot slot : {SlotAddFiles, SlotConvert, SlotDrumsTab, SlotOpenFolder, SlotBrowseDest}) {
        const Placement& at = kPlacements[slot];
        EXPECT_EQ(places[slot].size(), MapDialogRect(units, 0, 0, at.Width, at.Height).size());
      }
      EXPECT_GE(places[SlotReport].height(), 2 * units.Y);
      EXPECT_GE(places[SlotList].height(), 4 * units.Y);
    }
  }
}

TEST(LayOutDialog, TheListAndTheReportShareTheHeightGained) {
  const DialogBaseUnits units{7, 15};
  const DialogPlaces own = LayOutDialog(units, DialogSize(units));
  // An odd gain shows who takes the spare pixel: the list gets 301 / 2 = 150 and the report the
  // remaining 151. The group between them moves down by the list's 150, the status line below the
  // report by the full 301.
  const DialogPlaces grown = LayOutDialog(units, DialogSize(units) + QSize(0, 301));
  EXPECT_EQ(grown[SlotList].height(), own[SlotList].height() + 150);
  EXPECT_EQ(grown[SlotReport].height(), own[SlotReport].height() + 151);
  EXPECT_EQ(grown[SlotDestGroup], own[SlotDestGroup].translated(0, 150));
  EXPECT_EQ(grown[SlotAddFiles], own[SlotAddFiles]);
  EXPECT_EQ(grown[SlotStatus], own[SlotStatus].translated(0, 301));
}

TEST(FittedDialogSize, TheOwnSizeWithinTheRoomButNeverBelowTheSmallest) {
  const DialogBaseUnits units{8, 19};  // an 11-point face at 96 dots per inch
  const QSize own = DialogSize(units);
  const QSize least = SmallestDialogSize(units);
  struct Row {
    const char* Name;
    QSize Room;
    QSize Size;
  };
  // Each dimension is fitted separately. The room caps the dialog's own size, and the smallest
  // size then overrides the room, so a room of 100 by 100 gives a result larger than itself.
  const Row rows[] = {
      {"room to spare", QSize(1920, 1080), own},
      {"the room exactly", own, own},
      {"a screen too low", QSize(1920, own.height() - 40), QSize(own.width(), own.height() - 40)},
      {"a screen too narrow", QSize(own.width() - 30, 1080), QSize(own.width() - 30, own.height())},
      {"less than the least", QSize(100, 100), least},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(FittedDialogSize(units, row.Room), row.Size);
  }
}

TEST(FittedDialogSize, FitsAtScaleFactorTwoOnAScreen800PixelsHigh) {
  // 1280x800 at a scale factor of 2 is 640x400 for the window, less its frame.
  const QSize room(640, 400 - 30);
  for (const DialogBaseUnits& units : {DialogBaseUnits{7, 15}, DialogBaseUnits{8, 19}}) {
    SCOPED_TRACE(Named(units));
    const QSize size = FittedDialogSize(units, room);
    EXPECT_LE(size.width(), room.width());
    EXPECT_LE(size.height(), room.height());
  }
}

}  // namespace
}  // namespace lorvane
