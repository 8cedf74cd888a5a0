// TScreenPlace keeps a top-level window's whole frame, title bar included,
// inside its screen's available area: at the place it asks for where it fits
// there, else moved; made smaller only along a side where the framed window
// is larger than the area, its top-left corner then at the area's.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

class TScreenPlace : public QObject {
 public:
  // Places Window now, by its size as designed, and again once a window
  // manager has framed it: only then is the frame known.
  static void Keep(QWidget* Window, QPoint Wanted);

  // The frame's rectangle for a client of size Client inside Frame's margins,
  // all in Qt's coordinates, which the screen's are Ratio times.
  static QRect Fit(QPoint Wanted, QSize Client, const QMargins& Frame, const QRect& Available,
                   qreal Ratio = 1);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TScreenPlace(QWidget* Window, QPoint Wanted);
  void Place(const QMargins& Frame);

  QWidget* const Window;
  const QPoint Wanted;
  const QSize Designed;
  QMargins Placed;
};
