#include "clirunner.h"

#include <string_view>

#include "healthdetector.h"
#include "interrupt.h"
#include "serialmatch.h"
#include "zmkapi/zmkapidefine.h"

namespace {

// The lines the controller logs that the program reads back: the crate's
// identification, and each command's success (its one line otherwise is the
// failure and its code).
constexpr std::string_view TypeLine = "Тип Крейта: ";
constexpr std::string_view InterfaceLine = "Интерфейс :";
constexpr const char* PinsDone = "Параметры установлены!!";
constexpr const char* SecondsStarted = "ЗАПУСК СЕКУНД!!!!";
constexpr const char* SecondsStopped = "СТОП СЕКУНД!!!!";
constexpr const char* StartMarkMade = "СТАРТ!!!";

std::string Joined(const std::vector<std::string>& Texts) {
  std::string Text;
  for (const std::string& Item : Texts) Text += (Text.empty() ? "" : ", ") + Item;
  return Text;
}

bool NeedsQx(EStep Kind) {
  return Kind == EStep::Pins || Kind == EStep::SecondsStart || Kind == EStep::SecondsStop ||
         Kind == EStep::StartMark;
}

}  // namespace

TCliRunner::TCliRunner(std::FILE* Out, std::FILE* Err, IWatchClock& Clock, EFormat Format)
    : Err(Err), Clock(Clock), Output(Out, Format), Controller(*this) {}

int TCliRunner::Main(const QStringList& Arguments, std::FILE* Out, std::FILE* Err,
                     IWatchClock& Clock) {
  const TCommand Command = TCommandLine::Parse(Arguments);
  switch (Command.Action) {
    case TCommand::Help:
    case TCommand::Version:
      TConsoleWriter(Out).Write(Command.Text);
      return Ok;
    case TCommand::UsageError:
      TConsoleWriter(Err).Write("qx_synch_cli: " + Command.Text +
                                "\nСправка: qx_synch_cli --help\n");
      return UsageError;
    case TCommand::Scan:
    case TCommand::Crate:
      break;
  }
  TCliRunner Runner(Out, Err, Clock, Command.Format);
  return Runner.Run(Command);
}

void TCliRunner::Add(const std::string& Line) {
  Lines.push_back(Line);
  Err.Write(Line + "\n");
}

void TCliRunner::Say(const std::string& Message) {
  Err.Write("qx_synch_cli: " + Message + "\n");
}

bool TCliRunner::OutputHolds() {
  const std::string Failure = Output.Failure();
  if (Failure.empty()) return true;
  Say(Failure);
  return false;
}

int TCliRunner::Run(const TCommand& Command) {
  if (Command.Action == TCommand::Scan) return Scan();
  return OpenAndRun(Command);
}

int TCliRunner::Scan() {
  Output.Serials(Controller.ScanCrates());
  return OutputHolds() ? Ok : StepFailed;
}

int TCliRunner::OpenAndRun(const TCommand& Command) {
  const std::vector<std::string> Serials = Controller.ScanCrates();
  const int Index = TSerialMatch::Find(Serials, Command.Serial);
  if (Index == TSerialMatch::NotFound) {
    Say("крейт «" + Command.Serial + "» не найден; " +
        (Serials.empty() ? std::string("крейтов нет") : "найдены: " + Joined(Serials)));
    return StepFailed;
  }
  if (Index == TSerialMatch::Ambiguous) {
    Say("«" + Command.Serial + "» подходит к нескольким крейтам, различным лишь регистром букв; " +
        "укажите серийный номер точно: " + Joined(Serials));
    return StepFailed;
  }

  Lines.clear();
  // Opened through the controller's own selection, by the position listed.
  if (!Controller.SelectCrate(Index)) return StepFailed;
  for (const std::string& Line : Lines) {
    if (Line.starts_with(TypeLine)) Type = Line.substr(TypeLine.size());
    if (Line.starts_with(InterfaceLine)) Interface = Line.substr(InterfaceLine.size());
  }

  // The window never offers the mark panel for such a crate: nothing of the
  // set-up is sent.
  if (!Controller.IsQxSeries()) {
    for (const TStep& Step : Command.Steps) {
      if (!NeedsQx(Step.Kind)) continue;
      Say("крейт " + Serials[Index] + " не серии QX: шаг «" + Step.Name +
          "» для него недоступен; ни один шаг не выполнен");
      return StepFailed;
    }
  }

  for (const TStep& Step : Command.Steps) {
    if (RunStep(Step, Serials[Index])) continue;
    Say("шаг «" + Step.Name + "» не удался; следующие шаги не выполнены");
    return StepFailed;
  }
  return Ok;
}

bool TCliRunner::SendCommand(const TStep& Step, const char* SuccessLine) {
  Lines.clear();
  switch (Step.Kind) {
    case EStep::Pins:
      Controller.WritePinConfig(Step.Pins);
      break;
    case EStep::SecondsStart:
      Controller.StartSecondMarks(Step.Source);
      break;
    case EStep::SecondsStop:
      Controller.StopSecondMarks();
      break;
    case EStep::StartMark:
      Controller.MakeStartMark(Step.Source);
      break;
    case EStep::Info:
    case EStep::Watch:
      return false;
  }
  return Lines.size() == 1 && Lines[0] == SuccessLine;
}

bool TCliRunner::RunStep(const TStep& Step, const std::string& Serial) {
  switch (Step.Kind) {
    case EStep::Info:
      Output.Info(Serial, Type, Interface, Controller.IsQxSeries());
      return OutputHolds();
    case EStep::Pins:
      return SendCommand(Step, PinsDone);
    case EStep::SecondsStart:
      if (!SendCommand(Step, SecondsStarted)) return false;
      // MARK_OFF as the source stops them.
      MarksStarted = Step.Source != MARK_OFF;
      return true;
    case EStep::SecondsStop:
      if (!SendCommand(Step, SecondsStopped)) return false;
      MarksStarted = false;
      return true;
    case EStep::StartMark:
      return SendCommand(Step, StartMarkMade);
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

  Output.WatchBegins();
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
