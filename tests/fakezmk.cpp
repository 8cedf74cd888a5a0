/*
 * Answers the library's C entry points from one shared object, so that tests decide what the
 * library does. Each ZMK_ function passes its record to TFakeZmk::Call, which logs the call, runs
 * the test's hook, may throw, then picks a result and applies what Init, Open and Close do to the
 * record. The two Get functions fill their output afterwards. The object outlives a test, so
 * without Reset in between, calls and scripts carry over to the next one.
 */
#include "fakezmk.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "zmkapi/zmkapi.h"

// There is no default case, so a compiler can warn about an enumerator without a name.
const char* ZmkName(EZmk Function) {
  switch (Function) {
    case EZmk::Init:
      return "Init";
    case EZmk::Open:
      return "Open";
    case EZmk::Close:
      return "Close";
    case EZmk::GetCrates:
      return "GetCrates";
    case EZmk::GetCrateInfo:
      return "GetCrateInfo";
    case EZmk::Config:
      return "Config";
    case EZmk::StartSecondMark:
      return "StartSecondMark";
    case EZmk::StopSecondMark:
      return "StopSecondMark";
    case EZmk::MakeStartMark:
      return "MakeStartMark";
  }
  return "?";
}

TFakeZmk& TFakeZmk::Get() {
  static TFakeZmk Fake;
  return Fake;
}

// Assigns over the object in place, so references from Get stay valid, but pointers from Last do
// not.
void TFakeZmk::Reset() {
  *this = TFakeZmk();
}

// Longer texts are cut to the slot size and surplus slots dropped. An empty vector still gives a
// list, all zeros, unlike an unset ListBytes.
void TFakeZmk::SetSlots(const std::vector<std::string>& Slots) {
  ListBytes.emplace();
  ListBytes->fill(0);
  for (size_t I = 0; I < Slots.size() && I < CrateSlotCount; ++I)
    std::memcpy(ListBytes->data() + I * CrateSlotSize, Slots[I].data(),
                std::min<size_t>(Slots[I].size(), CrateSlotSize));
}

void TFakeZmk::SetCrates(const std::vector<TFakeCrate>& Crates) {
  std::vector<std::string> Slots;
  CrateBySerial.clear();
  for (const auto& Crate : Crates) {
    Slots.push_back(Crate.Serial);
    // If a serial is given twice, both slots are listed but the later crate answers for both.
    CrateBySerial[Crate.Serial] = Crate;
  }
  SetSlots(Slots);
}

// Each result serves one call, in order: after Script(EZmk::Open, 5) and Script(EZmk::Open, 0), a
// third open falls back to the crate's OpenResult.
void TFakeZmk::Script(EZmk Function, int32_t Result) {
  Results[Function].push_back(Result);
}

// Does nothing while no crate is open. The store is atomic because another thread may be reading
// the counter.
void TFakeZmk::SetMarkCounters(uint32_t Value) {
  if (OpenedRecord)
    std::atomic_ref<uint32_t>(OpenedRecord->MarkCounters).store(Value, std::memory_order_relaxed);
}

std::vector<std::string> TFakeZmk::CallNames() const {
  std::vector<std::string> Names;
  for (const auto& C : Calls) Names.push_back(ZmkName(C.Function));
  return Names;
}

int TFakeZmk::Count(EZmk Function) const {
  return static_cast<int>(std::count_if(Calls.begin(), Calls.end(),
                                        [&](const TZmkCall& C) { return C.Function == Function; }));
}

// The pointer is into Calls, so the next recorded call may invalidate it.
const TZmkCall* TFakeZmk::Last(EZmk Function) const {
  for (auto It = Calls.rbegin(); It != Calls.rend(); ++It)
    if (It->Function == Function) return &*It;
  return nullptr;
}

int32_t TFakeZmk::Call(EZmk Function, TCrateConnection* Record, int32_t Source,
                       const TPinConfig* Config) {
  TZmkCall Entry{Function, Record, std::string(Record->Serial, SerialSize), Source};
  if (Config) Entry.Config = *Config;
  // Logged before the hook and the throw, so a call that throws still counts. The hook runs before
  // the result is chosen and can script this very call.
  Calls.push_back(Entry);
  if (DuringCall) DuringCall(Function);
  if (ThrowOnNext == Function) {
    // Cleared first, so only one call throws; a result scripted for it stays queued.
    ThrowOnNext.reset();
    throw std::runtime_error("library failure");
  }

  // The field may be full with no ending zero, so the length is bounded. The copy is taken before
  // Init or Open rewrites the field.
  const std::string Serial(Record->Serial, strnlen(Record->Serial, SerialSize));
  const auto Crate = CrateBySerial.find(Serial);
  int32_t Result = 0;
  if (auto& Queue = Results[Function]; !Queue.empty()) {
    Result = Queue.front();
    Queue.pop_front();
  } else if (Function == EZmk::Open && Crate != CrateBySerial.end()) {
    Result = Crate->second.OpenResult;
  }

  switch (Function) {
    case EZmk::Init:
      std::memset(Record->Serial, 0, SerialSize);
      if (StandInMark) std::memcpy(Record->Private0, "ZMKS", 4);
      break;
    case EZmk::Open:
      // An unknown serial opens with 0 too. An open with an empty serial succeeds but does not
      // become the record SetMarkCounters writes to.
      if (Result == 0 && !Serial.empty()) {
        OpenedRecord = Record;
        if (SerialAfterOpen) {
          std::memset(Record->Serial, 0, SerialSize);
          std::memcpy(Record->Serial, SerialAfterOpen->data(),
                      std::min<size_t>(SerialAfterOpen->size(), SerialSize));
        }
      }
      break;
    case EZmk::Close:
      // Closing some other record leaves the open one noted; a scripted failure does not prevent
      // the clearing.
      if (OpenedRecord == Record) OpenedRecord = nullptr;
      break;
    default:
      break;
  }
  return Result;
}

extern "C" {
int32_t ZMKAPI_CALL ZMK_Init(TCrateConnection* C) {
  return TFakeZmk::Get().Call(EZmk::Init, C);
}
int32_t ZMKAPI_CALL ZMK_Open(TCrateConnection* C) {
  return TFakeZmk::Get().Call(EZmk::Open, C);
}
int32_t ZMKAPI_CALL ZMK_Close(TCrateConnection* C) {
  return TFakeZmk::Get().Call(EZmk::Close, C);
}
int32_t ZMKAPI_CALL ZMK_GetCrates(TCrateConnection* C, TCrateList* List) {
  auto& Fake = TFakeZmk::Get();
  const int32_t Result = Fake.Call(EZmk::GetCrates, C);
  // Written whatever the result, so a listing that fails can still leave bytes behind.
  if (Fake.ListBytes) std::memcpy(List, Fake.ListBytes->data(), sizeof *List);
  return Result;
}
int32_t ZMKAPI_CALL ZMK_GetCrateInfo(TCrateConnection* C, TCrateInfo* Info) {
  auto& Fake = TFakeZmk::Get();
  const int32_t Result = Fake.Call(EZmk::GetCrateInfo, C);
  const auto Crate =
      Fake.CrateBySerial.find(std::string(C->Serial, strnlen(C->Serial, SerialSize)));
  // With neither an override nor a known serial, the caller's struct is left as it was.
  if (Fake.Info)
    *Info = *Fake.Info;
  else if (Crate != Fake.CrateBySerial.end())
    *Info = TCrateInfo{Crate->second.TypeCode, Crate->second.InterfaceCode};
  return Result;
}
int32_t ZMKAPI_CALL ZMK_Config(TCrateConnection* C, const TPinConfig* Config) {
  return TFakeZmk::Get().Call(EZmk::Config, C, 0, Config);
}
int32_t ZMKAPI_CALL ZMK_StartSecondMark(TCrateConnection* C, int32_t Source) {
  return TFakeZmk::Get().Call(EZmk::StartSecondMark, C, Source);
}
int32_t ZMKAPI_CALL ZMK_StopSecondMark(TCrateConnection* C) {
  return TFakeZmk::Get().Call(EZmk::StopSecondMark, C);
}
int32_t ZMKAPI_CALL ZMK_MakeStartMark(TCrateConnection* C, int32_t Source) {
  return TFakeZmk::Get().Call(EZmk::MakeStartMark, C, Source);
}
}
