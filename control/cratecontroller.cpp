#include "cratecontroller.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "cp1251.h"
#include "cratecodes.h"
#include "librarycalls.h"

static_assert(std::atomic_ref<uint32_t>::required_alignment <= alignof(TCrateConnection));
static_assert(offsetof(TCrateConnection, MarkCounters) %
                  std::atomic_ref<uint32_t>::required_alignment ==
              0);
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);

namespace {

// The text of a serial: its first 16 bytes up to the first NUL, as UTF-8.
std::string SerialText(const char* Bytes) {
  return Cp1251ToUtf8(std::string_view(Bytes, strnlen(Bytes, SerialSize)));
}

// The first failure of a sequence of calls.
void Note(TCallResult& Result, const char* Function, int32_t Code) {
  if (Code != 0 && Result.Code == 0) Result = TCallResult{Function, Code};
}

// The stand-in marks each record it prepares with these bytes.
constexpr char StandInMark[4] = {'Z', 'M', 'K', 'S'};

}  // namespace

// Never destroyed, so the records stay where they are until the process ends,
// and reachable from here, so that a leak checker does not report them.
TCrateController::TLibraryRecords& TCrateController::NewRecords() {
  static std::mutex Lock;
  static auto& Kept = *new std::deque<TLibraryRecords>;
  const std::lock_guard<std::mutex> Guard(Lock);
  return Kept.emplace_back();
}

TCrateController::TCrateController(ILogSink& Log)
    : Log(Log),
      Records(NewRecords()),
      Connection(Records.Connection),
      ScanConnection(Records.ScanConnection) {}

std::vector<std::string> TCrateController::ScanCrates() {
  LastScan = TCallResult{};
  Note(LastScan, "ZMK_Init", LibraryCalls::Init(&ScanConnection));
  StandIn = std::memcmp(ScanConnection.Private0, StandInMark, sizeof StandInMark) == 0;
  Note(LastScan, "ZMK_Open", LibraryCalls::Open(&ScanConnection));
  // A listing that fails must not report the previous scan's crates.
  std::memset(&CrateList, 0, sizeof CrateList);
  Note(LastScan, "ZMK_GetCrates", LibraryCalls::GetCrates(&ScanConnection, &CrateList));

  std::vector<std::string> Serials;
  CrateCount = 0;
  for (int Slot = 0; Slot < CrateSlotsRead; ++Slot) {
    if (CrateList.Slot[Slot][0] == '\0') continue;
    std::string Serial = SerialText(CrateList.Slot[Slot]);
    Log.Add("Нашёлся крейт: " + Serial);
    ListedSlot[CrateCount] = static_cast<uint8_t>(Slot);
    Serials.push_back(std::move(Serial));
    ++CrateCount;
  }
  Log.Add("Всего крейтов: " + std::to_string(CrateCount));
  LibraryCalls::Close(&ScanConnection);
  return Serials;
}

bool TCrateController::SelectCrate(int32_t Index) {
  if (CrateCount <= 0) return false;
  if (Index < 0 || Index >= CrateCount) return false;

  if (Opened == 1) {
    Log.Add("Закрыт ранее открытый крейт " + SerialText(Connection.Serial));
    LibraryCalls::Close(&Connection);
    Opened = 0;
  }
  SelectedIndex = Index;
  LastSelect = TCallResult{};
  LibraryCalls::Init(&Connection);
  std::memcpy(Connection.Serial, CrateList.Slot[ListedSlot[SelectedIndex]], SerialSize);
  const int32_t Code = LibraryCalls::Open(&Connection);
  if (Code != 0) {
    Note(LastSelect, "ZMK_Open", Code);
    Log.Add("Крейт неоткрылся, ошибка " + std::to_string(Code));
    return false;
  }
  Log.Add("Крейт " + SerialText(Connection.Serial) + " открылся");
  Opened = 1;

  // A failed identification must not show the previous crate's type.
  CrateInfo = TCrateInfo{};
  Note(LastSelect, "ZMK_GetCrateInfo", LibraryCalls::GetCrateInfo(&Connection, &CrateInfo));
  Log.Add("Информация о крейте:");
  Log.Add("Тип Крейта: " + CrateTypeText(CrateInfo.TypeCode));
  QxSeries = IsQxType(CrateInfo.TypeCode) ? 1 : 0;
  Log.Add("Интерфейс :" + InterfaceText(CrateInfo.InterfaceCode));
  return true;
}

bool TCrateController::IsOpen() const {
  return Opened == 1;
}

bool TCrateController::IsQxSeries() const {
  return QxSeries == 1;
}

int32_t TCrateController::LogResult(int32_t Code, const char* Success, const char* FailurePrefix) {
  Log.Add(Code == 0 ? std::string(Success) : FailurePrefix + std::to_string(Code));
  return Code;
}

int32_t TCrateController::WritePinConfig(const TPinConfig& Config) {
  return LogResult(LibraryCalls::Config(&Connection, &Config), "Параметры установлены!!",
                   "Параметры не установились, ошибка: ");
}

int32_t TCrateController::StartSecondMarks(int32_t Source) {
  return LogResult(LibraryCalls::StartSecondMark(&Connection, Source), "ЗАПУСК СЕКУНД!!!!",
                   "Незапустились метки СЕКУНД!, ошибка: ");
}

int32_t TCrateController::StopSecondMarks() {
  return LogResult(LibraryCalls::StopSecondMark(&Connection), "СТОП СЕКУНД!!!!",
                   "Неостановились метки секунд СТАРТ!, ошибка: ");
}

int32_t TCrateController::MakeStartMark(int32_t Source) {
  return LogResult(LibraryCalls::MakeStartMark(&Connection, Source), "СТАРТ!!!",
                   "Незапустилась метка СТАРТ!, ошибка: ");
}

std::optional<TMarkCounts> TCrateController::ReadMarkCounters() const {
  if (Opened != 1) return std::nullopt;
  // The library's thread writes this field; one atomic load gives both halves
  // from the same moment and is never cached or torn by the compiler.
  const uint32_t Value = std::atomic_ref<uint32_t>(const_cast<uint32_t&>(Connection.MarkCounters))
                             .load(std::memory_order_relaxed);
  return TMarkCounts{static_cast<uint16_t>(Value & 0xFFFFu), static_cast<uint16_t>(Value >> 16)};
}
