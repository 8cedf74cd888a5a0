#include "textfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace {

// QLineEdit keeps two pixels each side of its text, and one for the cursor.
constexpr int LineEditMargins = 2 * 2 + 1;

int LineEditRoom(const QLineEdit* Edit) {
  QStyleOptionFrame Option;
  Option.initFrom(Edit);
  Option.lineWidth = Edit->hasFrame()
                         ? Edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &Option, Edit)
                         : 0;
  const QMargins Text = Edit->textMargins();
  return Edit->style()->subElementRect(QStyle::SE_LineEditContents, &Option, Edit).width() -
         Text.left() - Text.right() - LineEditMargins;
}

int WidestText(const QFont& Font, const QStringList& Texts) {
  const QFontMetrics Metrics(Font);
  int Widest = 0;
  for (const QString& Text : Texts) Widest = std::max(Widest, Metrics.horizontalAdvance(Text));
  return Widest;
}

}  // namespace

int TextRoom(const QWidget* Control) {
  if (const auto* Combo = qobject_cast<const QComboBox*>(Control))
    return Combo->lineEdit() ? LineEditRoom(Combo->lineEdit()) : Combo->width();
  if (const auto* Edit = qobject_cast<const QLineEdit*>(Control)) return LineEditRoom(Edit);
  if (const auto* Check = qobject_cast<const QCheckBox*>(Control)) {
    QStyleOptionButton Option;
    Option.initFrom(Check);
    Option.text = Check->text();
    return Check->style()->subElementRect(QStyle::SE_CheckBoxContents, &Option, Check).width();
  }
  if (const auto* Button = qobject_cast<const QPushButton*>(Control)) {
    QStyleOptionButton Option;
    Option.initFrom(Button);
    Option.text = Button->text();
    // The style keeps a button margin each side of the caption.
    const int Margin = Button->style()->pixelMetric(QStyle::PM_ButtonMargin, &Option, Button);
    return Button->style()->subElementRect(QStyle::SE_PushButtonContents, &Option, Button).width() -
           Margin;
  }
  if (const auto* Label = qobject_cast<const QLabel*>(Control))
    return Label->contentsRect().width() - 2 * Label->margin() - Label->indent();
  return Control->contentsRect().width();
}

QStringList TextsOf(const QWidget* Control) {
  if (const auto* Combo = qobject_cast<const QComboBox*>(Control)) {
    QStringList Texts;
    for (int I = 0; I < Combo->count(); ++I) Texts << Combo->itemText(I);
    return Texts;
  }
  if (const auto* Edit = qobject_cast<const QLineEdit*>(Control)) return {Edit->text()};
  if (const auto* Button = qobject_cast<const QAbstractButton*>(Control)) return {Button->text()};
  if (const auto* Label = qobject_cast<const QLabel*>(Control)) return {Label->text()};
  return {};
}

namespace {

// The text fits its room, and a control that sizes itself by its text (a
// label, a check box, a list) asks for no more than its box.
bool Fits(const QWidget* Control, const QStringList& Texts) {
  if (WidestText(Control->font(), Texts) > TextRoom(Control)) return false;
  const bool SizedByText = qobject_cast<const QLabel*>(Control) ||
                           qobject_cast<const QCheckBox*>(Control) ||
                           qobject_cast<const QComboBox*>(Control);
  return !SizedByText || Control->sizeHint().width() <= Control->width();
}

}  // namespace

void FitText(QWidget* Control) {
  const QStringList Texts = TextsOf(Control);
  if (Fits(Control, Texts)) return;
  // Narrower first, down to three quarters, then smaller.
  QFont Font = Control->font();
  for (int Stretch = 95; Stretch >= 75 && !Fits(Control, Texts); Stretch -= 5) {
    Font.setStretch(Stretch);
    Control->setFont(Font);
  }
  while (!Fits(Control, Texts) && Font.pixelSize() > 6) {
    Font.setPixelSize(Font.pixelSize() - 1);
    Control->setFont(Font);
  }
}
