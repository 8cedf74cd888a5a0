/*
 * Answers the library's calls for a set of simulated crates and counts their marks on a thread of
 * its own. A connection is kept in Connections under a handle that Init writes into the caller's
 * record, and later calls find it through that handle. Simulated time is NowMs; AdvanceTo moves it
 * forward and adds the marks whose edges lie in the step. The thread follows the steady clock and
 * sleeps until the next edge, or, after Reset, moves only when AdvanceClock sets a target. One
 * mutex guards all of this state; the helpers expect it to be held already.
 */
#include "simulator.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#endif

#include "zmkapi/zmkapidefine.h"

namespace zmksim {

namespace {

// Where a record keeps its handle: a magic in Private0, the handle in
// Private1 and a check word in Private2, so that garbage is recognised.
constexpr uint8_t Magic[4] = {'Z', 'M', 'K', 'S'};
// Because of the mask, a handle and a check word that are merely equal, both zero for instance, do
// not pass as a valid pair.
constexpr uint32_t CheckMask = 0x5A3CC3A5u;

// ZMKSIM_MARK_PERIOD_MS: a crate whose marks run slow or fast, for the
// programs' checks of the mark rate. One period for every source.
int64_t ReadPeriodMs() {
  const char* Setting = std::getenv("ZMKSIM_MARK_PERIOD_MS");
  if (!Setting || !*Setting) return 1000;
  char* End = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good value.
  errno = 0;
  const long long Value = std::strtoll(Setting, &End, 10);
  // The first character must be a digit because strtoll itself would accept leading blanks and a
  // sign, as in " 500" or "+500".
  if (errno != 0 || *End != '\0' || Value < 1 || Value > 3600000 ||
      !(*Setting >= '0' && *Setting <= '9')) {
    std::cerr << "zmksim: ZMKSIM_MARK_PERIOD_MS=" << Setting
              << " is no period (1 to 3600000 ms); marks come once a second\n";
    return 1000;
  }
  return Value;
}

// Read once, so a later change of the environment has no effect. It is at least 1, which the
// divisions by it rely on.
const int64_t PeriodMs = ReadPeriodMs();

// ZMKSIM_MISS_MARK=N: the Nth second mark after each start of the second
// marks never comes, a crate that lost one mark, for the programs' checks of
// a missed mark. 0 or unset: none is lost.
int64_t ReadMissedMark() {
  const char* Setting = std::getenv("ZMKSIM_MISS_MARK");
  if (!Setting || !*Setting) return 0;
  char* End = nullptr;
  errno = 0;
  const long long Value = std::strtoll(Setting, &End, 10);
  // Here 0 is accepted, unlike for the period, and means that no mark is lost.
  if (errno != 0 || *End != '\0' || Value < 0 || Value > 2147483647 ||
      !(*Setting >= '0' && *Setting <= '9')) {
    std::cerr << "zmksim: ZMKSIM_MISS_MARK=" << Setting
              << " is no mark number (0 to 2147483647); no mark is lost\n";
    return 0;
  }
  return Value;
}

const int64_t MissedMark = ReadMissedMark();

// Copied with memcpy because Private1 starts at offset 22, which is not aligned for a 32-bit
// access.
void StoreHandle(TCrateConnection& Record, uint32_t Handle) {
  const uint32_t Check = Handle ^ CheckMask;
  std::memcpy(Record.Private0, Magic, sizeof Magic);
  std::memcpy(Record.Private1, &Handle, sizeof Handle);
  std::memcpy(Record.Private2, &Check, sizeof Check);
}

// The magic and the check word must both fit before the handle is believed; a record that Init has
// not filled gives nothing.
std::optional<uint32_t> LoadHandle(const TCrateConnection& Record) {
  uint32_t Handle = 0;
  uint32_t Check = 0;
  std::memcpy(&Handle, Record.Private1, sizeof Handle);
  std::memcpy(&Check, Record.Private2, sizeof Check);
  if (std::memcmp(Record.Private0, Magic, sizeof Magic) != 0 || (Handle ^ CheckMask) != Check)
    return std::nullopt;
  return Handle;
}

// strnlen stops at 16 bytes, since a serial of full length has no NUL behind it.
std::string SerialOf(const char (&Bytes)[SerialSize]) {
  return std::string(Bytes, strnlen(Bytes, SerialSize));
}

// Rounds towards minus infinity, where plain division rounds towards zero. With phase 250 and
// period 1000, the step from 0 to 300 gives 0 - (-1) = 1 edge; plain division would give 0 - 0 and
// lose the first one.
int64_t FloorDiv(int64_t A, int64_t B) {
  return A / B - ((A % B != 0) && ((A < 0) != (B < 0)));
}

// Every source has one edge a period (a second unless set otherwise). The
// external ones follow a simulated square wave: DIGIN1 rises at the start of
// each period, DIGIN2 a quarter of it later.
int64_t EdgePhaseMs(int32_t Source, int64_t StartMs) {
  switch (Source) {
    case MARK_EXT_DIGIN1_RISE:
      return 0;
    case MARK_EXT_DIGIN1_FALL:
      return PeriodMs / 2;
    case MARK_EXT_DIGIN2_RISE:
      return PeriodMs / 4;
    case MARK_EXT_DIGIN2_FALL:
      return PeriodMs * 3 / 4;
    default:
      // A start at 2300 with period 1000 has phase 300, so the first mark comes at 3300.
      return StartMs % PeriodMs;  // internal: a mark a period after the start
  }
}

// Edges in (FromMs, ToMs].
int64_t EdgesBetween(int64_t PhaseMs, int64_t FromMs, int64_t ToMs) {
  // FromMs is left out and ToMs counted, so steps that follow one another count an edge on their
  // border exactly once.
  return FloorDiv(ToMs - PhaseMs, PeriodMs) - FloorDiv(FromMs - PhaseMs, PeriodMs);
}

// The result is later than Ms even when Ms is itself an edge: with phase 250 and period 1000, both
// 1250 and 1300 give 2250. The thread therefore does not wait for zero time.
int64_t NextEdgeAfter(int64_t PhaseMs, int64_t Ms) {
  return Ms + PeriodMs - (Ms - PhaseMs - FloorDiv(Ms - PhaseMs, PeriodMs) * PeriodMs);
}

bool IsQx(uint8_t TypeCode) {
  return TypeCode == ZMK_TYPE_C || TypeCode == ZMK_TYPE_D;
}

// MARK_OFF counts as valid: it leaves the second marks off, or withdraws a waiting start mark.
bool ValidSource(int32_t Source) {
  return Source >= MARK_OFF && Source <= MARK_INTERNAL;
}

int64_t RealMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TSimulator& TSimulator::Instance() {
#ifdef _WIN32
  // Windows ends the marks thread before it unloads the library, and a join
  // at that point never returns: the simulation lives as long as the process.
  static TSimulator& Simulator = *new TSimulator;
#else
  static TSimulator Simulator;
#endif
  return Simulator;
}

namespace {

// ZMKSIM_CRATES as UTF-8. Windows' narrow environment is in the ANSI code
// page, which loses Cyrillic serials: read the wide one there.
std::optional<std::string> CratesSetting() {
#ifdef _WIN32
  const wchar_t* Wide = _wgetenv(L"ZMKSIM_CRATES");
  // Unset and empty differ: unset selects the default crates, empty means no crates at all.
  if (!Wide) return std::nullopt;
  const int Length = WideCharToMultiByte(CP_UTF8, 0, Wide, -1, nullptr, 0, nullptr, nullptr);
  // Length includes the terminating NUL, so the string is one shorter; the NUL of the second
  // conversion lands on the string's own terminator.
  std::string Setting(Length > 0 ? Length - 1 : 0, '\0');
  if (Length > 1)
    WideCharToMultiByte(CP_UTF8, 0, Wide, -1, Setting.data(), Length, nullptr, nullptr);
  return Setting;
#else
  const char* Setting = std::getenv("ZMKSIM_CRATES");
  if (!Setting) return std::nullopt;
  return std::string(Setting);
#endif
}

}  // namespace

// The crates and the clock's origin are set before the thread starts, because it reads them at
// once and nothing is locked here.
TSimulator::TSimulator() {
  if (const auto Setting = CratesSetting())
    SetCrateList(ParseCrates(*Setting, std::cerr));
  else
    SetCrateList(DefaultCrates());
  RealOriginMs = RealMs();
  Thread = std::thread([this] { Run(); });
}

TSimulator::~TSimulator() {
  {
    // Set under the mutex so that the thread cannot check Stopping, miss the change and then wait
    // past the notification.
    std::lock_guard Lock(Mutex);
    Stopping = true;
  }
  Wake.notify_all();
  Advanced.notify_all();
  Thread.join();
}

// Connections hold indexes into Crates, so a caller replacing the list must drop the connections
// first. Stored pin settings go with the old list.
void TSimulator::SetCrateList(std::vector<TSimCrate> Settings) {
  Crates.clear();
  for (auto& Setting : Settings) Crates.push_back({std::move(Setting), std::nullopt});
}

// An injected code works once. Callers test whether a code is present, not its value, so an
// injected 0 makes the call report success without doing anything.
std::optional<int32_t> TSimulator::TakeInjected(ZmkSimFunction Function) {
  auto Code = Injected[Function];
  Injected[Function].reset();
  return Code;
}

TSimulator::TConnection* TSimulator::Find(TCrateConnection* Record) {
  if (!Record) return nullptr;
  const auto Handle = LoadHandle(*Record);
  if (!Handle) return nullptr;
  const auto It = Connections.find(*Handle);
  // The address must match too: a copy of a record carries a good handle but is refused, as marks
  // are published to the original's address.
  if (It == Connections.end() || It->second.Record != Record) return nullptr;
  return &It->second;
}

// The record's bytes stay as they are, but its handle is no longer known, so further calls on it
// fail until Init is called again.
bool TSimulator::Forget(TCrateConnection* Record) {
  if (!Find(Record)) return false;
  Connections.erase(*LoadHandle(*Record));
  return true;
}

// A connection opened without a serial, for listing only, does not count as open here.
int32_t TSimulator::FindOpen(TCrateConnection* Record, TConnection*& Connection) {
  Connection = Find(Record);
  if (!Connection) return ZMKSIM_E_BAD_RECORD;
  if (Connection->State != EState::CrateOpen) return ZMKSIM_E_NOT_OPEN;
  return ZMK_OK;
}

int32_t TSimulator::FindOpenQx(TCrateConnection* Record, TConnection*& Connection) {
  if (const int32_t Code = FindOpen(Record, Connection)) return Code;
  if (!IsQx(Crates[Connection->Crate].Setting.TypeCode)) return ZMKSIM_E_NOT_QX;
  return ZMK_OK;
}

// The program may read the counters at any moment without the mutex. Both halves go out in one
// atomic store from the connection's own copy, so a reader gets a matching pair.
void TSimulator::Publish(TConnection& Connection) {
  std::atomic_ref<uint32_t>(Connection.Record->MarkCounters)
      .store(Connection.Counters, std::memory_order_relaxed);
}

// Called before a request is carried out, so that marks already due are counted under the old
// settings.
void TSimulator::SyncRealClock() {
  if (!ManualClock) AdvanceTo(RealMs() - RealOriginMs);
}

void TSimulator::AdvanceTo(int64_t Ms) {
  if (Ms <= NowMs) return;
  for (auto& [Handle, Connection] : Connections) {
    if (Connection.State != EState::CrateOpen) continue;
    bool Changed = false;
    if (Connection.SecondSource != MARK_OFF) {
      const int64_t Phase = EdgePhaseMs(Connection.SecondSource, Connection.SecondStartMs);
      const int64_t Edges = EdgesBetween(Phase, NowMs, Ms);
      // With MissedMark 3, two marks due so far and one new edge, 3 > 2 and 3 <= 3, so this edge
      // gives no mark. SecondMarksDue still counts it, which is why only one mark is lost per
      // start.
      const bool Misses = MissedMark > Connection.SecondMarksDue &&
                          MissedMark <= Connection.SecondMarksDue + Edges;
      Connection.SecondMarksDue += Edges;
      const int64_t Marks = Edges - (Misses ? 1 : 0);
      if (Marks > 0) {
        // Only the low half is added to: 65535 and one more mark give 0, and without the masks the
        // carry would count as a start mark.
        const uint32_t Low = (Connection.Counters + static_cast<uint32_t>(Marks % 65536)) & 0xFFFFu;
        Connection.Counters = (Connection.Counters & 0xFFFF0000u) | Low;
        Changed = true;
      }
    }
    // A waiting start mark is used up by the first edge, so a step over several edges still adds
    // one. The internal source does not wait here, hence the start time of 0.
    if (Connection.PendingStart != MARK_OFF &&
        EdgesBetween(EdgePhaseMs(Connection.PendingStart, 0), NowMs, Ms) > 0) {
      Connection.Counters += 0x10000u;
      Connection.PendingStart = MARK_OFF;
      Changed = true;
    }
    if (Changed) Publish(Connection);
  }
  // Moved last, because the edges of every connection are counted from the old time.
  NowMs = Ms;
}

// Gives nothing when no open crate has marks running or a start mark waiting; the thread then
// sleeps until it is woken.
std::optional<int64_t> TSimulator::NextEventMs() const {
  std::optional<int64_t> Next;
  const auto Consider = [&](int64_t PhaseMs) {
    const int64_t At = NextEdgeAfter(PhaseMs, NowMs);
    if (!Next || At < *Next) Next = At;
  };
  for (const auto& [Handle, Connection] : Connections) {
    if (Connection.State != EState::CrateOpen) continue;
    if (Connection.SecondSource != MARK_OFF)
      Consider(EdgePhaseMs(Connection.SecondSource, Connection.SecondStartMs));
    if (Connection.PendingStart != MARK_OFF) Consider(EdgePhaseMs(Connection.PendingStart, 0));
  }
  return Next;
}

void TSimulator::Run() {
  // The mutex is held throughout except inside the waits, which is when the other calls get their
  // turn.
  std::unique_lock Lock(Mutex);
  while (!Stopping) {
    if (ManualClock) {
      if (TargetMs > NowMs) {
        AdvanceTo(TargetMs);
        Advanced.notify_all();
      } else {
        // Any wake-up goes back to the loop's conditions, so a spurious one does no harm.
        Wake.wait(Lock);
      }
      continue;
    }
    SyncRealClock();
    if (const auto Next = NextEventMs())
      Wake.wait_for(Lock, std::chrono::milliseconds(*Next - NowMs));
    else
      Wake.wait(Lock);
  }
}

int32_t TSimulator::Init(TCrateConnection* Record) {
  std::lock_guard Lock(Mutex);
  if (const auto Code = TakeInjected(ZMKSIM_INIT)) return *Code;
  if (!Record) return ZMKSIM_E_NULL;
  // A record prepared again gives up what it held before.
  Forget(Record);
  // Cleared field by field, so that MarkCounters is written only by the atomic store below.
  std::memset(Record->Private0, 0, sizeof Record->Private0);
  std::memset(Record->Serial, 0, sizeof Record->Serial);
  std::memset(Record->Private1, 0, sizeof Record->Private1);
  std::memset(Record->Private2, 0, sizeof Record->Private2);
  std::atomic_ref<uint32_t>(Record->MarkCounters).store(0, std::memory_order_relaxed);
  // Handle 0 is skipped when the counter wraps round.
  if (NextHandle == 0) NextHandle = 1;
  const uint32_t Handle = NextHandle++;
  StoreHandle(*Record, Handle);
  Connections[Handle] = TConnection{Record};
  return ZMK_OK;
}

int32_t TSimulator::Open(TCrateConnection* Record) {
  std::lock_guard Lock(Mutex);
  if (const auto Code = TakeInjected(ZMKSIM_OPEN)) return *Code;
  SyncRealClock();
  TConnection* Connection = Find(Record);
  if (!Connection) return ZMKSIM_E_BAD_RECORD;
  // A connection used for listing must be closed and prepared again before it can open a crate. A
  // failed open, in contrast, leaves it ready for another try.
  if (Connection->State != EState::Ready) return ZMKSIM_E_ALREADY_OPEN;
  const std::string Serial = SerialOf(Record->Serial);
  if (Serial.empty()) {
    Connection->State = EState::Listing;
    return ZMK_OK;
  }
  size_t Index = 0;
  while (Index < Crates.size() && !SameSerial(Crates[Index].Setting.Serial, Serial)) ++Index;
  if (Index == Crates.size()) return ZMKSIM_E_NO_CRATE;
  if (Crates[Index].Setting.OpenError != 0) return Crates[Index].Setting.OpenError;
  // One crate serves one open connection at a time; connections for listing do not block it.
  for (const auto& [Handle, Other] : Connections)
    if (Other.State == EState::CrateOpen && Other.Crate == Index) return ZMKSIM_E_BUSY;
  *Connection = TConnection{Record, EState::CrateOpen, Index};
  // The crate's earlier second marks fill the low half; start marks begin at 0.
  Connection->Counters = Crates[Index].Setting.SecondsFrom;
  Publish(*Connection);
  // The record names the crate as the crate itself spells its serial.
  const std::string& Canonical = Crates[Index].Setting.Serial;
  std::memset(Record->Serial, 0, sizeof Record->Serial);
  std::memcpy(Record->Serial, Canonical.data(), Canonical.size());
  return ZMK_OK;
}

int32_t TSimulator::Close(TCrateConnection* Record) {
  std::lock_guard Lock(Mutex);
  if (const auto Code = TakeInjected(ZMKSIM_CLOSE)) return *Code;
  // Works in any state of the connection. The pin settings belong to the crate and outlive it, so
  // LastConfig can still read them after closing.
  if (!Forget(Record)) return ZMKSIM_E_BAD_RECORD;
  return ZMK_OK;
}

int32_t TSimulator::GetCrates(TCrateConnection* Record, TCrateList* List) {
  std::lock_guard Lock(Mutex);
  if (const auto Code = TakeInjected(ZMKSIM_GET_CRATES)) return *Code;
  const TConnection* Connection = Find(Record);
  if (!Connection) return ZMKSIM_E_BAD_RECORD;
  // Listing works both on a connection opened without a serial and on one with an open crate.
  if (Connection->State == EState::Ready) return ZMKSIM_E_NOT_OPEN;
  if (!List) return ZMKSIM_E_NULL;
  std::memset(List, 0, sizeof *List);
  for (size_t I = 0; I < Crates.size() && I < CrateSlotCount; ++I) {
    const std::string& Serial = Crates[I].Setting.Serial;
    // A serial has at most 16 bytes and a slot 17, so the zero fill leaves a NUL at its end.
    std::memcpy(List->Slot[I], Serial.data(), Serial.size());
  }
  return ZMK_OK;
}

int32_t TSimulator::GetCrateInfo(TCrateConnection* Record, TCrateInfo* Info) {
  std::lock_guard Lock(Mutex);
  if (const auto Code = TakeInjected(ZMKSIM_GET_CRATE_INFO)) return *Code;
  TConnection* Connection = nullptr;
  if (const int32_t Code = FindOpen(Record, Connection)) return Code;
  if (!Info) return ZMKSIM_E_NULL;
  const TSimCrate& Crate = Crates[Connection->Crate].Setting;
  Info->TypeCode = Crate.TypeCode;
  Info->InterfaceCode = Crate.InterfaceCode;
  return ZMK_OK;
}

int32_t TSimulator::Config(TCrateConnection* Record, const TPinConfig* Config) {
  std::lock_guard Lock(Mutex);
  if (const auto Code = TakeInjected(ZMKSIM_CONFIG)) return *Code;
  TConnection* Connection = nullptr;
  if (const int32_t Code = FindOpen(Record, Connection)) return Code;
  if (!Config) return ZMKSIM_E_NULL;
  // Every code is checked before anything is stored, so a refused setting leaves the previous one
  // in force. Crates outside the QX series are accepted too.
  for (const uint16_t Mode : Config->UserIO)
    if (Mode > ZMK_USERIO_DEF_VAL) return ZMKSIM_E_BAD_CODE;
  for (const uint16_t Mode : Config->DigOut)
    if (Mode > ZMK_DIGOUT_DEFAULT) return ZMKSIM_E_BAD_CODE;
  if (Config->DigOutEn > ZMK_DIGOUT_ENABLED) return ZMKSIM_E_BAD_CODE;
  Crates[Connection->Crate].Config = *Config;
  return ZMK_OK;
}

// The frame shared by the mark calls. Run is called with the mutex held and the clock up to date,
// so it must not call a function that locks the mutex again.
template <typename Body>
int32_t TSimulator::OnOpenQx(ZmkSimFunction Function, TCrateConnection* Record, Body&& Run) {
  std::lock_guard Lock(Mutex);
  if (const auto Code = TakeInjected(Function)) return *Code;
  SyncRealClock();
  TConnection* Connection = nullptr;
  if (const int32_t Code = FindOpenQx(Record, Connection)) return Code;
  return Run(*Connection);
}

int32_t TSimulator::StartSecondMark(TCrateConnection* Record, int32_t Source) {
  return OnOpenQx(ZMKSIM_START_SECOND_MARK, Record, [&](TConnection& Connection) {
    if (!ValidSource(Source)) return ZMKSIM_E_BAD_SOURCE;
    // Marks already running are replaced, not refused. The counter goes on from its value; only
    // the phase and the count for the missed mark start anew.
    Connection.SecondSource = Source;
    Connection.SecondStartMs = NowMs;
    Connection.SecondMarksDue = 0;
    // The thread may be asleep without a time limit, or until an edge later than the new one, and
    // has to work out its wait again.
    Wake.notify_all();
    return ZMK_OK;
  });
}

int32_t TSimulator::StopSecondMark(TCrateConnection* Record) {
  return OnOpenQx(ZMKSIM_STOP_SECOND_MARK, Record, [](TConnection& Connection) {
    // No wake-up is needed: at worst the thread wakes for the old edge, finds nothing to count and
    // waits again.
    Connection.SecondSource = MARK_OFF;
    return ZMK_OK;
  });
}

int32_t TSimulator::MakeStartMark(TCrateConnection* Record, int32_t Source) {
  return OnOpenQx(ZMKSIM_MAKE_START_MARK, Record, [&](TConnection& Connection) {
    if (!ValidSource(Source)) return ZMKSIM_E_BAD_SOURCE;
    // An internal start mark is counted at once and leaves a waiting external one in place; an
    // external source replaces the one that waits.
    if (Source == MARK_INTERNAL) {
      Connection.Counters += 0x10000u;
      Publish(Connection);
    } else {
      Connection.PendingStart = Source;  // MARK_OFF withdraws a waiting mark
      Wake.notify_all();
    }
    return ZMK_OK;
  });
}

void TSimulator::Reset() {
  std::lock_guard Lock(Mutex);
  // NextHandle is not set back, so a record prepared before the reset does not match a new
  // connection by accident.
  Connections.clear();
  SetCrateList(DefaultCrates());
  Injected = {};
  // Time now stands still until AdvanceClock moves it; nothing here returns to the real clock.
  ManualClock = true;
  NowMs = TargetMs = 0;
  Wake.notify_all();
}

int32_t TSimulator::SetCrates(const char* Setting) {
  // Parsed before the lock is taken, so that writing the messages does not hold up the marks
  // thread. Null is treated as an empty setting: no crates.
  auto Parsed = ParseCrates(Setting ? Setting : "", std::cerr);
  std::lock_guard Lock(Mutex);
  Connections.clear();
  SetCrateList(std::move(Parsed));
  return static_cast<int32_t>(Crates.size());
}

void TSimulator::AdvanceClock(int64_t Milliseconds) {
  std::unique_lock Lock(Mutex);
  // Has no effect while the real clock runs, that is, before the first Reset.
  if (!ManualClock || Milliseconds <= 0) return;
  TargetMs = NowMs + Milliseconds;
  const int64_t Target = TargetMs;
  Wake.notify_all();
  // Waiting releases the mutex so that the thread can make the step. Once the target is reached,
  // the marks of that step are already in the records.
  Advanced.wait(Lock, [&] { return NowMs >= Target || Stopping; });
}

int64_t TSimulator::Now() {
  std::lock_guard Lock(Mutex);
  SyncRealClock();
  return NowMs;
}

void TSimulator::FailNext(ZmkSimFunction Function, int32_t Code) {
  std::lock_guard Lock(Mutex);
  // A second call for the same function replaces a code not yet used.
  if (Function >= 0 && Function < ZMKSIM_FUNCTION_COUNT) Injected[Function] = Code;
}

bool TSimulator::LastConfig(const char* Serial, TPinConfig* Config) {
  const auto Wanted = Utf8ToCp1251(Serial ? Serial : "");
  std::lock_guard Lock(Mutex);
  for (const auto& Crate : Crates) {
    // False for a serial that cannot be converted, an unknown crate, or one not configured since
    // the list was set. Config may be null to ask only whether there is a setting.
    if (Wanted && SameSerial(Crate.Setting.Serial, *Wanted) && Crate.Config) {
      if (Config) *Config = *Crate.Config;
      return true;
    }
  }
  return false;
}

}  // namespace zmksim
