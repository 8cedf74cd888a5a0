// The window's operations against their floors on Qt's stock classes, for
// whole-process instruction counts: run with K operations and with none, and
// the difference is K operations' cost on every thread. The process ends right
// after the operations, so that no clean-up is counted.
// Usage: bench_window add|addpass|readadd|font|clear window|stock LINES K
//        bench_window flood window|stock LINES LINES_A_TURN
//        bench_window memory window|stock LINES
//        bench_window scan|reopen|tick window|floor K
#include <malloc.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fakezmk.h"
#include "ui/qx_synch.h"
#include "zmkapi/zmkapi.h"

namespace {

const std::string Line = "Параметры не установились, ошибка: -6";  // 37 characters

// Six padded digits keep the lines equally long, 38 bytes in UTF-8, up to index 999999; index 7
// gives QX-C-000007.
std::string Filler(int I) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "Нашёлся крейт: QX-C-%06d", I);
  return Text;
}

// _Exit runs no destructors and need not flush stdio, hence the explicit fflush; the widgets on
// the caller's stack are never torn down.
[[noreturn]] void End(int Printed) {
  std::printf("%d\n", Printed);
  std::fflush(stdout);
  std::_Exit(0);
}

// Handling one event can post others, so a few passes take up the follow-up work of showing a
// window before the operations begin.
void Settle() {
  for (int I = 0; I < 3; ++I) QApplication::processEvents();
}

// A stock list as the floor: the log's size and font, one height per line.
struct TStock {
  // Window stands before List because members are built in this order and List takes its address
  // as parent.
  QWidget Window;
  QListWidget* List = new QListWidget(&Window);
  explicit TStock(const QFont& Font) {
    Window.resize(862, 613);
    List->setGeometry(0, 49, 862, 545);
    List->setUniformItemSizes(true);
    List->setFont(Font);
  }
};

// Out of line, so that an instruction count can be taken of it alone.
[[gnu::noinline]] void StockAdd(QListWidget* List, const std::string& Text) {
  List->addItem(QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())));
}

// The serials run from QX-C-000100 to QX-C-000115, 11 characters each, and the second field
// alternates between 30 and 31.
std::vector<TFakeCrate> SixteenCrates() {
  std::vector<TFakeCrate> Crates;
  for (int I = 0; I < 16; ++I) {
    char Serial[17];
    std::snprintf(Serial, sizeof Serial, "QX-C-%06d", 100 + I);
    Crates.push_back({Serial, static_cast<uint8_t>(I % 2 ? 31 : 30), 1});
  }
  return Crates;
}

int LogBench(const char* What, bool Window, int Lines, int K) {
  TForm1 Form;
  Form.Timer1->stop();
  TStock Stock(Form.LOG->font());
  const auto Add = [&](const std::string& Text) {
    if (Window)
      Form.Add(Text);
    else
      StockAdd(Stock.List, Text);
  };
  if (std::strcmp(What, "memory") == 0) {
    const size_t Before = mallinfo2().uordblks;
    for (int I = 0; I < Lines; ++I) Add(Line);
    const size_t After = mallinfo2().uordblks;
    std::printf("%.1f\n", double(After - Before) / Lines);
    std::fflush(stdout);
    std::_Exit(0);
  }
  const bool Flood = std::strcmp(What, "flood") == 0;
  if (!Flood)
    for (int I = 0; I < Lines; ++I) Add(Filler(I));
  QWidget& Shown = Window ? static_cast<QWidget&>(Form) : Stock.Window;
  Shown.show();
  if (!QTest::qWaitForWindowExposed(&Shown)) return 1;
  const bool Read = std::strcmp(What, "readadd") == 0;
  if (Read || Flood) {
    // A screen reader hears the window only while it is the active one.
    Shown.activateWindow();
    if (!QTest::qWaitForWindowActive(&Shown)) return 1;
    QTest::qWait(500);  // the reader's first look at the window, in every run alike
  }
  if (Flood) {
    // Lines faster than a reader reads them, K a turn; the reads answered after.
    for (int I = 0; I < Lines; ++I) {
      Add(Filler(I));
      if (I % K == K - 1) QApplication::processEvents();
    }
    QTest::qWait(10000);
    End(Lines);
  }
  Settle();
  QListWidget* List = Window ? static_cast<QListWidget*>(Form.LOG) : Stock.List;
  if (std::strcmp(What, "add") == 0) {
    for (int I = 0; I < K; ++I) Add(Line);
  } else if (std::strcmp(What, "addpass") == 0) {
    for (int I = 0; I < K; ++I) {
      Add(Line);
      QApplication::processEvents();
    }
  } else if (Read) {
    // The reader has counted the lines, as Orca does on entering the log.
    QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(List);
    for (int I = 0; I < Face->childCount(); ++I) Face->child(I)->role();
    // Each line read before the next is added (a notification each), however
    // slow the run.
    for (int I = 0; I < K; ++I) {
      Add(Line);
      QTest::qWait(200);
    }
    QTest::qWait(1000);
  } else if (std::strcmp(What, "font") == 0) {
    QFont Font = List->font();
    for (int I = 0; I < K; ++I) {
      Font.setPixelSize(Font.pixelSize() == 11 ? 12 : 11);
      List->setFont(Font);
      QApplication::processEvents();
    }
  } else if (std::strcmp(What, "clear") == 0) {
    for (int I = 0; I < K; ++I) {
      Window ? Form.N1Click() : Stock.List->clear();
      QApplication::processEvents();
    }
  } else {
    return 2;
  }
  End(K);
}

// The same library calls a scan makes, its lines into a stock list.
void FloorScan(TStock& Stock, TCrateConnection& Record, TCrateList& List) {
  ZMK_Init(&Record);
  ZMK_Open(&Record);
  ZMK_GetCrates(&Record, &List);
  int Count = 0;
  for (int Slot = 0; Slot < 16; ++Slot) {
    // An empty slot is skipped rather than ending the loop, so a gap does not hide the crates
    // after it.
    if (List.Slot[Slot][0] == '\0') continue;
    Stock.List->addItem(QStringLiteral("Нашёлся крейт: ") + QString::fromLatin1(List.Slot[Slot]));
    ++Count;
  }
  Stock.List->addItem(QStringLiteral("Всего крейтов: ") + QString::number(Count));
  ZMK_Close(&Record);
}

int WindowBench(const char* What, bool Window, int K) {
  auto& Fake = TFakeZmk::Get();
  Fake.SetCrates(SixteenCrates());
  TForm1 Form;
  Form.Timer1->stop();
  TStock Stock(Form.LOG->font());
  TCrateConnection Record{}, Crate{};
  TCrateList List{};
  TCrateInfo Info{};
  QLineEdit* Edits[2] = {new QLineEdit(&Stock.Window), new QLineEdit(&Stock.Window)};
  const bool Tick = std::strcmp(What, "tick") == 0;
  if (Window) {
    // A reopen or a tick needs a crate already open; for a scan the form opens none here.
    if (std::strcmp(What, "scan") != 0) {
      Form.Button1Click();
      Form.ComboBox1Change();  // QX-C-000100 open, the panel shown
    }
    Form.show();
    if (!QTest::qWaitForWindowExposed(&Form)) return 1;
  } else {
    for (int I = 0; I < 2; ++I) {
      Edits[I]->setFont(Form.Edit1->font());
      Edits[I]->setGeometry(120 + 280 * I, 529, 121, 33);
      Edits[I]->setText("0");
    }
    (new QPushButton(QStringLiteral("Od"), &Stock.Window))->setFocus();
    FloorScan(Stock, Record, List);
    std::memcpy(Crate.Serial, List.Slot[0], sizeof Crate.Serial);
    ZMK_Open(&Crate);
    Stock.Window.show();
    if (!QTest::qWaitForWindowExposed(&Stock.Window)) return 1;
  }
  Settle();
  Fake.Calls.clear();
  // A tick writes to the very record its reader uses: the fake's opened one for the form, the
  // local Crate for the floor. With no opened record the pointer is null, which a tick rejects
  // before writing.
  uint32_t* Counters = Window ? (Fake.OpenedRecord ? &Fake.OpenedRecord->MarkCounters : nullptr)
                              : &Crate.MarkCounters;
  for (int I = 0; I < K; ++I) {
    if (std::strcmp(What, "scan") == 0) {
      if (Window)
        Form.Button1Click();
      else
        FloorScan(Stock, Record, List);
    } else if (std::strcmp(What, "reopen") == 0) {
      if (Window) {
        Form.ComboBox1Change();
      } else {
        Stock.List->addItem(QStringLiteral("Закрыт ранее открытый крейт ") +
                            QString::fromLatin1(Crate.Serial, 11));
        ZMK_Close(&Crate);
        ZMK_Init(&Crate);
        std::memcpy(Crate.Serial, List.Slot[0], sizeof Crate.Serial);
        ZMK_Open(&Crate);
        Stock.List->addItem(QStringLiteral("Крейт ") + QString::fromLatin1(Crate.Serial, 11) +
                            QStringLiteral(" открылся"));
        ZMK_GetCrateInfo(&Crate, &Info);
        Stock.List->addItem(QStringLiteral("Информация о крейте:"));
        Stock.List->addItem(QStringLiteral("Тип Крейта: ZMK-C"));
        Stock.List->addItem(QStringLiteral("Интерфейс :USB"));
      }
    } else if (Tick) {
      if (!Counters) return 1;
      // The library's write: both halves change every tick.
      std::atomic_ref<uint32_t>(*Counters).store((uint32_t(I + 1) << 16) | uint32_t(I + 1),
                                                 std::memory_order_relaxed);
      if (Window) {
        Form.Timer1Timer();
      } else {
        // For I = 4 the store above is 0x00050005, so both halves come out as 5.
        const uint32_t Value = std::atomic_ref<uint32_t>(*Counters).load(std::memory_order_relaxed);
        Edits[0]->setText(QString::number(Value & 0xFFFFu));
        Edits[1]->setText(QString::number(Value >> 16));
      }
    } else {
      return 2;
    }
    QApplication::processEvents();
    // Emptied on every pass so that what the fake collects there does not grow with K.
    Fake.Calls.clear();
  }
  End(K);
}

}  // namespace

int main(int argc, char** argv) {
  // QApplication removes the options it knows from argc and argv, so the arguments are counted
  // after it.
  QApplication Application(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: see the source\n");
    return 2;
  }
  const char* What = argv[1];
  const bool Window = std::strcmp(argv[2], "window") == 0;
  // For these three argv[3] is K; for the log operations it is LINES, and K is the optional
  // argv[4], 0 when left out.
  if (!std::strcmp(What, "scan") || !std::strcmp(What, "reopen") || !std::strcmp(What, "tick"))
    return WindowBench(What, Window, std::atoi(argv[3]));
  return LogBench(What, Window, std::atoi(argv[3]), argc > 4 ? std::atoi(argv[4]) : 0);
}
