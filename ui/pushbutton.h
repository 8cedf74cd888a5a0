// A push button that Enter and keypad Enter press as Space does, as on the
// classic form toolkit; Qt's own does so only inside a dialog.
#pragma once

#include <QPushButton>

class TPushButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
};
