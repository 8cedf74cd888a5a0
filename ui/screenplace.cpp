#include "screenplace.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Start and length along one side: the area's whole length where the framed
// window is the longer, else the wanted start clamped into the area.
std::pair<int, int> FitAlong(int Wanted, int Length, int AreaStart, int AreaLength) {
  if (Length >= AreaLength) return {AreaStart, AreaLength};
  return {std::clamp(Wanted, AreaStart, AreaStart + AreaLength - Length), Length};
}

QMargins FrameOf(const QWidget* Window) {
  const QRect Outer = Window->frameGeometry();
  const QRect Inner = Window->geometry();
  return QMargins(Inner.left() - Outer.left(), Inner.top() - Outer.top(),
                  Outer.right() - Inner.right(), Outer.bottom() - Inner.bottom());
}

}  // namespace

QRect TScreenPlace::Fit(QPoint Wanted, QSize Client, const QMargins& Frame, const QRect& Available,
                        qreal Ratio) {
  // At a scale other than 1 the area, the frame's margins, the client's size
  // and its place each reach the screen rounded; these many units more at
  // the far end cover the sum of those roundings.
  const int Slack = qFuzzyCompare(Ratio, 1) ? 0 : int(std::ceil(2 + 1 / Ratio));
  const QSize Outer = Client.grownBy(Frame);
  const auto [X, Width] =
      FitAlong(Wanted.x(), Outer.width(), Available.x(), Available.width() - Slack);
  const auto [Y, Height] =
      FitAlong(Wanted.y(), Outer.height(), Available.y(), Available.height() - Slack);
  return QRect(X, Y, Width, Height);
}

void TScreenPlace::Keep(QWidget* Window, QPoint Wanted) {
  auto* Keeper = new TScreenPlace(Window, Wanted);
  Keeper->Place(QMargins());
  Window->installEventFilter(Keeper);
}

TScreenPlace::TScreenPlace(QWidget* Window, QPoint Wanted)
    : QObject(Window), Window(Window), Wanted(Wanted), Designed(Window->size()) {}

void TScreenPlace::Place(const QMargins& Frame) {
  Placed = Frame;
  const QScreen* Screen = Window->screen();
  if (!Screen) {
    Window->move(Wanted);
    return;
  }
  const QRect Outer =
      Fit(Wanted, Designed, Frame, Screen->availableGeometry(), Screen->devicePixelRatio());
  Window->resize(Outer.size().shrunkBy(Frame));
  Window->move(Outer.topLeft());
}

bool TScreenPlace::eventFilter(QObject* Watched, QEvent* Event) {
  // A platform that frames the window itself knows the frame when the window
  // is shown; a window manager's frame shows as the first move after it.
  // Once placed by a known frame, the window is the operator's to place.
  const QEvent::Type Type = Event->type();
  if (Watched == Window && Window->isVisible() &&
      (Type == QEvent::Show || Type == QEvent::Move || Type == QEvent::Resize)) {
    const QMargins Frame = FrameOf(Window);
    if (Frame != Placed) Place(Frame);
    if (!Frame.isNull()) {
      Window->removeEventFilter(this);
      deleteLater();
    }
  }
  return QObject::eventFilter(Watched, Event);
}
