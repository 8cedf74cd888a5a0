// The command line: Qt's QCommandLineParser for the options, the step table
// for the rest. Says what to run, or the help, the version or a usage error.
#pragma once

#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "dataoutput.h"
#include "step.h"

struct TCommand {
  enum EAction { Scan, Crate, Help, Version, UsageError } Action = UsageError;
  std::string Serial;        // Crate
  std::vector<TStep> Steps;  // Crate
  EFormat Format = EFormat::Text;
  bool Describe = false;     // Scan: open and identify each crate
  bool Quiet = false;        // the controller's lines kept off stderr
  int64_t IntervalMs = 100;  // between a watch's samples
  std::string OutputPath;    // the data into this file; empty: stdout
  std::string MetricsPath;   // a watch's figures for Prometheus into this file; empty: none
  bool FailOnFault = false;  // a health fault ends the run
  std::string Text;          // Help: what to print; UsageError: the message
};

// Arguments as QCoreApplication::arguments() gives them, the program first.
TCommand ParseCommandLine(const QStringList& Arguments);
