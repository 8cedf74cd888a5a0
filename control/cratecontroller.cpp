#include "cratecontroller.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "cp1251.h"
#include "librarycalls.h"
#include "zmkapi/zmkapidefine.h"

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

std::string UnknownCode(int Code) {
  return "неизвестный (код " + std::to_string(Code) + ")";
}

std::string TypeName(uint8_t TypeCode) {
  switch (TypeCode) {
    case ZMK_TYPE_A:
      return "ZMK-A";
    case ZMK_TYPE_B:
      return "ZMK-B";
    case ZMK_TYPE_C:
      return "ZMK-C";
    case ZMK_TYPE_D:
      return "ZMK-D";
    default:
      return UnknownCode(TypeCode);
  }
}

std::string InterfaceName(uint8_t InterfaceCode) {
  switch (InterfaceCode) {
    case ZMK_IFACE_USB:
      return "USB";
    case ZMK_IFACE_TCPIP:
      return "TCP/IP";
    default:
      return UnknownCode(InterfaceCode);
  }
}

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
  TLibraryCalls::Init(&ScanConnection);
  TLibraryCalls::Open(&ScanConnection);
  // A listing that fails must not report the previous scan's crates.
  std::memset(&CrateList, 0, sizeof CrateList);
  TLibraryCalls::GetCrates(&ScanConnection, &CrateList);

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
  TLibraryCalls::Close(&ScanConnection);
  return Serials;
}

bool TCrateController::SelectCrate(int32_t Index) {
  if (CrateCount <= 0) return false;
  if (Index < 0 || Index >= CrateCount) return false;

  if (Opened == 1) {
    Log.Add("Закрыт ранее открытый крейт " + SerialText(Connection.Serial));
    TLibraryCalls::Close(&Connection);
    Opened = 0;
  }
  SelectedIndex = Index;
  TLibraryCalls::Init(&Connection);
  std::memcpy(Connection.Serial, CrateList.Slot[ListedSlot[SelectedIndex]], SerialSize);
  const int32_t Code = TLibraryCalls::Open(&Connection);
  if (Code != 0) {
    Log.Add("Крейт неоткрылся, ошибка " + std::to_string(Code));
    return false;
  }
  Log.Add("Крейт " + SerialText(Connection.Serial) + " открылся");
  Opened = 1;

  // A failed identification must not show the previous crate's type.
  CrateInfo = TCrateInfo{};
  TLibraryCalls::GetCrateInfo(&Connection, &CrateInfo);
  Log.Add("Информация о крейте:");
  Log.Add("Тип Крейта: " + TypeName(CrateInfo.TypeCode));
  QxSeries = (CrateInfo.TypeCode == ZMK_TYPE_C || CrateInfo.TypeCode == ZMK_TYPE_D) ? 1 : 0;
  Log.Add("Интерфейс :" + InterfaceName(CrateInfo.InterfaceCode));
  return true;
}

bool TCrateController::IsOpen() const {
  return Opened == 1;
}

bool TCrateController::IsQxSeries() const {
  return QxSeries == 1;
}

void TCrateController::LogResult(int32_t Code, const char* Success, const char* FailurePrefix) {
  Log.Add(Code == 0 ? std::string(Success) : FailurePrefix + std::to_string(Code));
}

void TCrateController::WritePinConfig(const TPinConfig& Config) {
  LogResult(TLibraryCalls::Config(&Connection, &Config), "Параметры установлены!!",
            "Параметры не установились, ошибка: ");
}

void TCrateController::StartSecondMarks(int32_t Source) {
  LogResult(TLibraryCalls::StartSecondMark(&Connection, Source), "ЗАПУСК СЕКУНД!!!!",
            "Незапустились метки СЕКУНД!, ошибка: ");
}

void TCrateController::StopSecondMarks() {
  LogResult(TLibraryCalls::StopSecondMark(&Connection), "СТОП СЕКУНД!!!!",
            "Неостановились метки секунд СТАРТ!, ошибка: ");
}

void TCrateController::MakeStartMark(int32_t Source) {
  LogResult(TLibraryCalls::MakeStartMark(&Connection, Source), "СТАРТ!!!",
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
