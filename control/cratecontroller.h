// The logic behind every operator command: finds and opens crates, sends pin
// configurations and mark commands, and reads the mark counters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "logsink.h"
#include "zmkapi/zmkapitypes.h"

struct TMarkCounts {
  uint16_t Seconds;
  uint16_t Starts;
};

// A library call the controller reports on and its result (0: success).
struct TCallResult {
  const char* Function = "";  // "ZMK_Open" and so on; empty: no call failed
  int32_t Code = 0;
};

class TCrateController {
 public:
  explicit TCrateController(ILogSink& Log);
  // The records the library is given are kept for the rest of the process,
  // since its thread may still write them and no call is made at the end.
  ~TCrateController() = default;
  TCrateController(const TCrateController&) = delete;
  TCrateController& operator=(const TCrateController&) = delete;

  std::vector<std::string> ScanCrates();
  // The last scan's first failed listing call (ZMK_Init, ZMK_Open,
  // ZMK_GetCrates), if any; the serials it gave are then not to be trusted.
  TCallResult ScanResult() const { return LastScan; }
  // Whether the records the last scan prepared carry the stand-in's mark.
  bool LibraryIsStandIn() const { return StandIn; }

  bool SelectCrate(int32_t Index);
  // Of the last selection past its guard: the failed ZMK_Open, else a failed
  // ZMK_GetCrateInfo (the crate is then open but its codes are unknown).
  TCallResult SelectResult() const { return LastSelect; }
  bool IsOpen() const;
  bool IsQxSeries() const;
  // The crate last identified, as ZMK_GetCrateInfo left the record.
  uint8_t TypeCode() const { return CrateInfo.TypeCode; }
  uint8_t InterfaceCode() const { return CrateInfo.InterfaceCode; }

  // Each gives the library's result, which it has logged.
  int32_t WritePinConfig(const TPinConfig& Config);
  int32_t StartSecondMarks(int32_t Source);
  int32_t StopSecondMarks();
  int32_t MakeStartMark(int32_t Source);

  // Nothing while no crate is open. No library call, no log line.
  std::optional<TMarkCounts> ReadMarkCounters() const;

 private:
  int32_t LogResult(int32_t Code, const char* Success, const char* FailurePrefix);

  // The records the library is given; they never move.
  struct TLibraryRecords {
    TCrateConnection Connection{};
    // A scan lists through a record of its own, so a held crate stays open.
    TCrateConnection ScanConnection{};
  };
  static TLibraryRecords& NewRecords();

  ILogSink& Log;
  TLibraryRecords& Records;
  TCrateConnection& Connection;
  TCrateConnection& ScanConnection;
  TCrateList CrateList{};
  int32_t CrateCount = 0;
  // The slot each listed serial came from, in the order listed.
  std::array<uint8_t, CrateSlotsRead> ListedSlot{};
  uint8_t Opened = 0;
  int32_t SelectedIndex = 0;
  TCrateInfo CrateInfo{};
  uint8_t QxSeries = 0;
  TCallResult LastScan;
  TCallResult LastSelect;
  bool StandIn = false;
};
