#include "shell/window/dialog_layout.h"

#include <algorithm>

namespace lorvane {

namespace {

// How much narrower than its own size the window may become, and how few lines of the
// report it keeps at the least, in dialog units.
constexpr int kNarrowing = 60;
constexpr int kLeastReportHeight = 24;
// The room kept between the column of buttons and the report below it.
constexpr int kColumnGap = 2;

constexpr Slot kColumn[] = {SlotAddFiles, SlotAddTree, SlotClear,      SlotConvert,
                            SlotDrumsTab, SlotSv262,   SlotOpenFolder, SlotBrowseDest};
constexpr Slot kWide[] = {SlotList, SlotDestGroup, SlotDestBox, SlotReport, SlotStatus};
constexpr Slot kBelowList[] = {SlotDestGroup, SlotDestBox, SlotBrowseDest, SlotReport};

DialogPlaces OwnPlaces(const DialogBaseUnits& units) {
  DialogPlaces places;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const Placement& at = kPlacements[slot];
    places[slot] = MapDialogRect(units, at.X, at.Y, at.Width, at.Height);
  }
  return places;
}

// How far the list can shrink before the report, which moves up with it, would meet the
// column of buttons.
int ListSlack(const DialogBaseUnits& units, const DialogPlaces& own) {
  int columnBottom = own[SlotOpenFolder].y() + own[SlotOpenFolder].height();
  return std::max(0, own[SlotReport].y() - columnBottom - MulDiv(kColumnGap, units.Y, 8));
}

int ReportSlack(const DialogBaseUnits& units, const DialogPlaces& own) {
  return std::max(0, own[SlotReport].height() - MulDiv(kLeastReportHeight, units.Y, 8));
}

}  // namespace

QSize DialogSize(const DialogBaseUnits& units) {
  return QSize(MulDiv(kDialogWidth, units.X, 4), MulDiv(kDialogHeight, units.Y, 8));
}

QSize SmallestDialogSize(const DialogBaseUnits& units) {
  DialogPlaces own = OwnPlaces(units);
  QSize size = DialogSize(units);
  return QSize(size.width() - MulDiv(kNarrowing, units.X, 4),
               size.height() - ListSlack(units, own) - ReportSlack(units, own));
}

QSize FittedDialogSize(const DialogBaseUnits& units, const QSize& room) {
  return DialogSize(units).boundedTo(room).expandedTo(SmallestDialogSize(units));
}

DialogPlaces LayOutDialog(const DialogBaseUnits& units, const QSize& size) {
  const DialogPlaces own = OwnPlaces(units);
  DialogPlaces places = own;
  const QSize ownSize = DialogSize(units);
  const QSize least = SmallestDialogSize(units);
  const int dw = std::max(size.width(), least.width()) - ownSize.width();
  const int dh = std::max(size.height(), least.height()) - ownSize.height();

  for (Slot slot : kColumn) places[slot].translate(dw, 0);
  for (Slot slot : kWide) places[slot].setWidth(places[slot].width() + dw);

  // Growing, the list and the report share the height; shrinking, the list gives up what
  // it can before the report does.
  int listDelta = dh >= 0 ? dh / 2 : -std::min(-dh, ListSlack(units, own));
  int reportDelta = dh - listDelta;
  places[SlotList].setHeight(places[SlotList].height() + listDelta);
  for (Slot slot : kBelowList) places[slot].translate(0, listDelta);
  places[SlotReport].setHeight(places[SlotReport].height() + reportDelta);
  places[SlotStatus].translate(0, dh);
  places[SlotProgress].translate(dw, dh);
  return places;
}

}  // namespace lorvane
