#include "busyinput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputEvent>
#include <algorithm>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The clicks and keys queued for the window's thread while the call ran,
// taken out before Qt sees them: Qt's Windows platform stamps input as it
// takes it from the queue, not as it was made, so the stamps cannot tell.
void DropQueuedInput() {
#ifdef Q_OS_WIN
  MSG Message;
  while (PeekMessageW(&Message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (PeekMessageW(&Message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
#endif
}

}  // namespace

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
  DropQueuedInput();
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
