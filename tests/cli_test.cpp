// qx_synch_cli against the scripted fake library: whole command lines, their
// library calls, outputs and exit statuses; watches on a scripted clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/clirunner.h"
#include "cli/codetable.h"
#include "cli/consolewriter.h"
#include "cli/duration.h"
#include "cli/escaping.h"
#include "cli/interrupt.h"
#include "cli/metricsfile.h"
#include "cli/stepparser.h"
#include "cli/watch.h"
#include "control/boundlibrary.h"
#include "fakezmk.h"
#include "zmkapi/zmkapidefine.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>
#endif

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Time moves only when the watch sleeps; a hook sees each wake-up.
class TScriptedClock final : public IWatchClock {
 public:
  // Returns the stored time, so any number of readings between two sleeps agree to the tick. A
  // run's timings therefore depend on the deadlines it asks for and on Late, not on how fast the
  // machine is.
  std::chrono::steady_clock::time_point Now() override { return T; }
  // 2026-12-25T07:00:00.000Z at the start.
  int64_t UtcMs() override { return 1798182000000 + Ms(); }
  // Jumps straight to Deadline plus whatever Late gives, so a watch of hours ends at once. T is
  // set and not compared with the time before. Late is asked once per sleep, which lets a test
  // count the sleeps in it and delay a chosen one.
  void SleepUntil(std::chrono::steady_clock::time_point Deadline) override {
    T = Deadline + Late();
    // Runs after T has moved, so the hook is given the time of the wake-up itself, and a count it
    // sets is in place before the sample taken at that time. Called the other way round, each
    // count would show one interval late.
    if (OnWake) OnWake(Ms());
  }
  // Milliseconds since the clock was made, not since a watch began. The two agree only for the
  // first watch on a clock, which is why tests that run several watches make a new clock for each.
  int64_t Ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(T - Zero).count();
  }

  // Empty until a test sets it; SleepUntil then skips it. It is not called before the first sleep,
  // so a sample at 0 ms sees the counts as the crate was opened.
  std::function<void(int64_t)> OnWake;
  // How much later than asked a sleep ends. The default is no delay; a test puts a counting
  // function here to hold up one wake-up and leave the others on time.
  std::function<std::chrono::milliseconds()> Late = [] { return 0ms; };

 private:
  // Must stay declared before T: members are initialised in the order of declaration, and T starts
  // from this value.
  const std::chrono::steady_clock::time_point Zero{std::chrono::hours(1)};
  std::chrono::steady_clock::time_point T = Zero;
};

// Takes over the stream: it is closed here and the caller must not touch it again. The rewind is
// what makes a file just written readable from its beginning, so the stream has to be open for
// reading too, as one from tmpfile is.
std::string ReadBack(std::FILE* File) {
  std::fflush(File);
  std::rewind(File);
  std::string Text;
  char Buffer[4096];
  // The length read is used for the append, not a terminating zero, so output that holds NUL bytes
  // comes back whole.
  size_t Got;
  while ((Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0) Text.append(Buffer, Got);
  std::fclose(File);
  return Text;
}

// Cuts at line feeds and drops them. "a\nb\n" and "a\nb" both give two lines, an empty text gives
// none, and "\n" gives one empty line. A carriage return stays in its line. Tests that care about
// the final line feed look at the whole text instead.
Lines SplitLines(const std::string& Text) {
  Lines Result;
  size_t Start = 0;
  for (size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
    Result.push_back(Text.substr(Start, End - Start));
  // Keeps a last line that has no line feed. Without this an output broken off in the middle of a
  // line would look shorter but complete.
  if (Start < Text.size()) Result.push_back(Text.substr(Start));
  return Result;
}

// What one run of the program left behind. Out is empty when the caller gave a stream of its own,
// since that stream is not read back here.
struct TRun {
  int Status;
  std::string Out;
  std::string Err;
};

// Calls the program's entry in this process, with the program's name put first as a real argument
// list has it. Without Out the data go to a temporary file that is read and closed here; a stream
// passed in stays open and is the caller's to close. Messages are captured in both cases.
TRun Run(const Lines& Arguments, IWatchClock& Clock, std::FILE* Out = nullptr) {
  QStringList List{"qx_synch_cli"};
  for (const auto& A : Arguments) List << QString::fromStdString(A);
  // Has to be settled before Out is replaced on the next line; afterwards a temporary file could
  // not be told from the caller's stream, and the caller's would be closed under it.
  const bool OwnOut = Out == nullptr;
  if (OwnOut) Out = std::tmpfile();
  std::FILE* Err = std::tmpfile();
  TRun Result;
  Result.Status = TCliRunner::Main(List, Out, Err, Clock);
  Result.Out = OwnOut ? ReadBack(Out) : std::string();
  Result.Err = ReadBack(Err);
  return Result;
}

// Serial, type code, interface code and, where given, the result of opening. Serials are
// Windows-1251 bytes: D6 C5 D5 reads as ЦЕХ. As the expected outputs show, type 30 is ZMK-C, 31 is
// ZMK-D and 10 is ZMK-A, interface 1 is USB and 2 is TCP/IP. A-2 is the one crate here outside the
// QX series, which the refusal tests rely on.
const std::vector<TFakeCrate> Crates = {
    {"QX-1", 30, 1}, {"A-2", 10, 2}, {"QX-3", 31, 2}, {"\xD6\xC5\xD5-4", 30, 1}};
// The library calls a listing makes, in order. A run with -c makes them first as well, so the
// calls for the chosen crate begin at index 4 of Fake.Calls: Init at 4, Open at 5, GetCrateInfo at
// 6, and the first step's call at 7.
const Lines ScanCalls = {"Init", "Open", "GetCrates", "Close"};
// A run's CSV table, the same columns in every row.
const std::string CsvHeader =
    "record,serial,ms,seconds,starts,simulated,type_code,type_name,type,interface_code,"
    "interface_name,interface,qx,failed_call,code,utc,expected,drift,behind,health,event,fault,"
    "from,span_ms,text,marks,samples,faults,missing,double,stall,backwards,rate,no_marks,"
    "worst_drift,missed,pauses,paused_ms,end\n";
// A sample's empty crate columns, and the last ones after the sample's.
const std::string NoCrate(10, ','), NoEvent(19, ',');
// The log a listing of Crates writes, serials turned to UTF-8. It has to change together with that
// list: one line per crate in the same order, then the total.
const std::string ScanLog =
    "Нашёлся крейт: QX-1\nНашёлся крейт: A-2\nНашёлся крейт: QX-3\nНашёлся крейт: ЦЕХ-4\n"
    "Всего крейтов: 4\n";

// Runs whole command lines against the one fake library of the process. Fake and the interrupt
// flag outlive a test, so SetUp puts both back; the clock belongs to the test and starts at 0 ms
// each time.
class Cli : public ::testing::Test {
 protected:
  // The interrupt flag is process-wide like the fake. A request left set by an earlier test would
  // end the next test's watch before its time, so it is cleared here and not only by the test that
  // made it.
  void SetUp() override {
    Fake.Reset();
    Fake.SetCrates(Crates);
    Interrupt::Clear();
  }
  // Runs on the fixture's clock and hides the free function of the same name. Tests that need
  // another clock or an output stream of their own call ::Run.
  TRun Run(const Lines& Arguments) { return ::Run(Arguments, Clock); }
  // Checks that the recorded calls begin with a listing and returns the names that follow. The
  // fake goes on recording from run to run, so a test with several runs must clear Fake.Calls
  // before each one it checks this way. The checks are EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  Lines CallsAfterScan() const {
    Lines Names = Fake.CallNames();
    EXPECT_GE(Names.size(), 4u);
    EXPECT_EQ(Lines(Names.begin(), Names.begin() + 4), ScanCalls);
    return Lines(Names.begin() + 4, Names.end());
  }

  TFakeZmk& Fake = TFakeZmk::Get();
  TScriptedClock Clock;
};

// The second serial holds a comma and quotes, the third a backslash and Cyrillic letters, so each
// format shows its own rules: text leaves them alone, CSV quotes the field and doubles the quotes,
// JSON puts a backslash before quotes and backslashes. The --format option is given both before
// and after scan, since its place must not matter.
TEST_F(Cli, ScanPrintsTheSerialsInTheLibrarysOrderInEachFormat) {
  Fake.SetCrates({{"QX-1", 30, 1}, {"A,\"2\"", 10, 2}, {"\xD6\xC5\xD5\\4", 30, 1}});
  const struct {
    Lines Arguments;
    std::string Out;
  } Cases[] = {
      {{"scan"}, "QX-1\nA,\"2\"\nЦЕХ\\4\n"},
      {{"--format", "text", "scan"}, "QX-1\nA,\"2\"\nЦЕХ\\4\n"},
      {{"scan", "--format", "csv"},
       CsvHeader + "crate,QX-1,,,,no,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n"
                   "crate,\"A,\"\"2\"\"\",,,,no,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n"
                   "crate,ЦЕХ\\4,,,,no,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n"},
      {{"--format", "json", "scan"},
       "{\"record\":\"crate\",\"serial\":\"QX-1\",\"simulated\":false}\n"
       "{\"record\":\"crate\",\"serial\":\"A,\\\"2\\\"\",\"simulated\":false}\n"
       "{\"record\":\"crate\",\"serial\":\"ЦЕХ\\\\4\",\"simulated\":false}\n"},
  };
  for (const auto& Case : Cases) {
    // Calls pile up over the loop; without this the comparison with ScanCalls would hold for the
    // first case only.
    Fake.Calls.clear();
    const TRun R = Run(Case.Arguments);
    EXPECT_EQ(R.Status, 0) << Case.Arguments[0];
    EXPECT_EQ(R.Out, Case.Out);
    EXPECT_EQ(
        R.Err,
        "Нашёлся крейт: QX-1\nНашёлся крейт: A,\"2\"\nНашёлся крейт: ЦЕХ\\4\nВсего крейтов: 3\n");
    // A plain scan ends with Close and opens no crate. The crates' types are therefore not known,
    // which is why those columns are empty above and the JSON records leave the keys out.
    EXPECT_EQ(Fake.CallNames(), ScanCalls);
  }
}

// Mixes the spellings a code may have: full and short names, upper and lower case, and plain
// numbers. The serial is typed in lower case. The calls checked by index below are 7 and 11 for
// the two pins steps, 8 for seconds-start and 9 for start-mark.
TEST_F(Cli, AWholeSetUpIsSentInOrderWithItsCodes) {
  const TRun R = Run({"-c",
                      "qx-3",
                      "info",
                      "pins",
                      "DIG_IN1",
                      "dig_in2",
                      "2",
                      "ZMK_USERIO_DEF_VAL",
                      "second_out",
                      "START_OUT",
                      "on",
                      "seconds-start",
                      "MARK_INTERNAL",
                      "start-mark",
                      "ext_digin1_rise",
                      "seconds-stop",
                      "pins",
                      "3",
                      "3",
                      "3",
                      "3",
                      "12",
                      "zmk_digout_default",
                      "off"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  // Eight calls for seven steps and the opening: info sends nothing of its own, since GetCrateInfo
  // is already made when the crate is opened. Steps are sent in the order typed, even where a
  // later pins overrides an earlier one.
  EXPECT_EQ(CallsAfterScan(), (Lines{"Init", "Open", "GetCrateInfo", "Config", "StartSecondMark",
                                     "MakeStartMark", "StopSecondMark", "Config"}));
  const TZmkCall& Open = Fake.Calls[5];
  // Compares the whole 16-byte serial field: four characters and twelve zero bytes. Leftovers
  // behind the serial would fail here although the visible part is right.
  EXPECT_EQ(Open.Serial, std::string("QX-3") + std::string(12, '\0'));  // the listed spelling
  const TZmkCall& Config = Fake.Calls[7];
  // DIG_IN1 is 0, dig_in2 is 1, the number 2 is sent as it is, and ZMK_USERIO_DEF_VAL is 3. Four
  // different values in rising order also show that no two pins were swapped.
  EXPECT_EQ(std::vector<uint16_t>(Config.Config.UserIO, Config.Config.UserIO + 4),
            (std::vector<uint16_t>{0, 1, 2, 3}));
  // second_out is 7 and START_OUT is 6, in the order the outputs were typed.
  EXPECT_EQ(Config.Config.DigOut[0], 7);
  EXPECT_EQ(Config.Config.DigOut[1], 6);
  EXPECT_EQ(Config.Config.DigOutEn, 1);
  // The two mark steps take a source from the same table but send it with different functions, so
  // each call's source is checked by itself.
  EXPECT_EQ(Fake.Calls[8].Source, MARK_INTERNAL);
  EXPECT_EQ(Fake.Calls[9].Source, MARK_EXT_DIGIN1_RISE);
  const TPinConfig& Second = Fake.Calls[11].Config;
  EXPECT_EQ(Second.DigOut[0], 12);  // unnamed, sent as given
  EXPECT_EQ(Second.DigOut[1], ZMK_DIGOUT_DEFAULT);
  EXPECT_EQ(Second.DigOutEn, 0);
  // Starts at the second Init, index 4: the listing before it has a record of its own, while
  // everything for the chosen crate must go through the one that was opened.
  for (size_t I = 4; I < Fake.Calls.size(); ++I)
    EXPECT_EQ(Fake.Calls[I].Record, Fake.Calls[4].Record);  // one connection record

  // Only info writes to the data output. The log lines of the other steps go to the error stream,
  // so data piped to another program stay free of them.
  EXPECT_EQ(R.Out, "Крейт: QX-3\nТип: ZMK-D\nИнтерфейс: TCP/IP\nСерия QX: да\n");
  EXPECT_EQ(R.Err, ScanLog +
                       "Крейт QX-3 открылся\nИнформация о крейте:\nТип Крейта: ZMK-D\n"
                       "Интерфейс :TCP/IP\nПараметры установлены!!\nЗАПУСК СЕКУНД!!!!\nСТАРТ!!!\n"
                       "СТОП СЕКУНД!!!!\nПараметры установлены!!\n");
}

// Codes 40 and 7 have no name, and each format says so in its way: text gives the number in words,
// CSV leaves the name column empty beside the code, JSON gives null. The comma in the serial makes
// CSV quote it. An unknown type counts as outside the QX series.
TEST_F(Cli, InfoInEachFormat) {
  Fake.SetCrates({{"Q,1", 40, 7}});
  const struct {
    const char* Format;
    std::string Out;
  } Cases[] = {
      {"text",
       "Крейт: Q,1\nТип: неизвестный (код 40)\nИнтерфейс: неизвестный (код 7)\nСерия QX: нет\n"},
      {"csv", CsvHeader + "crate,\"Q,1\",,,,no,40,,неизвестный (код 40),7,,неизвестный (код "
                          "7),no,,,,,,,,,,,,,,,,,,,,,,,,,,\n"},
      {"json",
       "{\"record\":\"crate\",\"serial\":\"Q,1\",\"simulated\":false,\"type_code\":40,"
       "\"type_name\":null,\"type\":\"неизвестный (код 40)\",\"interface_code\":7,"
       "\"interface_name\":null,\"interface\":\"неизвестный (код 7)\",\"qx\":false}\n"},
  };
  for (const auto& Case : Cases) {
    const TRun R = Run({"--format", Case.Format, "-c", "q,1", "info"});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out, Case.Out);
  }
  // The same record for codes that do have names. The crates are changed inside the lambda so that
  // the change comes before the run whose result is kept as a constant.
  const TRun Qx = [&] {
    Fake.SetCrates(Crates);
    return Run({"-c", "QX-1", "--format", "json", "info"});
  }();
  EXPECT_EQ(Qx.Out,
            "{\"record\":\"crate\",\"serial\":\"QX-1\",\"simulated\":false,\"type_code\":30,"
            "\"type_name\":\"ZMK_TYPE_C\",\"type\":\"ZMK-C\",\"interface_code\":1,"
            "\"interface_name\":\"ZMK_IFACE_USB\",\"interface\":\"USB\",\"qx\":true}\n");
}

TEST_F(Cli, TheCrateIsFoundWithLetterCaseIgnoredAndOpenedByItsPosition) {
  // A Cyrillic serial typed in another case opens the crate in slot 3.
  TRun R = Run({"-c", "цех-4"});
  ASSERT_EQ(R.Status, 0) << R.Err;
  ASSERT_EQ(CallsAfterScan(), (Lines{"Init", "Open", "GetCrateInfo"}));
  // Five Windows-1251 bytes and the zero after them. The length is given because a string made
  // from the literal alone would stop before that zero, and the check would miss a longer serial
  // with the same beginning.
  EXPECT_EQ(Fake.Calls[5].Serial.substr(0, 6), std::string("\xD6\xC5\xD5-4\0", 6));

  // The exact spelling wins over one that differs in case; two of those are ambiguous.
  Fake.SetCrates({{"ab", 30, 1}, {"AB", 31, 2}});
  Fake.Calls.clear();
  R = Run({"-c", "AB", "info"});
  ASSERT_EQ(R.Status, 0) << R.Err;
  // Matching without regard to case alone would find both crates. The exact match picks the
  // second, so the serial sent is AB and not the first one listed.
  EXPECT_EQ(Fake.Calls[5].Serial.substr(0, 3), std::string("AB\0", 3));
  Fake.Calls.clear();
  R = Run({"-c", "Ab", "info"});
  // Ab equals neither spelling exactly and matches both otherwise. Choosing one would set up a
  // crate the user may not have meant, so the run stops after the listing with nothing opened.
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(Fake.CallNames(), ScanCalls);
  EXPECT_NE(R.Err.find("qx_synch_cli: «Ab» подходит к нескольким крейтам"), std::string::npos)
      << R.Err;
  EXPECT_EQ(R.Out, "");
}

// Three ways not to reach a crate: a serial that is not listed, an empty list, and a crate that is
// listed but will not open. All give status 1, write no data and run no step.
TEST_F(Cli, AMissingCrateOrAFailedOpenEndsWithStatusOne) {
  TRun R = Run({"-c", "QX-9", "info", "seconds-start", "5"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(Fake.CallNames(), ScanCalls);
  EXPECT_EQ(R.Out, "");
  // The message lists the serials found, in the library's order, so that a mistyped one can be
  // corrected without a second scan. With no crates at all it says that instead of giving an empty
  // list.
  EXPECT_EQ(R.Err,
            ScanLog + "qx_synch_cli: крейт «QX-9» не найден; найдены: QX-1, A-2, QX-3, ЦЕХ-4\n");

  Fake.SetCrates({});
  Fake.Calls.clear();
  R = Run({"-c", "QX-1"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Err, "Всего крейтов: 0\nqx_synch_cli: крейт «QX-1» не найден; крейтов нет\n");

  // The fourth value is what opening this crate returns. Typing down for DOWN shows that the
  // message uses the listed spelling.
  Fake.SetCrates({{"DOWN", 30, 2, -9}});
  Fake.Calls.clear();
  R = Run({"-c", "down", "info", "seconds-start", "5"});
  EXPECT_EQ(R.Status, 1);
  // The run stops at the failed Open: the crate is not asked what it is, and the steps are not
  // tried.
  EXPECT_EQ(CallsAfterScan(), (Lines{"Init", "Open"}));
  EXPECT_EQ(R.Out, "");
  EXPECT_EQ(
      R.Err,
      "Нашёлся крейт: DOWN\nВсего крейтов: 1\nКрейт неоткрылся, ошибка -9\n"
      "qx_synch_cli: крейт «DOWN» не открылся: ZMK_Open вернула -9; ни один шаг не выполнен\n");
}

// Fails each function that a step sends. In the second pins case IO0 is 4 and DIGOUT1 is 12, which
// have no names, so only those two are blamed; in the first case every value has a name and all
// seven are listed. Source 6 of start-mark is likewise sent although nameless, and it is the
// library that refuses.
TEST_F(Cli, AFailingCommandEndsTheRunWithItsLogLineAndStatusOne) {
  // The refusal names the step, the values sent (those without a name in the
  // header where there are such) and the library's code.
  const struct {
    EZmk Function;
    Lines Steps;
    std::string Line;
    std::string Says;
  } Cases[] = {
      {EZmk::Config,
       {"pins", "0", "0", "0", "0", "0", "0", "off"},
       "Параметры не установились, ошибка: -6",
       "крейт отказал в шаге «pins»: IO0 «0», IO1 «0», IO2 «0», IO3 «0», DIGOUT1 «0», DIGOUT2 "
       "«0», on|off «off»; ZMK_Config вернула -6"},
      {EZmk::Config,
       {"pins", "4", "dig_in2", "0", "0", "12", "0", "on"},
       "Параметры не установились, ошибка: -6",
       "крейт отказал в шаге «pins»: IO0 «4», DIGOUT1 «12»; ZMK_Config вернула -6"},
      {EZmk::StartSecondMark,
       {"seconds-start", "MARK_INTERNAL"},
       "Незапустились метки СЕКУНД!, ошибка: -7",
       "крейт отказал в шаге «seconds-start»: SOURCE «MARK_INTERNAL»; ZMK_StartSecondMark "
       "вернула -7"},
      {EZmk::StopSecondMark,
       {"seconds-stop"},
       "Неостановились метки секунд СТАРТ!, ошибка: 3",
       "крейт отказал в шаге «seconds-stop»; ZMK_StopSecondMark вернула 3"},
      {EZmk::MakeStartMark,
       {"start-mark", "6"},
       "Незапустилась метка СТАРТ!, ошибка: -2147483648",
       "крейт отказал в шаге «start-mark»: SOURCE «6»; ZMK_MakeStartMark вернула -2147483648"},
  };
  // The codes go with Cases by index, so the two lists must be kept in step. They include a
  // positive code, which is a failure as much as a negative one, and the lowest 32-bit number,
  // which must be printed with its sign and all its digits.
  const int32_t Codes[] = {-6, -6, -7, 3, INT32_MIN};
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const auto& Case = Cases[I];
    // Clears the calls and results of the case before. The crates are given again after the reset,
    // as SetUp does it, and the failing result is scripted last.
    Fake.Reset();
    Fake.SetCrates(Crates);
    Fake.Script(Case.Function, Codes[I]);
    Lines Arguments{"-c", "QX-1"};
    Arguments.insert(Arguments.end(), Case.Steps.begin(), Case.Steps.end());
    // Two more steps after the failing one. If the run went on, seconds-stop would show up as the
    // last call and info would write to the output; both are checked below.
    Arguments.insert(Arguments.end(), {"seconds-stop", "info"});
    const TRun R = Run(Arguments);
    EXPECT_EQ(R.Status, 1) << Case.Line;
    const Lines Err = SplitLines(R.Err);
    ASSERT_GE(Err.size(), 2u);
    // The log line of the controller comes first and the program's own message after it as the
    // very last line, so the two are read from the end.
    EXPECT_EQ(Err[Err.size() - 2], Case.Line);
    EXPECT_EQ(Err.back(), "qx_synch_cli: " + Case.Says + "; следующие шаги не выполнены");
    EXPECT_EQ(Fake.Calls.back().Function, Case.Function);  // nothing after it
    EXPECT_EQ(R.Out, "");
  }
}

// The refused step is put behind info and watch, which this crate does allow. Neither may run: the
// whole list of steps is checked against the crate before the first is carried out, so a crate is
// not left half set up.
TEST_F(Cli, PinAndMarkStepsOnACrateOutsideTheQxSeriesAreRefusedBeforeAnyIsSent) {
  for (const Lines& Steps :
       {Lines{"pins", "0", "0", "0", "0", "0", "0", "on"}, Lines{"seconds-start", "5"},
        Lines{"seconds-stop"}, Lines{"start-mark", "MARK_INTERNAL"}}) {
    Fake.Calls.clear();
    Lines Arguments{"-c", "a-2", "info", "watch", "1"};
    Arguments.insert(Arguments.end(), Steps.begin(), Steps.end());
    const TRun R = Run(Arguments);
    EXPECT_EQ(R.Status, 1) << Steps[0];
    // The series is known only after the crate has been opened and identified, so those calls are
    // made. Nothing is sent after them.
    EXPECT_EQ(CallsAfterScan(), (Lines{"Init", "Open", "GetCrateInfo"}));
    EXPECT_EQ(R.Out, "");  // no step ran, info neither
    EXPECT_EQ(SplitLines(R.Err).back(), "qx_synch_cli: крейт A-2 не серии QX: шаг «" + Steps[0] +
                                            "» для него недоступен; ни один шаг не выполнен");
  }
  // What the window shows for such a crate, the CLI gives too.
  const TRun R = Run({"-c", "A-2", "info", "watch", "1"});
  // Without a pin or mark step the same crate is accepted. The watch has no marks to see, so the
  // clock columns of its first sample are dashes; only the beginning is compared because the later
  // samples follow it.
  EXPECT_EQ(R.Status, 0);
  EXPECT_TRUE(
      R.Out.starts_with("Крейт: A-2\nТип: ZMK-A\nИнтерфейс: TCP/IP\nСерия QX: нет\n"
                        "0 2026-12-25T07:00:00.000Z 0 0 - - - -\n"))
      << R.Out;
}

// The command line is judged whole before the library is used. The cases cover missing and surplus
// words, unknown options, repeated options, values just past their bounds and negative numbers,
// which must be read as values and not taken for options.
TEST_F(Cli, UsageErrorsNameTheValueAndWhatIsAcceptedAndCallNothing) {
  const struct {
    Lines Arguments;
    std::string Says;
  } Cases[] = {
      {{}, "нужна команда: scan или -c SERIAL STEP..."},
      {{"info"}, "«info» без -c SERIAL"},
      {{"scan", "info"}, "после scan ничего не ожидается, дано «info»"},
      {{"--format", "xml", "scan"}, "неизвестный формат «xml»; допустимы: text, csv, json"},
      {{"--frobnicate", "scan"}, "неизвестный параметр «--frobnicate»"},
      {{"-c", "QX-1", "watch", "1", "-x"}, "неизвестный параметр «-x» после шага «watch»"},
      {{"-v"}, "неизвестный параметр «-v»"},
      // Qt's, for its own options, which the program takes none of.
      {{"--help-all"}, "неизвестный параметр «--help-all»"},
      {{"-d", "-c", "QX-1", "info"}, "--describe описывает крейты scan"},
      {{"-c"}, "-c"},
      {{"-c", "", "info"}, "пустой серийный номер"},
      {{"-c", "A", "-c", "B", "info"},
       "-c указан несколько раз: «A», «B»; один процесс, один крейт"},
      {{"--format", "csv", "--format=-1", "scan"}, "--format указан несколько раз: «csv», «-1»"},
      {{"-c", "QX-1", "scan"},
       "неизвестный шаг «scan»; шаги: info, pins, seconds-start, "
       "seconds-stop, start-mark, watch"},
      {{"-c", "QX-1", "pins", "0", "0", "0"},
       "шагу «pins IO0 IO1 IO2 IO3 DIGOUT1 DIGOUT2 on|off» недостаёт значений: дано 3 из 7"},
      {{"-c", "QX-1", "pins", "0", "FOO", "0", "0", "0", "0", "on"},
       "неизвестное значение «FOO» для IO1 в шаге «pins»; допустимы: DIG_IN1, DIG_IN2, DIGOUT, "
       "DEF_VAL или число от 0 до 65535"},
      {{"-c", "QX-1", "pins", "0", "0", "0", "0", "DIG_IN1", "0", "on"},
       "неизвестное значение «DIG_IN1» для DIGOUT1 в шаге «pins»; допустимы: CONST_LOW, "
       "CONST_HIGH, USERIO0, USERIO1, DIGIN1, DIGIN2, START_OUT, SECOND_OUT, DEFAULT или число "
       "от 0 до 65535"},
      {{"-c", "QX-1", "pins", "0", "0", "0", "0", "0", "65536", "on"}, "«65536» для DIGOUT2"},
      {{"-c", "QX-1", "pins", "0", "0", "0", "0", "0", "0", "2"},
       "неизвестное значение «2» для on|off в шаге «pins»; допустимы: off, on или число от 0 до 1"},
      {{"-c", "QX-1", "seconds-start", "70000"},
       "неизвестное значение «70000» для SOURCE в шаге «seconds-start»; допустимы: MARK_OFF, "
       "MARK_EXT_DIGIN1_RISE, MARK_EXT_DIGIN1_FALL, MARK_EXT_DIGIN2_RISE, MARK_EXT_DIGIN2_FALL, "
       "MARK_INTERNAL или число от 0 до 65535"},
      {{"-c", "QX-1", "start-mark", "on"}, "«on» для SOURCE в шаге «start-mark»"},
      {{"-c", "QX-1", "seconds-start"}, "недостаёт значений: дано 0 из 1"},
      {{"-c", "QX-1", "watch", "5x"}, "неверная длительность «5x» для DURATION в шаге «watch»"},
      {{"--interval", "0", "-c", "QX-1", "watch", "1"}, "неверный промежуток «0» для --interval"},
      {{"--interval", "25h", "-c", "QX-1", "watch", "1"}, "«25h» для --interval"},
      {{"--interval", "86400001ms", "-c", "QX-1", "watch", "1"}, "«86400001ms» для --interval"},
      {{"-o", "", "-c", "QX-1", "info"}, "пустое имя файла после -o"},
      {{"--metrics-file", "", "-c", "QX-1", "watch", "1"}, "пустое имя файла после --metrics-file"},
      {{"--metrics-file", "a.prom", "-c", "QX-1", "info"}, "а шагов watch нет"},
      {{"--metrics-file", "a.prom", "scan"}, "а scan их не даёт"},
      {{"--metrics-file", "a", "--metrics-file=b", "-c", "QX-1", "watch", "1"},
       "--metrics-file указан несколько раз: «a», «b»"},
      // The bound the message gives is the one the parser holds to.
      {{"-c", "QX-1", "watch", "4294967296"},
       "неверная длительность «4294967296» для DURATION в шаге «watch»; допустимы секунды (2, "
       "1.5) или число с единицей ms, s, m, h (500ms, 90s, 10m, 2h), целое число миллисекунд, не "
       "больше 4294967295 с"},
      // Negative numbers are values, not options.
      {{"-c", "QX-1", "info", "watch", "-1"},
       "неверная длительность «-1» для DURATION в шаге «watch»"},
      {{"-c", "QX-1", "pins", "-1", "0", "0", "0", "0", "0", "on"},
       "неизвестное значение «-1» для IO0 в шаге «pins»"},
      {{"--format", "-2", "scan"}, "неизвестный формат «-2»"},
  };
  // Says is searched for inside the message, as several cases give just its telling part. The
  // frame around it is the same for all: the program's name first and a pointer to the help as the
  // last line.
  for (const auto& Case : Cases) {
    Fake.Calls.clear();
    const TRun R = Run(Case.Arguments);
    // Status 2 is kept for a command line that cannot be carried out, so a script can tell it from
    // status 1, a run that began and failed.
    EXPECT_EQ(R.Status, 2) << Case.Says;
    EXPECT_TRUE(Fake.Calls.empty()) << Case.Says;
    EXPECT_EQ(R.Out, "");
    EXPECT_TRUE(R.Err.starts_with("qx_synch_cli: ")) << R.Err;
    EXPECT_NE(R.Err.find(Case.Says), std::string::npos) << R.Err;
    EXPECT_TRUE(R.Err.ends_with("\nСправка: qx_synch_cli --help\n")) << R.Err;
  }
}

// The other side of the usage errors: those refuse 4294967296 seconds and 65536, and here the
// largest values just below pass. A limit moved by one in the parser would fail one of the two
// tests.
TEST(StepParser, TheBoundsTheUsageMessagesGiveAreAccepted) {
  const auto Steps = ParseSteps({"watch", "4294967295", "start-mark", "65535", "pins", "65535", "0",
                                 "0", "0", "65535", "0", "1"});
  ASSERT_TRUE(std::holds_alternative<std::vector<TStep>>(Steps));
  const auto& Parsed = std::get<std::vector<TStep>>(Steps);
  // The product is 4294967295000, which does not fit 32 bits, so the multiplication is made in 64.
  EXPECT_EQ(Parsed[0].DurationMs, int64_t{4294967295} * 1000);
  EXPECT_EQ(Parsed[1].Source, 65535);
  EXPECT_EQ(Parsed[2].Pins.UserIO[0], 65535);
  EXPECT_EQ(Parsed[2].Pins.DigOut[0], 65535);
  EXPECT_EQ(Parsed[2].Pins.DigOutEn, 1);
}

// A prefix may be left off whole but not in part: USERIO_DIG_IN1 is refused, and so is
// MARK_MARK_INTERNAL, where it stands twice. Numbers are digits only, with leading zeros allowed
// and no sign, space or hex. A source of 10 passes without a name, while on|off ends at 1, so 2 is
// refused there. Names of one table are unknown to the others.
TEST(CodeTable, NamesInAnyCaseWithOrWithoutPrefixAndNumbersInRange) {
  const struct {
    const TCodeTable& Table;
    const char* Text;
    std::optional<uint16_t> Code;
  } Cases[] = {
      {TCodeTable::UserIo(), "DIG_IN1", 0},
      {TCodeTable::UserIo(), "dig_in2", 1},
      {TCodeTable::UserIo(), "Zmk_UserIO_DigOut", 2},
      {TCodeTable::UserIo(), "DEF_VAL", 3},
      {TCodeTable::UserIo(), "0", 0},
      {TCodeTable::UserIo(), "65535", 65535},
      {TCodeTable::UserIo(), "000012", 12},
      {TCodeTable::UserIo(), "65536", std::nullopt},
      {TCodeTable::UserIo(), "99999999999999999999", std::nullopt},
      {TCodeTable::UserIo(), "-1", std::nullopt},
      {TCodeTable::UserIo(), "+1", std::nullopt},
      {TCodeTable::UserIo(), "0x2", std::nullopt},
      {TCodeTable::UserIo(), " 1", std::nullopt},
      {TCodeTable::UserIo(), "", std::nullopt},
      {TCodeTable::UserIo(), "CONST_LOW", std::nullopt},
      {TCodeTable::UserIo(), "USERIO_DIG_IN1", std::nullopt},
      {TCodeTable::UserIo(), "DIG_IN1 ", std::nullopt},
      {TCodeTable::DigOut(), "const_low", 0},
      {TCodeTable::DigOut(), "CONST_HIGH", 1},
      {TCodeTable::DigOut(), "USERIO0", 2},
      {TCodeTable::DigOut(), "userio1", 3},
      {TCodeTable::DigOut(), "DIGIN1", 4},
      {TCodeTable::DigOut(), "DIGIN2", 5},
      {TCodeTable::DigOut(), "START_OUT", 6},
      {TCodeTable::DigOut(), "SECOND_OUT", 7},
      {TCodeTable::DigOut(), "ZMK_DIGOUT_DEFAULT", 8},
      {TCodeTable::DigOut(), "DIG_IN1", std::nullopt},
      {TCodeTable::DigOut(), "ENABLED", std::nullopt},
      {TCodeTable::MarkSource(), "MARK_OFF", 0},
      {TCodeTable::MarkSource(), "mark_ext_digin1_rise", 1},
      {TCodeTable::MarkSource(), "EXT_DIGIN1_FALL", 2},
      {TCodeTable::MarkSource(), "MARK_EXT_DIGIN2_RISE", 3},
      {TCodeTable::MarkSource(), "Ext_Digin2_Fall", 4},
      {TCodeTable::MarkSource(), "internal", 5},
      {TCodeTable::MarkSource(), "MARK_MARK_INTERNAL", std::nullopt},
      {TCodeTable::MarkSource(), "10", 10},
      {TCodeTable::Enable(), "on", 1},
      {TCodeTable::Enable(), "OFF", 0},
      {TCodeTable::Enable(), "enabled", 1},
      {TCodeTable::Enable(), "ZMK_DIGOUT_DISABLED", 0},
      {TCodeTable::Enable(), "1", 1},
      {TCodeTable::Enable(), "2", std::nullopt},
      {TCodeTable::Enable(), "yes", std::nullopt},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Case.Table.Read(Case.Text), Case.Code) << Case.Text;
}

// Compares the help with the tables the parser itself uses, so a step or a code name added there
// without a line in the help fails here. Neither help nor version makes a library call.
TEST_F(Cli, HelpListsEveryStepAndEveryCodeNameAndVersionItsNumber) {
  const TRun R = Run({"--help"});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Err, "");
  EXPECT_TRUE(Fake.Calls.empty());
  // The line feed and two spaces tie the name to the start of a help line; a mention of the step
  // in the middle of some sentence would not do.
  for (const std::string& Step : StepNames())
    EXPECT_NE(R.Out.find("\n  " + Step), std::string::npos) << Step;
  for (const auto* Table :
       {&TCodeTable::UserIo(), &TCodeTable::DigOut(), &TCodeTable::MarkSource()})
    for (const auto& Entry : Table->Names())
      EXPECT_NE(R.Out.find("  " + std::to_string(Entry.Code) + "  " + Entry.Name + "\n"),
                std::string::npos)
          << Entry.Name;
  for (const char* Text : {"--crate", "--format", "on|off", "IO0 IO1 IO2 IO3 DIGOUT1 DIGOUT2"})
    EXPECT_NE(R.Out.find(Text), std::string::npos) << Text;

  // The version and the file the functions were bound from: here the fake, in this program.
  for (const char* Option : {"--version", "-V"}) {
    // The number is the one main sets below for the tests. The second line names the library file
    // that was bound, which must not be empty even though the functions come from the fake.
    const TRun V = Run({Option});
    EXPECT_EQ(V.Status, 0);
    EXPECT_EQ(V.Out, "qx_synch_cli 9.8.7\nбиблиотека крейтов: " + BoundLibraryFile() + "\n");
    EXPECT_FALSE(BoundLibraryFile().empty());
  }
}

// From each wake-up on, the open crate shows the counts the function gives
// for the time of the watch; the first sample sees the record as opened (0).
void CountsFollow(TScriptedClock& Clock, std::function<uint32_t(int64_t)> Counts) {
  // Replaces any hook the clock had. Counts is copied into the hook, since the hook is used after
  // this function has returned; the clock is held by reference and must live as long as it may
  // wake. The number the function gives holds the second marks in its low 16 bits and the start
  // marks in its high 16.
  Clock.OnWake = [&Clock, Counts](int64_t Ms) {
    TFakeZmk::Get().SetMarkCounters(Counts(Ms));
    (void)Clock;
  };
}

// Two seconds at the default interval give 21 samples, at 0, 100 and so on up to 2000 ms. At 0 ms
// the hook has not run yet, so the start count is 0; it is 2 from the first wake-up on. CSV and
// JSON end with a summary record, while text leaves the summary to the error stream.
TEST_F(Cli, WatchSamplesEveryHundredMillisecondsForItsSecondsInEachFormat) {
  // Marks seen running from the first change (1 at 1000 ms): until then the
  // clock's columns are empty.
  const struct {
    const char* Format;
    std::string Header, First, Second, Last, Summary;
  } Cases[] = {
      {"text", "", "0 2026-12-25T07:00:00.000Z 0 0 - - - -",
       "100 2026-12-25T07:00:00.100Z 0 2 - - - -", "2000 2026-12-25T07:00:02.000Z 2 2 2 0 0 -", ""},
      {"csv", CsvHeader.substr(0, CsvHeader.size() - 1),
       "sample,QX-1,0,0,0" + NoCrate + ",2026-12-25T07:00:00.000Z,,,," + NoEvent,
       "sample,QX-1,100,0,2" + NoCrate + ",2026-12-25T07:00:00.100Z,,,," + NoEvent,
       "sample,QX-1,2000,2,2" + NoCrate + ",2026-12-25T07:00:02.000Z,2,0,0," + NoEvent,
       "summary,QX-1,2000,2,,,,,,,,,,,,2026-12-25T07:00:02.000Z,2,0,0,,,,,,,,21,0,0,0,0,0,0,0,0,0,"
       "0,"
       "0,complete"},
      {"json", "",
       "{\"record\":\"sample\",\"serial\":\"QX-1\",\"ms\":0,\"utc\":\"2026-12-25T07:00:00.000Z\","
       "\"seconds\":0,\"starts\":0,\"expected\":null,\"drift\":null,\"behind\":null}",
       "{\"record\":\"sample\",\"serial\":\"QX-1\",\"ms\":100,\"utc\":\"2026-12-25T07:00:00.100Z\","
       "\"seconds\":0,\"starts\":2,\"expected\":null,\"drift\":null,\"behind\":null}",
       "{\"record\":\"sample\",\"serial\":\"QX-1\",\"ms\":2000,\"utc\":\"2026-12-25T07:00:02."
       "000Z\","
       "\"seconds\":2,\"starts\":2,\"expected\":2,\"drift\":0,\"behind\":0}",
       "{\"record\":\"summary\",\"serial\":\"QX-1\",\"ms\":2000,\"utc\":\"2026-12-25T07:00:02."
       "000Z\",\"samples\":21,\"faults\":0,\"seconds\":2,\"expected\":2,\"drift\":0,\"behind\":0,"
       "\"missing\":0,\"double\":0,\"stall\":0,\"backwards\":0,\"rate\":0,\"no_marks\":0,"
       "\"worst_drift\":0,\"missed\":0,\"pauses\":0,\"paused_ms\":0,\"end\":\"complete\"}"},
  };
  for (const auto& Case : Cases) {
    // Hides the fixture's clock, which would have kept the time of the case before, so that every
    // format starts at 0 ms.
    TScriptedClock Clock;
    // Two start marks in the high half, and in the low half one second mark for each full second:
    // 0 up to 900 ms, 1 from 1000 ms, 2 at 2000 ms.
    CountsFollow(Clock, [](int64_t Ms) { return (2u << 16) | static_cast<uint32_t>(Ms / 1000); });
    const TRun R = ::Run({"--format", Case.Format, "-c", "QX-1", "watch", "2"}, Clock);
    EXPECT_EQ(R.Status, 0) << R.Err;
    Lines Out = SplitLines(R.Out);
    if (!Case.Header.empty()) {
      ASSERT_FALSE(Out.empty());
      EXPECT_EQ(Out[0], Case.Header);
      // Takes the CSV header off so that the sample at index N is the one at N times 100 ms in all
      // three formats.
      Out.erase(Out.begin());
    }
    // 0 to 2000 ms, both ends included, then the summary in CSV and JSON.
    ASSERT_EQ(Out.size(), Case.Summary.empty() ? 21u : 22u) << R.Out;
    EXPECT_EQ(Out[0], Case.First);
    EXPECT_EQ(Out[1], Case.Second);
    EXPECT_EQ(Out[20], Case.Last);
    if (!Case.Summary.empty()) {
      EXPECT_EQ(Out[21], Case.Summary);
    }
    EXPECT_TRUE(R.Err.ends_with(
        "qx_synch_cli: итог: отсчётов 21 за 2000 мс; сбоев счёта секунд 0: пропусков 0, лишних 0, "
        "остановок 0, откатов 0, неверного хода 0, запусков без меток 0; расхождение с часами в "
        "конце 0, наибольшее 0\n"))
        << R.Err;
  }
}

// Drives the watch without the command line, on a controller the test has set up itself: the
// crates must be scanned before one can be selected by its position. The observer is called once
// per sample, after the detector has taken that sample in.
TEST_F(Cli, AWatchHandsItsDetectorToAnObserverAfterEachSample) {
  struct : ILogSink {
    void Add(const std::string&) override {}
  } Log;
  TCrateController Controller(Log);
  Controller.ScanCrates();
  ASSERT_TRUE(Controller.SelectCrate(0));
  CountsFollow(Clock, [](int64_t Ms) { return static_cast<uint32_t>(Ms / 1000); });
  std::FILE* File = std::tmpfile();
  ASSERT_NE(File, nullptr);
  std::vector<std::pair<int, int64_t>> Seen;  // samples and expected count, as each was judged
  {
    TDataOutput Output(File, EFormat::Csv);
    TWatch Watch(Controller, Output, Clock, [](const std::string&) {});
    Watch.OnSample([&Seen](const THealthDetector& Health, const TSampleRecord&) {
      // Records -1 as long as no marks are known to run, since there is no expected count to speak
      // of until then.
      Seen.emplace_back(Health.Samples(), Health.Running() ? Health.Expected() : -1);
    });
    // Watches 2000 ms at 100 ms steps. The inner block ends the output's life before ReadBack
    // closes the file it writes to.
    EXPECT_EQ(Watch.Run(2000, 100, false, std::nullopt), TWatch::EEnd::Complete);
  }
  ASSERT_EQ(Seen.size(), 21u);
  // The tenth sample, at 900 ms, comes before any mark. The eleventh, at 1000 ms, sees the count
  // go from 0 to 1, and the clock starts from that value. At 2000 ms one second more makes it 2.
  EXPECT_EQ(Seen[9], (std::pair<int, int64_t>{10, -1}));
  EXPECT_EQ(Seen[10], (std::pair<int, int64_t>{11, 1}));
  EXPECT_EQ(Seen.back(), (std::pair<int, int64_t>{21, 2}));
  EXPECT_TRUE(SplitLines(ReadBack(File)).back().ends_with(",complete"));
}

// 65537 is 65536 + 1, so it must be written as 1. Written in full it would stand beside a count of
// 1 and look like a drift of 65536 marks, while the drift given is 0.
TEST(DataOutput, TheExpectedCountIsWrittenAtSixteenBitsAsTheCountIs) {
  // The detector counts on past 65535; the data give the count as the crate does.
  TSampleRecord Sample;
  Sample.Ms = 3000;
  Sample.UtcMs = 1798182003000;
  Sample.Seconds = 1;
  Sample.Running = true;
  Sample.Expected = 65537;
  const struct {
    EFormat Format;
    std::string Line;
  } Cases[] = {
      {EFormat::Text, "3000 2026-12-25T07:00:03.000Z 1 0 1 0 0 -"},
      {EFormat::Csv,
       "sample,QX-1,3000,1,0" + NoCrate + ",2026-12-25T07:00:03.000Z,1,0,0," + NoEvent},
      {EFormat::Json,
       "{\"record\":\"sample\",\"serial\":\"QX-1\",\"ms\":3000,\"utc\":\"2026-12-25T07:00:03."
       "000Z\",\"seconds\":1,\"starts\":0,\"expected\":1,\"drift\":0,\"behind\":0}"},
  };
  for (const auto& Case : Cases) {
    std::FILE* File = std::tmpfile();
    ASSERT_NE(File, nullptr);
    {
      // The block ends the output before the file is read back and closed. The serial is set first
      // because a sample record carries none of its own.
      TDataOutput Output(File, Case.Format);
      Output.SetSampledSerial("QX-1");
      ASSERT_TRUE(Output.Sample(Sample));
    }
    const Lines Out = SplitLines(ReadBack(File));
    ASSERT_FALSE(Out.empty());
    // The last line is taken because CSV puts its header in front of the record; the other two
    // formats write just the one line.
    EXPECT_EQ(Out.back(), Case.Line);
  }
}

// The first column of each line.
Lines FirstColumn(const std::string& Text) {
  // In the text format a sample begins with its time, so this gives the times of a watch. A line
  // without a space is kept whole.
  Lines Column;
  for (const std::string& Line : SplitLines(Text)) Column.push_back(Line.substr(0, Line.find(' ')));
  return Column;
}

// A watch samples at every multiple of the interval and once more at its end, even when the end is
// no multiple: 0.35 s gives 300 and then 350, and 1 s at 400 ms gives 800 and then 1000. With an
// interval longer than the watch just the two ends are left: 0.05 h is 180000 ms, far below 24 h.
TEST_F(Cli, DurationsAndIntervalsTakeFractionsAndUnits) {
  const struct {
    Lines Arguments;
    Lines Ms;
  } Cases[] = {
      {{"watch", "0.35"}, {"0", "100", "200", "300", "350"}},
      {{"watch", "350ms"}, {"0", "100", "200", "300", "350"}},
      {{"--interval", "250ms", "watch", "1"}, {"0", "250", "500", "750", "1000"}},
      {{"--interval", "0.4", "watch", "1s"}, {"0", "400", "800", "1000"}},
      {{"--interval", "1m", "watch", "0.05h"}, {"0", "60000", "120000", "180000"}},
      // The bounds --interval takes.
      {{"--interval", "1ms", "watch", "0.003"}, {"0", "1", "2", "3"}},
      {{"--interval", "24h", "watch", "0.05h"}, {"0", "180000"}},
  };
  for (const auto& Case : Cases) {
    TScriptedClock Clock;
    Lines Arguments{"-c", "QX-1"};
    Arguments.insert(Arguments.end(), Case.Arguments.begin(), Case.Arguments.end());
    const TRun R = ::Run(Arguments, Clock);
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(FirstColumn(R.Out), Case.Ms) << Case.Arguments.back();
  }
}

// The dates are picked for the places where calendar arithmetic slips: the epoch itself, the leap
// day of 2000, a year divisible by 400, the last millisecond of a day, and the first moment of
// 2100.
TEST(Escaping, UtcTimesInIso8601WithMilliseconds) {
  const struct {
    int64_t Ms;
    const char* Text;
  } Cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {951782400123, "2000-02-29T00:00:00.123Z"},
      {1798243199999, "2026-12-25T23:59:59.999Z"},
      {4102444800000, "2100-01-01T00:00:00.000Z"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(UtcText(Case.Ms), Case.Text);
}

// A value is accepted when it comes to whole milliseconds, however it is written: 1.0000 passes,
// 0.0001 does not. The bound holds after the unit is applied: 71582788.25 m is exactly 4294967295
// s, while 1193047 h is 4294969200 s and too long. 3000000000000 h would be about 1.08e19 ms, past
// what 64 signed bits hold, and must be refused and not wrap. Unlike code names, units are lower
// case only.
TEST(Duration, SecondsFractionsAndUnitsInWholeMilliseconds) {
  const struct {
    const char* Text;
    std::optional<int64_t> Ms;
  } Cases[] = {
      {"0", 0},
      {"2", 2000},
      {"1.5", 1500},
      {"0.001", 1},
      {"1.0000", 1000},
      {"90s", 90000},
      {"500ms", 500},
      {"10m", 600000},
      {"1.5m", 90000},
      {"2h", 7200000},
      {"0.0001", std::nullopt},  // not a whole millisecond
      {"1.5ms", std::nullopt},
      {"4294967295", MaxDurationMs},
      {"4294967295000ms", MaxDurationMs},
      {"71582788.25m", MaxDurationMs},
      {"4294967294.999", MaxDurationMs - 1},
      {"4294967295.001", std::nullopt},
      {"4294967296", std::nullopt},
      {"3000000000000h", std::nullopt},  // past what milliseconds of it could hold
      {"1193047h", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {".5", std::nullopt},
      {"5.", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1e3", std::nullopt},
      {"5 s", std::nullopt},
      {"5S", std::nullopt},
      {"5sec", std::nullopt},
      {"1:30", std::nullopt},
  };
  for (const auto& Case : Cases) EXPECT_EQ(ReadDurationMs(Case.Text), Case.Ms) << Case.Text;
}

TEST_F(Cli, ALateSampleDelaysNoOtherAndMissedOnesAreNotMadeUp) {
  int Sleeps = 0;
  // The third sleep, due at 300 ms, ends at 550. The samples due at 400 and 500 have gone by and
  // are left out; the next is at 600, back on the original grid and not at 650. A watch that
  // counted its interval from each wake-up would drift with every delay.
  Clock.Late = [&Sleeps] { return ++Sleeps == 3 ? 250ms : 0ms; };
  const TRun R = Run({"-c", "QX-1", "watch", "1"});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(FirstColumn(R.Out),
            (Lines{"0", "100", "200", "550", "600", "700", "800", "900", "1000"}));
}

TEST_F(Cli, AMissedSecondMarkIsOneFaultAndTheDataShowTheCountBehindToTheEnd) {
  // One mark a second from the start, but the one due at 3 s never comes.
  CountsFollow(Clock, [](int64_t Ms) {
    // The count is 2 from 2000 ms, still 2 at 3000, and 3 at 4000. From the change at 2000 to the
    // one at 4000 is 2000 ms for one mark, so one is missing. The count stays one short of the
    // clock from then on, which must not be reported again each second.
    return static_cast<uint32_t>(Ms < 3000 ? Ms / 1000 : Ms / 1000 - 1);
  });
  const TRun R = Run({"-c", "QX-1", "seconds-start", "MARK_INTERNAL", "watch", "6"});
  EXPECT_EQ(R.Status, 0);
  const Lines Err = SplitLines(R.Err);
  const std::string Report =
      "qx_synch_cli: 4000 мс: пропущено меток секунд: 1; счёт 2 → 3 за 2000 мс; по часам "
      "ожидалось 4, расхождение -1";
  // Searched for among the lines, as its place between the log and the summary is not what is
  // tested here.
  ASSERT_NE(std::find(Err.begin(), Err.end(), Report), Err.end()) << R.Err;
  EXPECT_EQ(Err.back(),
            "qx_synch_cli: итог: отсчётов 61 за 6000 мс; сбоев счёта секунд 1: пропусков 1, "
            "лишних 0, остановок 0, откатов 0, неверного хода 0, запусков без меток 0; "
            "расхождение с часами в конце -1, наибольшее -1; пропущено меток: 1");
  // Reported when it happened: the samples up to then were already written.
  // Overdue from 3300 ms on (the grace after its second).
  const Lines Out = SplitLines(R.Out);
  // Sixty-one samples with no header, so the sample at index N is the one at N times 100 ms.
  ASSERT_EQ(Out.size(), 61u);
  EXPECT_EQ(Out[32], "3200 2026-12-25T07:00:03.200Z 2 0 2 0 0 -");
  EXPECT_EQ(Out[33], "3300 2026-12-25T07:00:03.300Z 2 0 3 -1 1 -");
  // The columns after the two counts are the expected count, the drift, the marks overdue and the
  // verdict. At 3300 ms one mark is overdue but there is no fault yet. At 4000 ms the count moves:
  // the fault is named once, overdue goes back to 0, and the drift of -1 stays to the end.
  EXPECT_EQ(Out[40], "4000 2026-12-25T07:00:04.000Z 3 0 4 -1 0 missing");
  EXPECT_EQ(Out[60], "6000 2026-12-25T07:00:06.000Z 5 0 6 -1 0 -");
}

TEST_F(Cli, HealthEventsAreRecordsOfTheirOwnInJson) {
  // A mark every 1.5 s: a whole mark behind the clock at the third.
  CountsFollow(Clock, [](int64_t Ms) { return static_cast<uint32_t>(Ms / 1500); });
  const TRun R = Run({"--format", "json", "-c", "QX-1", "seconds-start", "5", "watch", "5"});
  EXPECT_EQ(R.Status, 0);
  const Lines Out = SplitLines(R.Out);
  // Fifty-one samples, one event and one summary. The steady slowness is a single fault of the
  // kind rate; it is not also counted as a missing mark at each step.
  ASSERT_EQ(Out.size(), 53u) << R.Out;
  EXPECT_EQ(
      Out[45],
      "{\"record\":\"sample\",\"serial\":\"QX-1\",\"ms\":4500,\"utc\":\"2026-12-25T07:00:04.500Z\","
      "\"seconds\":3,\"starts\":0,\"expected\":4,\"drift\":-1,\"behind\":0}");
  // The event comes right after the sample that caused it and has the same time and counts, so a
  // reader going line by line can join the two. Its marks value has a sign: -1 is one behind.
  EXPECT_EQ(
      Out[46],
      "{\"record\":\"event\",\"serial\":\"QX-1\",\"ms\":4500,\"utc\":\"2026-12-25T07:00:04.500Z\","
      "\"seconds\":3,\"expected\":4,\"drift\":-1,\"event\":\"rate\",\"fault\":true,\"from\":2,"
      "\"span_ms\":3000,\"text\":\"4500 мс: метки секунд идут медленнее часов: за 3000 мс отстали "
      "на "
      "целую метку; по часам ожидалось 4, расхождение -1\",\"marks\":-1}");
  EXPECT_EQ(Out.back(),
            "{\"record\":\"summary\",\"serial\":\"QX-1\",\"ms\":5000,\"utc\":\"2026-12-25T07:00:05."
            "000Z\",\"samples\":51,\"faults\":1,\"seconds\":3,\"expected\":4,\"drift\":-1,"
            "\"behind\":0,\"missing\":0,\"double\":0,\"stall\":0,\"backwards\":0,\"rate\":1,"
            "\"no_marks\":0,\"worst_drift\":-2,\"missed\":0,\"pauses\":0,\"paused_ms\":0,"
            "\"end\":\"complete\"}");
  EXPECT_NE(R.Err.find("qx_synch_cli: 4500 мс: метки секунд идут медленнее часов"),
            std::string::npos);
}

// The count misses the mark due at 3 s, and the fault shows at 4000 ms, when the next one comes.
// The run ends there, with six seconds of the watch and a whole step still to go.
TEST_F(Cli, FailOnFaultEndsTheRunAtTheFaultWithStatusThree) {
  CountsFollow(Clock, [](int64_t Ms) {
    return static_cast<uint32_t>(Ms < 3000 ? Ms / 1000 : Ms / 1000 - 1);
  });
  const TRun R = Run({"--fail-on-fault", "--format", "csv", "-c", "QX-1", "seconds-start", "5",
                      "watch", "10", "seconds-stop"});
  // Status 3 means the crate's count was at fault. It is told apart from 1, a failed step, and 2,
  // a wrong command line.
  EXPECT_EQ(R.Status, 3);
  const Lines Out = SplitLines(R.Out);
  ASSERT_EQ(Out.size(), 44u) << R.Out;  // the header, 0 to 4000 ms, the fault, the summary
  // The header takes index 0, so in CSV the sample at 4000 ms is at 41 and not at 40. The sample
  // and the event are both written before the run ends, and the summary closes the data with the
  // word fault.
  EXPECT_EQ(Out[41], "sample,QX-1,4000,3,0" + NoCrate + ",2026-12-25T07:00:04.000Z,4,-1,0,missing" +
                         NoEvent);
  EXPECT_EQ(Out[42],
            "event,QX-1,4000,3,,,,,,,,,,,,2026-12-25T07:00:04.000Z,4,-1,,,missing,yes,2,2000,"
            "\"4000 мс: пропущено меток секунд: 1; счёт 2 → 3 за 2000 мс; по часам ожидалось 4, "
            "расхождение -1\",1,,,,,,,,,,,,,");
  EXPECT_EQ(
      Out.back(),
      "summary,QX-1,4000,3,,,,,,,,,,,,2026-12-25T07:00:04.000Z,4,-1,0,,,,,,,,41,1,1,0,0,0,0,0,"
      "-1,1,0,0,fault");
  // The steps after the watch are not carried out, so the marks the run started are left running
  // on the crate.
  EXPECT_EQ(Fake.Count(EZmk::StopSecondMark), 0);
  const Lines Err = SplitLines(R.Err);
  ASSERT_GE(Err.size(), 3u);
  EXPECT_EQ(Err[Err.size() - 2],
            "qx_synch_cli: сбой счёта секунд при --fail-on-fault: работа завершена с кодом 3");
  EXPECT_TRUE(Err[Err.size() - 3].starts_with("qx_synch_cli: итог: отсчётов 41 за 4000 мс"));

  // Without the option the same run goes on to its end.
  Fake.Calls.clear();
  // Here the watch goes on past 4000 ms to its end at 5 s, the fault stays in the report, the
  // status is 0 and the step after the watch is sent.
  const TRun Going = Run({"-c", "QX-1", "seconds-start", "5", "watch", "5", "seconds-stop"});
  EXPECT_EQ(Going.Status, 0);
  EXPECT_EQ(Fake.Count(EZmk::StopSecondMark), 1);
}

TEST_F(Cli, TheProgramsOwnPauseIsReportedAsItsOwnAndNotAsTheCrates) {
  // The process stood for 3 s after the sample at 2000 ms: the sample due at
  // 2100 was taken at 5100 and saw the count as the library last wrote it.
  int Sleeps = 0;
  // Sleep 21 is the one due at 2100 ms, so it ends at 5100. The samples due in between are not
  // made up: 22 up to and including this one and 19 from 5200 to 7000 ms make the 41 counted
  // below.
  Clock.Late = [&Sleeps] { return ++Sleeps == 21 ? 3000ms : 0ms; };
  Clock.OnWake = [this](int64_t Ms) {
    // At the moment of waking the crate still shows the count of 2 from before the pause, and from
    // the next sample on the right one. Judged as usual this would be a stall followed by a jump
    // of three marks, neither of them the crate's doing.
    Fake.SetMarkCounters(static_cast<uint32_t>(Ms == 5100 ? 2 : Ms / 1000));
  };
  const TRun R = Run({"-c", "QX-1", "seconds-start", "5", "watch", "7"});
  EXPECT_EQ(R.Status, 0);
  const Lines Out = SplitLines(R.Out);
  ASSERT_EQ(Out.size(), 41u) << R.Out;
  // Not judged: it shows what the clock makes of the stale count.
  EXPECT_EQ(Out[21], "5100 2026-12-25T07:00:05.100Z 2 0 4 -2 2 pause");
  // The count is back in line with the clock, so nothing of the pause remains: the drift is 0, and
  // the jump from 2 to 5 is no fault.
  EXPECT_EQ(Out[22], "5200 2026-12-25T07:00:05.200Z 5 0 5 0 0 -");
  const Lines Err = SplitLines(R.Err);
  EXPECT_EQ(Err[Err.size() - 2],
            "qx_synch_cli: 5100 мс: программа сама стояла 3000 мс (приостановлена или машина не "
            "давала ей работать); счёт крейта за это время не оценивается");
  EXPECT_EQ(Err.back(),
            "qx_synch_cli: итог: отсчётов 41 за 7000 мс; сбоев счёта секунд 0: пропусков 0, "
            "лишних 0, остановок 0, откатов 0, неверного хода 0, запусков без меток 0; "
            "расхождение с часами в конце 0, наибольшее 0; программа сама стояла 1 раз, всего "
            "3000 мс");
}

// The watch takes a sample every 100 ms, so the first one past the two and a half seconds is at
// 2600 ms. MARK_OFF as the source does not count as starting marks, and a seconds-stop before the
// watch takes the expectation away; an info in between does not. With no start in the run the
// crate may simply have no marks, so silence is no fault.
TEST_F(Cli, MarksStartedByTheRunMustShowWithinTwoAndAHalfSeconds) {
  // The count never moves: a fault only where the run itself started the marks.
  const struct {
    Lines Steps;
    bool Reported;
  } Cases[] = {
      {{"seconds-start", "MARK_INTERNAL", "watch", "3"}, true},
      {{"seconds-start", "1", "info", "watch", "3"}, true},
      {{"seconds-start", "MARK_OFF", "watch", "3"}, false},
      {{"seconds-start", "5", "seconds-stop", "watch", "3"}, false},
      {{"watch", "3"}, false},
  };
  for (const auto& Case : Cases) {
    Lines Arguments{"-c", "QX-1"};
    Arguments.insert(Arguments.end(), Case.Steps.begin(), Case.Steps.end());
    const TRun R = Run(Arguments);
    EXPECT_EQ(R.Status, 0);
    const bool Reported =
        R.Err.find(
            "qx_synch_cli: 2600 мс: метки секунд запущены 2600 мс назад, но ни одной нет; "
            "счёт стоит на 0\n") != std::string::npos;
    EXPECT_EQ(Reported, Case.Reported) << Case.Steps[1] << "\n" << R.Err;
    // The summary must agree with the message: one fault where it was reported and none where it
    // was not. This also catches a fault of another kind that the search above would not see.
    EXPECT_NE(R.Err.find(Case.Reported ? "сбоев счёта секунд 1:" : "сбоев счёта секунд 0:"),
              std::string::npos)
        << R.Err;
    // Holds for every case, with or without a fault: no change of the count was ever seen, so the
    // summary has no drift to give and says so.
    EXPECT_TRUE(R.Err.ends_with("; метки секунд не шли\n")) << R.Err;
  }
}

TEST_F(Cli, ADoubleMarkAndACountGoingBackAreReportedTheWrapIsNot) {
  // From 0 as opened: back across zero, the wrap, one on, two on in one sample, back.
  const std::vector<std::pair<int64_t, uint32_t>> Script = {
      {1000, 65535}, {2000, 0}, {3000, 1}, {3100, 3}, {4000, 2}};
  // The sample at 1000 ms sees 0 become 65535, a step back by one and not 65535 marks at once.
  // From 65535 to 0 at 2000 ms is the 16-bit wrap, one mark forward, and must stay silent. At 3100
  // ms two marks come within 100 ms. At 4000 ms the count falls from 3 to 2.
  CountsFollow(Clock, [Script](int64_t Ms) {
    uint32_t Value = 0;
    // The last entry whose time has come wins, so the entries must stand in order of time. Before
    // the first one the count is 0, as it was when the crate was opened.
    for (const auto& [At, Count] : Script)
      if (Ms >= At) Value = Count;
    return Value;
  });
  const TRun R = Run({"-c", "QX-1", "watch", "5"});
  EXPECT_EQ(R.Status, 0);
  Lines Reports;
  // Leaves the controller's log lines out, so that the comparison holds exactly what the program
  // itself said, in order and with nothing extra.
  for (const std::string& Line : SplitLines(R.Err))
    if (Line.starts_with("qx_synch_cli: ")) Reports.push_back(Line);
  EXPECT_EQ(
      Reports,
      (Lines{"qx_synch_cli: 1000 мс: счёт меток секунд пошёл назад (0 → 65535)",
             "qx_synch_cli: 3100 мс: лишних меток секунд: 2; счёт 1 → 3 за 100 мс; по часам "
             "ожидалось 1, расхождение +2",
             "qx_synch_cli: 4000 мс: счёт меток секунд пошёл назад (3 → 2); по часам ожидалось 1, "
             "расхождение +1",
             "qx_synch_cli: итог: отсчётов 51 за 5000 мс; сбоев счёта секунд 3: пропусков 0, "
             "лишних 1, остановок 0, откатов 2, неверного хода 0, запусков без меток 0; "
             "расхождение с часами в конце 0, наибольшее +2; пропущено меток: 1"}))
      << R.Err;
}

// A field of each health event in CSV and JSON, by the event's name.
std::vector<std::pair<std::string, std::string>> EventFields(const std::string& Format,
                                                             const std::string& Out,
                                                             const std::string& Column) {
  // Returns a pair for each event record: its name and the value of Column. Samples, summaries and
  // the CSV header are passed over. A quoted JSON value keeps its quotes, so the expected values
  // for JSON have them too.
  std::vector<std::pair<std::string, std::string>> Found;
  const Lines Rows = SplitLines(Out);
  const auto& Columns = TDataOutput::Columns();
  for (const std::string& Row : Rows) {
    if (Format == "csv") {
      // The text, which may hold commas, is the last column.
      Lines Fields;
      size_t Start = 0;
      // Cuts at every comma without looking at quotes. An event's text can hold commas, so only
      // columns that stand before the text come out right, such as event and from; a column behind
      // it would be read from the wrong place.
      for (size_t I = 0; I + 1 < Columns.size(); ++I) {
        const size_t Comma = Row.find(',', Start);
        Fields.push_back(Row.substr(Start, Comma - Start));
        Start = Comma + 1;
      }
      if (Fields[0] != "event") continue;
      // Finds the field by the name in the header list and not by a fixed number, so a column
      // added in front does no harm. The name has to be one of the columns.
      const auto At = [&](std::string_view Name) {
        return Fields[std::find(Columns.begin(), Columns.end(), Name) - Columns.begin()];
      };
      Found.emplace_back(At("event"), At(Column));
    } else {
      if (!Row.starts_with("{\"record\":\"event\",")) continue;
      const auto Value = [&](const std::string& Name) {
        // A key that the record does not have gives an empty string. The 3 added to the name's
        // length covers its two quotes and the colon, and the value ends at the next comma or
        // closing brace, so a text with commas in it would be cut short.
        const size_t At = Row.find("\"" + Name + "\":");
        if (At == std::string::npos) return std::string();
        const size_t From = At + Name.size() + 3;
        return Row.substr(From, Row.find_first_of(",}", From) - From);
      };
      Found.emplace_back(Value("event"), Value(Column));
    }
  }
  return Found;
}

TEST_F(Cli, HealthEventsInCsvAndJsonSayWhereTheCountCameFrom) {
  // Back across zero, one on, two on in one sample, back.
  const std::vector<std::pair<int64_t, uint32_t>> Script = {
      {1000, 65535}, {2000, 0}, {3000, 1}, {3100, 3}, {4000, 2}};
  const struct {
    const char* Format;
    std::vector<std::pair<std::string, std::string>> From;
  } Cases[] = {
      {"csv", {{"backwards", "0"}, {"double", "1"}, {"backwards", "3"}}},
      {"json", {{"\"backwards\"", "0"}, {"\"double\"", "1"}, {"\"backwards\"", "3"}}},
  };
  for (const auto& Case : Cases) {
    TScriptedClock Clock;
    CountsFollow(Clock, [Script](int64_t Ms) {
      uint32_t Value = 0;
      for (const auto& [At, Count] : Script)
        if (Ms >= At) Value = Count;
      return Value;
    });
    const TRun R = ::Run({"--format", Case.Format, "-c", "QX-1", "watch", "5"}, Clock);
    EXPECT_EQ(R.Status, 0);
    // The from value is the count before the step: 0 before 65535, 1 before 3, and 3 before 2, the
    // same in both formats.
    auto From = EventFields(Case.Format, R.Out, "from");
    // Only a count's step has a place it came from.
    std::erase_if(From, [](const auto& Event) {
      // Looks for the word inside the name instead of comparing, because the JSON names still have
      // their quotes around them.
      return Event.first.find("backwards") == std::string::npos &&
             Event.first.find("double") == std::string::npos;
    });
    EXPECT_EQ(From, Case.From) << R.Out;
  }
}

// A watch of 0 has no end of its own and runs until it is interrupted. The request comes during
// the wake-up at 2500 ms and no sample is taken there, so the last one is at 2400. The interrupt
// ends the watch but not the run: seconds-stop is still sent and the status is 0, so marks the run
// started can be stopped again.
TEST_F(Cli, CtrlCEndsAWatchWithItsSummaryAndTheStepsAfterItRun) {
  CountsFollow(Clock, [](int64_t Ms) {
    if (Ms >= 2500) Interrupt::Request();
    return static_cast<uint32_t>(Ms / 1000);
  });
  const TRun R = Run({"-c", "QX-1", "seconds-start", "5", "watch", "0", "seconds-stop"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(SplitLines(R.Out).size(), 25u);  // 0 to 2400 ms
  const Lines Err = SplitLines(R.Err);
  EXPECT_EQ(Err[Err.size() - 2],
            "qx_synch_cli: итог: отсчётов 25 за 2400 мс; сбоев счёта секунд 0: пропусков 0, "
            "лишних 0, остановок 0, откатов 0, неверного хода 0, запусков без меток 0; "
            "расхождение с часами в конце 0, наибольшее 0");
  EXPECT_EQ(Err.back(), "СТОП СЕКУНД!!!!");
  EXPECT_EQ(Fake.Calls.back().Function, EZmk::StopSecondMark);

  // The data end with the summary, which says the signal ended the watch.
  for (const char* Format : {"csv", "json"}) {
    // The request of the run before is still set and would end this watch at once.
    Interrupt::Clear();
    // The fixture's clock already stands at 2500 ms, where the hook would ask for the interrupt at
    // the first wake-up.
    TScriptedClock Fresh;
    CountsFollow(Fresh, [](int64_t Ms) {
      if (Ms >= 2500) Interrupt::Request();
      return static_cast<uint32_t>(Ms / 1000);
    });
    const TRun Data =
        ::Run({"--format", Format, "-c", "QX-1", "seconds-start", "5", "watch", "0"}, Fresh);
    EXPECT_EQ(Data.Status, 0) << Data.Err;
    const Lines Out = SplitLines(Data.Out);
    ASSERT_FALSE(Out.empty());
    EXPECT_TRUE(Out.back().starts_with(std::string(Format) == "csv" ? "summary,QX-1,2400,2,"
                                                                    : "{\"record\":\"summary\""))
        << Out.back();
    EXPECT_TRUE(
        Out.back().ends_with(std::string(Format) == "csv" ? ",signal" : "\"end\":\"signal\"}"))
        << Out.back();
  }
}

#ifdef __linux__
// The crate library's thread may take a process's signal while the watch's
// thread holds the signals off; handed on, it is still the sender's, so the
// second copy timeout(1) sends is the first signal again, not a second one.
TEST(Interrupt, ASignalAnotherThreadTookIsStillItsSenders) {
  // The body forks, starts a thread and changes signal masks. In this style the death test runs in
  // a freshly started copy of the test program, so it does not depend on what earlier tests left
  // in this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto TwoCopies = [] {
    Interrupt::Install();
    Interrupt::BeginWatch();
    // Holds the sender back: it sends its second signal only after a byte has come through, when
    // the other thread is ready to take it. Both signals must come from the same process, or they
    // would not be two copies from one sender.
    int Go[2];
    if (pipe(Go) != 0) _exit(2);
    const pid_t Watch = getpid();
    const pid_t Sender = fork();
    // The child only sends, and leaves by _exit so that it does not run the exit work of the test
    // program it was copied from.
    if (Sender == 0) {
      char Byte;
      kill(Watch, SIGINT);
      if (read(Go[0], &Byte, 1) != 1) _exit(1);
      kill(Watch, SIGINT);
      _exit(0);
    }
    // The first comes to this thread, the only one, and ends the watch.
    if (Interrupt::SleepUntil(std::chrono::steady_clock::now() + 20s)) _exit(3);
    sigset_t Set;
    sigemptyset(&Set);
    sigaddset(&Set, SIGINT);
    // From here on this thread cannot take the signal, so the system has to give the second one to
    // the other thread. It must be done before that thread is made and before the byte is written.
    pthread_sigmask(SIG_BLOCK, &Set, nullptr);
    std::atomic<bool> Ready{false}, Done{false};
    std::thread Library([&] {
      // A new thread takes over the mask of the one that made it, so the signal is blocked here
      // too until this line. Ready is set only after it: a signal sent earlier would find no
      // thread to take it.
      pthread_sigmask(SIG_UNBLOCK, &Set, nullptr);
      Ready = true;
      while (!Done) usleep(1000);
    });
    while (!Ready) usleep(1000);
    // The second comes to the other thread, which hands it on.
    if (write(Go[1], "", 1) != 1) _exit(4);
    waitpid(Sender, nullptr, 0);
    sigset_t Pending;
    // The signal shows as pending here once it has been handed on to this thread, which still
    // blocks it. The wait gives up after 5000 turns of a millisecond, so a signal that is never
    // handed on cannot hang the test.
    for (int I = 0; I < 5000 && (sigpending(&Pending), !sigismember(&Pending, SIGINT)); ++I)
      usleep(1000);
    usleep(100000);
    Done = true;
    Library.join();
    // The pending copy is delivered at this point. Code 0 needs two things: the process must live
    // through it, and the request made by the first signal must still stand. A process killed by
    // the signal would not count as having exited with a code at all.
    pthread_sigmask(SIG_UNBLOCK, &Set, nullptr);
    std::exit(Interrupt::Requested() ? 0 : 5);
  };
  EXPECT_EXIT(TwoCopies(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(Cli, AFailedListingIsAFailedStepWithItsCodeAndNoCrateIsTrusted) {
  // Each of the three calls is made to fail once, and the message has to name that one and its
  // code. The same is asked of a plain scan, a JSON scan, a described scan and a run with -c.
  for (const auto& [Function, Name] :
       {std::pair(EZmk::Init, "ZMK_Init"), std::pair(EZmk::Open, "ZMK_Open"),
        std::pair(EZmk::GetCrates, "ZMK_GetCrates")}) {
    for (const Lines& Arguments :
         {Lines{"scan"}, Lines{"--format", "json", "scan"}, Lines{"-d", "scan"},
          Lines{"-c", "QX-1", "info", "seconds-start", "5"}}) {
      Fake.Reset();
      Fake.SetCrates(Crates);  // the list is written all the same
      Fake.Script(Function, -9);
      const TRun R = Run(Arguments);
      EXPECT_EQ(R.Status, 1) << Name << " " << Arguments[0];
      EXPECT_EQ(R.Out, "") << Name;
      const Lines Err = SplitLines(R.Err);
      ASSERT_FALSE(Err.empty());
      EXPECT_TRUE(Err.back().starts_with(std::string("qx_synch_cli: список крейтов не получен: ") +
                                         Name + " вернула -9"))
          << R.Err;
      // The listing makes all four of its calls even when the first of them fails, so Close is not
      // left out. The serials written in spite of the failure are not used: QX-1 is among them,
      // and yet it is not opened.
      EXPECT_EQ(Fake.CallNames(), ScanCalls) << Name;  // nothing opened
    }
  }
}

// Even info and watch, which any crate allows, do not run when the crate cannot say what it is.
// The three formats are tried because a record with an empty or unknown type must not slip out in
// any of them.
TEST_F(Cli, AFailedIdentificationIsAFailedStepNotAnUnknownCrate) {
  for (const Lines& Steps :
       {Lines{"info"}, Lines{"pins", "0", "0", "0", "0", "0", "0", "on"}, Lines{"watch", "1"}}) {
    for (const char* Format : {"text", "json", "csv"}) {
      Fake.Reset();
      Fake.SetCrates(Crates);
      Fake.Script(EZmk::GetCrateInfo, -9);
      Lines Arguments{"--format", Format, "-c", "QX-1"};
      Arguments.insert(Arguments.end(), Steps.begin(), Steps.end());
      const TRun R = Run(Arguments);
      EXPECT_EQ(R.Status, 1) << Steps[0];
      EXPECT_EQ(R.Out, "");
      EXPECT_EQ(SplitLines(R.Err).back(),
                "qx_synch_cli: крейт «QX-1» не опознан: ZMK_GetCrateInfo вернула -9; ни один шаг "
                "не выполнен");
      // Refusing pins with the message about the series would be a wrong reason: the type was not
      // read, so nothing is known about the series.
      EXPECT_EQ(R.Err.find("не серии QX"), std::string::npos) << R.Err;
      EXPECT_EQ(CallsAfterScan(), (Lines{"Init", "Open", "GetCrateInfo"}));
    }
  }
}

TEST_F(Cli, ADescribedScanOpensEachCrateAndTellsWhatItIs) {
  Fake.SetCrates({{"QX-1", 30, 1}, {"A-2", 10, 2}, {"DOWN", 31, 2, -9}, {"ODD", 40, 7}});
  // Makes the fake library declare itself a simulation. Every record then says so, including the
  // one for the crate that does not open, so made-up crates cannot be taken for real ones in any
  // format.
  Fake.StandInMark = true;
  const struct {
    const char* Format;
    std::string Out;
  } Cases[] = {
      {"text",
       "QX-1: ZMK-C, USB, серия QX, имитация\nA-2: ZMK-A, TCP/IP, не серии QX, имитация\n"
       "DOWN: не открылся (ZMK_Open: -9), имитация\n"
       "ODD: неизвестный (код 40), неизвестный (код 7), не серии QX, имитация\n"},
      {"csv", CsvHeader + "crate,QX-1,,,,yes,30,ZMK_TYPE_C,ZMK-C,1,ZMK_IFACE_USB,USB,yes,,,,,,,,,,,"
                          ",,,,,,,,,,,,,,,\n"
                          "crate,A-2,,,,yes,10,ZMK_TYPE_A,ZMK-A,2,ZMK_IFACE_TCPIP,TCP/"
                          "IP,no,,,,,,,,,,,,,,,,,,,,,,,,,,\n"
                          "crate,DOWN,,,,yes,,,,,,,,ZMK_Open,-9,,,,,,,,,,,,,,,,,,,,,,,,\n"
                          "crate,ODD,,,,yes,40,,неизвестный (код 40),7,,неизвестный (код "
                          "7),no,,,,,,,,,,,,,,,,,,,,,,,,,,\n"},
      {"json",
       "{\"record\":\"crate\",\"serial\":\"QX-1\",\"simulated\":true,\"type_code\":30,\"type_"
       "name\":"
       "\"ZMK_TYPE_C\",\"type\":\"ZMK-C\",\"interface_code\":1,\"interface_name\":\"ZMK_IFACE_"
       "USB\","
       "\"interface\":\"USB\",\"qx\":true}\n"
       "{\"record\":\"crate\",\"serial\":\"A-2\",\"simulated\":true,\"type_code\":10,\"type_name\":"
       "\"ZMK_TYPE_A\",\"type\":\"ZMK-A\",\"interface_code\":2,\"interface_name\":"
       "\"ZMK_IFACE_TCPIP\",\"interface\":\"TCP/IP\",\"qx\":false}\n"
       "{\"record\":\"crate\",\"serial\":\"DOWN\",\"simulated\":true,\"failed_call\":\"ZMK_Open\","
       "\"code\":-9}\n"
       "{\"record\":\"crate\",\"serial\":\"ODD\",\"simulated\":true,\"type_code\":40,\"type_name\":"
       "null,\"type\":\"неизвестный (код 40)\",\"interface_code\":7,\"interface_name\":null,"
       "\"interface\":\"неизвестный (код 7)\",\"qx\":false}\n"},
  };
  for (const auto& Case : Cases) {
    const TRun R = Run({"scan", "--describe", "--format", Case.Format});
    // A crate that does not open is a fact about it, not a failed scan.
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, Case.Out);
    const Lines Err = SplitLines(R.Err);
    EXPECT_NE(std::find(Err.begin(), Err.end(),
                        "qx_synch_cli: крейт «DOWN» не открылся: ZMK_Open вернула -9"),
              Err.end())
        << R.Err;
  }
  // A crate that opens but is not identified.
  Fake.Script(EZmk::GetCrateInfo, 0);
  Fake.Script(EZmk::GetCrateInfo, -4);
  const TRun R = Run({"-d", "scan"});
  EXPECT_EQ(SplitLines(R.Out)[1], "A-2: не опознан (ZMK_GetCrateInfo: -4), имитация");
  EXPECT_NE(R.Err.find("qx_synch_cli: крейт «A-2» не опознан: ZMK_GetCrateInfo вернула -4\n"),
            std::string::npos)
      << R.Err;
}

// What is kept is what a user who asked for quiet still has to know: health faults, the summary
// and the reason of a failure. The count stays at 0 after seconds-start, so a health message is
// bound to come within the three seconds.
TEST_F(Cli, QuietKeepsTheControllersLinesOffStderrButNotTheProgramsOwn) {
  CountsFollow(Clock, [](int64_t) { return 0u; });
  TRun R = Run({"-q", "-c", "QX-1", "seconds-start", "5", "watch", "3"});
  EXPECT_EQ(R.Status, 0);
  for (const std::string& Line : SplitLines(R.Err))
    EXPECT_TRUE(Line.starts_with("qx_synch_cli: ")) << Line;
  EXPECT_NE(R.Err.find("но ни одной нет"), std::string::npos) << R.Err;  // health
  EXPECT_NE(R.Err.find("итог:"), std::string::npos) << R.Err;
  EXPECT_EQ(SplitLines(R.Out).size(), 31u);

  Fake.Script(EZmk::Config, -6);
  R = Run({"--quiet", "-c", "QX-1", "pins", "0", "0", "0", "0", "0", "0", "on"});
  EXPECT_EQ(R.Status, 1);
  // Compared whole, so the controller's own line about the same refusal is shown to be missing.
  // Without the option it would stand before this one, as the test of failing commands has it.
  EXPECT_EQ(R.Err,
            "qx_synch_cli: крейт отказал в шаге «pins»: IO0 «0», IO1 «0», IO2 «0», IO3 «0», "
            "DIGOUT1 «0», DIGOUT2 «0», on|off «on»; ZMK_Config вернула -6; следующие шаги не "
            "выполнены\n");
}

// The first serial, shown raw, would print a second line that looks like the type line of info.
// Text output and messages therefore write the control characters as \x and two hex digits. CSV
// keeps the bytes inside quotes and JSON escapes them, so a reader gets the exact serial back.
TEST_F(Cli, SerialsWithControlCharactersStayOneLineAndCsvAndJsonCarryThemExactly) {
  // A newline could forge a log line; CR, ESC, DEL and a backslash as well.
  Fake.SetCrates({{"A\n\xD2\xE8\xEF: X", 30, 1}, {"B\rC", 30, 1}, {"E\x1b[2J\x7f\\", 30, 1}});
  TRun R = Run({"scan"});
  EXPECT_EQ(R.Out, "A\\x0AТип: X\nB\\x0DC\nE\\x1B[2J\\x7F\\\n");
  EXPECT_EQ(R.Err,
            "Нашёлся крейт: A\\x0AТип: X\nНашёлся крейт: B\\x0DC\n"
            "Нашёлся крейт: E\\x1B[2J\\x7F\\\nВсего крейтов: 3\n");
  R = Run({"--format", "csv", "scan"});
  EXPECT_EQ(R.Out, CsvHeader +
                       "crate,\"A\nТип: "
                       "X\",,,,no,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\ncrate,\"B\rC\",,,,no,,,,,,,,,,,"
                       ",,,,,,,,,,,,,,,,,,,,,,\n"
                       "crate,\"E\x1b[2J\x7f\\\",,,,no,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n");
  R = Run({"--format", "json", "scan"});
  EXPECT_EQ(R.Out,
            "{\"record\":\"crate\",\"serial\":\"A\\u000aТип: X\",\"simulated\":false}\n"
            "{\"record\":\"crate\",\"serial\":\"B\\u000dC\",\"simulated\":false}\n"
            "{\"record\":\"crate\",\"serial\":\"E\\u001b[2J\\u007f\\\\\",\"simulated\":false}\n");
  // The program's own messages name it escaped too, typed or listed.
  R = Run({"-c", "b\rc", "info", "seconds-stop"});
  // The serial typed with a real carriage return still finds the crate. The escaped form is for
  // showing only and is not what is matched.
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_TRUE(R.Out.starts_with("Крейт: B\\x0DC\n")) << R.Out;
  R = Run({"-c", "Z\n", "info"});
  EXPECT_EQ(SplitLines(R.Err).back(),
            "qx_synch_cli: крейт «Z\\x0A» не найден; найдены: A\\x0AТип: X, B\\x0DC, "
            "E\\x1B[2J\\x7F\\");
}

// Each row gives one text in the three notations. Visible leaves a backslash single so that a
// Windows path stays readable, and JSON doubles it. Bytes that are not UTF-8 are shown one by one
// in Visible, become one replacement character each in JSON, where they cannot stand, and go
// unchanged into CSV. CSV quotes a field for a comma, a quote or an ASCII control character.
TEST(Escaping, TextShowsWhatATerminalWouldHideJsonEscapesItAndCsvQuotesIt) {
  const struct {
    std::string Text, Visible, Json, Csv;
  } Cases[] = {
      {"plain ЦЕХ", "plain ЦЕХ", "\"plain ЦЕХ\"", "plain ЦЕХ"},
      {"\t\x01", "\\x09\\x01", "\"\\u0009\\u0001\"", "\"\t\x01\""},
      // The last control character of C0, and the printable ones beside C0 and DEL.
      {"\x1f", "\\x1F", "\"\\u001f\"", "\"\x1f\""},
      {" ~", " ~", "\" ~\"", " ~"},
      {"\xC2\x85|\xE2\x80\xAE|\xE2\x80\xA8|\xEF\xBB\xBF", "\\u0085|\\u202E|\\u2028|\\uFEFF",
       "\"\\u0085|\\u202e|\\u2028|\\ufeff\"", "\xC2\x85|\xE2\x80\xAE|\xE2\x80\xA8|\xEF\xBB\xBF"},
      {"\xFF\xC3", "\\xFF\\xC3", "\"\\ufffd\\ufffd\"", "\xFF\xC3"},  // not UTF-8
      {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\"\\ufffd\\ufffd\\ufffd\"",
       "\xED\xA0\x80"},  // a surrogate
      {"\"\\", "\"\\", "\"\\\"\\\\\"", "\"\"\"\\\""},
      {"a,b", "a,b", "\"a,b\"", "\"a,b\""},
      {"C:\\lib\\zmkapi.dll", "C:\\lib\\zmkapi.dll", "\"C:\\\\lib\\\\zmkapi.dll\"",
       "C:\\lib\\zmkapi.dll"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(Visible(Case.Text), Case.Visible) << Case.Visible;
    EXPECT_EQ(JsonString(Case.Text), Case.Json) << Case.Visible;
    EXPECT_EQ(CsvField(Case.Text), Case.Csv) << Case.Visible;
  }
}

// No value means there is no such file, which the tests must tell from a file that is there but
// empty. ReadBack closes the stream.
std::optional<std::string> FileText(const std::string& Path) {
  std::FILE* File = std::fopen(Path.c_str(), "rb");
  if (!File) return std::nullopt;
  return ReadBack(File);
}

// An earlier result must not be lost to a run that has nothing to put in its place. The failures
// come from every stage: command line, listing, opening, identification, and the first step that
// is sent. In the last case the run succeeds but has no data to write, and the file must stay as
// well.
TEST_F(Cli, ARunThatFailsBeforeItsFirstRecordLeavesTheOutputFileAsItWas) {
  const std::string Path = ::testing::TempDir() + "qx_synch_cli_kept.csv";
  const std::string Kept = "record,serial\ncrate,YESTERDAY\n";
  const struct {
    Lines Arguments;
    std::function<void(TFakeZmk&)> Script;
    int Status;
  } Cases[] = {
      {{"-c", "NOSUCH", "info"}, nullptr, 1},
      {{"-c", "down", "info"},
       [](TFakeZmk& F) {
         F.SetCrates({{"DOWN", 30, 2, -9}});
       },
       1},
      {{"-c", "QX-1", "info"}, [](TFakeZmk& F) { F.Script(EZmk::GetCrateInfo, -9); }, 1},
      {{"scan"}, [](TFakeZmk& F) { F.Script(EZmk::GetCrates, -9); }, 1},
      {{"-c", "QX-1", "pins", "0", "0", "0", "0", "0", "0", "off", "info"},
       [](TFakeZmk& F) { F.Script(EZmk::Config, -6); },
       1},
      {{"-c", "QX-1", "seconds-start", "5", "watch", "1"},
       [](TFakeZmk& F) { F.Script(EZmk::StartSecondMark, -7); },
       1},
      {{"-c", "A-2", "info", "seconds-start", "5"}, nullptr, 1},
      {{"-c", "QX-1", "watch", "5x"}, nullptr, 2},
      {{"--format", "csv", "-c", "QX-1", "info", "--bogus"}, nullptr, 2},
      // No record at all: nothing to put in its place.
      {{"-c", "QX-1", "seconds-stop"}, nullptr, 0},
  };
  // Run once with an earlier file in place and once without one. The first shows that the file is
  // not emptied, the second that an empty one is not left behind.
  for (const bool Existed : {true, false}) {
    for (const auto& Case : Cases) {
      Fake.Reset();
      Fake.SetCrates(Crates);
      if (Case.Script) Case.Script(Fake);
      // Removed in both rounds, so a file that a case wrongly made does not pass for the next
      // case's starting point.
      std::remove(Path.c_str());
      if (Existed) {
        std::FILE* File = std::fopen(Path.c_str(), "wb");
        ASSERT_NE(File, nullptr) << Path;
        std::fputs(Kept.c_str(), File);
        std::fclose(File);
      }
      Lines Arguments{"-o", Path, "--format", "csv"};
      Arguments.insert(Arguments.end(), Case.Arguments.begin(), Case.Arguments.end());
      const TRun R = Run(Arguments);
      const std::string Named = ::testing::PrintToString(Case.Arguments);
      EXPECT_EQ(R.Status, Case.Status) << Named << "\n" << R.Err;
      EXPECT_EQ(R.Out, "");
      EXPECT_EQ(FileText(Path), Existed ? std::optional(Kept) : std::nullopt) << Named;
    }
  }
  // The first record makes the file, whatever fails after it.
  Fake.Reset();
  Fake.SetCrates(Crates);
  Fake.Script(EZmk::StopSecondMark, 3);
  // The record of info is written before seconds-stop fails. The run has status 1, and the file
  // holds the header and that record: data already given are not taken back.
  const TRun R = Run({"-o", Path, "--format", "csv", "-c", "QX-1", "info", "seconds-stop"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(FileText(Path), CsvHeader +
                                "crate,QX-1,,,,no,30,ZMK_TYPE_C,ZMK-C,1,ZMK_IFACE_USB,USB,yes,,,,,,"
                                ",,,,,,,,,,,,,,,,,,,,\n");
  std::remove(Path.c_str());
  // "-" is stdout, as other tools read it.
  const TRun Dash = Run({"-o", "-", "-c", "QX-1", "info"});
  // The data come back through the captured stream, and the last check shows that no file named
  // "-" was made in the working folder.
  EXPECT_EQ(Dash.Status, 0);
  EXPECT_EQ(Dash.Out, "Крейт: QX-1\nТип: ZMK-C\nИнтерфейс: USB\nСерия QX: да\n");
  EXPECT_EQ(FileText("-"), std::nullopt);
}

#ifndef _WIN32
TEST_F(Cli, AClosedPipeEndsTheOutputQuietlyAndTheSetUpGoesOn) {
  int Ends[2];
  ASSERT_EQ(pipe(Ends), 0);
  // With no reader left, writing to the other end fails at once. The signal that goes with it is
  // ignored in main below; otherwise it would end the whole test program here.
  close(Ends[0]);
  std::FILE* Out = fdopen(Ends[1], "w");
  // The watch has no end of its own, and nobody interrupts it: it ends because its output is gone.
  // The stream is the test's own, so it is closed here and Out of the result is empty. The step
  // after the watch is still sent, and the status is 0, since a reader that stops reading is no
  // failure.
  const TRun R = ::Run({"-c", "QX-1", "info", "watch", "0", "seconds-stop"}, Clock, Out);
  std::fclose(Out);
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Err.find("не удалось"), std::string::npos) << R.Err;
  EXPECT_EQ(Fake.Calls.back().Function, EZmk::StopSecondMark);
}
#endif

std::string FileText(const QString& Path) {
  // Reads through Qt for paths given as QString. A missing file gives a text no metrics file would
  // have, so a comparison fails with a readable message.
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return "(none)";
  return File.readAll().toStdString();
}

// The value of the first line that begins with Series.
std::string Value(const std::string& Text, const std::string& Series) {
  // The value is what follows the last space, so a space inside a label does no harm. Series is
  // only the beginning of a line: it should end in the opening brace where one name begins
  // another, as qx_synch_second_marks does qx_synch_second_marks_expected. The HELP and TYPE lines
  // begin with # and do not match.
  for (const std::string& Line : SplitLines(Text))
    if (Line.starts_with(Series)) return Line.substr(Line.rfind(' ') + 1);
  return "(missing)";
}

TEST_F(Cli, TheMetricsFileIsReplacedOnceASecondAndAtTheEndWithTheDetectorsFigures) {
  QTemporaryDir Dir;
  const QString Path = Dir.filePath("qx.prom");
  const std::string Running = "qx_synch_watch_running{", Stamp = "qx_synch_last_sample_timestamp";
  int Checked = 0;
  // The mark due at 3 s never comes. What a collector would find at each
  // wake-up: the sample of the last whole second, the watch running.
  Clock.OnWake = [&](int64_t Ms) {
    Fake.SetMarkCounters(static_cast<uint32_t>(Ms < 3000 ? Ms / 1000 : Ms / 1000 - 1));
    const std::string Text = FileText(Path);
    // The hook runs before the sample of its own wake-up, so the newest sample so far is 100 ms
    // old, and the file is from the last whole second up to that one. At 1000 ms this gives 900 /
    // 1000 = 0, the file of the start; at 1100 ms it gives 1000.
    const int64_t Written = (Ms - 100) / 1000 * 1000;
    EXPECT_EQ(Value(Text, Stamp), std::to_string(1798182000 + Written / 1000) + ".000") << Ms;
    EXPECT_EQ(Value(Text, Running), "1") << Ms;
    ++Checked;
  };
  const TRun R = Run({"--metrics-file", Path.toStdString(), "-q", "-c", "QX-1", "seconds-start",
                      "5", "watch", "4.5"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  // 4500 ms at 100 ms each are 45 wake-ups. This shows that the checks inside the hook did run; a
  // hook that was never called would fail nothing.
  EXPECT_EQ(Checked, 45);
  EXPECT_EQ(SplitLines(R.Out).size(), 46u);  // the record is whole beside it
  const std::string Crate = "{serial=\"QX-1\",type=\"ZMK-C\"}";
  // The state after the watch: running is 0, and the time is that of the last sample at 4.5 s,
  // although this is no whole second. The count is 3 where the clock expects 4, so the drift is -1
  // with one fault of the kind missing. Kinds without a fault are listed at 0.
  EXPECT_EQ(FileText(Path),
            "# HELP qx_synch_info The program and the crate library of the watch.\n"
            "# TYPE qx_synch_info gauge\n"
            "qx_synch_info{serial=\"QX-1\",type=\"ZMK-C\",version=\"9.8.7\",library=\"" +
                TMetricsFile::LabelValue(BoundLibraryFile()) +
                "\",simulated=\"false\"} 1\n"
                "# HELP qx_synch_watch_running 1 while the watch runs, 0 after its end.\n"
                "# TYPE qx_synch_watch_running gauge\n"
                "qx_synch_watch_running" +
                Crate +
                " 0\n"
                "# HELP qx_synch_last_sample_timestamp_seconds Wall time of the watch's last "
                "sample, seconds since 1970-01-01 UTC.\n"
                "# TYPE qx_synch_last_sample_timestamp_seconds gauge\n"
                "qx_synch_last_sample_timestamp_seconds" +
                Crate +
                " 1798182004.500\n"
                "# HELP qx_synch_second_marks The crate's second-mark count as read.\n"
                "# TYPE qx_synch_second_marks gauge\n"
                "qx_synch_second_marks" +
                Crate +
                " 3\n"
                "# HELP qx_synch_start_marks The crate's start-mark count as read.\n"
                "# TYPE qx_synch_start_marks gauge\n"
                "qx_synch_start_marks" +
                Crate +
                " 0\n"
                "# HELP qx_synch_second_marks_expected The second-mark count the clock expects, "
                "once marks run.\n"
                "# TYPE qx_synch_second_marks_expected gauge\n"
                "qx_synch_second_marks_expected" +
                Crate +
                " 4\n"
                "# HELP qx_synch_drift_marks The second-mark count less the count the clock "
                "expects, once marks run.\n"
                "# TYPE qx_synch_drift_marks gauge\n"
                "qx_synch_drift_marks" +
                Crate +
                " -1\n"
                "# HELP qx_synch_health_faults_total Health faults of the second-mark count in "
                "this watch, by kind.\n"
                "# TYPE qx_synch_health_faults_total counter\n"
                "qx_synch_health_faults_total{serial=\"QX-1\",type=\"ZMK-C\",kind=\"missing\"} 1\n"
                "qx_synch_health_faults_total{serial=\"QX-1\",type=\"ZMK-C\",kind=\"double\"} 0\n"
                "qx_synch_health_faults_total{serial=\"QX-1\",type=\"ZMK-C\",kind=\"stall\"} 0\n"
                "qx_synch_health_faults_total{serial=\"QX-1\",type=\"ZMK-C\",kind=\"backwards\"} "
                "0\n"
                "qx_synch_health_faults_total{serial=\"QX-1\",type=\"ZMK-C\",kind=\"rate\"} 0\n"
                "qx_synch_health_faults_total{serial=\"QX-1\",type=\"ZMK-C\",kind=\"no_marks\"} 0\n"
                "# HELP qx_synch_program_pauses_total Times the program itself stood too long to "
                "judge the count, in this watch.\n"
                "# TYPE qx_synch_program_pauses_total counter\n"
                "qx_synch_program_pauses_total" +
                Crate + " 0\n");
  // Nothing of the writes is left beside it.
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"qx.prom"});
}

TEST_F(Cli, BeforeMarksAreKnownToRunTheFileHasNoExpectationAndNoDrift) {
  QTemporaryDir Dir;
  const QString Path = Dir.filePath("qx.prom");
  // The count stays at 0, so no mark is ever seen. The two figures that need a running clock are
  // left out and not written as 0, which would read as marks in perfect step.
  const TRun R = Run({"--metrics-file", Path.toStdString(), "-c", "QX-1", "watch", "0.5"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  const std::string Text = FileText(Path);
  EXPECT_EQ(Value(Text, "qx_synch_second_marks{"), "0");
  EXPECT_EQ(Value(Text, "qx_synch_drift_marks{"), "(missing)");
  EXPECT_EQ(Value(Text, "qx_synch_second_marks_expected{"), "(missing)");
  // The description of the figure is there even while it has no value.
  EXPECT_NE(Text.find("# TYPE qx_synch_drift_marks gauge\n"), std::string::npos);
}

TEST_F(Cli, AMetricsFileThatCannotBeMadeEndsTheRunBeforeTheCrateIsTouched) {
  QTemporaryDir Dir;
  // A file in a folder that does not exist, and a path that is itself a folder. Neither can be
  // written, and that must come out before the listing, not after the crate has been set up and
  // its marks started.
  for (const QString& Path : {Dir.filePath("missing/qx.prom"), Dir.path()}) {
    Fake.Calls.clear();
    const TRun R = Run({"--metrics-file", Path.toStdString(), "-c", "QX-1", "watch", "1"});
    EXPECT_EQ(R.Status, 1);
    EXPECT_TRUE(Fake.Calls.empty());
    EXPECT_TRUE(R.Err.starts_with("qx_synch_cli: не удалось записать метрики в «" +
                                  Path.toStdString() + "»: "))
        << R.Err;
    EXPECT_EQ(R.Out, "");
  }
}

TEST_F(Cli, AMetricsWriteThatKeepsFailingIsAFailedRunAndTheRecordGoesOn) {
  // The folder goes away at 1.5 s; it comes back at 4.5 s or not at all.
  const struct {
    // A time of -1 is never reached, so in the second case the folder stays away.
    int64_t BackAtMs;
    int Status;
  } Cases[] = {{4500, 0}, {-1, 1}};
  for (const auto& Case : Cases) {
    QTemporaryDir Top;
    const QString Folder = Top.filePath("textfile"), Path = Folder + "/qx.prom";
    ASSERT_TRUE(QDir().mkpath(Folder));
    TScriptedClock Clock;
    Clock.OnWake = [&](int64_t Ms) {
      Fake.SetMarkCounters(static_cast<uint32_t>(Ms / 1000));
      // The writes at 2, 3 and 4 s fail in both cases. With the folder back at 4.5 s the one at 5
      // s succeeds, so a passing trouble is neither reported nor a failure. The count itself runs
      // true, so no health fault mixes into the status.
      if (Ms == 1500) QDir(Folder).removeRecursively();
      if (Ms == Case.BackAtMs) QDir().mkpath(Folder);
    };
    const TRun R = ::Run({"--metrics-file", Path.toStdString(), "-q", "-c", "QX-1", "seconds-start",
                          "5", "watch", "8", "seconds-stop"},
                         Clock);
    EXPECT_EQ(R.Status, Case.Status) << R.Err;
    // All 81 samples from 0 to 8000 ms are there in both cases: metrics that cannot be written do
    // not cost the record a line.
    EXPECT_EQ(SplitLines(R.Out).size(), 81u);
    EXPECT_EQ(Fake.Count(EZmk::StopSecondMark), 1) << "the steps after the watch run";
    const std::string Said = "qx_synch_cli: не удалось записать метрики в «" + Path.toStdString();
    const size_t At = R.Err.find(Said);
    if (Case.Status == 0) {
      EXPECT_EQ(At, std::string::npos) << R.Err;
      EXPECT_EQ(Value(FileText(Path), "qx_synch_watch_running{"), "0");
    } else {
      ASSERT_NE(At, std::string::npos) << R.Err;
      // The search goes on behind the first find. The failure is met again every second, but the
      // message is given once.
      EXPECT_EQ(R.Err.find(Said, At + 1), std::string::npos) << "said once: " << R.Err;
    }
    // The check of StopSecondMark counts recorded calls, so the second case would otherwise find
    // two.
    Fake.Calls.clear();
  }
}

// The tab and the Cyrillic letters pass unchanged. These are not the rules of JsonString, which
// escapes a tab, so the two cannot stand in for each other.
TEST(MetricsFile, LabelValuesEscapeBackslashQuoteAndLineFeedOnly) {
  EXPECT_EQ(TMetricsFile::LabelValue("QX-1"), "QX-1");
  EXPECT_EQ(TMetricsFile::LabelValue("C:\\zmk\\zmkapi.dll"), "C:\\\\zmk\\\\zmkapi.dll");
  EXPECT_EQ(TMetricsFile::LabelValue("A\"B\nC\tЦЕХ"), "A\\\"B\\nC\tЦЕХ");
}

#ifdef __linux__
// Everything a pipe (read without waiting) holds now.
std::string Drained(int Descriptor) {
  // Needs a descriptor that does not wait. The loop ends when read finds nothing and returns an
  // error; on a waiting descriptor that call would hang as long as the writing end is open.
  std::string Text;
  char Buffer[65536];
  for (ssize_t Got; (Got = read(Descriptor, Buffer, sizeof Buffer)) > 0;)
    Text.append(Buffer, static_cast<size_t>(Got));
  return Text;
}

TEST(ConsoleWriter, NothingIsWrittenAfterARecordASignalTore) {
  int Ends[2];
  ASSERT_EQ(pipe(Ends), 0);
  // Set for the reading end only, so that Drained can return. The writing end still waits when the
  // pipe is full, and that wait is what the signal has to cut.
  fcntl(Ends[0], F_SETFL, O_NONBLOCK);
  std::FILE* Out = fdopen(Ends[1], "w");
  TConsoleWriter Writer(Out);
  // The watch is ending, and a tick cuts every write that waits on the full pipe.
  struct sigaction Tick = {}, Before;
  // A handler that does nothing, installed without flags. It keeps the timer's signal from ending
  // the process, and without the flag for restarting a waiting write returns to its caller instead
  // of going on by itself.
  Tick.sa_handler = [](int) {};
  sigaction(SIGALRM, &Tick, &Before);
  Interrupt::Request();
  // First after 20 ms and then every 20 ms. Repeating matters, since a single tick could fall
  // between two writes and leave the next one waiting for good.
  itimerval Every{{0, 20000}, {0, 20000}}, Off{};
  setitimer(ITIMER_REAL, &Every, nullptr);
  // One mebibyte, far more than a Linux pipe holds by default, and nobody reads while it is
  // written. The record can therefore get out only in part.
  const std::string Record(1 << 20, 'x');
  EXPECT_FALSE(Writer.Write(Record + "\n"));
  // Emptying the pipe makes room, so the second write would now go through if it were tried. That
  // it is refused is the writer's own doing: a sample after the torn piece would be joined to it
  // in one line.
  const std::string Torn = Drained(Ends[0]);
  EXPECT_FALSE(Writer.Write("0 2026-12-25T07:00:00.000Z 0 0 - - - -\n"));
  // The timer goes off before the old handler comes back; a tick after that would meet the default
  // action and end the test program. The interrupt request is cleared too, as this test has no
  // fixture to do it.
  setitimer(ITIMER_REAL, &Off, nullptr);
  sigaction(SIGALRM, &Before, nullptr);
  Interrupt::Clear();
  // Some of the record did get out and not all of it, so the record really was torn and did not
  // merely fail to start.
  EXPECT_GT(Torn.size(), 0u);
  EXPECT_LT(Torn.size(), Record.size());
  EXPECT_EQ(Drained(Ends[0]), "");
  EXPECT_EQ(Writer.Failure(),
            "запись данных прервана сигналом посреди строки: последняя строка неполна");
  std::fclose(Out);
  close(Ends[0]);
}

TEST_F(Cli, AnOutputThatCannotBeWrittenIsAFailedStep) {
  // On this device each write fails as if the disk were full.
  std::FILE* Out = std::fopen("/dev/full", "w");
  ASSERT_NE(Out, nullptr);
  const TRun R = ::Run({"-c", "QX-1", "info", "seconds-stop"}, Clock, Out);
  std::fclose(Out);
  // Unlike a closed pipe this loses data somebody wanted, so it counts as a failed step: status 1,
  // the system's reason in the message, and seconds-stop not sent.
  EXPECT_EQ(R.Status, 1);
  const Lines Err = SplitLines(R.Err);
  EXPECT_EQ(Err[Err.size() - 2],
            "qx_synch_cli: не удалось вывести данные: " + std::string(std::strerror(ENOSPC)));
  EXPECT_EQ(Fake.Count(EZmk::StopSecondMark), 0);
}
#endif

}  // namespace

// Sets up what the tests take for granted: a Qt application, its name, and the version 9.8.7 that
// the help and metrics tests look for.
int main(int argc, char** argv) {
#ifdef SIGPIPE
  // Lets a write to a closed pipe come back with an error, which the closed-pipe test depends on.
  // With the default action the signal would end the program and every test after it.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  QCoreApplication Application(argc, argv);
  QCoreApplication::setApplicationName("qx_synch_cli");
  QCoreApplication::setApplicationVersion("9.8.7");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
