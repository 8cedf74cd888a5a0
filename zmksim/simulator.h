// The stand-in crate library's state: simulated crates, the connections that
// records hold, and the thread that keeps each record's MarkCounters current.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crateset.h"
#include "zmkapi/zmkapitypes.h"
#include "zmksim.h"

namespace zmksim {

class TSimulator {
 public:
  static TSimulator& Instance();

  int32_t Init(TCrateConnection* Record);
  int32_t Open(TCrateConnection* Record);
  int32_t Close(TCrateConnection* Record);
  int32_t GetCrates(TCrateConnection* Record, TCrateList* List);
  int32_t GetCrateInfo(TCrateConnection* Record, TCrateInfo* Info);
  int32_t Config(TCrateConnection* Record, const TPinConfig* Config);
  int32_t StartSecondMark(TCrateConnection* Record, int32_t Source);
  int32_t StopSecondMark(TCrateConnection* Record);
  int32_t MakeStartMark(TCrateConnection* Record, int32_t Source);

  void Reset();
  int32_t SetCrates(const char* Setting);
  void AdvanceClock(int64_t Milliseconds);
  int64_t Now();
  void FailNext(ZmkSimFunction Function, int32_t Code);
  bool LastConfig(const char* Serial, TPinConfig* Config);

  TSimulator(const TSimulator&) = delete;
  TSimulator& operator=(const TSimulator&) = delete;

 private:
  enum class EState { Ready, Listing, CrateOpen };

  struct TConnection {
    TCrateConnection* Record = nullptr;
    EState State = EState::Ready;
    size_t Crate = 0;
    int32_t SecondSource = 0;  // MARK_OFF: no second marks
    int64_t SecondStartMs = 0;
    int64_t SecondMarksDue = 0;  // edges since the second marks were started
    int32_t PendingStart = 0;  // external start mark waiting for its edge
    uint32_t Counters = 0;     // what MarkCounters was last set to
  };

  struct TCrate {
    TSimCrate Setting;
    std::optional<TPinConfig> Config;
  };

  TSimulator();
  ~TSimulator();

  std::optional<int32_t> TakeInjected(ZmkSimFunction Function);
  TConnection* Find(TCrateConnection* Record);
  // Drops the connection the record holds; false when it holds none.
  bool Forget(TCrateConnection* Record);
  // 0 with Connection set when the record is an open crate (of the QX series).
  int32_t FindOpen(TCrateConnection* Record, TConnection*& Connection);
  int32_t FindOpenQx(TCrateConnection* Record, TConnection*& Connection);
  // A mark function: Run on the record's open QX connection, under the lock.
  template <typename Body>
  int32_t OnOpenQx(ZmkSimFunction Function, TCrateConnection* Record, Body&& Run);

  void SetCrateList(std::vector<TSimCrate> Settings);
  void SyncRealClock();
  void AdvanceTo(int64_t Ms);
  std::optional<int64_t> NextEventMs() const;
  static void Publish(TConnection& Connection);
  void Run();

  std::mutex Mutex;
  std::condition_variable Wake;      // to the thread: state or clock changed
  std::condition_variable Advanced;  // from the thread: clock processed
  std::vector<TCrate> Crates;
  std::map<uint32_t, TConnection> Connections;
  uint32_t NextHandle = 1;
  std::array<std::optional<int32_t>, ZMKSIM_FUNCTION_COUNT> Injected;
  bool ManualClock = false;
  int64_t NowMs = 0;
  int64_t TargetMs = 0;
  int64_t RealOriginMs = 0;
  bool Stopping = false;
  std::thread Thread;
};

}  // namespace zmksim
