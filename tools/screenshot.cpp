// Renders the window as an operator sees it during a session: scan done, a QX
// crate open, pins written, second marks running for a while, one start mark.
// With --health, the marks are stopped after 12 s of the stand-in's clock,
// read by the timer as it does, so that the log shows sync health (run it
// with ZMKSIM_MARK_PERIOD_MS set for marks that are not a second apart), and
// the log alone, widened for its long lines, goes to OUTPUT.log.png.
// Usage: qx_synch_screenshot [--health] OUTPUT.png
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "ui/qx_synch.h"
#include "zmksim/zmksim.h"

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  const bool Health = argc == 3 && std::strcmp(argv[1], "--health") == 0;
  if (argc != 2 && !Health) {
    std::fprintf(stderr, "usage: %s [--health] OUTPUT.png\n", argv[0]);
    return 2;
  }
  const char* Output = argv[argc - 1];
  ZmkSim_Reset();  // the stand-in's clock is driven from here
  TForm1 Form(nullptr, [] { return ZmkSim_Now(); });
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
  if (Health) {
    Form.Timer1->stop();
    for (int Tick = 0; Tick < 120; ++Tick) {
      ZmkSim_AdvanceClock(100);
      Form.Timer1Timer();
    }
    QTest::mouseClick(Form.Button3, Qt::LeftButton);
    Form.Timer1->start();
  } else {
    ZmkSim_AdvanceClock(42'000);
  }
  for (int I = 0; I < 5; ++I) QTest::keyClick(Form.ComboBox9, Qt::Key_Down);
  QTest::mouseClick(Form.Button4, Qt::LeftButton);
  QTest::qWait(300);  // a few ticks show the counters

  if (!Form.grab().save(QString::fromLocal8Bit(Output))) {
    std::fprintf(stderr, "cannot write %s\n", Output);
    return 1;
  }
  // The log's long lines whole, beside the window: OUTPUT.log.png.
  if (Health) {
    Form.LOG->resize(900, Form.LOG->height());
    const QString Log = QString::fromLocal8Bit(Output) + ".log.png";
    if (!Form.LOG->grab().save(Log)) return 1;
  }
  return 0;
}
