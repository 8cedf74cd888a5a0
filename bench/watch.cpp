// A watch of qx_synch_cli against a bare loop that reads the same counter at
// the same interval and writes the same clock and counts, a line a tick: for
// a run of SECONDS against one of none, the voluntary context switches of the
// process (wake-ups), written to USAGE_FILE; with cpu, the CPU time per second
// in microseconds, kernel included, from the first line written to the end
// (start-up varies by more than a watch costs in seconds), instead.
// Usage: bench_watch watch|floor SECONDS [USAGE_FILE [cpu]]
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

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

long CpuUs() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  const auto Us = [](const timeval& T) { return T.tv_sec * 1'000'000L + T.tv_usec; };
  return Us(Usage.ru_utime) + Us(Usage.ru_stime);
}

// The program's output goes through a pipe to a thread that notes the CPU
// time when the first line arrives, and throws the lines away.
std::atomic<long> AtFirstLine{-1};

void WatchOutput() {
  int Pipe[2];
  if (pipe(Pipe) != 0 || dup2(Pipe[1], 1) < 0) std::_Exit(1);
  close(Pipe[1]);
  std::thread([Read = Pipe[0]] {
    char Buffer[4096];
    for (ssize_t Got; (Got = read(Read, Buffer, sizeof Buffer)) > 0;)
      if (AtFirstLine.load() < 0) AtFirstLine = CpuUs();
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string Mode = argv[1];
  const int Seconds = std::atoi(argv[2]);
  QCoreApplication Application(argc, argv);
  TFakeZmk::Get().SetCrates({{"QX-1", 30, 1}});
  const bool Cpu = argc > 4 && std::strcmp(argv[4], "cpu") == 0;
  if (Cpu) WatchOutput();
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
  std::fflush(stdout);
  if (argc > 3) {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    if (std::FILE* File = std::fopen(argv[3], "w")) {
      if (Cpu)
        std::fprintf(File, "%.1f\n", double(CpuUs() - AtFirstLine.load()) / std::max(1, Seconds));
      else
        std::fprintf(File, "%ld\n", Usage.ru_nvcsw);
      std::fclose(File);
    }
  }
  // No clean-up counted.
  std::_Exit(0);
}
