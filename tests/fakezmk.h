// A scripted stand-in for the nine library functions: records every call,
// returns scripted results and writes the bytes a test gives.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zmkapi/zmkapitypes.h"

enum class EZmk {
  Init,
  Open,
  Close,
  GetCrates,
  GetCrateInfo,
  Config,
  StartSecondMark,
  StopSecondMark,
  MakeStartMark
};

const char* ZmkName(EZmk Function);

struct TZmkCall {
  EZmk Function;
  const TCrateConnection* Record;
  std::string Serial;  // the record's 16 Serial bytes at the moment of the call
  int32_t Source = 0;
  TPinConfig Config{};
};

// A crate as the fake lists, opens and identifies it.
struct TFakeCrate {
  std::string Serial;  // raw bytes, Windows-1251
  uint8_t TypeCode = 30;
  uint8_t InterfaceCode = 1;
  int32_t OpenResult = 0;
};

class TFakeZmk {
 public:
  static TFakeZmk& Get();
  void Reset();

  // The list as the crates give it, one per slot from slot 0, and their
  // identification and open results by serial.
  void SetCrates(const std::vector<TFakeCrate>& Crates);
  // Slot texts as raw bytes (up to 17 each), for lists no real library gives.
  void SetSlots(const std::vector<std::string>& Slots);
  void Script(EZmk Function, int32_t Result);
  // Writes MarkCounters of the record last opened for a crate.
  void SetMarkCounters(uint32_t Value);

  std::vector<std::string> CallNames() const;
  int Count(EZmk Function) const;
  const TZmkCall* Last(EZmk Function) const;

  std::vector<TZmkCall> Calls;
  std::optional<std::array<char, sizeof(TCrateList)>> ListBytes;  // nothing: list untouched
  std::optional<TCrateInfo> Info;               // overrides the identification by serial
  std::optional<std::string> SerialAfterOpen;   // written back by a successful open
  std::map<EZmk, std::deque<int32_t>> Results;  // scripted, else by serial or 0
  std::map<std::string, TFakeCrate> CrateBySerial;
  TCrateConnection* OpenedRecord = nullptr;
  bool StandInMark = false;         // Init marks the record as the stand-in does
  std::optional<EZmk> ThrowOnNext;  // that call throws std::runtime_error("library failure")
  // Runs inside every call once it is recorded, as a slow library works
  // (a slow listing: DuringCall for GetCrates takes its time).
  std::function<void(EZmk)> DuringCall;

  int32_t Call(EZmk Function, TCrateConnection* Record, int32_t Source = 0,
               const TPinConfig* Config = nullptr);
};
