// The window's layout built from Qt's stock classes alone, with the window's
// texts and fonts and no controller: the floor the real window's start-up is
// compared with.
#pragma once

#include <QWidget>

class TPlaceholderWindow : public QWidget {
 public:
  explicit TPlaceholderWindow(QWidget* Parent = nullptr);
};
