#include "groupbox.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include "textfit.h"

void TGroupBox::paintEvent(QPaintEvent* Event) {
  // The box paints its frame and caption only; the interior is the parent's.
  QStyleOptionGroupBox Option;
  initStyleOption(&Option);
  const QRect Inside =
      style()
          ->subControlRect(QStyle::CC_GroupBox, &Option, QStyle::SC_GroupBoxContents, this)
          .adjusted(2, 2, -2, -2);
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
