// The operator log: the cost of one Add with the event-loop pass after it, at a
// given number of lines already shown, or of clearing that many lines.
// Usage: bench_log add LINES [ADDS] | bench_log clear LINES
#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "callgrindregion.h"
#include "ui/qx_synch.h"

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s add|clear LINES [ADDS]\n", argv[0]);
    return 2;
  }
  const bool Clear = std::strcmp(argv[1], "clear") == 0;
  const int Lines = std::atoi(argv[2]);
  const int Adds = argc > 3 ? std::atoi(argv[3]) : 100;

  TForm1 Window;
  Window.Timer1->stop();  // nothing but the log in the measured passes
  QStringList Filler;
  for (int I = 0; I < Lines; ++I)
    Filler << QStringLiteral("Нашёлся крейт: QX-C-%1").arg(I, 6, 10, QLatin1Char('0'));
  Window.LOG->addItems(Filler);
  Window.show();
  if (!QTest::qWaitForWindowExposed(&Window)) return 1;
  for (int I = 0; I < 3; ++I) QApplication::processEvents();

  const std::string Line = "Параметры не установились, ошибка: -6";
  {
    TCallgrindRegion Measured;
    if (Clear) {
      Window.N1Click();
      QApplication::processEvents();
    } else {
      for (int I = 0; I < Adds; ++I) {
        Window.Add(Line);
        QApplication::processEvents();
      }
    }
  }
  std::printf("%d\n", Clear ? 1 : Adds);
  return 0;
}
