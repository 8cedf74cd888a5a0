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
#include "zmkapi/cp1251.h"
#include "zmkapi/zmkapi.h"

namespace {

// Set only while LLVMFuzzerTestOneInput runs. With it null, the library functions below return 0
// and take nothing from the input.
FuzzedDataProvider* Input = nullptr;
// Kept apart from LastResult, which ZMK_GetCrateInfo overwrites before a successful select
// returns.
int32_t LastOpenResult = 0;
// Never reset, so checks compare it with a value saved before the operation.
int Calls = 0;
// The record the controller opens crates with: a scan opens its own with an
// empty serial, a select always with a listed, non-empty one.
TCrateConnection* CrateRecord = nullptr;

// The abort makes libFuzzer treat a broken rule as a crash and keep the input that led to it.
void Check(bool Holds, const char* Rule) {
  if (!Holds) {
    std::fprintf(stderr, "rule broken: %s\n", Rule);
    std::abort();
  }
}

int32_t LastResult = 0;

// Every call as the library saw it.
enum EFn {
  FInit,
  FOpen,
  FClose,
  FGetCrates,
  FGetCrateInfo,
  FConfig,
  FStartMark,
  FStopMark,
  FStartOne
};
struct TCall {
  EFn Fn;
  TCrateConnection* Record;
  std::string Serial;  // the record's 16 bytes of Serial at the call
  int32_t Source = 0;
  TPinConfig Config{};
};
// Cleared before each operation, so index 0 is that operation's first call.
std::vector<TCall> CallLog;
TCrateList LastList{};  // what the controller's list holds after the last listing
TCrateInfo LastInfo{};  // as the identification left it

void Record(EFn Fn, TCrateConnection* C, int32_t Source = 0, const TPinConfig* Config = nullptr) {
  // The serial is copied with its full length, NUL bytes included, and before the calling function
  // changes the record. This is how a later check can see what the controller passed in.
  TCall Call{Fn, C, std::string(C->Serial, sizeof C->Serial), Source};
  if (Config) Call.Config = *Config;
  CallLog.push_back(Call);
}

// Independent of the controller's own conversion: the code page table.
std::string Text(const char* Bytes) {
  std::string Out;
  // A serial may fill all 16 bytes with no NUL, so the bound ends the loop as well as the
  // terminator.
  for (size_t I = 0; I < 16 && Bytes[I] != '\0'; ++I) {
    const auto B = static_cast<unsigned char>(Bytes[I]);
    const char32_t C = B < 0x80 ? B : Cp1251Upper[B - 0x80];
    if (C < 0x80) {
      Out += static_cast<char>(C);
    } else if (C < 0x800) {
      Out += static_cast<char>(0xC0 | (C >> 6));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
      Out += static_cast<char>(0xE0 | (C >> 12));
      Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return Out;
}

// The codes are literals, not the header's constants, so a constant that changes its value shows
// up as a wrong type line.
const char* TypeName(uint8_t Code) {
  switch (Code) {
    case 10:
      return "ZMK-A";
    case 21:
      return "ZMK-B";
    case 30:
      return "ZMK-C";
    case 31:
      return "ZMK-D";
    default:
      return nullptr;
  }
}

// A null Name stands for an unknown code: 7 gives "неизвестный (код 7)".
std::string Named(const char* Name, uint8_t Code) {
  return Name ? std::string(Name) : "неизвестный (код " + std::to_string(Code) + ")";
}

int32_t Result() {
  ++Calls;
  LastResult = 0;
  // A true bool means success, a false one takes any int32 as the result. An exhausted provider
  // gives false, so without the remaining_bytes test every call after the end of the input would
  // fail instead of returning 0.
  if (Input && Input->remaining_bytes() > 0 && !Input->ConsumeBool())
    LastResult = Input->ConsumeIntegral<int32_t>();
  return LastResult;
}

void Fill(void* Target, size_t Size) {
  if (!Input) return;
  // ConsumeBytes gives fewer bytes when the input runs short, and the rest of Target then keeps
  // what it held.
  const std::vector<uint8_t> Bytes = Input->ConsumeBytes<uint8_t>(Size);
  if (!Bytes.empty()) std::memcpy(Target, Bytes.data(), Bytes.size());
}

bool ValidUtf8(const std::string& Text) {
  size_t I = 0;
  while (I < Text.size()) {
    const auto B = static_cast<unsigned char>(Text[I]);
    // The lead byte gives the sequence length; a stray continuation byte such as 0x80 matches no
    // pattern, gets 0 and is rejected.
    size_t Length = B < 0x80             ? 1
                    : (B & 0xE0) == 0xC0 ? 2
                    : (B & 0xF0) == 0xE0 ? 3
                    : (B & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (Length == 0 || I + Length > Text.size()) return false;
    // Leads C0 and C1 could only encode values below 0x80, which UTF-8 writes as one byte.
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
    // Checked as the line arrives, so the abort happens inside the controller call that wrote it.
    Check(ValidUtf8(Line), "every line is UTF-8");
    Check(Line.find('\0') == std::string::npos, "no NUL in a line");
    Lines.push_back(Line);
  }
  std::vector<std::string> Lines;
};

}  // namespace

extern "C" {
int32_t ZMKAPI_CALL ZMK_Init(TCrateConnection* C) {
  Record(FInit, C);
  // Clearing the serial lets ZMK_Open tell a scan's open from a select's. The other fields stay,
  // so the mark counters survive a new select.
  std::memset(C->Serial, 0, sizeof C->Serial);
  return Result();
}
int32_t ZMKAPI_CALL ZMK_Open(TCrateConnection* C) {
  Record(FOpen, C);
  // Must come before Fill, which may blank or replace the serial that identifies the record.
  if (C->Serial[0] != '\0') CrateRecord = C;
  LastOpenResult = Result();
  // The serial may change even when the open fails; the controller has to log whatever is left in
  // the record.
  if (Input && Input->ConsumeBool()) Fill(C->Serial, sizeof C->Serial);
  return LastOpenResult;
}
int32_t ZMKAPI_CALL ZMK_Close(TCrateConnection* C) {
  Record(FClose, C);
  return Result();
}
int32_t ZMKAPI_CALL ZMK_GetCrates(TCrateConnection* C, TCrateList* List) {
  Record(FGetCrates, C);
  const int32_t Code = Result();
  // Independent of Code, so a failing call may still fill the list and a successful one may leave
  // it alone. The copy is taken afterwards, and holds what the controller will read in either
  // case.
  if (Input && Input->ConsumeBool()) Fill(List, sizeof *List);
  LastList = *List;
  return Code;
}
int32_t ZMKAPI_CALL ZMK_GetCrateInfo(TCrateConnection* C, TCrateInfo* Info) {
  Record(FGetCrateInfo, C);
  const int32_t Code = Result();
  if (Input && Input->ConsumeBool()) Fill(Info, sizeof *Info);
  // Taken after the optional Fill, so it also holds the controller's own cleared record when
  // nothing was written.
  LastInfo = *Info;
  return Code;
}
int32_t ZMKAPI_CALL ZMK_Config(TCrateConnection* C, const TPinConfig* Config) {
  Record(FConfig, C, 0, Config);
  return Result();
}
int32_t ZMKAPI_CALL ZMK_StartSecondMark(TCrateConnection* C, int32_t Source) {
  Record(FStartMark, C, Source);
  return Result();
}
int32_t ZMKAPI_CALL ZMK_StopSecondMark(TCrateConnection* C) {
  Record(FStopMark, C);
  return Result();
}
int32_t ZMKAPI_CALL ZMK_MakeStartMark(TCrateConnection* C, int32_t Source) {
  Record(FStartOne, C, Source);
  return Result();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzedDataProvider Provider(Data, Size);
  Input = &Provider;
  TLog Log;
  auto* Ctl = new TCrateController(Log);
  // The last run's record still exists, since controllers do not free theirs, but this run's
  // controller reads another one; counters stored there would not reach it.
  CrateRecord = nullptr;
  CallLog.clear();
  bool Open = false;
  bool Qx = false;
  int32_t Listed = 0;
  std::vector<std::string> ListedBytes;  // the 16 bytes of each listed slot, in order
  TCrateConnection* Main = nullptr;      // the one record that selects and commands use
  TCrateConnection* Scan = nullptr;
  uint32_t Counters = 0;  // what the library last wrote into the crate record

  // The first select or command fixes Main, and later ones must match it. Scan may still be null
  // here, so the scan case repeats the comparison from its side, whichever comes first.
  const auto OneRecord = [&](TCrateConnection* R) {
    if (!Main) Main = R;
    Check(R == Main, "selects and commands use the one connection record");
    Check(R != Scan, "a scan lists through a record of its own");
  };

  // Choosing the operation takes at least a byte of what remains, so the loop ends.
  while (Provider.remaining_bytes() > 0) {
    const size_t LinesBefore = Log.Lines.size();
    const int CallsBefore = Calls;
    CallLog.clear();
    // A command is one library call and one line: its success text or its prefix and code.
    const auto CommandLogged = [&](EFn Fn, const char* Success, const char* FailurePrefix) {
      // Run this straight after the command: LastResult, Calls and CallLog must still be those of
      // its single call.
      Check(Log.Lines.size() - LinesBefore == 1 && Calls - CallsBefore == 1, "one call, one line");
      Check(CallLog.size() == 1 && CallLog[0].Fn == Fn, "the command's own function");
      OneRecord(CallLog[0].Record);
      Check(Log.Lines.back() == (LastResult == 0 ? std::string(Success)
                                                 : FailurePrefix + std::to_string(LastResult)),
            "the line of the command's result");
    };
    // 0 scans, 1 selects, 2 to 5 send commands, 6 and 7 write the counters as the library would,
    // and 8 reads them.
    switch (Provider.ConsumeIntegralInRange(0, 8)) {
      case 0: {
        const auto Serials = Ctl->ScanCrates();
        Listed = static_cast<int32_t>(Serials.size());
        Check(Serials.size() <= 16, "at most 16 crates");
        Check(Log.Lines.size() - LinesBefore == Serials.size() + 1,
              "a line per crate and the total");
        Check(Log.Lines.back() == "Всего крейтов: " + std::to_string(Listed), "the total");
        // Open is the expected state and only a select changes it.
        Check(Ctl->IsOpen() == Open, "a scan leaves the held crate");
        Check(CallLog.size() == 4 && CallLog[0].Fn == FInit && CallLog[1].Fn == FOpen &&
                  CallLog[2].Fn == FGetCrates && CallLog[3].Fn == FClose,
              "a scan is Init, Open, GetCrates, Close");
        Scan = CallLog[0].Record;
        for (const TCall& Call : CallLog) Check(Call.Record == Scan, "a scan uses one record");
        Check(Scan != Main, "a scan lists through a record of its own");
        ListedBytes.clear();
        // Rebuilds the expected listing from the raw slots. With only slots 0 and 5 filled,
        // ListedBytes has two entries and index 1 means slot 5, the same numbering SelectCrate
        // takes.
        for (int Slot = 0; Slot < 16; ++Slot)
          if (LastList.Slot[Slot][0] != '\0') ListedBytes.emplace_back(LastList.Slot[Slot], 16);
        Check(ListedBytes.size() == Serials.size(), "every filled slot of 16 listed, no other");
        for (size_t K = 0; K < ListedBytes.size(); ++K) {
          Check(Serials[K] == Text(ListedBytes[K].data()), "the serial is its slot's text");
          Check(Log.Lines[LinesBefore + K] == "Нашёлся крейт: " + Text(ListedBytes[K].data()),
                "each found line is its slot's text");
        }
        break;
      }
      case 1: {
        // Half the choices stay near the valid range, whose widest form is 0 to 15, so both edges
        // are hit often; the rest may be any int32.
        const int32_t Index = Provider.ConsumeBool() ? Provider.ConsumeIntegralInRange(-1, 17)
                                                     : Provider.ConsumeIntegral<int32_t>();
        const bool Opened = Ctl->SelectCrate(Index);
        const size_t Added = Log.Lines.size() - LinesBefore;
        // Listed is 0 until a scan finds something, so a select before that is refused for every
        // index.
        if (Index < 0 || Index >= Listed) {
          Check(!Opened && Added == 0 && Calls == CallsBefore, "a refused select does nothing");
          Check(Ctl->IsOpen() == Open, "a refused select keeps the held crate");
          break;
        }
        // A held crate costs one more call and one more line. Replacing it successfully gives 5
        // lines and 4 calls; a failed open with nothing held gives 1 line and 2 calls.
        const size_t Close = Open ? 1 : 0;
        Check(Opened == (LastOpenResult == 0), "select reports the open's result");
        Check(Added == Close + (Opened ? 4 : 1), "a select logs the lines of its outcome");
        Check(CallLog.size() == Close + 2 + (Opened ? 1 : 0), "a select's calls");
        size_t At = 0;
        if (Open) {
          Check(CallLog[0].Fn == FClose, "a held crate is closed first");
          OneRecord(CallLog[0].Record);
          Check(Log.Lines[LinesBefore] ==
                    "Закрыт ранее открытый крейт " + Text(CallLog[0].Serial.data()),
                "the close line names the held record's serial");
          At = 1;
        }
        Check(CallLog[At].Fn == FInit && CallLog[At + 1].Fn == FOpen, "then Init and Open");
        OneRecord(CallLog[At].Record);
        OneRecord(CallLog[At + 1].Record);
        // ZMK_Init has just blanked the serial, so this holds only if the controller copies the
        // slot between Init and Open. All 16 bytes count, including those behind a NUL that no log
        // line shows.
        Check(CallLog[At + 1].Serial == ListedBytes[Index],
              "the open gets exactly the 16 bytes of the chosen listed slot");
        if (!Opened) {
          Check(Log.Lines.back() == "Крейт неоткрылся, ошибка " + std::to_string(LastOpenResult),
                "the open's error line");
        } else {
          Check(CallLog[At + 2].Fn == FGetCrateInfo, "identified after the open");
          OneRecord(CallLog[At + 2].Record);
          const size_t First = LinesBefore + Close;
          // Main->Serial can be read this late because nothing after ZMK_Open writes it during a
          // select.
          Check(Log.Lines[First] == "Крейт " + Text(Main->Serial) + " открылся",
                "the open line is the serial the library left");
          Check(Log.Lines[First + 1] == "Информация о крейте:", "the information line");
          Check(Log.Lines[First + 2] ==
                    "Тип Крейта: " + Named(TypeName(LastInfo.TypeCode), LastInfo.TypeCode),
                "the type line is the code the library left");
          const char* Iface = LastInfo.InterfaceCode == 1   ? "USB"
                              : LastInfo.InterfaceCode == 2 ? "TCP/IP"
                                                            : nullptr;
          Check(Log.Lines[First + 3] == "Интерфейс :" + Named(Iface, LastInfo.InterfaceCode),
                "the interface line is the code the library left");
        }
        Check(Opened || (Ctl->SelectResult().Code == LastOpenResult &&
                         std::string(Ctl->SelectResult().Function) == "ZMK_Open"),
              "a failed open is told with its code");
        // LastInfo outlives a run while a new controller starts with an empty record, so the two
        // are comparable only after an identification.
        if (Opened)
          Check(Ctl->TypeCode() == LastInfo.TypeCode &&
                    Ctl->InterfaceCode() == LastInfo.InterfaceCode,
                "the codes are those the library left");
        // A failed open leaves nothing open, even if a crate was held before, as that one was
        // closed first.
        Open = Opened;
        Check(Ctl->IsOpen() == Open, "open exactly after a successful open");
        // A failed open keeps the earlier series. The result of ZMK_GetCrateInfo plays no part:
        // the type code left in the record decides even when that call failed.
        if (Opened) Qx = LastInfo.TypeCode == 30 || LastInfo.TypeCode == 31;
        Check(Ctl->IsQxSeries() == Qx, "the series follows the last identification");
        break;
      }
      case 2: {
        TPinConfig Config{};
        // Short input leaves the remaining fields zero.
        Fill(&Config, sizeof Config);
        const int32_t Given = Ctl->WritePinConfig(Config);
        Check(Given == LastResult, "the command gives the library's result");
        CommandLogged(FConfig, "Параметры установлены!!", "Параметры не установились, ошибка: ");
        Check(std::memcmp(&CallLog[0].Config, &Config, sizeof Config) == 0,
              "the configuration given");
        break;
      }
      case 3: {
        // Any int32 is passed, since the controller hands the source on without a range check.
        const int32_t Source = Provider.ConsumeIntegral<int32_t>();
        const int32_t Given = Ctl->StartSecondMarks(Source);
        Check(Given == LastResult, "the command gives the library's result");
        CommandLogged(FStartMark, "ЗАПУСК СЕКУНД!!!!", "Незапустились метки СЕКУНД!, ошибка: ");
        Check(CallLog[0].Source == Source, "the source given");
        break;
      }
      case 4: {
        const int32_t Given = Ctl->StopSecondMarks();
        Check(Given == LastResult, "the command gives the library's result");
        CommandLogged(FStopMark, "СТОП СЕКУНД!!!!", "Неостановились метки секунд СТАРТ!, ошибка: ");
        break;
      }
      case 5: {
        const int32_t Source = Provider.ConsumeIntegral<int32_t>();
        const int32_t Given = Ctl->MakeStartMark(Source);
        Check(Given == LastResult, "the command gives the library's result");
        CommandLogged(FStartOne, "СТАРТ!!!", "Незапустилась метка СТАРТ!, ошибка: ");
        Check(CallLog[0].Source == Source, "the source given");
        break;
      }
      case 6:
      case 7:
        // The record is known once a select has reached ZMK_Open; until then Counters stays 0.
        // Writes also happen while no crate is open, and a later successful select must show the
        // value, as opening does not reset it.
        if (CrateRecord) {
          Counters = Provider.ConsumeIntegral<uint32_t>();
          std::atomic_ref<uint32_t>(CrateRecord->MarkCounters)
              .store(Counters, std::memory_order_relaxed);
        }
        break;
      default: {
        const auto Counts = Ctl->ReadMarkCounters();
        Check(Counts.has_value() == Open, "counters exactly while open");
        // A stored 0x00020005 must read as 5 seconds and 2 starts.
        if (Counts)
          Check(Counts->Seconds == (Counters & 0xFFFFu) && Counts->Starts == (Counters >> 16),
                "both halves of the one value");
        Check(Calls == CallsBefore && Log.Lines.size() == LinesBefore, "a read is silent");
        break;
      }
    }
  }
  delete Ctl;
  // Provider ends with this function, so the pointer must not outlive it.
  Input = nullptr;
  return 0;
}
