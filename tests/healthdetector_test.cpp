// The sync health detector on scripted counter sequences.
#include "cli/healthdetector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One reading fed to the detector: the time it was taken and the 16-bit count seen then. Cases can
// set Late directly to script a delayed sample without any real waiting.
struct TSample {
  int64_t Ms;
  uint16_t Seconds;
  int64_t Late = 0;  // how long after it was due the sample was taken
};

// Holds just the time and kind of a report, so the scripted cases don't depend on its wording; the
// exact text is checked in ReportsAndSummaryText.
struct TExpected {
  int64_t Ms;
  EHealthEvent Event;
};

// Samples every 100 ms; Marks(Ms) gives the count at that time.
template <typename F>
std::vector<TSample> Every100(int64_t ToMs, F Marks) {
  std::vector<TSample> Samples;
  for (int64_t Ms = 0; Ms <= ToMs; Ms += 100)
    Samples.push_back({Ms, static_cast<uint16_t>(Marks(Ms))});
  return Samples;
}

// The process stopped from just after FromMs until ToMs: the sample due next
// is taken at ToMs, and sees the count the library's thread last wrote (at
// FromMs); the library catches up before the sample after it.
template <typename F>
std::vector<TSample> PausedBetween(int64_t EndMs, int64_t FromMs, int64_t ToMs, F Marks) {
  std::vector<TSample> Samples;
  for (const TSample& S : Every100(EndMs, Marks)) {
    // Samples due inside the pause are dropped, including one due exactly at ToMs, so that no time
    // appears twice.
    if (S.Ms <= FromMs || S.Ms > ToMs) Samples.push_back(S);
    // True for the last regular sample at or before FromMs, after which the late one goes in. With
    // a pause from 2050 to 5150 that is the sample at 2000: the next was due at 2100, so it is
    // added at 5150 with Late 3050 and the count of 2050. Regular samples resume at 5200.
    if (S.Ms <= FromMs && S.Ms + 100 > FromMs)
      Samples.push_back({ToMs, static_cast<uint16_t>(Marks(FromMs)), ToMs - (S.Ms + 100)});
  }
  return Samples;
}

// Feeds the samples in order to one detector and flattens the reports. One sample may give
// several, and their order is kept because the expected lists depend on it.
std::vector<TExpected> Events(THealthDetector& Detector, const std::vector<TSample>& Samples) {
  std::vector<TExpected> Found;
  for (const TSample& S : Samples)
    for (const THealthReport& Report : Detector.Sample(S.Ms, S.Seconds, S.Late))
      Found.push_back({Report.Ms, Report.Event});
  return Found;
}

// EXPECT_EQ on the vectors needs this; it is found by argument-dependent lookup, so it must stay
// in the same namespace as TExpected.
bool operator==(const TExpected& A, const TExpected& B) {
  return A.Ms == B.Ms && A.Event == B.Event;
}

// GoogleTest calls this when a comparison fails; without it the elements would be shown as raw
// bytes.
void PrintTo(const TExpected& E, std::ostream* Out) {
  *Out << E.Ms << " ms event " << static_cast<int>(E.Event);
}

using E = EHealthEvent;

TEST(HealthDetector, ScriptedSequences) {
  const struct {
    const char* Name;
    // Passed to the detector's constructor. When false, a count that never moves is no stall: the
    // case standing at 7 for 5 s expects no events.
    bool Started;
    std::vector<TSample> Samples;
    // In order of reporting, also within one sample: at 5000 ms CaughtUp comes before Jump.
    std::vector<TExpected> Expected;
    // Drift is marks counted minus seconds passed: 20 marks in 30 s give -10. WorstDrift is the
    // value furthest from zero, with its sign. Behind is separate from drift: the slow case ends
    // at -10 with Behind 0, while the count stopped at 2 until 10 s ends at -8 with Behind 7.
    int64_t FinalDrift = 0, WorstDrift = 0, Behind = 0;
  } Cases[] = {
      {"one a second", true, Every100(10000, [](int64_t Ms) { return Ms / 1000; }), {}},
      {"one a second, first after 1.5 s",
       true,
       Every100(5000, [](int64_t Ms) { return Ms < 1500 ? 0 : 1 + (Ms - 1500) / 1000; }),
       {},
       -1,
       -1},
      {"slow: 20 marks in 30 s",
       true,
       Every100(30000, [](int64_t Ms) { return Ms / 1500; }),
       {{4000, E::Drift}},
       -10,
       -10},
      {"fast: 74 marks in 30 s",
       true,
       Every100(30000, [](int64_t Ms) { return Ms * 74 / 30000; }),
       {{900, E::Drift}},
       44,
       44},
      {"a missed mark: one fault, the count one behind to the end",
       true,
       Every100(8000, [](int64_t Ms) { return Ms < 3000 ? Ms / 1000 : Ms / 1000 - 1; }),
       {{3600, E::Stall}},
       -1,
       -1,
       1},
      {"two missed marks made up at once",
       true,
       Every100(8000, [](int64_t Ms) { return Ms < 3000   ? Ms / 1000
                                              : Ms < 5000 ? 2
                                                          : Ms / 1000; }),
       {{3600, E::Stall},
        {4000, E::Drift},
        {5000, E::CaughtUp},
        {5000, E::Jump},
        {8000, E::DriftEnd}},
       0,
       -2},
      {"stopped for good: one stall",
       true,
       Every100(10000, [](int64_t Ms) { return Ms < 2000 ? Ms / 1000 : 2; }),
       {{3600, E::Stall}, {4000, E::Drift}},
       -8,
       -8,
       7},
      {"two stalls, each reported",
       true,
       Every100(12000, [](int64_t Ms) { return Ms < 2000   ? 1
                                               : Ms < 6000 ? 2
                                                           : 3; }),
       {{1600, E::Stall}, {3000, E::Drift}, {3600, E::Stall}, {7600, E::Stall}},
       -10,
       -10,
       9},
      {"never started, never moving", false, Every100(5000, [](int64_t) { return 7; }), {}},
      {"not started by the run, seen running, then stopping",
       false,
       Every100(6000, [](int64_t Ms) { return Ms < 3000 ? 10 + Ms / 1000 : 12; }),
       {{3600, E::Stall}, {4000, E::Drift}},
       -4,
       -4,
       3},
      {"a double mark",
       true,
       Every100(4000, [](int64_t Ms) { return Ms < 2000 ? Ms / 1000 : Ms / 1000 + 1; }),
       {{2000, E::Jump}},
       1,
       1},
      {"the wrap",
       true,
       Every100(4000, [](int64_t Ms) { return (65534 + Ms / 1000) % 65536; }),
       {}},
      {"through the wrap with one more", false, {{0, 65535}, {100, 1}}, {{100, E::Jump}}},
      {"back",
       false,
       {{0, 40}, {100, 41}, {1100, 12}, {2100, 13}},
       {{1100, E::Backwards}, {1100, E::Drift}},
       -30,
       -30},
      {"back across zero", false, {{0, 0}, {100, 65535}}, {{100, E::Backwards}}},
      {"a late sample is judged with the next, over both",
       true,
       {{0, 5}, {100, 5}, {1100, 5, 900}, {1200, 7}},
       {},
       1,
       1},
      {"but the two may hold no more than their time",
       true,
       {{0, 5}, {100, 5}, {1100, 5, 900}, {1200, 8}},
       {{1200, E::Jump}, {1200, E::Drift}},
       2,
       2},
      {"the program's own pause: no stall, no jump",
       true,
       PausedBetween(8000, 2050, 5150, [](int64_t Ms) { return Ms / 1000; }),
       {{5150, E::Pause}}},
      {"a pause does not hide marks that stopped meanwhile",
       true,
       PausedBetween(6000, 2050, 5150, [](int64_t Ms) { return Ms < 2000 ? Ms / 1000 : 2; }),
       {{5150, E::Pause}, {5200, E::Stall}, {5200, E::Drift}},
       -4,
       -4,
       3},
  };
  for (const auto& Case : Cases) {
    // A new detector for each case, since it carries state from sample to sample.
    THealthDetector Detector(Case.Started);
    EXPECT_EQ(Events(Detector, Case.Samples), Case.Expected) << Case.Name;
    int Faults = 0;
    // Pause, CaughtUp and DriftEnd are reports but not faults. The case of two missed marks made
    // up at once lists five events and expects three faults.
    for (const auto& X : Case.Expected)
      Faults += X.Event == E::Stall || X.Event == E::Jump || X.Event == E::Backwards ||
                X.Event == E::Drift;
    EXPECT_EQ(Detector.Faults(), Faults) << Case.Name;
    // Late samples count too, even though they are not judged on their own.
    EXPECT_EQ(Detector.Samples(), static_cast<int>(Case.Samples.size())) << Case.Name;
    EXPECT_EQ(Detector.Behind(), Case.Behind) << Case.Name;
    const std::string Summary = Detector.Summary();
    // A count that never ran has no drift figures in its summary, so they are compared only when
    // running.
    if (Detector.Running()) {
      EXPECT_EQ(Detector.Drift(), Case.FinalDrift) << Case.Name;
      // Mirrors the summary's number format: 44 becomes "+44", while 0 and -2 get nothing added.
      auto Signed = [](int64_t V) {
        std::string Text = std::to_string(V);
        if (V > 0) Text.insert(Text.begin(), '+');
        return Text;
      };
      // Looks for the drift part alone; the full summary is compared in the next test. WorstDrift
      // is checked only here.
      EXPECT_NE(Summary.find("в конце " + Signed(Case.FinalDrift) + ", наибольшее " +
                             Signed(Case.WorstDrift)),
                std::string::npos)
          << Case.Name << ": " << Summary;
    }
  }
}

TEST(HealthDetector, ReportsAndSummaryText) {
  THealthDetector Detector(true);
  // Every call goes to the same detector, so the steps below form one timeline and can't be
  // reordered or removed without changing later texts and the totals.
  auto Texts = [&Detector](int64_t Ms, uint16_t Seconds, int64_t Late = 0) {
    std::vector<std::string> Found;
    for (const THealthReport& Report : Detector.Sample(Ms, Seconds, Late))
      Found.push_back(std::string(Report.Name()) + ": " + Report.Text());
    return Found;
  };
  using T = std::vector<std::string>;
  EXPECT_EQ(Texts(0, 4), T{});
  EXPECT_EQ(Texts(1500, 4), T{});  // exactly 1.5 s is not more than 1.5 s
  EXPECT_EQ(Texts(1600, 4), T{"stall: 1600 мс: счёт меток секунд стоит на 4 уже 1600 мс; "
                              "пропущено меток: 1; по часам ожидалось 5, расхождение -1"});
  // The extra parentheses around T keep the macro from splitting its argument at the comma between
  // the two strings.
  EXPECT_EQ(Texts(1700, 6),
            (T{"caught-up: 1700 мс: счёт меток секунд 6 нагнал пропущенные метки; по часам "
               "ожидалось 5, расхождение +1",
               "jump: 1700 мс: счёт меток секунд вырос на 2 за 100 мс (4 → 6)"}));
  EXPECT_EQ(Texts(1800, 1),
            (T{"backwards: 1800 мс: счёт меток секунд пошёл назад (6 → 1)",
               "drift: 1800 мс: счёт меток секунд 1 разошёлся с часами больше чем на одну метку: "
               "ожидалось 5, расхождение -4"}));
  // Late is 1600 here, and the count of 6 is not compared with the earlier 1, so no jump is
  // reported yet.
  EXPECT_EQ(Texts(4000, 6, 1600),
            T{"pause: 4000 мс: программа сама стояла 1600 мс (приостановлена или машина не "
              "давала ей работать); счёт крейта за это время не оценивается"});
  // Judged over both samples, against the last one judged.
  EXPECT_EQ(Texts(4100, 9), T{"jump: 4100 мс: счёт меток секунд вырос на 8 за 2300 мс (1 → 9)"});
  // The drift has been within one since 4100 ms, when 9 stood against an expected 8. Three seconds
  // from there end at 7100 ms, where drift-end is reported.
  EXPECT_EQ(Texts(5000, 9), T{});
  // The 2000 ms gap is not reported as a pause, as Late is 0, and two marks in two seconds are no
  // jump.
  EXPECT_EQ(Texts(7000, 11), T{});  // within one, but not yet for 3 s
  EXPECT_EQ(Texts(7100, 11), T{"drift-end: 7100 мс: счёт меток секунд 11 снова сходится с "
                               "часами: ожидалось 11, расхождение 0"});
  EXPECT_EQ(
      Detector.Summary(),
      "итог: отсчётов 10 за 7100 мс; сбоев счёта секунд 5: остановок 1, скачков 2, откатов 1, "
      "расхождений с часами 1; расхождение с часами в конце 0, наибольшее -4; программа "
      "сама стояла 1 раз, всего 1600 мс");

  // Not started and never moving: the summary says that the marks did not run in place of the
  // drift figures.
  THealthDetector Idle(false);
  Idle.Sample(0, 0);
  Idle.Sample(100, 0);
  EXPECT_EQ(Idle.Summary(),
            "итог: отсчётов 2 за 100 мс; сбоев счёта секунд 0: остановок 0, скачков 0, откатов 0, "
            "расхождений с часами 0; метки секунд не шли");
}

}  // namespace
