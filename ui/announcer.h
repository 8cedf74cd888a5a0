// Tells a screen reader the log's new lines of its own accord, wherever the
// focus is in the window: Qt 6.4 has no announcement event
// (QAccessibleAnnouncementEvent came with 6.8), so what one event-loop turn
// logs is one notification of the status bar, which Orca speaks as it
// appears, without a role word. Lines logged while a reader has not yet read
// the last notification wait for it and go together in the next: a flood
// never outruns the reader.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <memory>
#include <vector>

class TAnnouncer : public QObject {
 public:
  // Place: the status bar whose notifications the lines are.
  explicit TAnnouncer(QWidget* Place);
  ~TAnnouncer() override;

  // Said with the other lines of this turn, once control is back in the event
  // loop. Nothing while the window is not the active one, as a screen reader
  // keeps quiet about windows in the background; nothing where no screen
  // reader listens.
  void Announce(const QString& Text);
  // The line announced last is said first of its turn's (a result after the
  // lines that led to it: a scan's total).
  void LeadWithLast();
  // The lines are gone from the log: what was said of them is let go.
  void Forget();
  // A reader has read the notification sent last.
  void Heard(const QObject* Lines);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Send();

  QPointer<QWidget> Place;
  QStringList Pending;  // this turn's lines, in the log's order
  qsizetype Leading = -1;
  bool SendQueued = false;
  bool Awaited = false;                        // the last notification not read yet
  QTimer Patience;                             // how long it is awaited where nothing reads it
  std::vector<std::unique_ptr<QObject>> Sent;  // kept, so that a reader behind still reads them
  size_t Unsilenced = 0;                       // Sent from here on not yet done with
  // The operator's keys and clicks, numbered as they come; a key a screen
  // reader holds back acts when the program gets it back, in order.
  struct THeldKey {
    int Key;
    quint64 Number;
  };
  std::deque<THeldKey> Held;
  quint64 LatestInput = 0;  // the last key or click seen
  quint64 ActingInput = 0;  // the one whose handling is logging lines
  ulong LatestStamp = 0;
  const QEvent* LastGivenBack = nullptr;
  quint64 PendingCause = 0;  // what logged the pending lines
};
