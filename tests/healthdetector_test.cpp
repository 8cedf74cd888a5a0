// The sync health detector on scripted counter sequences: every fault pattern
// at every phase of the marks within the second.
#include "control/healthdetector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using E = EHealthEvent;

// One reading fed to the detector: the time it was taken and the 16-bit count seen then. Cases can
// set Late directly to script a delayed sample without any real waiting.
struct TSample {
  int64_t Ms;
  uint16_t Seconds;
  int64_t Late = 0;  // how long after it was due the sample was taken
};

struct TSeen {
  int64_t Ms;
  EHealthEvent Event;
  int64_t Marks;
};

bool operator==(const TSeen& A, const TSeen& B) {
  return A.Ms == B.Ms && A.Event == B.Event && A.Marks == B.Marks;
}

void PrintTo(const TSeen& S, std::ostream* Out) {
  *Out << S.Ms << " ms " << HealthEventName(S.Event) << " " << S.Marks;
}

// Samples every 100 ms; Marks(Ms) gives the count at that time.
std::vector<TSample> Every100(int64_t ToMs, const std::function<int64_t(int64_t)>& Marks) {
  std::vector<TSample> Samples;
  for (int64_t Ms = 0; Ms <= ToMs; Ms += 100)
    Samples.push_back({Ms, static_cast<uint16_t>(Marks(Ms))});
  return Samples;
}

// The process stopped from just after FromMs until ToMs: the sample due next
// is taken at ToMs, and sees the count the library's thread last wrote (at
// FromMs); the library catches up before the sample after it.
std::vector<TSample> PausedBetween(int64_t EndMs, int64_t FromMs, int64_t ToMs,
                                   const std::function<int64_t(int64_t)>& Marks) {
  std::vector<TSample> Samples;
  for (const TSample& S : Every100(EndMs, Marks)) {
    if (S.Ms <= FromMs || S.Ms > ToMs) Samples.push_back(S);
    if (S.Ms <= FromMs && S.Ms + 100 > FromMs)
      Samples.push_back({ToMs, static_cast<uint16_t>(Marks(FromMs)), ToMs - (S.Ms + 100)});
  }
  return Samples;
}

struct TRun {
  std::vector<TSeen> Seen;
  std::vector<THealthReport> Reports;
  std::vector<int64_t> Drifts;  // after each sample
};

TRun Feed(THealthDetector& Detector, const std::vector<TSample>& Samples) {
  TRun Run;
  for (const TSample& S : Samples) {
    for (const THealthReport& Report : Detector.Sample(S.Ms, S.Seconds, S.Late)) {
      Run.Seen.push_back({Report.Ms, Report.Event, Report.Marks});
      Run.Reports.push_back(Report);
    }
    Run.Drifts.push_back(Detector.Drift());
  }
  return Run;
}

// The first sample at or after Ms.
int64_t Seen(int64_t Ms) {
  return (Ms + 99) / 100 * 100;
}

TEST(HealthDetector, EveryPatternAtEveryPhase) {
  // Marks arrive Phase ms into each second: mark K at Phase + K * 1000.
  using TCount = std::function<int64_t(int64_t /*marks a clean source gave*/, int64_t /*Ms*/,
                                       int64_t /*Phase*/)>;
  struct TWant {
    EHealthEvent Event;
    int64_t AtMark;  // seen at the first sample after mark AtMark was due, plus Plus ms
    int64_t Plus;
    int64_t Marks;
  };
  const struct {
    const char* Name;
    TCount Count;
    std::vector<TWant> Want;
    int64_t FinalDrift, WorstDrift;
    int64_t Missed;
  } Cases[] = {
      {"clean", [](int64_t C, int64_t, int64_t) { return C; }, {}, 0, 0, 0},
      {"mark 5 missed: one fault, -1 to the end",
       [](int64_t C, int64_t, int64_t) { return C - (C >= 5); },
       {{E::Missing, 6, 0, 1}},
       -1,
       -1,
       1},
      {"marks 5 and 6 missed: one stall of two marks",
       [](int64_t C, int64_t, int64_t) { return C < 5   ? C
                                                : C < 7 ? 4
                                                        : C - 2; },
       {{E::Stall, 4, 2300, 2}, {E::Resumed, 7, 0, 2}},
       -2,
       -2,
       2},
      {"mark 5 counted twice",
       [](int64_t C, int64_t, int64_t) { return C + (C >= 5); },
       {{E::Double, 5, 0, 1}},
       1,
       1,
       0},
      {"an extra mark half a second after mark 5",
       [](int64_t C, int64_t Ms, int64_t Phase) { return C + (Ms >= Phase + 5500); },
       {{E::Double, 5, 500, 1}},
       1,
       1,
       0},
      {"mark 5 missed, mark 8 counted twice: made up",
       [](int64_t C, int64_t, int64_t) { return C - (C >= 5) + (C >= 8); },
       {{E::Missing, 6, 0, 1}, {E::Double, 8, 0, 1}},
       0,
       -1,
       1},
      {"stopped after mark 4: one stall",
       [](int64_t C, int64_t, int64_t) { return std::min<int64_t>(C, 4); },
       {{E::Stall, 4, 2300, 2}},
       -7,
       -7,
       7},
      {"back by 3 half a second after mark 5",
       [](int64_t C, int64_t Ms, int64_t Phase) { return C - 3 * (Ms >= Phase + 5500); },
       {{E::Backwards, 5, 500, 3}},
       -3,
       -3,
       0},
  };
  for (const int64_t Phase : {0, 100, 250, 500, 750, 990}) {
    for (const auto& Case : Cases) {
      const std::string Name = std::string(Case.Name) + " at phase " + std::to_string(Phase);
      THealthDetector Detector(0);
      const auto Clean = [Phase](int64_t Ms) { return Ms < Phase ? 0 : (Ms - Phase) / 1000; };
      // To where mark 11 is surely due and mark 12 not yet.
      const TRun Run = Feed(Detector, Every100(Seen(Phase + 11000) + 500, [&](int64_t Ms) {
                              return Case.Count(Clean(Ms), Ms, Phase);
                            }));
      std::vector<TSeen> Want;
      for (const TWant& W : Case.Want)
        Want.push_back({Seen(Phase + W.AtMark * 1000) + W.Plus, W.Event, W.Marks});
      EXPECT_EQ(Run.Seen, Want) << Name;
      // A report carries the drift it leaves: the first fault's is its own.
      for (const THealthReport& Report : Run.Reports) {
        EXPECT_TRUE(Report.Known) << Name;
        EXPECT_EQ(Report.Expected, Report.To - Report.Drift) << Name;
      }
      if (!Run.Reports.empty()) {
        const THealthReport& First = Run.Reports.front();
        const int64_t Own = First.Event == E::Double ? First.Marks : -First.Marks;
        EXPECT_EQ(First.Drift, Own) << Name;
      }
      EXPECT_EQ(Detector.Drift(), Case.FinalDrift) << Name;
      EXPECT_EQ(Detector.WorstDrift(), Case.WorstDrift) << Name;
      EXPECT_EQ(Detector.Missed(), Case.Missed) << Name;
      EXPECT_EQ(Detector.Faults(), static_cast<int>(std::count_if(
                                       Want.begin(), Want.end(),
                                       [](const TSeen& S) { return IsHealthFault(S.Event); })))
          << Name;
      // The drift of each sample: 0 up to the first fault, whatever the phase.
      const int64_t FirstFault = Want.empty() ? 1 << 30 : Want.front().Ms;
      for (size_t I = 0; I < Run.Drifts.size(); ++I) {
        if (static_cast<int64_t>(I) * 100 >= FirstFault - 1000) break;
        EXPECT_EQ(Run.Drifts[I], 0) << Name << " at " << I * 100 << " ms";
      }
      if (Case.FinalDrift == -1) {  // a missed mark reads -1 from its report on
        for (size_t I = static_cast<size_t>(FirstFault / 100); I < Run.Drifts.size(); ++I)
          EXPECT_EQ(Run.Drifts[I], -1) << Name << " at " << I * 100 << " ms";
      }
    }
  }
}

// A source that keeps a wrong rate is flagged once, when it has lost or
// gained a whole mark on the clock: at 1 % off, near 100 s.
TEST(HealthDetector, WrongRateFlaggedOnceAtAWholeMark) {
  for (const int64_t Phase : {0, 250, 500, 750}) {
    for (const int64_t Period : {1010, 990}) {
      THealthDetector Detector(0);
      const TRun Run = Feed(Detector, Every100(300000, [&](int64_t Ms) {
                              return Ms < Phase ? 0 : (Ms - Phase) / Period;
                            }));
      const std::string Name =
          "period " + std::to_string(Period) + " at phase " + std::to_string(Phase);
      ASSERT_EQ(Run.Seen.size(), 1u) << Name;
      EXPECT_EQ(Run.Seen[0].Event, E::Rate) << Name;
      EXPECT_EQ(Run.Seen[0].Marks, Period > 1000 ? -1 : 1) << Name;
      EXPECT_GE(Run.Seen[0].Ms, 90000) << Name;
      EXPECT_LE(Run.Seen[0].Ms, 110000) << Name;
    }
  }
  // Marks 30 % apart from a second: a whole mark within a few seconds.
  THealthDetector Slow(0);
  const TRun Run = Feed(Slow, Every100(30000, [](int64_t Ms) { return Ms / 1300; }));
  ASSERT_EQ(Run.Seen.size(), 1u);
  EXPECT_EQ(Run.Seen[0].Event, E::Rate);
  EXPECT_EQ(Run.Seen[0].Ms, 6500);  // mark 5, 1200 ms late
}

TEST(HealthDetector, ScriptedSequences) {
  const struct {
    const char* Name;
    std::optional<int64_t> Started;
    std::vector<TSample> Samples;
    std::vector<TSeen> Want;
    int64_t FinalDrift = 0;
  } Cases[] = {
      {"started, never a mark: no marks, once",
       0,
       Every100(10000, [](int64_t) { return 7; }),
       {{2600, E::NoMarks, 0}}},
      {"started before the watch: the deadline counts from the start",
       -2000,
       Every100(3000, [](int64_t) { return 0; }),
       {{600, E::NoMarks, 0}}},
      {"the first mark just within 2.5 s",
       0,
       Every100(6000, [](int64_t Ms) { return Ms < 2500 ? 0 : 1 + (Ms - 2500) / 1000; }),
       {}},
      {"never started, never moving", std::nullopt, Every100(5000, [](int64_t) { return 7; }), {}},
      {"not started by the run, seen running, then stopping",
       std::nullopt,
       Every100(6000, [](int64_t Ms) { return Ms < 3000 ? 10 + Ms / 1000 : 12; }),
       {{4300, E::Stall, 2}},
       -3},
      {"through the wrap", 0, Every100(6000, [](int64_t Ms) { return 65534 + Ms / 1000; }), {}},
      {"through the wrap with one more",
       std::nullopt,
       {{0, 65534}, {900, 65534}, {1000, 65535}, {1900, 65535}, {2000, 1}},
       {{2000, E::Double, 1}},
       1},
      {"back across zero", std::nullopt, {{0, 0}, {100, 65535}}, {{100, E::Backwards, 1}}},
      {"a late sample is judged with the next, over both",
       0,
       {{0, 5}, {900, 5}, {1000, 6}, {1100, 6}, {3000, 6, 1800}, {3100, 8}},
       {{3000, E::Pause, 1800}},
       0},
      {"but the two may hold no more than their time",
       0,
       {{0, 5}, {900, 5}, {1000, 6}, {1100, 6}, {2100, 6, 900}, {2200, 9}},
       {{2200, E::Double, 2}},
       2},
      {"the program's own pause: an event, no fault",
       0,
       PausedBetween(8000, 2050, 5150, [](int64_t Ms) { return Ms / 1000; }),
       {{5150, E::Pause, 3050}}},
      {"a pause does not hide marks that stopped meanwhile",
       0,
       PausedBetween(6000, 2050, 5150, [](int64_t Ms) { return Ms < 2000 ? Ms / 1000 : 2; }),
       {{5150, E::Pause, 3050}, {5200, E::Stall, 2}},
       -3},
  };
  for (const auto& Case : Cases) {
    THealthDetector Detector(Case.Started);
    std::vector<TSeen> Seen;
    for (const TSample& S : Case.Samples)
      for (const THealthReport& Report : Detector.Sample(S.Ms, S.Seconds, S.Late))
        Seen.push_back(
            {Report.Ms, Report.Event, Report.Event == E::Pause ? Report.Span : Report.Marks});
    EXPECT_EQ(Seen, Case.Want) << Case.Name;
    EXPECT_EQ(Detector.Samples(), static_cast<int>(Case.Samples.size())) << Case.Name;
    EXPECT_EQ(Detector.Drift(), Case.FinalDrift) << Case.Name;
  }
}

TEST(HealthDetector, ReadOut) {
  THealthDetector Detector(0);
  Detector.Sample(0, 65530);
  EXPECT_FALSE(Detector.Running());
  Detector.Sample(300, 65531);  // the phase: a mark between 200 and 300 ms
  Detector.Sample(1300, 65532);
  ASSERT_TRUE(Detector.Running());
  // The mark due at 4300 ms does not come.
  for (int64_t Ms = 1400; Ms <= 9300; Ms += 100)
    Detector.Sample(Ms, static_cast<uint16_t>(65531 + (Ms - 300) / 1000 - (Ms >= 4300)));
  // Expected is unwrapped: past 65535 it goes on counting.
  EXPECT_EQ(Detector.Seconds(), 3);
  EXPECT_EQ(Detector.Expected(), 65540);
  EXPECT_EQ(Detector.Drift(), -1);
  EXPECT_EQ(Detector.Counted(), 9);
  EXPECT_EQ(Detector.Count(E::Missing), 1);
  EXPECT_EQ(Detector.Faults(), 1);
  EXPECT_EQ(Detector.LastMs(), 9300);
  std::vector<std::string> Names;
  for (size_t I = 0; I < HealthEventKinds; ++I) Names.push_back(HealthEventName(static_cast<E>(I)));
  EXPECT_EQ(Names, (std::vector<std::string>{"missing", "double", "stall", "backwards", "rate",
                                             "no_marks", "resumed", "pause"}));
}

}  // namespace
