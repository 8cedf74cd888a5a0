// A scan and a select through the controller against the stand-in library,
// against the same seven library calls made directly.
// Usage: bench_controller [Google Benchmark flags] | bench_controller --instructions
// controller|library N
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "callgrindregion.h"
#include "control/cratecontroller.h"
#include "zmkapi/zmkapi.h"

namespace {

class TNullLog final : public ILogSink {
 public:
  // Touching the data keeps the compiler from dropping the line the controller built, so the cost
  // of its wording stays in the measurement.
  void Add(const std::string& Line) override { benchmark::DoNotOptimize(Line.data()); }
};

struct TBare {
  TCrateConnection Scan{};
  TCrateConnection Crate{};
  TCrateList List{};
  TCrateInfo Info{};
  bool Held = false;

  void Cycle() {
    ZMK_Init(&Scan);
    ZMK_Open(&Scan);
    ZMK_GetCrates(&Scan, &List);
    ZMK_Close(&Scan);
    // Nothing is held on the first cycle or after a failed open, so the close is skipped then;
    // after a successful open, the next cycle first gives back the crate left open.
    if (Held) ZMK_Close(&Crate);
    ZMK_Init(&Crate);
    std::memcpy(Crate.Serial, List.Slot[0], sizeof Crate.Serial);
    Held = ZMK_Open(&Crate) == 0;
    ZMK_GetCrateInfo(&Crate, &Info);
  }
};

void ScanAndSelect(benchmark::State& State) {
  TNullLog Log;
  TCrateController Ctl(Log);
  for (auto _ : State) {
    benchmark::DoNotOptimize(Ctl.ScanCrates());
    benchmark::DoNotOptimize(Ctl.SelectCrate(0));
  }
}
BENCHMARK(ScanAndSelect);

void LibraryCallsAlone(benchmark::State& State) {
  TBare Bare;
  for (auto _ : State) Bare.Cycle();
}
BENCHMARK(LibraryCallsAlone);

}  // namespace

int main(int argc, char** argv) {
  // Exactly three arguments, the first being the flag, select this mode; anything else goes on to
  // Google Benchmark below.
  if (argc == 4 && std::strcmp(argv[1], "--instructions") == 0) {
    const bool Controller = std::strcmp(argv[2], "controller") == 0;
    const int Cycles = std::atoi(argv[3]);
    TNullLog Log;
    TCrateController Ctl(Log);
    TBare Bare;
    Ctl.ScanCrates();  // warm: the library's first call starts its thread
    // This also leaves Held set when the open succeeds, so the first counted cycle already
    // includes closing a crate.
    Bare.Cycle();
    {
      // The inner block ends the region before the printf, whose instructions would otherwise be
      // counted.
      TCallgrindRegion Measured;
      for (int I = 0; I < Cycles; ++I) {
        if (Controller) {
          benchmark::DoNotOptimize(Ctl.ScanCrates());
          benchmark::DoNotOptimize(Ctl.SelectCrate(0));
        } else {
          Bare.Cycle();
        }
      }
    }
    std::printf("%d\n", Cycles);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
