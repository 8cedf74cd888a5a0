/*
 * Carries out one command line against the crate library and turns the outcome into an exit
 * status. Main parses the arguments and either prints a text itself or goes through RunCommand,
 * which checks the output files, builds a runner and lets it list the crates or open one and work
 * through its steps in order. The runner is also its controller's log sink, so the controller's
 * lines come back through Add to the error stream, while records leave through Output. The steps
 * share the description of the opened crate, the moment the second marks were started and the text
 * of a refusal.
 */
#include "clirunner.h"

#include <QCoreApplication>
#include <QString>
#include <cerrno>
#include <cstring>
#include <optional>

#include "control/boundlibrary.h"
#include "control/cratecodes.h"
#include "escaping.h"
#include "interrupt.h"
#include "stepparser.h"
#include "watch.h"
#include "zmkapi/zmkapidefine.h"

namespace {

// Negative, so that neither can be taken for a position in the list.
constexpr int NotFound = -1, Ambiguous = -2;

// The position of the serial spelt exactly so; else of the one serial that
// equals it with letter case ignored (Latin and Cyrillic alike); else
// NotFound, or Ambiguous when several differ from it only in case.
int FindSerial(const std::vector<std::string>& Serials, const std::string& Wanted) {
  // The whole list is tried for an exact match first, so serials that differ only in case can
  // still be chosen. With QX-1 and qx-1 listed, "qx-1" gives 1, while "Qx-1" falls through to the
  // second loop and is Ambiguous.
  for (size_t I = 0; I < Serials.size(); ++I)
    if (Serials[I] == Wanted) return static_cast<int>(I);
  // Compared as QString because ignoring case byte by byte would miss Cyrillic letters, which take
  // two bytes in UTF-8.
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
  // The separator depends on the text gathered so far: A and B give "A, B", and an empty list
  // gives an empty string.
  for (const std::string& Item : Texts) Text += (Text.empty() ? "" : ", ") + Item;
  return Text;
}

std::string Failed(const TCallResult& Result) {
  return std::string(Result.Function) + " вернула " + std::to_string(Result.Code);
}

// A closed reader is not worth a word; anything else that stops a write is.
bool Lost(const TConsoleWriter& Writer) {
  return Writer.Error() != 0 && !Writer.ReaderGone();
}

// The steps OpenAndRun refuses for a crate outside the QX series. A kind not named here runs on
// any crate that opens.
bool NeedsQx(EStep Kind) {
  return Kind == EStep::Pins || Kind == EStep::SecondsStart || Kind == EStep::SecondsStop ||
         Kind == EStep::StartMark;
}

// The library function named in a refusal. Info and Watch have none, and SendCommand returns
// before asking for theirs.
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

// File and Metrics are borrowed and may be null, when no such path was given; they must outlive
// the runner. The controller gets the runner itself as its log.
TCliRunner::TCliRunner(std::FILE* Out, std::FILE* Err, IWatchClock& Clock, const TCommand& Command,
                       TDataFile* File, TMetricsFile* Metrics)
    : Err(Err),
      Clock(Clock),
      IntervalMs(Command.IntervalMs),
      FailOnFault(Command.FailOnFault),
      Output(Out, Command.Format, File),
      Metrics(Metrics),
      Quiet(Command.Quiet),
      Controller(*this) {}

int TCliRunner::Main(const QStringList& Arguments, std::FILE* Out, std::FILE* Err,
                     IWatchClock& Clock) {
  const TCommand Command = ParseCommandLine(Arguments);
  switch (Command.Action) {
    case TCommand::Help:
    case TCommand::Version:
      break;
    case TCommand::UsageError:
      TConsoleWriter(Err).Write("qx_synch_cli: " + Visible(Command.Text) +
                                "\nСправка: qx_synch_cli --help\n");
      return UsageError;
    case TCommand::Scan:
    case TCommand::Crate:
      return RunCommand(Command, Out, Err, Clock);
  }
  std::string Text = Command.Text;
  if (Command.Action == TCommand::Version) {
    const std::string Library = BoundLibraryFile();
    Text = QCoreApplication::applicationName().toStdString() + " " +
           QCoreApplication::applicationVersion().toStdString() +
           "\nбиблиотека крейтов: " + (Library.empty() ? "неизвестно где" : Visible(Library)) +
           "\n";
  }
  TConsoleWriter Writer(Out);
  Writer.Write(Text);
  if (!Lost(Writer)) return Ok;
  TConsoleWriter(Err).Write(std::string("qx_synch_cli: не удалось вывести ") +
                            (Command.Action == TCommand::Version ? "версию: " : "справку: ") +
                            std::strerror(Writer.Error()) + "\n");
  return StepFailed;
}

// Owns both files and lends them to the runner by pointer. Trouble found before the runner exists
// returns at once; trouble found after the run only turns Ok into StepFailed, so that a more
// telling status is kept.
int TCliRunner::RunCommand(const TCommand& Command, std::FILE* Out, std::FILE* Err,
                           IWatchClock& Clock) {
  // A metrics file that cannot be made is known before any crate is touched.
  std::optional<TMetricsFile> Metrics;
  if (!Command.MetricsPath.empty()) {
    Metrics.emplace(Command.MetricsPath);
    if (!Metrics->Probe()) {
      TConsoleWriter(Err).Write("qx_synch_cli: не удалось записать метрики в «" +
                                Visible(Command.MetricsPath) + "»: " + Visible(Metrics->Failure()) +
                                "; крейт не открыт\n");
      return StepFailed;
    }
  }
  // The file is looked at now, so that a name that cannot be written fails
  // before anything is sent to a crate, and made only with the first record.
  std::optional<TDataFile> File;
  if (!Command.OutputPath.empty()) {
    File.emplace(Command.OutputPath);
    if (const int Error = File->Check(); Error != 0) {
      TConsoleWriter(Err).Write("qx_synch_cli: не удалось открыть «" + Visible(Command.OutputPath) +
                                "» для записи данных: " + std::strerror(Error) + "\n");
      return StepFailed;
    }
  }
  int Status;
  // Copied out of the block below, because the writer it is asked of goes with the runner.
  bool ErrLost;
  {
    // The block ends the runner, and its controller with it, before the data file is closed.
    TCliRunner Runner(Out, Err, Clock, Command, File ? &*File : nullptr,
                      Metrics ? &*Metrics : nullptr);
    Status = Runner.Run(Command);
    ErrLost = Lost(Runner.Err);
  }
  // Close is called whatever the status, but its error counts only against a run that was Ok: a
  // health fault still ends with its own code, 3.
  if (const int Error = File ? File->Close() : 0; Error != 0 && Status == Ok) {
    TConsoleWriter(Err).Write("qx_synch_cli: не удалось записать «" + Visible(Command.OutputPath) +
                              "»: " + std::strerror(Error) + "\n");
    Status = StepFailed;
  }
  // The record went on; the dashboard missed it.
  if (Metrics && Metrics->Failed() && Status == Ok) Status = StepFailed;
  // The log and the reports are part of what a run gives: lost, the run failed.
  if (ErrLost && Status == Ok) Status = StepFailed;
  return Status;
}

// Receives the controller's log lines. Quiet silences these alone; messages passed to Say are
// written regardless.
void TCliRunner::Add(const std::string& Line) {
  if (Quiet) return;
  // A serial is one line, whatever bytes the library gave.
  Err.Write(Visible(Line) + "\n");
}

void TCliRunner::Say(const std::string& Message) {
  Err.Write("qx_synch_cli: " + Visible(Message) + "\n");
}

// Tells the reason each time it finds a failure, so it is called once at the end of a step or
// scan, not after every record.
bool TCliRunner::OutputHolds() {
  const std::string Failure = Output.Failure();
  if (Failure.empty()) return true;
  Say(Failure);
  return false;
}

// Main lets only Scan and Crate through to here, so whatever is not a scan names a crate to open.
int TCliRunner::Run(const TCommand& Command) {
  if (Command.Action == TCommand::Scan) return Scan(Command.Describe);
  return OpenAndRun(Command);
}

// Reads what the last SelectCrate left in the controller, so it must follow that call directly,
// before another crate is selected.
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

// A crate that cannot be opened or described does not change the status: Ok means that the listing
// came and the output held.
int TCliRunner::Scan(bool Describe) {
  const std::vector<std::string> Serials = Controller.ScanCrates();
  // The code decides, not the length of the list: no crates with code 0 is a success that prints
  // no records.
  if (const TCallResult Listing = Controller.ScanResult(); Listing.Code != 0) {
    Say("список крейтов не получен: " + Failed(Listing));
    return StepFailed;
  }
  for (size_t I = 0; I < Serials.size(); ++I) {
    if (!Describe) {
      TCrateRecord Record;
      Record.Serial = Serials[I];
      Record.Simulated = Controller.LibraryIsStandIn();
      // Leaves the loop without a message; OutputHolds after it gives the reason and the status.
      if (!Output.Serial(Record)) break;
      continue;
    }
    // Opened in turn as the window's selector would; one that fails is
    // described by its failure, and the others still are.
    Controller.SelectCrate(static_cast<int32_t>(I));
    const TCrateRecord Record = Described(Serials[I]);
    // An open crate can still lack a description, so IsOpen chooses between "not identified" and
    // "not opened".
    if (!Record.Described)
      Say("крейт «" + Serials[I] + "» " + (Controller.IsOpen() ? "не опознан: " : "не открылся: ") +
          Failed(Record.Failure));
    if (!Output.Describe(Record)) break;
  }
  return OutputHolds() ? Ok : StepFailed;
}

// Index must come from the latest ScanCrates. The description stays in Crate, where the info step
// and the metrics take it from.
bool TCliRunner::Open(const std::string& Serial, int Index) {
  // Opened through the controller's own selection, by the position listed.
  Controller.SelectCrate(Index);
  Crate = Described(Serial);
  if (Crate.Described) return true;
  Say("крейт «" + Serial + "» " + (Controller.IsOpen() ? "не опознан: " : "не открылся: ") +
      Failed(Crate.Failure) + "; ни один шаг не выполнен");
  return false;
}

// Each stage returns on failure, so a step runs only with the crate found, opened and described,
// and the first step that fails ends the run.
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
  // From here on the listed spelling is used, not the typed one: "qx-1" for a listed QX-1 gives
  // records with QX-1.
  if (!Open(Serials[Index], Index)) return StepFailed;
  Output.SetSampledSerial(Crate.Serial);

  // The window never offers the mark panel for such a crate: nothing of the
  // set-up is sent.
  if (!Crate.QxSeries) {
    // The whole list is checked before the first step runs, so an info step ahead of a pins step
    // is not carried out either.
    for (const TStep& Step : Command.Steps) {
      if (!NeedsQx(Step.Kind)) continue;
      Say("крейт " + Crate.Serial + " не серии QX: шаг «" + Step.Name +
          "» для него недоступен; ни один шаг не выполнен");
      return StepFailed;
    }
  }

  for (const TStep& Step : Command.Steps) {
    // Filled by SendCommand alone. After a failed info or watch it is still empty, and the general
    // wording is used.
    Refusal.clear();
    if (RunStep(Step)) continue;
    Say((Refusal.empty() ? "шаг «" + Step.Name + "» не удался" : Refusal) +
        "; следующие шаги не выполнены");
    // Faulted is set by Watch, and its status wins even if the output failed in the same step.
    return Faulted ? HealthFault : StepFailed;
  }
  return Ok;
}

// Sends one set-up step; code 0 is success, and any other code is put into Refusal for OpenAndRun
// to report. Info and Watch send nothing and give false.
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
      // MarksStarted changes only once the crate has accepted the command, and is handed to the
      // watch steps that follow.
      if (!SendCommand(Step)) return false;
      // MARK_OFF as the source stops them.
      if (Step.Source == MARK_OFF)
        MarksStarted.reset();
      else
        MarksStarted = Clock.Now();
      return true;
    case EStep::SecondsStop:
      if (!SendCommand(Step)) return false;
      // Without this, a watch after start and stop would be given the moment of marks that no
      // longer run.
      MarksStarted.reset();
      return true;
    case EStep::StartMark:
      return SendCommand(Step);
    case EStep::Watch:
      return Watch(Step.DurationMs);
  }
  return false;
}

TMetricsSample TCliRunner::Figures(const THealthDetector& Health, const TSampleRecord& Record,
                                   bool Watching) const {
  TMetricsSample Sample;
  Sample.Serial = Crate.Serial;
  Sample.Type = CrateTypeText(Crate.TypeCode);
  Sample.Version = QCoreApplication::applicationVersion().toStdString();
  Sample.Library = LibraryFile;
  Sample.Simulated = Crate.Simulated;
  Sample.Watching = Watching;
  Sample.Seconds = Record.Seconds;
  Sample.Starts = Record.Starts;
  Sample.MarksRunning = Health.Running();
  Sample.Expected = Health.Expected();
  Sample.Drift = Health.Drift();
  // Fault kinds with a count of zero are added too, so every sample carries the same set of
  // faults.
  for (size_t Kind = 0; Kind < HealthEventKinds; ++Kind) {
    const auto Event = static_cast<EHealthEvent>(Kind);
    if (IsHealthFault(Event))
      Sample.Faults.emplace_back(HealthEventName(Event), Health.Count(Event));
  }
  Sample.Pauses = Health.Count(EHealthEvent::Pause);
  Sample.LastSampleUtcMs = Record.UtcMs;
  return Sample;
}

// The handlers hold this runner and are called with the detector and the record of the moment. A
// metrics failure is told and the watch goes on; RunCommand lowers the status afterwards.
bool TCliRunner::Watch(int64_t LengthMs) {
  TWatch Watch(Controller, Output, Clock, [this](const std::string& Line) { Say(Line); });
  if (Metrics) {
    Metrics->Restart();
    // Looked up at the first watch that has metrics and kept for later ones; an empty answer is
    // asked for again.
    if (LibraryFile.empty()) LibraryFile = BoundLibraryFile();
    Watch.OnSample([this](const THealthDetector& Health, const TSampleRecord& Record) {
      if (const std::string Failure = Metrics->Sampled(Figures(Health, Record, true), Record.Ms);
          !Failure.empty())
        Say(Failure);
    });
    // The closing figures differ from a sample's in Watching, which is false here.
    Watch.OnEnd([this](const THealthDetector& Health, const TSampleRecord& Record) {
      if (const std::string Failure = Metrics->Ended(Figures(Health, Record, false));
          !Failure.empty())
        Say(Failure);
    });
  }
  // MarksStarted is empty unless an earlier step of this run started the marks.
  const TWatch::EEnd End = Watch.Run(LengthMs, IntervalMs, FailOnFault, MarksStarted);
  Faulted = End == TWatch::EEnd::Fault;
  if (Faulted) Say("сбой счёта секунд при --fail-on-fault: работа завершена с кодом 3");
  // OutputHolds comes first, so that a lost output is reported even when a fault has already
  // decided the result.
  return OutputHolds() && !Faulted;
}
