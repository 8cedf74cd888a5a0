// The window's widgets, of the same classes and places, with placeholder texts
// and no controller: the floor that the real window's start-up is compared with.
#pragma once

#include <QWidget>

class TPlaceholderWindow : public QWidget {
 public:
  explicit TPlaceholderWindow(QWidget* Parent = nullptr);
};
