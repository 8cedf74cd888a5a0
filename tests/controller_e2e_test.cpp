// TCrateController against the stand-in library, its clock driven by the test.
#include <gtest/gtest.h>

#include <thread>

#include "control/cratecontroller.h"
#include "testlog.h"
#include "zmkapi/zmkapidefine.h"
#include "zmksim/zmksim.h"

namespace {

using Lines = std::vector<std::string>;

class ControllerE2E : public ::testing::Test {
 protected:
  void SetUp() override { ZmkSim_Reset(); }
  void TearDown() override { ZmkSim_Reset(); }
  TTestLog Log;
};

// In scan order, so a position here is also the index for SelectCrate. The last one is listed by a
// scan but cannot be opened.
const Lines DefaultSerials = {"QX-C-000117",      "QX-D-000342",  "A-100-0051",  "B-210-0007",
                              "QXD-TCP-00000042", "ЦЕХ2-QX-0009", "QX-C-OFFLINE"};

TEST_F(ControllerE2E, ScanListsTheDefaultCrates) {
  TCrateController Ctl(Log);
  EXPECT_EQ(Ctl.ScanCrates(), DefaultSerials);
  EXPECT_EQ(Log.Lines.back(), "Всего крейтов: 7");
  EXPECT_EQ(Log.Lines[5], "Нашёлся крейт: ЦЕХ2-QX-0009");
  EXPECT_EQ(Ctl.ScanResult().Code, 0);
  EXPECT_TRUE(Ctl.LibraryIsStandIn());
}

TEST_F(ControllerE2E, OpensEachDefaultCrateInTurn) {
  TCrateController Ctl(Log);
  Ctl.ScanCrates();
  struct Case {
    const char* Type;
    const char* Iface;
    bool Qx;
  };
  const Case Cases[] = {{"ZMK-C", "USB", true},    {"ZMK-D", "TCP/IP", true},
                        {"ZMK-A", "USB", false},   {"ZMK-B", "TCP/IP", false},
                        {"ZMK-D", "TCP/IP", true}, {"ZMK-C", "USB", true}};
  // Only the first six open; index 6 is tried after the loop.
  for (int I = 0; I < 6; ++I) {
    Log.Lines.clear();
    ASSERT_TRUE(Ctl.SelectCrate(I)) << I;
    // The first selection logs 4 lines. Later ones log 5, because the crate still held is closed
    // first, and that shifts the others by one.
    const size_t First = I == 0 ? 0 : 1;  // after the close line
    ASSERT_EQ(Log.Lines.size(), First + 4) << I;
    EXPECT_EQ(Log.Lines[First], "Крейт " + DefaultSerials[I] + " открылся");
    EXPECT_EQ(Log.Lines[First + 2], std::string("Тип Крейта: ") + Cases[I].Type);
    EXPECT_EQ(Log.Lines[First + 3], std::string("Интерфейс :") + Cases[I].Iface);
    EXPECT_EQ(Ctl.IsQxSeries(), Cases[I].Qx);
  }
  Log.Lines.clear();
  // The held crate is closed before the new one is tried, so a failed open leaves nothing open
  // instead of going back to the earlier crate.
  EXPECT_FALSE(Ctl.SelectCrate(6));
  EXPECT_EQ(Log.Lines, (Lines{"Закрыт ранее открытый крейт ЦЕХ2-QX-0009",
                              "Крейт неоткрылся, ошибка " + std::to_string(ZMKSIM_E_UNREACHABLE)}));
  EXPECT_FALSE(Ctl.IsOpen());
  EXPECT_STREQ(Ctl.SelectResult().Function, "ZMK_Open");
  EXPECT_EQ(Ctl.SelectResult().Code, ZMKSIM_E_UNREACHABLE);
}

TEST_F(ControllerE2E, CommandsAndCountersOnAQxCrate) {
  TCrateController Ctl(Log);
  Ctl.ScanCrates();
  ASSERT_TRUE(Ctl.SelectCrate(0));
  Log.Lines.clear();
  Ctl.WritePinConfig({{0, 0, 3, 0}, {0, 7}, 1});
  // The library refuses this configuration, with 65535 in its first group, and the controller logs
  // the code it gave.
  Ctl.WritePinConfig({{0, 0, 0, 65535}, {0, 0}, 0});
  Ctl.StartSecondMarks(MARK_INTERNAL);
  // The clock counts milliseconds: 3000 of them make 3 second marks. The same step after
  // StopSecondMarks adds none.
  ZmkSim_AdvanceClock(3000);
  ASSERT_TRUE(Ctl.ReadMarkCounters());
  EXPECT_EQ(Ctl.ReadMarkCounters()->Seconds, 3);
  Ctl.MakeStartMark(MARK_INTERNAL);
  EXPECT_EQ(Ctl.ReadMarkCounters()->Starts, 1);
  Ctl.StopSecondMarks();
  ZmkSim_AdvanceClock(3000);
  EXPECT_EQ(Ctl.ReadMarkCounters()->Seconds, 3);
  Ctl.StartSecondMarks(10);
  // Six commands give six lines; the counter reads between them log nothing.
  EXPECT_EQ(Log.Lines,
            (Lines{"Параметры установлены!!",
                   "Параметры не установились, ошибка: " + std::to_string(ZMKSIM_E_BAD_CODE),
                   "ЗАПУСК СЕКУНД!!!!", "СТАРТ!!!", "СТОП СЕКУНД!!!!",
                   "Незапустились метки СЕКУНД!, ошибка: " + std::to_string(ZMKSIM_E_BAD_SOURCE)}));
}

TEST_F(ControllerE2E, ScanWhileACrateCountsLeavesItCounting) {
  TCrateController Ctl(Log);
  Ctl.ScanCrates();
  ASSERT_TRUE(Ctl.SelectCrate(1));
  Ctl.StartSecondMarks(MARK_EXT_DIGIN1_RISE);
  ZmkSim_AdvanceClock(2000);
  // The scan falls between two steps of 2000 ms. A total of 4 shows that it neither stopped the
  // count nor set it back to 0.
  Ctl.ScanCrates();
  ZmkSim_AdvanceClock(2000);
  ASSERT_TRUE(Ctl.IsOpen());
  EXPECT_EQ(Ctl.ReadMarkCounters()->Seconds, 4);
}

TEST_F(ControllerE2E, CommandsWithNoCrateOpenReportTheLibrarysError) {
  TCrateController Ctl(Log);
  // Called before any scan or selection, so its error is the first line of the log.
  Ctl.StopSecondMarks();
  Ctl.ScanCrates();
  ASSERT_TRUE(Ctl.SelectCrate(2));
  Ctl.MakeStartMark(MARK_INTERNAL);  // not a QX crate
  EXPECT_EQ(Log.Lines.front(),
            "Неостановились метки секунд СТАРТ!, ошибка: " + std::to_string(ZMKSIM_E_BAD_RECORD));
  EXPECT_EQ(Log.Lines.back(),
            "Незапустилась метка СТАРТ!, ошибка: " + std::to_string(ZMKSIM_E_NOT_QX));
}

TEST_F(ControllerE2E, CountersReadWhileTheLibrarysThreadWritesThem) {
  TCrateController Ctl(Log);
  Ctl.ScanCrates();
  ASSERT_TRUE(Ctl.SelectCrate(0));
  Ctl.StartSecondMarks(MARK_INTERNAL);
  // The clock advances from another thread while this one reads as the timer does.
  std::thread Clock([] {
    // 2000 steps of one second each, which stays well within the 16-bit counter.
    for (int I = 0; I < 2000; ++I) ZmkSim_AdvanceClock(1000);
  });
  uint16_t Last = 0;
  bool Done = false;
  while (!Done) {
    // Sampled before the read, so the last pass reads the counters after the clock has reached its
    // end.
    Done = ZmkSim_Now() >= 2000 * 1000;
    const auto Counts = Ctl.ReadMarkCounters();
    ASSERT_TRUE(Counts);
    // The seconds may stand still between reads but must not go back, and no start mark was made.
    EXPECT_GE(Counts->Seconds, Last);
    EXPECT_EQ(Counts->Starts, 0);
    Last = Counts->Seconds;
  }
  Clock.join();
  // Exact only after the join, when no more steps can come.
  EXPECT_EQ(Ctl.ReadMarkCounters()->Seconds, 2000);
}

}  // namespace
