#include "clirunner.h"

#include <QCoreApplication>
#include <QString>

#include "control/boundlibrary.h"
#include "healthdetector.h"
#include "interrupt.h"
#include "stepparser.h"
#include "zmkapi/zmkapidefine.h"

namespace {

constexpr int NotFound = -1, Ambiguous = -2;

// The position of the serial spelt exactly so; else of the one serial that
// equals it with letter case ignored (Latin and Cyrillic alike); else
// NotFound, or Ambiguous when several differ from it only in case.
int FindSerial(const std::vector<std::string>& Serials, const std::string& Wanted) {
  for (size_t I = 0; I < Serials.size(); ++I)
    if (Serials[I] == Wanted) return static_cast<int>(I);
  const QString Text = QString::fromStdString(Wanted);
  int Found = NotFound;
  for (size_t I = 0; I < Serials.size(); ++I) {
    if (QString::fromStdString(Serials[I]).compare(Text, Qt::CaseInsensitive) != 0) continue;
    if (Found != NotFound) return Ambiguous;
    Found = static_cast<int>(I);
  }
  return Found;
}

std::string Joined(const std::vector<std::string>& Texts) {
  std::string Text;
  for (const std::string& Item : Texts) Text += (Text.empty() ? "" : ", ") + Item;
  return Text;
}

std::string Failed(const TCallResult& Result) {
  return std::string(Result.Function) + " вернула " + std::to_string(Result.Code);
}

bool NeedsQx(EStep Kind) {
  return Kind == EStep::Pins || Kind == EStep::SecondsStart || Kind == EStep::SecondsStop ||
         Kind == EStep::StartMark;
}

const char* CallOf(EStep Kind) {
  switch (Kind) {
    case EStep::Pins:
      return "ZMK_Config";
    case EStep::SecondsStart:
      return "ZMK_StartSecondMark";
    case EStep::SecondsStop:
      return "ZMK_StopSecondMark";
    case EStep::StartMark:
      return "ZMK_MakeStartMark";
    case EStep::Info:
    case EStep::Watch:
      break;
  }
  return "";
}

}  // namespace

TCliRunner::TCliRunner(std::FILE* Out, std::FILE* Err, IWatchClock& Clock, const TCommand& Command)
    : Err(Err),
      Clock(Clock),
      Output(Out, Command.Format),
      Quiet(Command.Quiet),
      Controller(*this) {}

int TCliRunner::Main(const QStringList& Arguments, std::FILE* Out, std::FILE* Err,
                     IWatchClock& Clock) {
  const TCommand Command = ParseCommandLine(Arguments);
  switch (Command.Action) {
    case TCommand::Help:
      TConsoleWriter(Out).Write(Command.Text);
      return Ok;
    case TCommand::Version: {
      const std::string Library = BoundLibraryFile();
      const std::string Text =
          QCoreApplication::applicationName().toStdString() + " " +
          QCoreApplication::applicationVersion().toStdString() + "\nбиблиотека крейтов: " +
          (Library.empty() ? "неизвестно где" : TDataOutput::Visible(Library)) + "\n";
      TConsoleWriter(Out).Write(Text);
      return Ok;
    }
    case TCommand::UsageError:
      TConsoleWriter(Err).Write("qx_synch_cli: " + TDataOutput::Visible(Command.Text) +
                                "\nСправка: qx_synch_cli --help\n");
      return UsageError;
    case TCommand::Scan:
    case TCommand::Crate:
      break;
  }
  TCliRunner Runner(Out, Err, Clock, Command);
  return Runner.Run(Command);
}

void TCliRunner::Add(const std::string& Line) {
  if (Quiet) return;
  // A serial is one line, whatever bytes the library gave.
  Err.Write(TDataOutput::Visible(Line) + "\n");
}

void TCliRunner::Say(const std::string& Message) {
  Err.Write("qx_synch_cli: " + TDataOutput::Visible(Message) + "\n");
}

bool TCliRunner::OutputHolds() {
  const std::string Failure = Output.Failure();
  if (Failure.empty()) return true;
  Say(Failure);
  return false;
}

int TCliRunner::Run(const TCommand& Command) {
  if (Command.Action == TCommand::Scan) return Scan(Command.Describe);
  return OpenAndRun(Command);
}

TCrateRecord TCliRunner::Described(const std::string& Serial) const {
  TCrateRecord Record;
  Record.Serial = Serial;
  Record.Simulated = Controller.LibraryIsStandIn();
  Record.Failure = Controller.SelectResult();
  Record.Described = Record.Failure.Code == 0;
  Record.TypeCode = Controller.TypeCode();
  Record.InterfaceCode = Controller.InterfaceCode();
  Record.QxSeries = Controller.IsQxSeries();
  return Record;
}

int TCliRunner::Scan(bool Describe) {
  const std::vector<std::string> Serials = Controller.ScanCrates();
  if (const TCallResult Listing = Controller.ScanResult(); Listing.Code != 0) {
    Say("список крейтов не получен: " + Failed(Listing));
    return StepFailed;
  }
  for (size_t I = 0; I < Serials.size(); ++I) {
    if (!Describe) {
      TCrateRecord Record;
      Record.Serial = Serials[I];
      Record.Simulated = Controller.LibraryIsStandIn();
      if (!Output.Serial(Record)) break;
      continue;
    }
    // Opened in turn as the window's selector would; one that fails is
    // described by its failure, and the others still are.
    Controller.SelectCrate(static_cast<int32_t>(I));
    const TCrateRecord Record = Described(Serials[I]);
    if (!Record.Described)
      Say("крейт «" + Serials[I] + "» " + (Controller.IsOpen() ? "не опознан: " : "не открылся: ") +
          Failed(Record.Failure));
    if (!Output.Describe(Record)) break;
  }
  return OutputHolds() ? Ok : StepFailed;
}

bool TCliRunner::Open(const std::string& Serial, int Index) {
  // Opened through the controller's own selection, by the position listed.
  Controller.SelectCrate(Index);
  Crate = Described(Serial);
  if (Crate.Described) return true;
  Say("крейт «" + Serial + "» " + (Controller.IsOpen() ? "не опознан: " : "не открылся: ") +
      Failed(Crate.Failure) + "; ни один шаг не выполнен");
  return false;
}

int TCliRunner::OpenAndRun(const TCommand& Command) {
  const std::vector<std::string> Serials = Controller.ScanCrates();
  if (const TCallResult Listing = Controller.ScanResult(); Listing.Code != 0) {
    Say("список крейтов не получен: " + Failed(Listing) + "; крейт «" + Command.Serial +
        "» не открыт");
    return StepFailed;
  }
  const int Index = FindSerial(Serials, Command.Serial);
  if (Index == NotFound) {
    Say("крейт «" + Command.Serial + "» не найден; " +
        (Serials.empty() ? std::string("крейтов нет") : "найдены: " + Joined(Serials)));
    return StepFailed;
  }
  if (Index == Ambiguous) {
    Say("«" + Command.Serial + "» подходит к нескольким крейтам, различным лишь регистром букв; " +
        "укажите серийный номер точно: " + Joined(Serials));
    return StepFailed;
  }
  if (!Open(Serials[Index], Index)) return StepFailed;
  Output.SetSampledSerial(Crate.Serial);

  // The window never offers the mark panel for such a crate: nothing of the
  // set-up is sent.
  if (!Crate.QxSeries) {
    for (const TStep& Step : Command.Steps) {
      if (!NeedsQx(Step.Kind)) continue;
      Say("крейт " + Crate.Serial + " не серии QX: шаг «" + Step.Name +
          "» для него недоступен; ни один шаг не выполнен");
      return StepFailed;
    }
  }

  for (const TStep& Step : Command.Steps) {
    Refusal.clear();
    if (RunStep(Step)) continue;
    Say((Refusal.empty() ? "шаг «" + Step.Name + "» не удался" : Refusal) +
        "; следующие шаги не выполнены");
    return StepFailed;
  }
  return Ok;
}

bool TCliRunner::SendCommand(const TStep& Step) {
  int32_t Code = 0;
  switch (Step.Kind) {
    case EStep::Pins:
      Code = Controller.WritePinConfig(Step.Pins);
      break;
    case EStep::SecondsStart:
      Code = Controller.StartSecondMarks(Step.Source);
      break;
    case EStep::SecondsStop:
      Code = Controller.StopSecondMarks();
      break;
    case EStep::StartMark:
      Code = Controller.MakeStartMark(Step.Source);
      break;
    case EStep::Info:
    case EStep::Watch:
      return false;
  }
  if (Code == 0) return true;
  const std::string Values = SentValues(Step);
  Refusal = "крейт отказал в шаге «" + Step.Name + "»" + (Values.empty() ? "" : ": " + Values) +
            "; " + CallOf(Step.Kind) + " вернула " + std::to_string(Code);
  return false;
}

bool TCliRunner::RunStep(const TStep& Step) {
  switch (Step.Kind) {
    case EStep::Info:
      Output.Info(Crate);
      return OutputHolds();
    case EStep::Pins:
      return SendCommand(Step);
    case EStep::SecondsStart:
      if (!SendCommand(Step)) return false;
      // MARK_OFF as the source stops them.
      MarksStarted = Step.Source != MARK_OFF;
      return true;
    case EStep::SecondsStop:
      if (!SendCommand(Step)) return false;
      MarksStarted = false;
      return true;
    case EStep::StartMark:
      return SendCommand(Step);
    case EStep::Watch:
      return Watch(Step.Seconds);
  }
  return false;
}

bool TCliRunner::Watch(uint32_t Seconds) {
  using namespace std::chrono;
  constexpr milliseconds Period(100);
  const milliseconds Length(int64_t{Seconds} * 1000);
  THealthDetector Health(MarksStarted);

  TInterrupt::Install();
  const auto Start = Clock.Now();
  // Every sample is due at a whole number of periods from the start: a late
  // one delays no other, and missed ones are not made up.
  for (;;) {
    const auto Elapsed = Clock.Now() - Start;
    const int64_t Ms = duration_cast<milliseconds>(Elapsed).count();
    const std::optional<TMarkCounts> Counts = Controller.ReadMarkCounters();
    if (!Counts) break;
    if (const auto Report = Health.Sample(Ms, Counts->Seconds)) Say(Report->Text());
    if (!Output.Sample(Ms, Counts->Seconds, Counts->Starts)) break;
    if (Seconds != 0 && Elapsed >= Length) break;
    auto Deadline = Start + (Elapsed / Period + 1) * Period;
    if (Seconds != 0 && Deadline > Start + Length) Deadline = Start + Length;
    Clock.SleepUntil(Deadline);
    if (TInterrupt::Requested()) break;
  }
  TInterrupt::Restore();
  Say(Health.Summary());
  return OutputHolds();
}
