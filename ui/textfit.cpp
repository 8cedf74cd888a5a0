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

#include "advancetable.h"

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

// Never less than the kerned width the texts are drawn with, and the font is
// asked for each character once, not for a text layout of each text.
int WidestText(const QFont& Font, const QStringList& Texts) {
  TAdvanceTable Widths(Font);
  int Widest = 0;
  for (const QString& Text : Texts) Widest = std::max(Widest, Widths.Width(Text));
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

// Labels and check boxes size themselves by their text: what they ask for
// beside it counts too.
bool SizedByText(const QWidget* Control) {
  return qobject_cast<const QLabel*>(Control) || qobject_cast<const QCheckBox*>(Control);
}

// A push button asks for its caption's ink, which a last letter such as W
// draws past its advance.
int WidestOn(const QWidget* Control, const QFont& Font, const QStringList& Texts) {
  int Widest = WidestText(Font, Texts);
  if (qobject_cast<const QPushButton*>(Control))
    for (const QString& Text : Texts)
      Widest = std::max(Widest, QFontMetrics(Font).size(Qt::TextShowMnemonic, Text).width());
  return Widest;
}

}  // namespace

void FitText(QWidget* Control) {
  const QStringList Texts = TextsOf(Control);
  const int Room = TextRoom(Control);
  QFont Font = Control->font();
  const int Widest = WidestOn(Control, Font, Texts);
  const int Beside = SizedByText(Control) ? Control->sizeHint().width() - Widest : 0;
  const int Allowed = std::min(Room, Control->width() - Beside);
  if (Widest <= Allowed) return;
  // Narrower by what is missing, in steps of five percent so that controls
  // share fonts (each new one costs a font engine), down to three quarters;
  // then smaller.
  Font.setStretch(std::max(75, 100 * Allowed / Widest / 5 * 5));
  while (WidestOn(Control, Font, Texts) > Allowed && Font.stretch() > 75)
    Font.setStretch(Font.stretch() - 5);
  while (WidestOn(Control, Font, Texts) > Allowed && Font.pixelSize() > 6)
    Font.setPixelSize(Font.pixelSize() - 1);
  Control->setFont(Font);
  // The control itself has the last word, and is still made narrower first.
  while (SizedByText(Control) && Control->sizeHint().width() > Control->width() &&
         Font.pixelSize() > 6) {
    if (Font.stretch() > 75)
      Font.setStretch(Font.stretch() - 5);
    else
      Font.setPixelSize(Font.pixelSize() - 1);
    Control->setFont(Font);
  }
}
