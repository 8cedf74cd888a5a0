// A push button that Enter and keypad Enter press as Space does, as on the
// classic form toolkit: once a press, and not with Ctrl, Shift, Alt or Meta.
// Qt's own does so by default only inside a dialog; autoDefault set outside
// one clicks with any modifier and on every repeat of a held key.
#pragma once

#include <QPushButton>

class TPushButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
};
