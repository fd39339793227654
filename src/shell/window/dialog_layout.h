// The window's layout: every control at its place in dialog units at the window's own
// size, and how the places follow the window when it is made larger (the list and the
// report grow, the column of buttons stays at the right) or, on a small screen, smaller.
#pragma once

#include <QRect>
#include <QSize>
#include <array>

#include "shell/window/dialog_units.h"

namespace lorvane {

// The window's own size in dialog units.
inline constexpr int kDialogWidth = 308;
inline constexpr int kDialogHeight = 209;

// The controls the layout places.
enum Slot : int {
  SlotAddFiles,
  SlotAddTree,
  SlotClear,
  SlotList,
  SlotConvert,
  SlotDestGroup,
  SlotDestBox,
  SlotBrowseDest,
  SlotReport,  // the tabs of the report and of the results
  SlotStatus,
  SlotDrumsTab,
  SlotSv262,
  SlotOpenFolder,
  SlotProgress,  // beside the status line, while a batch runs
  kSlotCount
};

// A control's place in dialog units at the window's own size.
struct Placement {
  int X;
  int Y;
  int Width;
  int Height;
};

inline constexpr Placement kPlacements[kSlotCount] = {
    {243, 8, 60, 13},     // "Add &files..."
    {243, 24, 60, 13},    // "Add &Tree..."
    {243, 40, 60, 13},    // "C&lear"
    {5, 6, 234, 70},      // the list
    {243, 56, 60, 13},    // "&Convert"
    {6, 78, 234, 29},     // "&Destination Folder:"
    {10, 89, 202, 12},    // the destination box
    {217, 89, 16, 12},    // "..."
    {5, 111, 299, 79},    // "&Report" and "R&esults"
    {5, 194, 119, 10},    // the status line; as wide as the window when there is no progress
    {243, 72, 60, 10},    // "Dr&ums Tab"
    {243, 84, 60, 10},    // "SV >= &2.62"
    {243, 97, 60, 13},    // "&Open Folder"
    {127, 194, 177, 10},  // the progress of a batch
};

using DialogPlaces = std::array<QRect, kSlotCount>;

// The window's own size, in pixels.
QSize DialogSize(const DialogBaseUnits& units);

// The least the layout can take: the list as high as the column of buttons lets it go,
// the report a few lines high, both a little narrower.
QSize SmallestDialogSize(const DialogBaseUnits& units);

// The window's own size within `room` (the screen less the window's frame), but never
// below the smallest size.
QSize FittedDialogSize(const DialogBaseUnits& units, const QSize& room);

// Every control's place, in pixels, in a window of `size` (taken as at least the smallest).
DialogPlaces LayOutDialog(const DialogBaseUnits& units, const QSize& size);

}  // namespace lorvane
