// An operator log that keeps its lines for the test to read.
#pragma once

#include <string>
#include <vector>

#include "control/logsink.h"

class TTestLog final : public ILogSink {
 public:
  void Add(const std::string& Line) override { Lines.push_back(Line); }
  std::vector<std::string> Lines;
};
