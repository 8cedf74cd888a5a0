// The nine library functions as the controller calls them. On 32-bit x86 each
// call restores the stack pointer it had before, so that one build works with
// a library whose functions are __cdecl and with one whose functions are
// __stdcall, the two conventions a maker's 32-bit Windows library may have.
#pragma once

#include <cstdint>

#include "zmkapi/zmkapitypes.h"

namespace LibraryCalls {

int32_t Init(TCrateConnection* Connection);
int32_t Open(TCrateConnection* Connection);
int32_t Close(TCrateConnection* Connection);
int32_t GetCrates(TCrateConnection* Connection, TCrateList* List);
int32_t GetCrateInfo(TCrateConnection* Connection, TCrateInfo* Info);
int32_t Config(TCrateConnection* Connection, const TPinConfig* Config);
int32_t StartSecondMark(TCrateConnection* Connection, int32_t Source);
int32_t StopSecondMark(TCrateConnection* Connection);
int32_t MakeStartMark(TCrateConnection* Connection, int32_t Source);

}  // namespace LibraryCalls
