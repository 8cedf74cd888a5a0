// One step of a set-up as the command line gives it, its codes already read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zmkapi/zmkapitypes.h"

enum class EStep { Info, Pins, SecondsStart, SecondsStop, StartMark, Watch };

struct TStep {
  EStep Kind = EStep::Info;
  std::string Name;                 // as written on the command line
  std::vector<std::string> Values;  // its arguments as written
  TPinConfig Pins{};                // pins
  int32_t Source = 0;               // seconds-start, start-mark
  int64_t DurationMs = 0;           // watch; 0: until interrupted
};
