// The sync health detector on scripted counter sequences.
#include "cli/healthdetector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TSample {
  int64_t Ms;
  uint16_t Seconds;
};

struct TExpected {
  int64_t Ms;
  EHealthFault Fault;
};

// Samples every 100 ms; Marks(Ms) gives the count at that time.
template <typename F>
std::vector<TSample> Every100(int64_t ToMs, F Marks) {
  std::vector<TSample> Samples;
  for (int64_t Ms = 0; Ms <= ToMs; Ms += 100)
    Samples.push_back({Ms, static_cast<uint16_t>(Marks(Ms))});
  return Samples;
}

std::vector<TExpected> Faults(THealthDetector& Detector, const std::vector<TSample>& Samples) {
  std::vector<TExpected> Found;
  for (const TSample& S : Samples)
    if (const auto Report = Detector.Sample(S.Ms, S.Seconds))
      Found.push_back({Report->Ms, Report->Fault});
  return Found;
}

bool operator==(const TExpected& A, const TExpected& B) {
  return A.Ms == B.Ms && A.Fault == B.Fault;
}

void PrintTo(const TExpected& E, std::ostream* Out) {
  *Out << E.Ms << " ms fault " << static_cast<int>(E.Fault);
}

using E = EHealthFault;

TEST(HealthDetector, ScriptedSequences) {
  const struct {
    const char* Name;
    bool Started;
    std::vector<TSample> Samples;
    std::vector<TExpected> Expected;
  } Cases[] = {
      {"one a second", true, Every100(10000, [](int64_t Ms) { return Ms / 1000; }), {}},
      {"one a second, first after 1.5 s",
       true,
       Every100(5000, [](int64_t Ms) { return Ms < 1500 ? 0 : 1 + (Ms - 1500) / 1000; }),
       {}},
      {"a missed mark",
       true,
       Every100(8000, [](int64_t Ms) { return Ms < 3000 ? Ms / 1000 : Ms / 1000 - 1; }),
       {{3600, E::Stall}}},
      {"stopped for good: reported once",
       true,
       Every100(10000, [](int64_t Ms) { return Ms < 2000 ? Ms / 1000 : 2; }),
       {{3600, E::Stall}}},
      {"two stalls, each reported",
       true,
       Every100(12000, [](int64_t Ms) { return Ms < 2000   ? 1
                                               : Ms < 6000 ? 2
                                                           : 3; }),
       {{1600, E::Stall}, {3600, E::Stall}, {7600, E::Stall}}},
      {"never started, never moving", false, Every100(5000, [](int64_t) { return 7; }), {}},
      {"not started by the run, seen running, then stopping",
       false,
       Every100(6000, [](int64_t Ms) { return Ms < 3000 ? 10 + Ms / 1000 : 12; }),
       {{3600, E::Stall}}},
      {"a double mark",
       true,
       Every100(4000, [](int64_t Ms) { return Ms < 2000 ? Ms / 1000 : Ms / 1000 + 1; }),
       {{2000, E::Jump}}},
      {"the wrap",
       true,
       Every100(4000, [](int64_t Ms) { return (65534 + Ms / 1000) % 65536; }),
       {}},
      {"through the wrap with one more", false, {{0, 65535}, {100, 1}}, {{100, E::Jump}}},
      {"back", false, {{0, 40}, {100, 41}, {1100, 12}, {2100, 13}}, {{1100, E::Backwards}}},
      {"back across zero", false, {{0, 0}, {100, 65535}}, {{100, E::Backwards}}},
      {"a late sample may hold more", true, {{0, 5}, {100, 5}, {2600, 8}, {2700, 8}}, {}},
      {"but not more than its lateness", true, {{0, 5}, {100, 5}, {2600, 9}}, {{2600, E::Jump}}},
  };
  for (const auto& Case : Cases) {
    THealthDetector Detector(Case.Started);
    EXPECT_EQ(Faults(Detector, Case.Samples), Case.Expected) << Case.Name;
    int Stalls = 0, Jumps = 0, Backs = 0;
    for (const auto& X : Case.Expected) {
      Stalls += X.Fault == E::Stall;
      Jumps += X.Fault == E::Jump;
      Backs += X.Fault == E::Backwards;
    }
    EXPECT_EQ(Detector.Count(E::Stall), Stalls) << Case.Name;
    EXPECT_EQ(Detector.Count(E::Jump), Jumps) << Case.Name;
    EXPECT_EQ(Detector.Count(E::Backwards), Backs) << Case.Name;
    EXPECT_EQ(Detector.Samples(), static_cast<int>(Case.Samples.size())) << Case.Name;
  }
}

TEST(HealthDetector, ReportsAndSummaryText) {
  THealthDetector Detector(true);
  Detector.Sample(0, 4);
  EXPECT_FALSE(Detector.Sample(1500, 4));  // exactly 1.5 s is not more than 1.5 s
  auto Stall = Detector.Sample(1600, 4);
  ASSERT_TRUE(Stall);
  EXPECT_EQ(Stall->Text(), "1600 мс: счёт меток секунд стоит на 4 уже 1600 мс");
  auto Jump = Detector.Sample(1700, 6);
  ASSERT_TRUE(Jump);
  EXPECT_EQ(Jump->Text(), "1700 мс: счёт меток секунд вырос на 2 за 100 мс (4 → 6)");
  auto Back = Detector.Sample(1800, 1);
  ASSERT_TRUE(Back);
  EXPECT_EQ(Back->Text(), "1800 мс: счёт меток секунд пошёл назад (6 → 1)");
  EXPECT_EQ(Detector.Summary(),
            "итог: отсчётов 5 за 1800 мс; сбоев счёта секунд 3: остановок 1, скачков 1, откатов 1");

  THealthDetector Idle(false);
  Idle.Sample(0, 0);
  Idle.Sample(100, 0);
  EXPECT_EQ(Idle.Summary(),
            "итог: отсчётов 2 за 100 мс; сбоев счёта секунд 0: остановок 0, скачков 0, откатов 0; "
            "метки секунд не шли");
}

}  // namespace
