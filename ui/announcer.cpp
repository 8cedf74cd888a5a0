#include "announcer.h"

#include <QAccessibleObject>
#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QWindow>

namespace {

// Kept when the log is cleared: a reader still busy with what was said just before.
constexpr size_t KeptAfterClear = 64;
// Where a notification is not read (accessibility on, no screen reader), the
// next goes after this.
constexpr int PatienceMs = 1000;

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
  // The operator's key or click: what is said before it is done with. Qt's
  // accessibility bridge gives a key back to the program as a copy without
  // the window system's time stamp, once a screen reader has let it through:
  // the same key, no new action.
  const QEvent::Type Type = Event->type();
  if ((Type == QEvent::KeyPress || Type == QEvent::MouseButtonPress) &&
      static_cast<QInputEvent*>(Event)->timestamp() != 0) {
    for (; Unsilenced < Sent.size(); ++Unsilenced)
      if (TNotification* Notification = NotificationOf(Sent[Unsilenced].get()))
        Notification->Silence();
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
  auto Lines = std::make_unique<QObject>();
  auto* Notification = new TNotification(Lines.get(), this, Place, std::move(Texts));
  QAccessible::registerAccessibleInterface(Notification);  // deleted with Lines
  Sent.push_back(std::move(Lines));
  Awaited = true;
  Patience.start();
  QAccessibleEvent Shown(Notification, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&Shown);
}
