#include "clirunner.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "dataoutput.h"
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

TCliRunner::TCliRunner(std::FILE* Out, std::FILE* Err, IWatchClock& Clock, const TCommand& Command)
    : Err(Err),
      Clock(Clock),
      IntervalMs(Command.IntervalMs),
      FailOnFault(Command.FailOnFault),
      Output(Out, Command.Format),
      Controller(*this) {}

namespace {

// A closed reader is not worth a word; anything else that stops a write is.
bool Lost(const TWriteResult& Result) {
  return Result.Outcome == TWriteResult::Failed && Result.Error != EPIPE;
}

std::FILE* OpenForData(const std::string& Path) {
#ifdef _WIN32
  return _wfopen(QString::fromStdString(Path).toStdWString().c_str(), L"wb");
#else
  return std::fopen(Path.c_str(), "wb");
#endif
}

}  // namespace

int TCliRunner::Main(const QStringList& Arguments, std::FILE* Out, std::FILE* Err,
                     IWatchClock& Clock) {
  const TCommand Command = TCommandLine::Parse(Arguments);
  switch (Command.Action) {
    case TCommand::Help:
    case TCommand::Version: {
      const TWriteResult Result = TDataOutput::WriteAll(Out, Command.Text);
      if (!Lost(Result)) return Ok;
      TDataOutput::WriteAll(Err, std::string("qx_synch_cli: не удалось вывести справку: ") +
                                     std::strerror(Result.Error) + "\n");
      return StepFailed;
    }
    case TCommand::UsageError:
      TDataOutput::WriteAll(Err,
                            "qx_synch_cli: " + Command.Text + "\nСправка: qx_synch_cli --help\n");
      return UsageError;
    case TCommand::Scan:
    case TCommand::Crate:
      break;
  }
  std::FILE* File = nullptr;
  if (!Command.OutputPath.empty()) {
    errno = 0;
    File = OpenForData(Command.OutputPath);
    if (!File) {
      const int Error = errno != 0 ? errno : EIO;
      TDataOutput::WriteAll(Err, "qx_synch_cli: не удалось открыть «" + Command.OutputPath +
                                     "» для записи данных: " + std::strerror(Error) + "\n");
      return StepFailed;
    }
  }
  int Status;
  bool ErrFailed;
  {
    TCliRunner Runner(File ? File : Out, Err, Clock, Command);
    Status = Runner.Run(Command);
    ErrFailed = Runner.ErrFailed;
  }
  if (File && std::fclose(File) != 0 && Status == Ok) {
    TDataOutput::WriteAll(Err, "qx_synch_cli: не удалось записать «" + Command.OutputPath +
                                   "»: " + std::strerror(errno) + "\n");
    Status = StepFailed;
  }
  // The log and the reports are part of what a run gives: lost, the run failed.
  if (ErrFailed && Status == Ok) Status = StepFailed;
  return Status;
}

void TCliRunner::WriteErr(const std::string& Line) {
  if (Lost(TDataOutput::WriteAll(Err, Line))) ErrFailed = true;
}

void TCliRunner::Add(const std::string& Line) {
  Lines.push_back(Line);
  WriteErr(Line + "\n");
}

void TCliRunner::Say(const std::string& Message) {
  WriteErr("qx_synch_cli: " + Message + "\n");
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
    return Faulted ? HealthFault : StepFailed;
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
      return Watch(Step.DurationMs);
  }
  return false;
}

bool TCliRunner::Watch(int64_t LengthMs) {
  using namespace std::chrono;
  const milliseconds Period(IntervalMs), Length(LengthMs);
  THealthDetector Health(MarksStarted);

  if (!Output.WatchBegins()) return OutputHolds();
  Interrupt::BeginWatch();
  const auto Start = Clock.Now();
  auto Deadline = Start;
  TSampleRecord Record;
  // Every sample is due at a whole number of periods from the start, the
  // last one at the end: a late one delays no other, and missed ones are not
  // made up.
  for (;;) {
    const auto Now = Clock.Now();
    const auto Elapsed = Now - Start;
    const std::optional<TMarkCounts> Counts = Controller.ReadMarkCounters();
    if (!Counts) break;
    Record.Ms = duration_cast<milliseconds>(Elapsed).count();
    Record.UtcMs = Clock.UtcMs();
    Record.Seconds = Counts->Seconds;
    Record.Starts = Counts->Starts;
    const int64_t Late = std::max<int64_t>(0, duration_cast<milliseconds>(Now - Deadline).count());
    const std::vector<THealthReport> Reports = Health.Sample(Record.Ms, Counts->Seconds, Late);
    Record.Running = Health.Running();
    Record.Expected = Health.Expected();
    Record.Drift = Health.Drift();
    Record.Behind = Health.Behind();
    Record.Health.clear();
    bool Fault = false;
    for (const THealthReport& Report : Reports) {
      Say(Report.Text());
      if (!Record.Health.empty()) Record.Health += ';';
      Record.Health += Report.Name();
      Fault = Fault || Report.IsFault();
    }
    if (!Output.Sample(Record)) break;
    bool Written = true;
    for (const THealthReport& Report : Reports)
      Written = Written && Output.Event(Report, Record.UtcMs);
    if (!Written) break;
    if (Fault && FailOnFault) {
      Faulted = true;
      break;
    }
    if (Length != milliseconds::zero() && Elapsed >= Length) break;
    Deadline = Start + (Elapsed / Period + 1) * Period;
    if (Length != milliseconds::zero() && Deadline > Start + Length) Deadline = Start + Length;
    Clock.SleepUntil(Deadline);
    if (Interrupt::Requested()) break;
  }
  Interrupt::EndWatch();
  Say(Health.Summary());
  if (Faulted) Say("сбой счёта секунд при --fail-on-fault: работа завершена с кодом 3");
  return OutputHolds() && !Faulted;
}
