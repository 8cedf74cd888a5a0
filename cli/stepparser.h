// Reads the steps of a set-up from the command line's words, through one table
// of the steps, their arguments and the codes each argument takes.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "step.h"

class TStepParser {
 public:
  // The steps in order, or a usage error (Russian) naming the value at fault
  // and what is accepted there.
  static std::variant<std::vector<TStep>, std::string> Parse(const std::vector<std::string>& Words);
  // Every step with its arguments and every code name, for --help.
  static std::string Help();
  // What a duration may be, for usage errors (Russian).
  static std::string DurationsAccepted();
  // The step names, in the order of the help.
  static std::vector<std::string> StepNames();
};
