// Tells a screen reader a line of its own accord, wherever the focus is in the
// window: Qt 6.4 has no announcement event (QAccessibleAnnouncementEvent came
// with 6.8), so each line is a notification of the status bar, which Orca
// speaks as it appears, without a role word.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <deque>

class TAnnouncer : public QObject {
 public:
  // Place: the status bar whose notifications the lines are.
  explicit TAnnouncer(QWidget* Place);

  // Nothing while the window is not the active one, as a screen reader keeps
  // quiet about windows in the background; nothing where no screen reader listens.
  void Announce(const QString& Text);

 private:
  QPointer<QWidget> Place;
  std::deque<QObject*> Recent;  // kept while a screen reader may still read them
};
