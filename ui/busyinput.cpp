#include "busyinput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputEvent>
#include <algorithm>
#include <memory>

TBusyInput::TBusyInput(QObject* Parent) : QObject(Parent) {
  SetClock({});
  qApp->installEventFilter(this);
}

void TBusyInput::SetClock(TClock NewClock) {
  if (!NewClock) {
    auto Timer = std::make_shared<QElapsedTimer>();
    Timer->start();
    NewClock = [Timer] { return static_cast<int64_t>(Timer->elapsed()); };
  }
  Clock = std::move(NewClock);
}

void TBusyInput::Begin() {
  if (Depth++ > 0) return;
  Started = Clock();
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TBusyInput::End() {
  if (Depth == 0 || --Depth > 0) return;
  QApplication::restoreOverrideCursor();
  if (!HaveLast) return;
  // The stamps are 32-bit milliseconds on Windows and X alike, and wrap.
  const int64_t Length = Clock() - Started;
  HaveCall = true;
  CallStamp = Last;
  CallLength = static_cast<uint32_t>(std::clamp<int64_t>(Length, 0, INT32_MAX));
}

bool TBusyInput::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      break;
    default:
      return QObject::eventFilter(Watched, Event);
  }
  const auto Stamp = static_cast<uint32_t>(static_cast<QInputEvent*>(Event)->timestamp());
  if (HaveCall) {
    const auto After = static_cast<int32_t>(Stamp - CallStamp);
    if (After > 0 && static_cast<uint32_t>(After) <= CallLength) return true;
  }
  if (Depth == 0) {
    HaveLast = true;
    Last = Stamp;
  }
  return QObject::eventFilter(Watched, Event);
}
