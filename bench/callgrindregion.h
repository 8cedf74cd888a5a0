// Marks the region callgrind counts when run with --collect-atstart=no.
#pragma once

#include <valgrind/callgrind.h>

class TCallgrindRegion {
 public:
  TCallgrindRegion() { CALLGRIND_TOGGLE_COLLECT; }
  ~TCallgrindRegion() { CALLGRIND_TOGGLE_COLLECT; }
  TCallgrindRegion(const TCallgrindRegion&) = delete;
  TCallgrindRegion& operator=(const TCallgrindRegion&) = delete;
};
