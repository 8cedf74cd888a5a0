/*
 * Writes crates, samples, health events and summaries as text, CSV or JSON, to a given stream or
 * to a file opened at the first write; text has no events or summaries. Text lines are put
 * together in each method, while for CSV and JSON the method makes a list of fields and Record()
 * lays it out, by Columns() for CSV and in list order for JSON. All output passes through Write(),
 * and ReaderGone() and Failure() explain a false result. The records of a watch take their serial
 * from SampledSerial, so it has to be set before the first of them.
 */
#include "dataoutput.h"

#include <charconv>
#include <cstring>

#include "control/cratecodes.h"
#include "escaping.h"
#include "healthtext.h"

namespace {

// 24 characters hold any int64_t: the longest, -9223372036854775808, takes 20. to_chars writes no
// terminator, so the text is appended up to its end pointer.
void Append(std::string& Text, int64_t Value) {
  char Digits[24];
  const auto End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
  Text.append(Digits, End);
}

}  // namespace

// With a File, the Out argument is ignored and no writer exists until the first Write(), so that
// the file stays untouched until there is data; without one the writer is made at once.
TDataOutput::TDataOutput(std::FILE* Out, EFormat Format, TDataFile* File)
    : File(File), Format(Format) {
  if (!File) this->Out.emplace(Out);
}

std::optional<EFormat> TDataOutput::ReadFormat(std::string_view Name) {
  if (Name == "text") return EFormat::Text;
  if (Name == "csv") return EFormat::Csv;
  if (Name == "json") return EFormat::Json;
  return std::nullopt;
}

// The order here is the CSV header and the order of cells in each row. Record() drops from CSV a
// field whose name is not listed, though JSON would show it, so a new field needs its name here.
// That includes the fault kinds, whose names Summary() takes from HealthEventName().
const std::vector<std::string_view>& TDataOutput::Columns() {
  static const std::vector<std::string_view> Names = {"record",
                                                      "serial",
                                                      "ms",
                                                      "seconds",
                                                      "starts",
                                                      "simulated",
                                                      "type_code",
                                                      "type_name",
                                                      "type",
                                                      "interface_code",
                                                      "interface_name",
                                                      "interface",
                                                      "qx",
                                                      "failed_call",
                                                      "code",
                                                      "utc",
                                                      "expected",
                                                      "drift",
                                                      "behind",
                                                      "health",
                                                      "event",
                                                      "fault",
                                                      "from",
                                                      "span_ms",
                                                      "text",
                                                      "marks",
                                                      "samples",
                                                      "faults",
                                                      "missing",
                                                      "double",
                                                      "stall",
                                                      "backwards",
                                                      "rate",
                                                      "no_marks",
                                                      "worst_drift",
                                                      "missed",
                                                      "pauses",
                                                      "paused_ms",
                                                      "end"};
  return Names;
}

bool TDataOutput::Write(const std::string& Text) {
  // A file that could not be opened leaves Out empty, so later calls come here again; TDataFile
  // keeps its error and returns nullptr without another try.
  if (!Out) {
    std::FILE* Stream = File->Stream();
    if (!Stream) return false;
    Out.emplace(Stream);
  }
  return Out->Write(Text);
}

bool TDataOutput::ReaderGone() const {
  return Out && Out->ReaderGone();
}

std::string TDataOutput::Failure() const {
  // Checked first because after a failed open there is no writer to ask. The result is also empty
  // when the reader closed the pipe, so an empty text does not prove that everything was written.
  if (File && File->OpenError() != 0)
    return "не удалось открыть «" + File->Path() +
           "» для записи данных: " + std::strerror(File->OpenError());
  return Out ? Out->Failure() : std::string();
}

TDataOutput::TFields TDataOutput::CrateFields(const TCrateRecord& Crate) {
  TFields Fields = {{"serial", TField::Text, Crate.Serial},
                    {"simulated", TField::Flag, Crate.Simulated ? "1" : ""}};
  // A crate that was not identified gets no type or interface fields at all: CSV cells stay empty
  // and JSON keys are absent, so unknown is not mistaken for a code of 0.
  if (Crate.Described) {
    Fields.push_back({"type_code", TField::Number, std::to_string(Crate.TypeCode)});
    Fields.push_back({"type_name", TField::Text, CrateTypeCodeName(Crate.TypeCode)});
    Fields.push_back({"type", TField::Text, CrateTypeText(Crate.TypeCode)});
    Fields.push_back({"interface_code", TField::Number, std::to_string(Crate.InterfaceCode)});
    Fields.push_back({"interface_name", TField::Text, InterfaceCodeName(Crate.InterfaceCode)});
    Fields.push_back({"interface", TField::Text, InterfaceText(Crate.InterfaceCode)});
    Fields.push_back({"qx", TField::Flag, Crate.QxSeries ? "1" : ""});
  }
  if (Crate.Failure.Code != 0) {
    Fields.push_back({"failed_call", TField::Text, Crate.Failure.Function});
    Fields.push_back({"code", TField::Number, std::to_string(Crate.Failure.Code)});
  }
  return Fields;
}

bool TDataOutput::Record(std::string_view Kind, const TFields& Fields) {
  std::string Line;
  if (Format == EFormat::Csv) {
    // The header is put in front of the first row and goes out in the same write, so a run without
    // records produces no header.
    if (!HeaderWritten) {
      for (std::string_view Column : Columns())
        Line += std::string(Line.empty() ? "" : ",") += Column;
      Line += "\n";
      HeaderWritten = true;
    }
    std::string Row;
    // A row has a cell for each column, empty where Fields has no match. A crate A1 neither
    // simulated nor described begins "crate,A1,,,,no": ms, seconds and starts are empty, then
    // comes simulated.
    for (std::string_view Column : Columns()) {
      if (!Row.empty() || Column != Columns().front()) Row += ",";
      if (Column == "record") {
        Row += Kind;
        continue;
      }
      // The loop does not stop at a match, so a column named twice in Fields would have both
      // values run together in one cell; callers must give each column once.
      for (const TField& Field : Fields) {
        if (Field.Column != Column) continue;
        if (Field.Kind == TField::Flag)
          Row += Field.Value.empty() ? "no" : "yes";
        else
          Row += CsvField(Field.Value);
      }
    }
    Line += Row + "\n";
  } else {
    Line = "{\"record\":" + JsonString(Kind);
    for (const TField& Field : Fields) {
      Line += ",\"" + std::string(Field.Column) + "\":";
      switch (Field.Kind) {
        case TField::Text:
          // A code without a name in the header.
          Line += Field.Value.empty() && Field.Column.ends_with("_name") ? "null"
                                                                         : JsonString(Field.Value);
          break;
        // An empty number is one that does not apply, such as a sample's drift while Running is
        // false; writing nothing after the colon would break the JSON.
        case TField::Number:
          Line += Field.Value.empty() ? "null" : Field.Value;
          break;
        case TField::Flag:
          Line += Field.Value.empty() ? "false" : "true";
          break;
      }
    }
    Line += "}\n";
  }
  return Write(Line);
}

bool TDataOutput::Serial(const TCrateRecord& Crate) {
  if (Format == EFormat::Text) return Write(Visible(Crate.Serial) + "\n");
  return Record("crate", CrateFields(Crate));
}

bool TDataOutput::Describe(const TCrateRecord& Crate) {
  if (Format != EFormat::Text) return Record("crate", CrateFields(Crate));
  std::string Line = Visible(Crate.Serial) + ": ";
  // The string_view makes the comparison one of text, not of pointers. A failed ZMK_Open with code
  // 5 gives «A1: не открылся (ZMK_Open: 5)»; another failed call is worded as not identified.
  if (Crate.Described)
    Line += CrateTypeText(Crate.TypeCode) + ", " + InterfaceText(Crate.InterfaceCode) + ", " +
            (Crate.QxSeries ? "серия QX" : "не серии QX");
  else
    Line += std::string(std::string_view(Crate.Failure.Function) == "ZMK_Open" ? "не открылся"
                                                                               : "не опознан") +
            " (" + Crate.Failure.Function + ": " + std::to_string(Crate.Failure.Code) + ")";
  if (Crate.Simulated) Line += ", имитация";
  return Write(Line + "\n");
}

// The text form reads the type and interface without looking at Described, so the crate has to be
// identified before this is called.
bool TDataOutput::Info(const TCrateRecord& Crate) {
  if (Format != EFormat::Text) return Record("crate", CrateFields(Crate));
  return Write("Крейт: " + Visible(Crate.Serial) + "\nТип: " + CrateTypeText(Crate.TypeCode) +
               "\nИнтерфейс: " + InterfaceText(Crate.InterfaceCode) +
               "\nСерия QX: " + (Crate.QxSeries ? "да" : "нет") + "\n");
}

bool TDataOutput::Sample(const TSampleRecord& Sample) {
  if (Format == EFormat::Text) {
    // Built by hand: a long watch writes ten of these a second.
    std::string Line;
    Line.reserve(80);
    Append(Line, Sample.Ms);
    Line += ' ';
    Line += UtcText(Sample.UtcMs);
    Line += ' ';
    Append(Line, Sample.Seconds);
    Line += ' ';
    Append(Line, Sample.Starts);
    // The cast takes Expected modulo 65536: 65537 would be written as 1 and -1 as 65535. Drift and
    // Behind keep their sign.
    for (const int64_t Value : {static_cast<int64_t>(static_cast<uint16_t>(Sample.Expected)),
                                Sample.Drift, Sample.Behind}) {
      Line += ' ';
      if (Sample.Running)
        Append(Line, Value);
      else
        Line += '-';
    }
    Line += ' ';
    Line += Sample.Health.empty() ? "-" : Sample.Health;
    Line += '\n';
    return Write(Line);
  }
  // The empty string becomes null in JSON and an empty cell in CSV, so a figure that does not
  // apply is not read as a zero.
  auto Clock = [&Sample](int64_t Value) {
    return Sample.Running ? std::to_string(Value) : std::string();
  };
  TFields Fields = {{"serial", TField::Text, SampledSerial},
                    {"ms", TField::Number, std::to_string(Sample.Ms)},
                    {"utc", TField::Text, UtcText(Sample.UtcMs)},
                    {"seconds", TField::Number, std::to_string(Sample.Seconds)},
                    {"starts", TField::Number, std::to_string(Sample.Starts)},
                    {"expected", TField::Number, Clock(static_cast<uint16_t>(Sample.Expected))},
                    {"drift", TField::Number, Clock(Sample.Drift)},
                    {"behind", TField::Number, Clock(Sample.Behind)}};
  // JSON gives the events as records of their own only.
  if (Format == EFormat::Csv) Fields.push_back({"health", TField::Text, Sample.Health});
  return Record("sample", Fields);
}

bool TDataOutput::Event(const THealthReport& Report, int64_t UtcMs) {
  // True because nothing failed: text shows health in the sample's own line.
  if (Format == EFormat::Text) return true;
  TFields Fields = {{"serial", TField::Text, SampledSerial},
                    {"ms", TField::Number, std::to_string(Report.Ms)},
                    {"utc", TField::Text, UtcText(UtcMs)},
                    {"seconds", TField::Number, std::to_string(Report.To)}};
  // Unknown figures are left out here, where Sample() gives null, so a JSON reader has to accept
  // both.
  if (Report.Known) {
    Fields.push_back(
        {"expected", TField::Number, std::to_string(static_cast<uint16_t>(Report.Expected))});
    Fields.push_back({"drift", TField::Number, std::to_string(Report.Drift)});
  }
  Fields.push_back({"event", TField::Text, Report.Name()});
  Fields.push_back({"fault", TField::Flag, Report.IsFault() ? "1" : ""});
  // A Pause or NoMarks event has neither from nor marks, while a Stall has marks but no from;
  // readers must take both as optional.
  if (Report.Event != EHealthEvent::NoMarks && Report.Event != EHealthEvent::Stall &&
      Report.Event != EHealthEvent::Pause)
    Fields.push_back({"from", TField::Number, std::to_string(Report.From)});
  if (Report.Span != 0) Fields.push_back({"span_ms", TField::Number, std::to_string(Report.Span)});
  Fields.push_back({"text", TField::Text, HealthText::Report(Report)});
  if (Report.Event != EHealthEvent::Pause && Report.Event != EHealthEvent::NoMarks)
    Fields.push_back({"marks", TField::Number, std::to_string(Report.Marks)});
  return Record("event", Fields);
}

bool TDataOutput::Summary(const THealthDetector& Health, int64_t UtcMs, std::string_view End) {
  if (Format == EFormat::Text) return true;
  const auto Clock = [&Health](int64_t Value) {
    return Health.Running() ? std::to_string(Value) : std::string();
  };
  TFields Fields = {{"serial", TField::Text, SampledSerial},
                    {"ms", TField::Number, std::to_string(Health.LastMs() - Health.FirstMs())},
                    {"utc", TField::Text, UtcText(UtcMs)},
                    {"samples", TField::Number, std::to_string(Health.Samples())},
                    {"faults", TField::Number, std::to_string(Health.Faults())}};
  // Without samples there are no readings to report, so these fields are left out instead of given
  // as zeros.
  if (Health.Samples() > 0) {
    Fields.push_back({"seconds", TField::Number, std::to_string(Health.Seconds())});
    Fields.push_back({"expected", TField::Number, Clock(static_cast<uint16_t>(Health.Expected()))});
    Fields.push_back({"drift", TField::Number, Clock(Health.Drift())});
    Fields.push_back({"behind", TField::Number, Clock(Health.Behind())});
  }
  // Needs the event kinds numbered without gaps from 0 to HealthEventKinds - 1. Zero counts are
  // written too, so summaries have the same fault fields. Kinds that are not faults are passed
  // over; Pause is added below as pauses.
  for (size_t I = 0; I < HealthEventKinds; ++I) {
    const auto Kind = static_cast<EHealthEvent>(I);
    if (IsHealthFault(Kind))
      Fields.push_back({HealthEventName(Kind), TField::Number, std::to_string(Health.Count(Kind))});
  }
  // Clock looks at Running() at the moment of the summary: if it is false then, both figures are
  // null in JSON although the fault counts above are given.
  Fields.push_back({"worst_drift", TField::Number, Clock(Health.WorstDrift())});
  Fields.push_back({"missed", TField::Number, Clock(Health.Missed())});
  Fields.push_back({"pauses", TField::Number, std::to_string(Health.Count(EHealthEvent::Pause))});
  Fields.push_back({"paused_ms", TField::Number, std::to_string(Health.PausedMs())});
  Fields.push_back({"end", TField::Text, std::string(End)});
  return Record("summary", Fields);
}
