#include "screenplace.h"

#include <algorithm>

namespace {

int PlaceAlong(int Wanted, int Length, int AreaStart, int AreaLength) {
  if (Length >= AreaLength) return AreaStart;
  return std::clamp(Wanted, AreaStart, AreaStart + AreaLength - Length);
}

}  // namespace

QPoint PlaceOnScreen(QPoint Wanted, QSize Outer, const QRect& Available) {
  return QPoint(PlaceAlong(Wanted.x(), Outer.width(), Available.x(), Available.width()),
                PlaceAlong(Wanted.y(), Outer.height(), Available.y(), Available.height()));
}
