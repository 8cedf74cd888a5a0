// Reads the steps of a set-up from the command line's words, through one table
// of the steps, their arguments and the codes each argument takes.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "step.h"

// The steps in order, or a usage error (Russian) naming the value at fault as
// written, its step and what is accepted there.
std::variant<std::vector<TStep>, std::string> ParseSteps(const std::vector<std::string>& Words);
// Every step with its arguments and every code name, for --help.
std::string StepHelp();
// What a duration may be, for usage errors (Russian).
std::string DurationsAccepted();
// The step names, in the order of the help.
std::vector<std::string> StepNames();
// What a step sent, for a message about the crate refusing it: the values the
// code tables do not name, else all of them, each after its field
// ("IO0 «4»"); empty for a step without values.
std::string SentValues(const TStep& Step);
