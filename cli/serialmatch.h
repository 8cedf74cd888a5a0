// Finds the crate a command line names among the serials a scan listed.
#pragma once

#include <string>
#include <vector>

class TSerialMatch {
 public:
  enum EResult : int { NotFound = -1, Ambiguous = -2 };
  // The position of the serial spelt exactly so; else of the one serial that
  // equals it with letter case ignored (Latin and Cyrillic alike); else
  // NotFound, or Ambiguous when several differ from it only in case.
  static int Find(const std::vector<std::string>& Serials, const std::string& Wanted);
};
