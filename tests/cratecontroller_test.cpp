// TCrateController against the scripted fake library.
#include "control/cratecontroller.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

#include "control/boundlibrary.h"
#include "control/cp1251.h"
#include "fakezmk.h"
#include "testlog.h"

namespace {

using Lines = std::vector<std::string>;

class Controller : public ::testing::Test {
 protected:
  void SetUp() override { Fake.Reset(); }

  // Scans the given crates and forgets the calls and lines of the scan.
  void ScanOf(const std::vector<TFakeCrate>& Crates) {
    // Clearing afterwards lets the tests index the calls from the selection on: 0 is Init, 1 Open
    // and 2 GetCrateInfo when no crate was held.
    Fake.SetCrates(Crates);
    Ctl.ScanCrates();
    Fake.Calls.clear();
    Log.Lines.clear();
  }

  // One fake serves the whole program, so SetUp resets it for each test, while the log and the
  // controller are new with each fixture.
  TFakeZmk& Fake = TFakeZmk::Get();
  TTestLog Log;
  // Declared after Log because it is constructed with it; members are built in the order of
  // declaration.
  TCrateController Ctl{Log};
};

// Serial, type code and interface code. A fourth value, where given, is the result that opening
// the crate returns.
const std::vector<TFakeCrate> ThreeCrates = {{"QX-1", 30, 1}, {"A-2", 10, 2}, {"QX-3", 31, 2}};

TEST_F(Controller, ScanListsSlotsInOrderThroughItsOwnRecordAndOpensNothing) {
  Fake.SetCrates(ThreeCrates);
  EXPECT_EQ(Ctl.ScanCrates(), (Lines{"QX-1", "A-2", "QX-3"}));
  EXPECT_EQ(Log.Lines, (Lines{"Нашёлся крейт: QX-1", "Нашёлся крейт: A-2", "Нашёлся крейт: QX-3",
                              "Всего крейтов: 3"}));
  EXPECT_EQ(Fake.CallNames(), (Lines{"Init", "Open", "GetCrates", "Close"}));
  for (const auto& Call : Fake.Calls) EXPECT_EQ(Call.Record, Fake.Calls[0].Record);
  EXPECT_EQ(Fake.Calls[1].Serial, std::string(16, '\0'));  // opened as Init left it
  EXPECT_FALSE(Ctl.IsOpen());

  // The scan's record is not the one that opens crates.
  const TCrateConnection* ScanRecord = Fake.Calls[0].Record;
  Fake.Calls.clear();
  ASSERT_TRUE(Ctl.SelectCrate(0));
  // Separate records are what lets a scan run while a crate is held without touching that crate.
  EXPECT_NE(Fake.Calls[0].Record, ScanRecord);
}

TEST_F(Controller, ScanThatFindsNothingLogsOnlyTheTotal) {
  Fake.SetCrates({});
  EXPECT_TRUE(Ctl.ScanCrates().empty());
  EXPECT_EQ(Log.Lines, (Lines{"Всего крейтов: 0"}));
  EXPECT_FALSE(Ctl.SelectCrate(0));
}

TEST_F(Controller, ScanReadsSerialsAsTheirFirstSixteenBytesUpToNul) {
  const std::string Sixteen = "QXD-TCP-00000042";
  struct Case {
    const char* What;
    std::string Slot;
    std::vector<std::string> Listed;
  };
  // Strings with a NUL inside are built with an explicit length, since otherwise they would end at
  // the NUL. The bytes are Windows-1251: D6 C5 D5 must come out as ЦЕХ, and the unassigned 0x98 as
  // U+FFFD, which is EF BF BD in UTF-8.
  const Case Cases[] = {
      {"16 bytes, no NUL, 17th byte set", Sixteen + "Z", {Sixteen}},
      {"NUL first, text behind", std::string("\0HIDDEN", 7), {}},
      {"NUL inside", std::string("AB\0CD", 5), {"AB"}},
      {"Cyrillic", "\xD6\xC5\xD5-1", {"ЦЕХ-1"}},
      {"byte 0x98 unassigned", "X\x98Y", {"X\xEF\xBF\xBDY"}},
      {"Ё and №", "\xA8\xB9", {"Ё№"}},
  };
  for (const auto& C : Cases) {
    Log.Lines.clear();
    Fake.SetSlots({C.Slot});
    EXPECT_EQ(Ctl.ScanCrates(), C.Listed) << C.What;
    // The total is logged even when no serial is listed, so there is always one line more than
    // there are crates.
    EXPECT_EQ(Log.Lines.size(), C.Listed.size() + 1) << C.What;
    if (!C.Listed.empty()) {
      EXPECT_EQ(Log.Lines[0], "Нашёлся крейт: " + C.Listed[0]) << C.What;
    }
  }
}

TEST_F(Controller, ScanNeverReadsTheSeventeenthSlot) {
  std::vector<std::string> Slots(17, "");
  // Slots 0 to 15 are empty and only the one past the end is filled, so a loop that ran one step
  // too far would list it.
  Slots[16] = "SLOT16";
  Fake.SetSlots(Slots);
  EXPECT_TRUE(Ctl.ScanCrates().empty());
}

TEST_F(Controller, ScanThatGetsNoListReportsNoStaleCrates) {
  Fake.SetCrates(ThreeCrates);
  Ctl.ScanCrates();
  Log.Lines.clear();
  // With nothing written and a failing result, whatever the controller lists could only come from
  // the earlier scan of three crates.
  Fake.ListBytes.reset();  // the library writes nothing this time
  Fake.Script(EZmk::GetCrates, -1);
  EXPECT_TRUE(Ctl.ScanCrates().empty());
  EXPECT_EQ(Log.Lines, (Lines{"Всего крейтов: 0"}));
  EXPECT_FALSE(Ctl.SelectCrate(0));
}

TEST_F(Controller, SelectBeforeAnyScanDoesNothing) {
  EXPECT_FALSE(Ctl.SelectCrate(0));
  EXPECT_TRUE(Fake.Calls.empty());
  EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(Controller, SelectOutsideTheListDoesNothingAndKeepsTheHeldCrate) {
  ScanOf(ThreeCrates);
  ASSERT_TRUE(Ctl.SelectCrate(0));
  Fake.Calls.clear();
  Log.Lines.clear();
  // Three crates make 0 to 2 the valid range. The values are just below it, just past it, the
  // number of slots, and both ends of the type. The index is checked before the held crate is
  // closed, so a bad one costs nothing.
  for (int32_t Index : {-1, 3, 16, INT32_MIN, INT32_MAX}) {
    EXPECT_FALSE(Ctl.SelectCrate(Index)) << Index;
    EXPECT_TRUE(Fake.Calls.empty()) << Index;
    EXPECT_TRUE(Log.Lines.empty()) << Index;
    EXPECT_TRUE(Ctl.IsOpen()) << Index;
  }
}

TEST_F(Controller, SelectOpensTheChosenSlotAndIdentifiesIt) {
  ScanOf(ThreeCrates);
  ASSERT_TRUE(Ctl.SelectCrate(2));
  EXPECT_EQ(Fake.CallNames(), (Lines{"Init", "Open", "GetCrateInfo"}));
  EXPECT_EQ(Fake.Calls[0].Serial, std::string(16, '\0'));
  // The serial is put into the record between Init and Open: four characters and twelve zero bytes
  // fill the 16-byte field.
  EXPECT_EQ(Fake.Calls[1].Serial, std::string("QX-3") + std::string(12, '\0'));
  EXPECT_EQ(Log.Lines, (Lines{"Крейт QX-3 открылся", "Информация о крейте:", "Тип Крейта: ZMK-D",
                              "Интерфейс :TCP/IP"}));
  EXPECT_TRUE(Ctl.IsOpen());
  EXPECT_TRUE(Ctl.IsQxSeries());
}

TEST_F(Controller, SelectCopiesSixteenBytesOfTheSlotAndNeverTheSeventeenth) {
  Fake.SetSlots({"QXD-TCP-00000042Z"});
  Ctl.ScanCrates();
  Fake.Calls.clear();
  Log.Lines.clear();
  ASSERT_TRUE(Ctl.SelectCrate(0));
  // A serial of full length fills the field and leaves no room for a NUL, so code that reads it
  // must stop at 16 bytes by itself.
  EXPECT_EQ(Fake.Calls[1].Serial, "QXD-TCP-00000042");
  EXPECT_EQ(Log.Lines[0], "Крейт QXD-TCP-00000042 открылся");
}

TEST_F(Controller, SelectWhileHoldingClosesFirstAlsoForTheSameCrate) {
  ScanOf(ThreeCrates);
  ASSERT_TRUE(Ctl.SelectCrate(0));
  // Taken once, before the loop. Both passes expect the close on this same record, so the
  // controller must reuse it for each crate it opens.
  const TCrateConnection* Record = Fake.OpenedRecord;
  // Index 0 selects the held crate again and index 1 changes to another. QX-1 is the one held at
  // the start of both passes, so the close line is the same.
  for (int32_t Index : {0, 1}) {
    Fake.Calls.clear();
    Log.Lines.clear();
    ASSERT_TRUE(Ctl.SelectCrate(Index));
    EXPECT_EQ(Fake.CallNames(), (Lines{"Close", "Init", "Open", "GetCrateInfo"})) << Index;
    EXPECT_EQ(Fake.Calls[0].Record, Record);
    EXPECT_EQ(Log.Lines.size(), 5u);
    EXPECT_EQ(Log.Lines[0], "Закрыт ранее открытый крейт QX-1");
    if (Index == 1) {
      EXPECT_EQ(Log.Lines[1], "Крейт A-2 открылся");
    }
  }
  EXPECT_FALSE(Ctl.IsQxSeries());
}

TEST_F(Controller, FailedOpenLogsTheSignedCodeAndLeavesNothingOpen) {
  for (int32_t Code : {-3, 12, INT32_MIN, INT32_MAX}) {
    // A reset fake, a new log and a new controller for each code, so that no held crate or
    // recorded call carries over to the next.
    Fake.Reset();
    TTestLog CaseLog;
    TCrateController Fresh(CaseLog);
    // The -3, 12 or extreme value goes in as the open result of BAD. A positive code is a failure
    // as much as a negative one.
    Fake.SetCrates({{"QX-1", 30, 1}, {"BAD", 10, 1, Code}});
    Fresh.ScanCrates();
    ASSERT_TRUE(Fresh.SelectCrate(0));
    CaseLog.Lines.clear();
    Fake.Calls.clear();
    EXPECT_FALSE(Fresh.SelectCrate(1)) << Code;
    EXPECT_EQ(CaseLog.Lines, (Lines{"Закрыт ранее открытый крейт QX-1",
                                    "Крейт неоткрылся, ошибка " + std::to_string(Code)}));
    EXPECT_EQ(Fake.CallNames(), (Lines{"Close", "Init", "Open"}));
    EXPECT_FALSE(Fresh.IsOpen());
    // The flag still describes QX-1 although that crate is closed, so callers must ask IsOpen to
    // learn whether it applies to an open crate.
    EXPECT_TRUE(Fresh.IsQxSeries()) << "series changes only on an open";
    EXPECT_FALSE(Fresh.ReadMarkCounters());
  }
}

TEST_F(Controller, TypeAndInterfaceLinesFollowTheirTables) {
  struct Case {
    uint8_t Type, Iface;
    const char* TypeLine;
    const char* IfaceLine;
    bool Qx;
  };
  const Case Cases[] = {
      {10, 1, "Тип Крейта: ZMK-A", "Интерфейс :USB", false},
      {21, 2, "Тип Крейта: ZMK-B", "Интерфейс :TCP/IP", false},
      {30, 1, "Тип Крейта: ZMK-C", "Интерфейс :USB", true},
      {31, 2, "Тип Крейта: ZMK-D", "Интерфейс :TCP/IP", true},
      {0, 0, "Тип Крейта: неизвестный (код 0)", "Интерфейс :неизвестный (код 0)", false},
      {255, 3, "Тип Крейта: неизвестный (код 255)", "Интерфейс :неизвестный (код 3)", false},
  };
  ScanOf({{"X", 30, 1}});
  for (const auto& C : Cases) {
    ASSERT_TRUE(Ctl.SelectCrate(0));  // first a QX crate, so every case must set the series
    // Overrides the codes that the fake reports for the crate. It is reset at the end of the pass
    // so that the next pass again starts from type 30, a QX crate.
    Fake.Info = TCrateInfo{C.Type, C.Iface};
    Log.Lines.clear();
    ASSERT_TRUE(Ctl.SelectCrate(0));
    // A crate is held here, so the close line comes first and the type and interface lines move to
    // 3 and 4.
    ASSERT_EQ(Log.Lines.size(), 5u);
    EXPECT_EQ(Log.Lines[3], C.TypeLine);
    EXPECT_EQ(Log.Lines[4], C.IfaceLine);
    EXPECT_EQ(Ctl.IsQxSeries(), C.Qx) << int(C.Type);
    Fake.Info.reset();
  }
}

TEST_F(Controller, OpenLineNamesTheSerialAsTheLibraryLeftIt) {
  ScanOf({{"qx-1", 30, 1}});
  // The fake changes the serial in the record during the open, so a line built from the scanned
  // list would still say qx-1.
  Fake.SerialAfterOpen = "QX-1";
  ASSERT_TRUE(Ctl.SelectCrate(0));
  EXPECT_EQ(Log.Lines[0], "Крейт QX-1 открылся");
}

TEST_F(Controller, FailedIdentificationShowsUnknownCodesNotThePreviousCrate) {
  ScanOf({{"QX-1", 31, 2}, {"MUTE", 0, 0}});
  ASSERT_TRUE(Ctl.SelectCrate(0));
  ASSERT_TRUE(Ctl.IsQxSeries());
  // With no codes written, anything left from QX-1 would show as type 31 and interface 2. Zeros
  // show that the old codes were cleared before the call.
  Fake.CrateBySerial.erase("MUTE");  // the info call writes nothing
  Fake.Script(EZmk::GetCrateInfo, -4);
  Log.Lines.clear();
  // The crate itself did open, so the selection succeeds although identifying it failed.
  ASSERT_TRUE(Ctl.SelectCrate(1));
  EXPECT_EQ(Log.Lines[3], "Тип Крейта: неизвестный (код 0)");
  EXPECT_EQ(Log.Lines[4], "Интерфейс :неизвестный (код 0)");
  EXPECT_FALSE(Ctl.IsQxSeries());
}

TEST_F(Controller, ListWithAGapOpensTheCratePickedNotTheEmptySlot) {
  Fake.SetSlots({"A", "", "C"});
  // Slot C needs an entry with a type and an interface of its own, because the slots were given by
  // serial alone.
  Fake.CrateBySerial["C"] = {"C", 30, 1};
  EXPECT_EQ(Ctl.ScanCrates(), (Lines{"A", "C"}));
  Fake.Calls.clear();
  Log.Lines.clear();
  // The index counts listed crates, not slots: the list is A and C, so 1 means slot 2. Index 2 is
  // refused although that slot is filled.
  ASSERT_TRUE(Ctl.SelectCrate(1));
  EXPECT_EQ(Fake.Calls[1].Serial.substr(0, 2), std::string("C\0", 2));
  EXPECT_EQ(Log.Lines[0], "Крейт C открылся");
  EXPECT_FALSE(Ctl.SelectCrate(2));
}

TEST_F(Controller, ScanWhileHoldingKeepsTheCrateOpenAndCounting) {
  ScanOf(ThreeCrates);
  ASSERT_TRUE(Ctl.SelectCrate(0));
  TCrateConnection* Held = Fake.OpenedRecord;
  Fake.Calls.clear();
  Ctl.ScanCrates();
  for (const auto& Call : Fake.Calls) EXPECT_NE(Call.Record, Held);
  EXPECT_TRUE(Ctl.IsOpen());
  // The scan made an open of its own, so the fake is pointed back at the held record before the
  // counters are set.
  Fake.OpenedRecord = Held;
  Fake.SetMarkCounters(7);
  ASSERT_TRUE(Ctl.ReadMarkCounters());
  EXPECT_EQ(Ctl.ReadMarkCounters()->Seconds, 7);
}

// One row for each command. Run is a plain function pointer, which lambdas without captures
// convert to, and FailurePrefix is completed with the code.
struct CommandCase {
  const char* Name;
  EZmk Function;
  int32_t (*Run)(TCrateController&);
  const char* Success;
  const char* FailurePrefix;
};

// The texts are compared letter for letter, so a change of wording in the controller has to be
// made here too.
const CommandCase Commands[] = {
    {"WritePinConfig", EZmk::Config, [](TCrateController& C) { return C.WritePinConfig({}); },
     "Параметры установлены!!", "Параметры не установились, ошибка: "},
    {"StartSecondMarks", EZmk::StartSecondMark,
     [](TCrateController& C) { return C.StartSecondMarks(5); }, "ЗАПУСК СЕКУНД!!!!",
     "Незапустились метки СЕКУНД!, ошибка: "},
    {"StopSecondMarks", EZmk::StopSecondMark,
     [](TCrateController& C) { return C.StopSecondMarks(); }, "СТОП СЕКУНД!!!!",
     "Неостановились метки секунд СТАРТ!, ошибка: "},
    {"MakeStartMark", EZmk::MakeStartMark, [](TCrateController& C) { return C.MakeStartMark(5); },
     "СТАРТ!!!", "Незапустилась метка СТАРТ!, ошибка: "},
};

TEST_F(Controller, EachCommandIsOneCallAndOneLineOfItsResult) {
  for (const auto& Cmd : Commands) {
    for (int32_t Code : {0, -5, 12, INT32_MIN}) {
      Fake.Calls.clear();
      Log.Lines.clear();
      // Only 0 counts as success: 12 must give the failure line just as -5 does, with its sign and
      // value unchanged.
      Fake.Script(Cmd.Function, Code);
      // No crate open: the library is called all the same; its result is given back.
      EXPECT_EQ(Cmd.Run(Ctl), Code) << Cmd.Name;
      ASSERT_EQ(Fake.Calls.size(), 1u) << Cmd.Name;
      EXPECT_EQ(Fake.Calls[0].Function, Cmd.Function) << Cmd.Name;
      const std::string Expected =
          Code == 0 ? Cmd.Success : Cmd.FailurePrefix + std::to_string(Code);
      EXPECT_EQ(Log.Lines, (Lines{Expected})) << Cmd.Name << " " << Code;
    }
  }
  EXPECT_FALSE(Ctl.IsOpen());
}

TEST_F(Controller, CommandsGoToTheCrateRecordWithTheirArgumentsUnchanged) {
  ScanOf(ThreeCrates);
  ASSERT_TRUE(Ctl.SelectCrate(0));
  const TCrateConnection* Record = Fake.OpenedRecord;
  const TPinConfig Config{{0, 0, 3, 65535}, {12, 7}, 1};
  Ctl.WritePinConfig(Config);
  // The sources -1 and 10 and the pin value 65535 must reach the library as they are; checking
  // them is left to the library.
  Ctl.StartSecondMarks(-1);
  Ctl.MakeStartMark(10);
  Ctl.StopSecondMarks();
  Ctl.StopSecondMarks();
  const auto& Calls = Fake.Calls;
  // Three calls from the selection and five commands. The commands therefore start at index 3: the
  // configuration, the two starts at 4 and 5, then both stops.
  ASSERT_EQ(Calls.size(), 8u);
  EXPECT_EQ(std::memcmp(&Calls[3].Config, &Config, sizeof Config), 0);
  EXPECT_EQ(Calls[4].Source, -1);
  EXPECT_EQ(Calls[5].Source, 10);
  // The second stop is passed on as well; the controller does not drop a repeated command.
  EXPECT_EQ(Fake.Count(EZmk::StopSecondMark), 2);
  for (size_t I = 3; I < Calls.size(); ++I) EXPECT_EQ(Calls[I].Record, Record);
  EXPECT_EQ(Log.Lines.size(), 4u + 5u);
  EXPECT_TRUE(Ctl.IsOpen());
}

TEST_F(Controller, MarkCountersAreTheTwoHalvesOfOneValueWhileOpen) {
  EXPECT_FALSE(Ctl.ReadMarkCounters());
  ScanOf(ThreeCrates);
  ASSERT_TRUE(Ctl.SelectCrate(1));  // series does not matter
  Fake.Calls.clear();
  Log.Lines.clear();
  struct Case {
    uint32_t Value;
    uint16_t Seconds, Starts;
  };
  // The low 16 bits are the seconds and the high 16 the starts: (3 << 16) | 5 gives 5 and 3. The
  // values with one half full and the other empty show that neither spills into the other.
  for (const Case C : {Case{0, 0, 0}, Case{(3u << 16) | 5u, 5, 3}, Case{0x10000u, 0, 1},
                       Case{0xFFFFFFFFu, 65535, 65535}, Case{0x0000FFFFu, 65535, 0}}) {
    Fake.SetMarkCounters(C.Value);
    const auto Counts = Ctl.ReadMarkCounters();
    ASSERT_TRUE(Counts);
    EXPECT_EQ(Counts->Seconds, C.Seconds) << C.Value;
    EXPECT_EQ(Counts->Starts, C.Starts) << C.Value;
  }
  // Reading looks only at the record and neither calls the library nor logs, so it can be repeated
  // often.
  EXPECT_TRUE(Fake.Calls.empty());
  EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(Controller, CountersAreNeverTornWhileTheLibraryWritesThem) {
  ScanOf(ThreeCrates);
  ASSERT_TRUE(Ctl.SelectCrate(0));
  TCrateConnection* Record = Fake.OpenedRecord;
  ASSERT_NE(Record, nullptr);
  // The library's thread flips every bit, one 32-bit store each time: a read
  // made of two halves sees one half of each value sooner or later. Both
  // threads yield now and then, so that they alternate also on one core.
  std::atomic<bool> Stop{false};
  std::atomic<bool> Started{false};
  std::thread Library([&] {
    std::atomic_ref<uint32_t> Counters(Record->MarkCounters);
    // The value alternates between 0 and 0xFFFFFFFF. The halves of either are equal, so a read
    // with Seconds different from Starts mixed two values.
    uint32_t Value = 0;
    for (long I = 1; !Stop.load(std::memory_order_relaxed); ++I) {
      Value = ~Value;
      Counters.store(Value, std::memory_order_relaxed);
      Started.store(true, std::memory_order_relaxed);
      // 1001 flips leave the value inverted. After 1000 it would be back where it began, and a
      // reader taking turns on one core would see no change.
      if (I % 1001 == 0) std::this_thread::yield();  // odd: each turn ends on a new value
    }
  });
  while (!Started.load()) std::this_thread::yield();
  // A read can only be torn while both threads run at once, on two cores. So
  // it reads until it saw many changes within a turn (between its own yields:
  // the writer ran beside it), however the threads are scheduled; the deadline
  // bounds a machine that never runs them side by side.
  constexpr long EnoughSideBySide = 200'000;
  constexpr long Turn = 4096;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  long Torn = 0;
  long Changes = 0;
  long SideBySide = 0;
  uint16_t Previous = 0;
  for (long I = 1; SideBySide < EnoughSideBySide; ++I) {
    const auto Counts = Ctl.ReadMarkCounters();
    if (!Counts) {
      // Records the failure and leaves the loop instead of returning, because the thread must
      // still be stopped and joined: destroying a joinable std::thread ends the program.
      ADD_FAILURE() << "the crate closed";
      break;
    }
    if (Counts->Seconds != Counts->Starts) ++Torn;
    if (Counts->Seconds != Previous) {
      ++Changes;
      // The first read after a yield, such as I = 4097, may see a change made while this thread
      // was away, so it does not count as side by side.
      if (I % Turn != 1) ++SideBySide;
    }
    Previous = Counts->Seconds;
    if (I % Turn == 0) {
      // The clock is looked at only once in 4096 reads, which keeps the reads dense enough to meet
      // the writer.
      if (std::chrono::steady_clock::now() > Deadline) break;
      std::this_thread::yield();
    }
  }
  Stop = true;
  Library.join();
  EXPECT_EQ(Torn, 0) << "of " << Changes << " changes, " << SideBySide << " beside the writer";
  // Without this, a reader that saw one constant value throughout would pass the check for torn
  // reads.
  EXPECT_GT(Changes, 0);  // the reader did see the writer
}

TEST_F(Controller, CloseLineNamesTheHeldSerialAlsoAfterARescanChangedTheList) {
  ScanOf(ThreeCrates);
  ASSERT_TRUE(Ctl.SelectCrate(2));  // QX-3
  // Replaces the list while QX-3 is held. Index 2 now means NEW-3, so a close line that looked the
  // serial up in the list would name the wrong crate.
  ScanOf({{"NEW-1", 30, 1}, {"NEW-2", 30, 1}, {"NEW-3", 30, 1}});
  Log.Lines.clear();
  ASSERT_TRUE(Ctl.SelectCrate(0));
  EXPECT_EQ(Log.Lines[0], "Закрыт ранее открытый крейт QX-3");
  EXPECT_EQ(Log.Lines[1], "Крейт NEW-1 открылся");
  EXPECT_EQ(Fake.CallNames()[0], "Close");
}

// The results the system ignores: each failing in turn changes neither the
// calls that follow nor the lines written.
TEST_F(Controller, IgnoredResultsChangeNeitherCallsNorLines) {
  // Plays one scan and two selections on a reset fake, and returns the calls, the log lines and
  // the results told. The run without a failure is the standard for the others.
  const auto Session = [&](std::optional<std::pair<EZmk, int>> Failing) {
    Fake.Reset();
    Fake.SetCrates(ThreeCrates);
    TTestLog SessionLog;
    TCrateController C(SessionLog);
    // Calls: scan Init, Open, GetCrates, Close; select Init, Open, GetCrateInfo;
    // select again Close, Init, Open, GetCrateInfo.
    if (Failing) {
      // The n-th call of the function fails, the ones before it pass.
      for (int K = 0; K < Failing->second; ++K) Fake.Script(Failing->first, 0);
      Fake.Script(Failing->first, -7);
    }
    C.ScanCrates();
    const TCallResult Scan = C.ScanResult();
    C.SelectCrate(0);
    const TCallResult FirstSelect = C.SelectResult();
    C.SelectCrate(2);
    // What the controller tells of the results: the scan's, each selection's.
    const std::string Told = std::string(Scan.Function) + std::to_string(Scan.Code) + " " +
                             FirstSelect.Function + std::to_string(FirstSelect.Code) + " " +
                             C.SelectResult().Function + std::to_string(C.SelectResult().Code);
    return std::tuple(Fake.CallNames(), SessionLog.Lines, Told);
  };
  const auto Expected = Session(std::nullopt);
  // The scan logs 4 lines, the first selection 4, and the second 5 because it closes a crate.
  ASSERT_EQ(std::get<1>(Expected).size(), 4u + 4u + 5u);
  EXPECT_EQ(std::get<2>(Expected), "0 0 0");
  struct Case {
    const char* Name;
    EZmk Function;
    int Nth;  // which call of it fails, from 0
    const char* Told;
  };
  // Close number 0 is the scan's and number 1 the second selection's. Failures of Close, and of
  // Init in a selection, are not told at all; the scan's other calls and GetCrateInfo are told by
  // name and code.
  const Case Cases[] = {
      {"scan's ZMK_Init", EZmk::Init, 0, "ZMK_Init-7 0 0"},
      {"scan's ZMK_Open", EZmk::Open, 0, "ZMK_Open-7 0 0"},
      {"ZMK_GetCrates", EZmk::GetCrates, 0, "ZMK_GetCrates-7 0 0"},
      {"scan's ZMK_Close", EZmk::Close, 0, "0 0 0"},  // the list is complete by then
      {"select's ZMK_Init", EZmk::Init, 1, "0 0 0"},
      {"ZMK_GetCrateInfo", EZmk::GetCrateInfo, 0, "0 ZMK_GetCrateInfo-7 0"},
      {"select's ZMK_Close", EZmk::Close, 1, "0 0 0"},
      {"second select's ZMK_Init", EZmk::Init, 2, "0 0 0"},
      {"second ZMK_GetCrateInfo", EZmk::GetCrateInfo, 1, "0 0 ZMK_GetCrateInfo-7"},
  };
  for (const Case& C : Cases) {
    const auto Got = Session(std::pair(C.Function, C.Nth));
    EXPECT_EQ(std::get<0>(Got), std::get<0>(Expected)) << C.Name;
    EXPECT_EQ(std::get<1>(Got), std::get<1>(Expected)) << C.Name;
    EXPECT_EQ(std::get<2>(Got), C.Told) << C.Name;
  }
}

TEST_F(Controller, AFailedOpenIsToldWithItsCodeAndTheNextSelectionForgetsIt) {
  ScanOf({{"DOWN", 30, 2, -9}, {"QX-1", 31, 2}});
  EXPECT_FALSE(Ctl.SelectCrate(0));
  EXPECT_STREQ(Ctl.SelectResult().Function, "ZMK_Open");
  EXPECT_EQ(Ctl.SelectResult().Code, -9);
  // This selection succeeds, so its result must replace the -9 of the one before, and the codes
  // must be those of the crate now open.
  ASSERT_TRUE(Ctl.SelectCrate(1));
  EXPECT_EQ(Ctl.SelectResult().Code, 0);
  EXPECT_EQ(Ctl.TypeCode(), 31);
  EXPECT_EQ(Ctl.InterfaceCode(), 2);
  EXPECT_TRUE(Ctl.IsQxSeries());
}

TEST_F(Controller, TheStandInIsKnownByTheMarkItPutsOnTheRecordsItPrepares) {
  Fake.SetCrates(ThreeCrates);
  Ctl.ScanCrates();
  EXPECT_FALSE(Ctl.LibraryIsStandIn());
  // The answer changes on the same controller after another scan, so it follows the records and is
  // not settled once at construction.
  Fake.StandInMark = true;
  Ctl.ScanCrates();
  EXPECT_TRUE(Ctl.LibraryIsStandIn());
}

TEST(BoundLibrary, NamesTheFileThatHoldsTheFunctions) {
  // Here the fake, linked into this program.
  const std::string File = BoundLibraryFile();
  ASSERT_FALSE(File.empty());
#ifdef _WIN32
  wchar_t Own[MAX_PATH];
  GetModuleFileNameW(nullptr, Own, MAX_PATH);
  const int Length = WideCharToMultiByte(CP_UTF8, 0, Own, -1, nullptr, 0, nullptr, nullptr);
  // Length counts the terminating NUL because the source length was given as -1, so the string is
  // made one shorter.
  std::string Program(Length - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, Own, -1, Program.data(), Length, nullptr, nullptr);
  EXPECT_EQ(File, Program);
#else
  char Own[4096];
  const ssize_t Length = readlink("/proc/self/exe", Own, sizeof Own);
  ASSERT_GT(Length, 0);
  char Resolved[4096];
  // The link in /proc gives the program's resolved absolute path, while the reported name may be
  // relative or go through links, so it is resolved before the two are compared.
  ASSERT_NE(realpath(File.c_str(), Resolved), nullptr);
  // readlink adds no NUL, so the string is built from the returned length.
  EXPECT_EQ(std::string(Resolved), std::string(Own, static_cast<size_t>(Length)));
#endif
}

TEST_F(Controller, ScanThatFindsNothingWhileHoldingLeavesTheCrateUntouched) {
  ScanOf(ThreeCrates);
  ASSERT_TRUE(Ctl.SelectCrate(0));
  TCrateConnection* Held = Fake.OpenedRecord;
  Fake.SetMarkCounters(0x00030005u);
  // A copy of the whole record, compared byte for byte after the scan, so a change in any field
  // shows and not just one in the counters.
  const TCrateConnection Before = *Held;
  Fake.Calls.clear();
  Log.Lines.clear();
  Fake.SetCrates({});
  EXPECT_TRUE(Ctl.ScanCrates().empty());
  EXPECT_EQ(Log.Lines, (Lines{"Всего крейтов: 0"}));
  for (const auto& Call : Fake.Calls) EXPECT_NE(Call.Record, Held);
  EXPECT_EQ(std::memcmp(&Before, Held, sizeof Before), 0);
  EXPECT_TRUE(Ctl.IsOpen());
  Fake.OpenedRecord = Held;
  // New values, 9 seconds and 4 starts, show that the controller still reads the held record and
  // not something it kept from before the scan.
  Fake.SetMarkCounters(0x00040009u);
  ASSERT_TRUE(Ctl.ReadMarkCounters());
  EXPECT_EQ(Ctl.ReadMarkCounters()->Seconds, 9);
  EXPECT_EQ(Ctl.ReadMarkCounters()->Starts, 4);
  // Nothing listed now: a select is refused and the crate stays held.
  EXPECT_FALSE(Ctl.SelectCrate(0));
  EXPECT_TRUE(Ctl.IsOpen());
}

// One byte of Windows-1251 as the system's own codec gives it in UTF-8.
std::string SystemCp1251(char Byte) {
#ifdef _WIN32
  // Windows has no direct way from one code page to another, so the byte goes through UTF-16 and
  // then to UTF-8.
  wchar_t Wide[4] = {};
  const int WideLength = MultiByteToWideChar(1251, 0, &Byte, 1, Wide, 4);
  char Out[8] = {};
  const int Length =
      WideCharToMultiByte(CP_UTF8, 0, Wide, WideLength, Out, sizeof Out, nullptr, nullptr);
  return std::string(Out, Length);
#else
  iconv_t Codec = iconv_open("UTF-8", "CP1251");
  char Out[8] = {};
  char* InPtr = &Byte;
  char* OutPtr = Out;
  size_t InLeft = 1, OutLeft = sizeof Out;
  // iconv moves OutPtr past what it wrote, so the text from Out to OutPtr is the result. A byte it
  // cannot convert gives size_t(-1) and here an empty string.
  const bool Known = iconv(Codec, &InPtr, &InLeft, &OutPtr, &OutLeft) != size_t(-1);
  iconv_close(Codec);
  return Known ? std::string(Out, OutPtr) : std::string();
#endif
}

TEST(Cp1251, EveryByteConvertsAsTheSystemCodecDoes) {
  // Starts at 1 because a NUL ends a serial and is not text. The counter is an int, as one of type
  // char could never reach 256.
  for (int Byte = 1; Byte < 256; ++Byte) {
    const char In = static_cast<char>(Byte);
    // 0x98 is unassigned: glibc refuses it, Windows passes it through as U+0098.
    const std::string Expected = Byte == 0x98 ? "\xEF\xBF\xBD" : SystemCp1251(In);
    EXPECT_EQ(Cp1251ToUtf8(std::string(1, In)), Expected) << Byte;
  }
#ifndef _WIN32
  // Confirms that this codec refuses 0x98, which is why the loop sets its expected value by hand.
  EXPECT_EQ(SystemCp1251('\x98'), "");
#endif
}

}  // namespace
