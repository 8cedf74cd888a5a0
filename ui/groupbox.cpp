#include "groupbox.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include "textfit.h"

void TGroupBox::paintEvent(QPaintEvent* Event) {
  // The box paints its frame and caption only; the interior is the parent's.
  QStyleOptionGroupBox Option;
  initStyleOption(&Option);
  // Fusion strokes its frame 6 pixels wide from a line placed by the font's
  // height, which can lie inside the contents rectangle (Tahoma on Windows).
  const QRect Inside =
      style()
          ->subControlRect(QStyle::CC_GroupBox, &Option, QStyle::SC_GroupBoxContents, this)
          .adjusted(8, 8, -8, -8);
  if (Inside.contains(Event->region().boundingRect())) return;
  QGroupBox::paintEvent(Event);
}

void TGroupBox::showEvent(QShowEvent* Event) {
  if (!Fitted) {
    Fitted = true;
    for (QWidget* Control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) FitText(Control);
  }
  QGroupBox::showEvent(Event);
}
