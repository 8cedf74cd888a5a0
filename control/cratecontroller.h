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

class TCrateController {
 public:
  explicit TCrateController(ILogSink& Log);
  // The records the library is given are kept for the rest of the process,
  // since its thread may still write them and no call is made at the end.
  ~TCrateController() = default;
  TCrateController(const TCrateController&) = delete;
  TCrateController& operator=(const TCrateController&) = delete;

  std::vector<std::string> ScanCrates();
  bool SelectCrate(int32_t Index);
  bool IsOpen() const;
  bool IsQxSeries() const;

  void WritePinConfig(const TPinConfig& Config);
  void StartSecondMarks(int32_t Source);
  void StopSecondMarks();
  void MakeStartMark(int32_t Source);

  // Nothing while no crate is open. No library call, no log line.
  std::optional<TMarkCounts> ReadMarkCounters() const;

 private:
  void LogResult(int32_t Code, const char* Success, const char* FailurePrefix);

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
};
