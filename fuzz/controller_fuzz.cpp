// libFuzzer target: TCrateController over a library whose every result and
// every byte it writes come from the input, checked against the rules the
// operator relies on, not only for crashes.
#include <fuzzer/FuzzedDataProvider.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/cratecontroller.h"
#include "zmkapi/zmkapi.h"

namespace {

FuzzedDataProvider* Input = nullptr;
int32_t LastOpenResult = 0;
int Calls = 0;
// The record the controller opens crates with: a scan opens its own with an
// empty serial, a select always with a listed, non-empty one.
TCrateConnection* CrateRecord = nullptr;
uint8_t LastType = 0;  // the type code as the identification left it

void Check(bool Holds, const char* Rule) {
  if (!Holds) {
    std::fprintf(stderr, "rule broken: %s\n", Rule);
    std::abort();
  }
}

int32_t LastResult = 0;

int32_t Result() {
  ++Calls;
  LastResult = 0;
  if (Input && Input->remaining_bytes() > 0 && !Input->ConsumeBool())
    LastResult = Input->ConsumeIntegral<int32_t>();
  return LastResult;
}

void Fill(void* Target, size_t Size) {
  if (!Input) return;
  const std::vector<uint8_t> Bytes = Input->ConsumeBytes<uint8_t>(Size);
  if (!Bytes.empty()) std::memcpy(Target, Bytes.data(), Bytes.size());
}

bool ValidUtf8(const std::string& Text) {
  size_t I = 0;
  while (I < Text.size()) {
    const auto B = static_cast<unsigned char>(Text[I]);
    size_t Length = B < 0x80             ? 1
                    : (B & 0xE0) == 0xC0 ? 2
                    : (B & 0xF0) == 0xE0 ? 3
                    : (B & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (Length == 0 || I + Length > Text.size()) return false;
    if (Length == 2 && B < 0xC2) return false;
    for (size_t K = 1; K < Length; ++K)
      if ((static_cast<unsigned char>(Text[I + K]) & 0xC0) != 0x80) return false;
    I += Length;
  }
  return true;
}

class TLog final : public ILogSink {
 public:
  void Add(const std::string& Line) override {
    Check(ValidUtf8(Line), "every line is UTF-8");
    Check(Line.find('\0') == std::string::npos, "no NUL in a line");
    Lines.push_back(Line);
  }
  std::vector<std::string> Lines;
};

}  // namespace

extern "C" {
int32_t ZMK_Init(TCrateConnection* C) {
  std::memset(C->Serial, 0, sizeof C->Serial);
  return Result();
}
int32_t ZMK_Open(TCrateConnection* C) {
  if (C->Serial[0] != '\0') CrateRecord = C;
  LastOpenResult = Result();
  if (Input && Input->ConsumeBool()) Fill(C->Serial, sizeof C->Serial);
  return LastOpenResult;
}
int32_t ZMK_Close(TCrateConnection*) {
  return Result();
}
int32_t ZMK_GetCrates(TCrateConnection*, TCrateList* List) {
  const int32_t Code = Result();
  if (Input && Input->ConsumeBool()) Fill(List, sizeof *List);
  return Code;
}
int32_t ZMK_GetCrateInfo(TCrateConnection*, TCrateInfo* Info) {
  const int32_t Code = Result();
  if (Input && Input->ConsumeBool()) Fill(Info, sizeof *Info);
  LastType = Info->TypeCode;
  return Code;
}
int32_t ZMK_Config(TCrateConnection*, const TPinConfig*) {
  return Result();
}
int32_t ZMK_StartSecondMark(TCrateConnection*, int32_t) {
  return Result();
}
int32_t ZMK_StopSecondMark(TCrateConnection*) {
  return Result();
}
int32_t ZMK_MakeStartMark(TCrateConnection*, int32_t) {
  return Result();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzedDataProvider Provider(Data, Size);
  Input = &Provider;
  TLog Log;
  auto* Ctl = new TCrateController(Log);
  CrateRecord = nullptr;
  bool Open = false;
  bool Qx = false;
  int32_t Listed = 0;
  uint32_t Counters = 0;  // what the library last wrote into the crate record

  while (Provider.remaining_bytes() > 0) {
    const size_t LinesBefore = Log.Lines.size();
    const int CallsBefore = Calls;
    // A command is one library call and one line: its success text or its prefix and code.
    const auto CommandLogged = [&](const char* Success, const char* FailurePrefix) {
      Check(Log.Lines.size() - LinesBefore == 1 && Calls - CallsBefore == 1, "one call, one line");
      Check(Log.Lines.back() == (LastResult == 0 ? std::string(Success)
                                                 : FailurePrefix + std::to_string(LastResult)),
            "the line of the command's result");
    };
    switch (Provider.ConsumeIntegralInRange(0, 8)) {
      case 0: {
        const auto Serials = Ctl->ScanCrates();
        Listed = static_cast<int32_t>(Serials.size());
        Check(Serials.size() <= 16, "at most 16 crates");
        Check(Log.Lines.size() - LinesBefore == Serials.size() + 1,
              "a line per crate and the total");
        Check(Log.Lines.back() == "Всего крейтов: " + std::to_string(Listed), "the total");
        Check(Ctl->IsOpen() == Open, "a scan leaves the held crate");
        break;
      }
      case 1: {
        const int32_t Index = Provider.ConsumeBool() ? Provider.ConsumeIntegralInRange(-1, 17)
                                                     : Provider.ConsumeIntegral<int32_t>();
        const bool Opened = Ctl->SelectCrate(Index);
        const size_t Added = Log.Lines.size() - LinesBefore;
        if (Index < 0 || Index >= Listed) {
          Check(!Opened && Added == 0 && Calls == CallsBefore, "a refused select does nothing");
          Check(Ctl->IsOpen() == Open, "a refused select keeps the held crate");
          break;
        }
        const size_t Close = Open ? 1 : 0;
        Check(Opened == (LastOpenResult == 0), "select reports the open's result");
        Check(Added == Close + (Opened ? 4 : 1), "a select logs the lines of its outcome");
        if (!Opened)
          Check(Log.Lines.back() == "Крейт неоткрылся, ошибка " + std::to_string(LastOpenResult),
                "the open's error line");
        Open = Opened;
        Check(Ctl->IsOpen() == Open, "open exactly after a successful open");
        if (Opened) Qx = LastType == 30 || LastType == 31;
        Check(Ctl->IsQxSeries() == Qx, "the series follows the last identification");
        break;
      }
      case 2: {
        TPinConfig Config{};
        Fill(&Config, sizeof Config);
        Ctl->WritePinConfig(Config);
        CommandLogged("Параметры установлены!!", "Параметры не установились, ошибка: ");
        break;
      }
      case 3:
        Ctl->StartSecondMarks(Provider.ConsumeIntegral<int32_t>());
        CommandLogged("ЗАПУСК СЕКУНД!!!!", "Незапустились метки СЕКУНД!, ошибка: ");
        break;
      case 4:
        Ctl->StopSecondMarks();
        CommandLogged("СТОП СЕКУНД!!!!", "Неостановились метки секунд СТАРТ!, ошибка: ");
        break;
      case 5:
        Ctl->MakeStartMark(Provider.ConsumeIntegral<int32_t>());
        CommandLogged("СТАРТ!!!", "Незапустилась метка СТАРТ!, ошибка: ");
        break;
      case 6:
      case 7:
        if (CrateRecord) {
          Counters = Provider.ConsumeIntegral<uint32_t>();
          std::atomic_ref<uint32_t>(CrateRecord->MarkCounters)
              .store(Counters, std::memory_order_relaxed);
        }
        break;
      default: {
        const auto Counts = Ctl->ReadMarkCounters();
        Check(Counts.has_value() == Open, "counters exactly while open");
        if (Counts)
          Check(Counts->Seconds == (Counters & 0xFFFFu) && Counts->Starts == (Counters >> 16),
                "both halves of the one value");
        Check(Calls == CallsBefore && Log.Lines.size() == LinesBefore, "a read is silent");
        break;
      }
    }
  }
  delete Ctl;
  Input = nullptr;
  return 0;
}
