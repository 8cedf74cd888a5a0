// Renders the window as an operator sees it during a session: scan done, a QX
// crate open, pins written, second marks running for a while, one start mark.
// Usage: qx_synch_screenshot OUTPUT.png
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "ui/qx_synch.h"
#include "zmksim/zmksim.h"

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  ZmkSim_Reset();  // the stand-in's clock is driven from here
  TForm1 Form;
  Form.show();
  if (!QTest::qWaitForWindowExposed(&Form)) return 1;

  QTest::mouseClick(Form.Button1, Qt::LeftButton);
  QTest::keyClick(Form.ComboBox1, Qt::Key_Down);  // picks the second crate, a QX one
  QTest::keyClick(Form.ComboBox4, Qt::Key_Down);
  for (int I = 0; I < 7; ++I) QTest::keyClick(Form.ComboBox7, Qt::Key_Down);
  Form.CheckBox1->setChecked(true);
  QTest::mouseClick(Form.Button5, Qt::LeftButton);
  for (int I = 0; I < 5; ++I) QTest::keyClick(Form.ComboBox8, Qt::Key_Down);  // MARK_INTERNAL
  QTest::mouseClick(Form.Button2, Qt::LeftButton);
  ZmkSim_AdvanceClock(42'000);
  for (int I = 0; I < 5; ++I) QTest::keyClick(Form.ComboBox9, Qt::Key_Down);
  QTest::mouseClick(Form.Button4, Qt::LeftButton);
  QTest::qWait(300);  // a few ticks show the counters

  if (!Form.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
