// A group box that fits its controls' texts to their boxes when it is first
// shown (not before: it starts hidden), and leaves its frame alone when only
// its interior is repainted (the counters change ten times a second): the
// frame is costly to stroke and lies outside such a region.
#pragma once

#include <QGroupBox>

class TGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  bool Fitted = false;
};
