// The nine functions of the crate-control library. Each takes the connection
// record first and returns 0 on success, else an error code.
#pragma once

#include <cstdint>

#include "zmkapi/zmkapitypes.h"

// The vendor's Windows build may need a calling convention (for instance
// __stdcall); our platforms use the default one.
#ifndef ZMKAPI_CALL
#define ZMKAPI_CALL
#endif

// Set when building the library itself, to export exactly these functions.
#ifndef ZMKAPI_EXPORT
#define ZMKAPI_EXPORT
#endif

extern "C" {
ZMKAPI_EXPORT int32_t ZMKAPI_CALL ZMK_Init(TCrateConnection* Connection);
ZMKAPI_EXPORT int32_t ZMKAPI_CALL ZMK_Open(TCrateConnection* Connection);
ZMKAPI_EXPORT int32_t ZMKAPI_CALL ZMK_Close(TCrateConnection* Connection);
ZMKAPI_EXPORT int32_t ZMKAPI_CALL ZMK_GetCrates(TCrateConnection* Connection, TCrateList* List);
ZMKAPI_EXPORT int32_t ZMKAPI_CALL ZMK_GetCrateInfo(TCrateConnection* Connection, TCrateInfo* Info);
ZMKAPI_EXPORT int32_t ZMKAPI_CALL ZMK_Config(TCrateConnection* Connection,
                                             const TPinConfig* Config);
ZMKAPI_EXPORT int32_t ZMKAPI_CALL ZMK_StartSecondMark(TCrateConnection* Connection, int32_t Source);
ZMKAPI_EXPORT int32_t ZMKAPI_CALL ZMK_StopSecondMark(TCrateConnection* Connection);
ZMKAPI_EXPORT int32_t ZMKAPI_CALL ZMK_MakeStartMark(TCrateConnection* Connection, int32_t Source);
}
