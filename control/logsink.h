// Where the controller writes the operator log: one UTF-8 line per call.
#pragma once

#include <string>

class ILogSink {
 public:
  virtual void Add(const std::string& Line) = 0;

 protected:
  ~ILogSink() = default;
};
