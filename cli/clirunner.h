// The program behind the command line: one controller for the process, its
// log lines on stderr as the window's log shows them, the data on stdout, and
// the steps of a set-up run in order until one fails. Every outcome comes
// from the controller's results, never from its log lines.
#pragma once

#include <QStringList>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "commandline.h"
#include "consolewriter.h"
#include "control/cratecontroller.h"
#include "control/healthdetector.h"
#include "dataoutput.h"
#include "metricsfile.h"
#include "watchclock.h"

class TCliRunner final : public ILogSink {
 public:
  enum EStatus : int { Ok = 0, StepFailed = 1, UsageError = 2, HealthFault = 3 };

  // The data into Out, or into File where there is one.
  TCliRunner(std::FILE* Out, std::FILE* Err, IWatchClock& Clock, const TCommand& Command,
             TDataFile* File = nullptr, TMetricsFile* Metrics = nullptr);

  // The whole program: reads the command line, runs it, gives the exit status.
  static int Main(const QStringList& Arguments, std::FILE* Out, std::FILE* Err, IWatchClock& Clock);

  int Run(const TCommand& Command);
  // A scan or a crate's steps, the data into stdout or -o FILE.
  static int RunCommand(const TCommand& Command, std::FILE* Out, std::FILE* Err,
                        IWatchClock& Clock);
  void Add(const std::string& Line) override;

 private:
  int Scan(bool Describe);
  int OpenAndRun(const TCommand& Command);
  bool Open(const std::string& Serial, int Index);
  bool RunStep(const TStep& Step);
  bool SendCommand(const TStep& Step);
  bool Watch(int64_t LengthMs);
  bool OutputHolds();
  TCrateRecord Described(const std::string& Serial) const;
  TMetricsSample Figures(const THealthDetector& Health, const TSampleRecord& Record,
                         bool Watching) const;
  void Say(const std::string& Message);

  TConsoleWriter Err;
  IWatchClock& Clock;
  int64_t IntervalMs;
  bool FailOnFault;
  bool Faulted = false;  // a health fault ended the run
  TDataOutput Output;
  TMetricsFile* Metrics;  // --metrics-file, if given
  std::string LibraryFile;
  bool Quiet;
  TCrateController Controller;  // after what its log writes to
  TCrateRecord Crate;           // the crate the steps run on
  // When second marks were started, if they run.
  std::optional<std::chrono::steady_clock::time_point> MarksStarted;
  std::string Refusal;  // why the crate refused the step running, if it did
};
