#include "announcer.h"

#include <QAccessibleObject>
#include <QWindow>

namespace {

// A screen reader reads a notification when it handles the event, not when
// it is sent: each line has an object of its own, so that lines sent together
// are each read as they were.
constexpr size_t Kept = 64;  // well over the longest burst (a scan of 16 crates: 17 lines)

class TNotification : public QAccessibleObject {
 public:
  TNotification(QObject* Line, QWidget* Place, QString Text)
      : QAccessibleObject(Line), Place(Place), Text(std::move(Text)) {}

  QAccessibleInterface* parent() const override {
    return Place ? QAccessible::queryAccessibleInterface(Place) : nullptr;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text Kind) const override {
    return Kind == QAccessible::Name ? Text : QString();
  }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override { return {}; }
  QWindow* window() const override { return Place ? Place->window()->windowHandle() : nullptr; }

 private:
  QPointer<QWidget> Place;
  QString Text;
};

}  // namespace

TAnnouncer::TAnnouncer(QWidget* Place) : QObject(Place), Place(Place) {}

void TAnnouncer::Announce(const QString& Text) {
  if (!QAccessible::isActive() || !Place || !Place->isActiveWindow()) return;
  auto* Line = new QObject(this);
  auto* Notification = new TNotification(Line, Place, Text);
  QAccessible::registerAccessibleInterface(Notification);
  QAccessibleEvent Shown(Notification, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&Shown);
  Recent.push_back(Line);
  if (Recent.size() > Kept) {
    delete Recent.front();  // its interface goes with it
    Recent.pop_front();
  }
}
