#include "announcer.h"

#include <QAccessibleObject>
#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QKeyEvent>
#include <QWindow>

namespace {

// Kept when the log is cleared: a reader still busy with what was said just before.
constexpr size_t KeptAfterClear = 64;
// Where a notification is not read (accessibility on, no screen reader), the
// next goes after this.
constexpr int PatienceMs = 1000;
// Keys awaited back from a screen reader: far more than a hand presses ahead.
constexpr size_t KeptHeld = 32;

// A screen reader reads a notification when it handles the event, not when it
// is sent: each turn's lines have an object of their own, alive as long as the
// lines are in the log, so that however far behind a reader is it reads them.
class TNotification : public QAccessibleObject {
 public:
  TNotification(QObject* Lines, TAnnouncer* Announcer, QWidget* Place, QStringList Texts)
      : QAccessibleObject(Lines), Announcer(Announcer), Place(Place), Texts(std::move(Texts)) {}

  // Once the operator has moved on, a reader still behind says nothing of it:
  // the new action's lines replace it, never follow it.
  void Silence() { Texts.clear(); }

  QAccessibleInterface* parent() const override {
    return Place ? QAccessible::queryAccessibleInterface(Place) : nullptr;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text Kind) const override {
    if (Kind != QAccessible::Name) return {};
    if (Announcer) Announcer->Heard(object());
    // One line each, as the log shows them.
    return Texts.join(QLatin1Char('\n'));
  }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override { return {}; }
  QWindow* window() const override { return Place ? Place->window()->windowHandle() : nullptr; }

 private:
  QPointer<TAnnouncer> Announcer;
  QPointer<QWidget> Place;
  QStringList Texts;  // shared with the log's lines
};

TNotification* NotificationOf(QObject* Lines) {
  return static_cast<TNotification*>(QAccessible::queryAccessibleInterface(Lines));
}

}  // namespace

TAnnouncer::TAnnouncer(QWidget* Place) : QObject(Place), Place(Place) {
  QCoreApplication::instance()->installEventFilter(this);
  Patience.setSingleShot(true);
  Patience.setInterval(PatienceMs);
  connect(&Patience, &QTimer::timeout, this, [this] {
    if (!Sent.empty()) Heard(Sent.back().get());
  });
}

TAnnouncer::~TAnnouncer() = default;

void TAnnouncer::Announce(const QString& Text) {
  if (!QAccessible::isActive() || !Place || !Place->isActiveWindow()) return;
  Pending.append(Text);
  PendingCause = ActingInput;
  if (!SendQueued && !Awaited) {
    SendQueued = true;
    QMetaObject::invokeMethod(this, &TAnnouncer::Send, Qt::QueuedConnection);
  }
}

void TAnnouncer::Heard(const QObject* Lines) {
  if (!Awaited || Sent.empty() || Sent.back().get() != Lines) return;
  Awaited = false;
  Patience.stop();
  if (!Pending.isEmpty() && !SendQueued) {
    SendQueued = true;
    QMetaObject::invokeMethod(this, &TAnnouncer::Send, Qt::QueuedConnection);
  }
}

void TAnnouncer::LeadWithLast() {
  if (!Pending.isEmpty()) Leading = Pending.size() - 1;
}

void TAnnouncer::Forget() {
  Pending.clear();
  Leading = -1;
  if (Sent.size() <= KeptAfterClear) return;
  const size_t Gone = Sent.size() - KeptAfterClear;
  Sent.erase(Sent.begin(), Sent.begin() + static_cast<std::ptrdiff_t>(Gone));
  Unsilenced = Unsilenced > Gone ? Unsilenced - Gone : 0;
}

bool TAnnouncer::eventFilter(QObject*, QEvent* Event) {
  // The operator's key or click is a new action: what was said before it is
  // done with. A key is seen first as its shortcut override, stamped by the
  // window system; with a screen reader, Qt's accessibility bridge holds its
  // press back and gives it to the program later as an unstamped copy, in
  // order, and the key acts then (or already at its override, as a list's
  // pick does). Lines logged by a key that others have already followed are
  // not said: keys pressed faster than the program acts are heard as the
  // last one's lines.
  const QEvent::Type Type = Event->type();
  if (Type == QEvent::KeyRelease) LastGivenBack = nullptr;  // a press is passed on to parents too
  if (Type != QEvent::ShortcutOverride && Type != QEvent::KeyPress &&
      Type != QEvent::MouseButtonPress)
    return false;
  const auto* Input = static_cast<QInputEvent*>(Event);
  if (Input->timestamp() != 0) {
    if (Input->timestamp() != LatestStamp) {
      LatestStamp = Input->timestamp();
      ActingInput = ++LatestInput;
      if (Type != QEvent::MouseButtonPress) {
        Held.push_back({static_cast<const QKeyEvent*>(Event)->key(), LatestInput});
        if (Held.size() > KeptHeld) Held.pop_front();  // shortcuts that acted, never given back
      }
      for (; Unsilenced < Sent.size(); ++Unsilenced)
        if (TNotification* Notification = NotificationOf(Sent[Unsilenced].get()))
          Notification->Silence();
    }
    // Not held back: it acts now.
    if (Type == QEvent::KeyPress && !Held.empty() && Held.back().Number == LatestInput)
      Held.pop_back();
  } else if (Type == QEvent::KeyPress && Event != LastGivenBack) {
    LastGivenBack = Event;
    const int Key = static_cast<const QKeyEvent*>(Event)->key();
    while (!Held.empty() && Held.front().Key != Key) Held.pop_front();  // overrides that acted
    if (!Held.empty()) {
      ActingInput = Held.front().Number;
      Held.pop_front();
    }
  }
  return false;
}

void TAnnouncer::Send() {
  SendQueued = false;
  QStringList Texts = std::move(Pending);
  Pending = {};
  if (Leading > 0) Texts.move(Leading, 0);
  Leading = -1;
  if (Texts.isEmpty() || !QAccessible::isActive() || !Place) return;
  if (PendingCause < LatestInput && !Held.empty()) return;  // a later key follows: in the log only
  auto Lines = std::make_unique<QObject>();
  auto* Notification = new TNotification(Lines.get(), this, Place, std::move(Texts));
  QAccessible::registerAccessibleInterface(Notification);  // deleted with Lines
  Sent.push_back(std::move(Lines));
  Awaited = true;
  Patience.start();
  QAccessibleEvent Shown(Notification, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&Shown);
}
