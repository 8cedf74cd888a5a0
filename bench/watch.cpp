// A watch of qx_synch_cli against a bare loop that reads the same counter at
// the same interval and writes the same clock and counts: for whole-process
// instruction counts (a run of SECONDS against one of none) and for wake-ups,
// the voluntary context switches of the process, written to WAKEUPS_FILE.
// Usage: bench_watch watch|floor SECONDS [WAKEUPS_FILE]
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/clirunner.h"
#include "cli/steadyclock.h"
#include "control/cratecontroller.h"
#include "fakezmk.h"

namespace {

constexpr long IntervalNs = 100'000'000;

class TNoLog final : public ILogSink {
 public:
  void Add(const std::string&) override {}
};

// What a hand-written loop does: sleep to the next multiple of the interval,
// read the counter, write the line.
void BareLoop(int Seconds) {
  TNoLog Log;
  TCrateController Controller(Log);
  Controller.ScanCrates();
  Controller.SelectCrate(0);
  if (Seconds == 0) return;
  timespec Start;
  clock_gettime(CLOCK_MONOTONIC, &Start);
  for (long Tick = 0; Tick <= Seconds * 1'000'000'000L / IntervalNs; ++Tick) {
    const long At = Start.tv_nsec + Tick * IntervalNs;
    const timespec Due{Start.tv_sec + At / 1'000'000'000, At % 1'000'000'000};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Due, nullptr);
    const auto Counts = Controller.ReadMarkCounters();
    timespec Wall;
    clock_gettime(CLOCK_REALTIME, &Wall);
    tm Utc;
    gmtime_r(&Wall.tv_sec, &Utc);
    char Line[96];
    const int Length = std::snprintf(
        Line, sizeof Line, "%ld %04d-%02d-%02dT%02d:%02d:%02d.%03ldZ %u %u\n", Tick * 100,
        Utc.tm_year + 1900, Utc.tm_mon + 1, Utc.tm_mday, Utc.tm_hour, Utc.tm_min, Utc.tm_sec,
        Wall.tv_nsec / 1'000'000, static_cast<unsigned>(Counts->Seconds),
        static_cast<unsigned>(Counts->Starts));
    if (write(1, Line, static_cast<size_t>(Length)) != Length) std::_Exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string Mode = argv[1];
  const int Seconds = std::atoi(argv[2]);
  QCoreApplication Application(argc, argv);
  TFakeZmk::Get().SetCrates({{"QX-1", 30, 1}});
  if (Mode == "watch") {
    TSteadyClock Clock;
    QStringList Arguments{"qx_synch_cli", "-q", "-c", "QX-1"};
    if (Seconds > 0) Arguments << "watch" << QString::number(Seconds);
    if (TCliRunner::Main(Arguments, stdout, stderr, Clock) != 0) return 1;
  } else if (Mode == "floor") {
    BareLoop(Seconds);
  } else {
    return 2;
  }
  if (argc > 3) {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    if (std::FILE* File = std::fopen(argv[3], "w")) {
      std::fprintf(File, "%ld\n", Usage.ru_nvcsw);
      std::fclose(File);
    }
  }
  std::fflush(stdout);
  // No clean-up counted.
  std::_Exit(0);
}
