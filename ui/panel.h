// The window's top strip: a raised panel holding the scan button and the
// crate selector, known to a screen reader as a panel, not as a window frame.
#pragma once

#include <QFrame>

class TPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* Parent = nullptr);
};
