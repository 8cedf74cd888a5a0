// The program behind the command line: one controller for the process, its
// log lines on stderr as the window's log shows them, the data on stdout, and
// the steps of a set-up run in order until one fails.
#pragma once

#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

#include "commandline.h"
#include "control/cratecontroller.h"
#include "dataoutput.h"
#include "watchclock.h"

class TCliRunner final : public ILogSink {
 public:
  enum EStatus : int { Ok = 0, StepFailed = 1, UsageError = 2, HealthFault = 3 };

  TCliRunner(std::FILE* Out, std::FILE* Err, IWatchClock& Clock, const TCommand& Command);

  // The whole program: reads the command line, runs it, gives the exit status.
  static int Main(const QStringList& Arguments, std::FILE* Out, std::FILE* Err, IWatchClock& Clock);

  int Run(const TCommand& Command);
  void Add(const std::string& Line) override;

 private:
  int Scan();
  int OpenAndRun(const TCommand& Command);
  bool RunStep(const TStep& Step, const std::string& Serial);
  bool SendCommand(const TStep& Step, const char* SuccessLine);
  bool Watch(int64_t LengthMs);
  bool OutputHolds();
  void Say(const std::string& Message);
  void WriteErr(const std::string& Line);

  std::FILE* Err;
  IWatchClock& Clock;
  int64_t IntervalMs;
  bool FailOnFault;
  bool Faulted = false;    // a health fault ended the run
  bool ErrFailed = false;  // stderr could not be written
  TDataOutput Output;
  std::vector<std::string> Lines;  // logged since the last step began
  TCrateController Controller;     // after what its log writes to
  std::string Type, Interface;
  bool MarksStarted = false;
};
