// The stand-in crate library's error codes and its control surface for tests:
// reset, choose the crates, drive the simulated clock, inject a failure.
// The program never calls the control surface.
#pragma once

#include <cstdint>

#include "zmkapi/zmkapitypes.h"

// Error codes of the stand-in (all negative; 0 is success).
inline constexpr int32_t ZMKSIM_E_BAD_RECORD =
    -1;  // record not prepared by ZMK_Init, closed, moved or damaged
inline constexpr int32_t ZMKSIM_E_ALREADY_OPEN = -2;  // record already holds an open connection
inline constexpr int32_t ZMKSIM_E_NO_CRATE = -3;      // no crate answers to this serial number
inline constexpr int32_t ZMKSIM_E_BUSY = -4;          // crate is held by another connection
inline constexpr int32_t ZMKSIM_E_NOT_OPEN = -5;      // record is not an open crate connection
inline constexpr int32_t ZMKSIM_E_BAD_CODE = -6;      // pin configuration code out of range
inline constexpr int32_t ZMKSIM_E_BAD_SOURCE = -7;    // mark source out of range
inline constexpr int32_t ZMKSIM_E_NOT_QX = -8;        // crate has no mark functions (not QX series)
inline constexpr int32_t ZMKSIM_E_UNREACHABLE = -9;   // crate is listed but does not answer
inline constexpr int32_t ZMKSIM_E_NULL = -10;         // null pointer argument

// The nine functions, for ZmkSim_FailNext.
enum ZmkSimFunction : int32_t {
  ZMKSIM_INIT,
  ZMKSIM_OPEN,
  ZMKSIM_CLOSE,
  ZMKSIM_GET_CRATES,
  ZMKSIM_GET_CRATE_INFO,
  ZMKSIM_CONFIG,
  ZMKSIM_START_SECOND_MARK,
  ZMKSIM_STOP_SECOND_MARK,
  ZMKSIM_MAKE_START_MARK,
  ZMKSIM_FUNCTION_COUNT
};

extern "C" {
// Forgets every connection, restores the default crates, clears injected
// failures and switches to a manual clock at 0 ms.
void ZmkSim_Reset();
// Replaces the crates ("SERIAL:TYPE:IFACE[:OPENERROR],..."; serials in UTF-8).
// Malformed entries are reported on stderr and skipped; returns how many were taken.
int32_t ZmkSim_SetCrates(const char* Setting);
// Advances the manual clock; returns once the library's thread has
// brought every counter up to the new time.
void ZmkSim_AdvanceClock(int64_t Milliseconds);
// The simulated time in milliseconds.
int64_t ZmkSim_Now();
// The next call of Function returns Code without doing anything else.
void ZmkSim_FailNext(ZmkSimFunction Function, int32_t Code);
// The pin configuration last written to the crate with this serial (UTF-8);
// false when no such crate or nothing written yet.
bool ZmkSim_LastConfig(const char* Serial, TPinConfig* Config);
}
