// The nine library functions as the controller calls them. On 32-bit x86 each
// call restores the stack pointer it had before, so that one build works with
// a library whose functions are __cdecl and with one whose functions are
// __stdcall, the two conventions a maker's 32-bit Windows library may have.
#pragma once

#include <cstdint>

#include "zmkapi/zmkapitypes.h"

class TLibraryCalls {
 public:
  static int32_t Init(TCrateConnection* Connection);
  static int32_t Open(TCrateConnection* Connection);
  static int32_t Close(TCrateConnection* Connection);
  static int32_t GetCrates(TCrateConnection* Connection, TCrateList* List);
  static int32_t GetCrateInfo(TCrateConnection* Connection, TCrateInfo* Info);
  static int32_t Config(TCrateConnection* Connection, const TPinConfig* Config);
  static int32_t StartSecondMark(TCrateConnection* Connection, int32_t Source);
  static int32_t StopSecondMark(TCrateConnection* Connection);
  static int32_t MakeStartMark(TCrateConnection* Connection, int32_t Source);
};
