// One timer tick, repeated: the window's Timer1Timer with an open crate (fake
// library), against the floor of what a tick must do on two bare line edits.
// Usage: bench_tick form|floor changing|unchanged [TICKS]
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "callgrindregion.h"
#include "fakezmk.h"
#include "ui/qx_synch.h"

namespace {

uint32_t CounterValue(int Tick, bool Changing) {
  return Changing ? (static_cast<uint32_t>(Tick / 10) << 16) | static_cast<uint32_t>(Tick)
                  : 0x00030005u;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s form|floor changing|unchanged [TICKS]\n", argv[0]);
    return 2;
  }
  const bool Form = std::strcmp(argv[1], "form") == 0;
  const bool Changing = std::strcmp(argv[2], "changing") == 0;
  const int Ticks = argc > 3 ? std::atoi(argv[3]) : 5000;
  uint32_t Storage = 0;
  uint32_t* Counters = &Storage;

  TForm1 Window;
  QWidget Floor;
  QLineEdit* Edits[2] = {new QLineEdit(&Floor), new QLineEdit(&Floor)};
  if (Form) {
    TFakeZmk::Get().SetCrates({{"QX-1", 30, 1}});
    Window.Button1Click();
    Window.ComboBox1Change();  // opens entry 0, shows the panel
    Window.show();
    if (!QTest::qWaitForWindowExposed(&Window) || !TFakeZmk::Get().OpenedRecord) return 1;
    Counters = &TFakeZmk::Get().OpenedRecord->MarkCounters;
  } else {
    QFont Large = Window.Edit1->font();
    for (int I = 0; I < 2; ++I) {
      Edits[I]->setFont(Large);
      Edits[I]->setGeometry(10, 10 + 40 * I, 121, 33);
      Edits[I]->setText("0");
    }
    // As in the window, the focus is elsewhere than on the counters.
    auto* FocusSink = new QPushButton(QStringLiteral("Od"), &Floor);
    FocusSink->move(10, 100);
    FocusSink->setFocus();
    Floor.show();
    if (!QTest::qWaitForWindowExposed(&Floor)) return 1;
  }
  QApplication::processEvents();

  std::atomic_ref<uint32_t> Shared(*Counters);
  {
    TCallgrindRegion Measured;
    for (int Tick = 0; Tick < Ticks; ++Tick) {
      Shared.store(CounterValue(Tick, Changing), std::memory_order_relaxed);  // the library's write
      if (Form) {
        Window.Timer1Timer();
      } else {
        const uint32_t Value = Shared.load(std::memory_order_relaxed);
        Edits[0]->setText(QString::number(Value & 0xFFFFu));
        Edits[1]->setText(QString::number(Value >> 16));
      }
    }
  }
  std::printf("%d\n", Ticks);
  return 0;
}
