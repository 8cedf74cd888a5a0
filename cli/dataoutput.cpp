#include "dataoutput.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "control/cratecodes.h"
#include "healthtext.h"

namespace {

// The code point at Text[Pos] and its length; nothing for a byte that does
// not begin a well-formed UTF-8 sequence.
std::optional<std::pair<char32_t, size_t>> CodePointAt(std::string_view Text, size_t Pos) {
  const auto Byte = [&](size_t I) { return static_cast<unsigned char>(Text[I]); };
  const unsigned char Lead = Byte(Pos);
  if (Lead < 0x80) return std::pair<char32_t, size_t>{Lead, 1};
  size_t Length = 0;
  char32_t Code = 0, Least = 0;
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2, Code = Lead & 0x1F, Least = 0x80;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3, Code = Lead & 0x0F, Least = 0x800;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4, Code = Lead & 0x07, Least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (Pos + Length > Text.size()) return std::nullopt;
  for (size_t I = 1; I < Length; ++I) {
    if ((Byte(Pos + I) & 0xC0) != 0x80) return std::nullopt;
    Code = (Code << 6) | (Byte(Pos + I) & 0x3F);
  }
  if (Code < Least || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return std::nullopt;
  return std::pair<char32_t, size_t>{Code, Length};
}

// What a terminal or a viewer would act on instead of showing: the controls,
// the marks that reorder the text around them and the line separators.
bool Hidden(char32_t Code) {
  return Code < 0x20 || (Code >= 0x7F && Code < 0xA0) || Code == 0x061C || Code == 0x200E ||
         Code == 0x200F || Code == 0x2028 || Code == 0x2029 || (Code >= 0x202A && Code <= 0x202E) ||
         (Code >= 0x2066 && Code <= 0x2069) || Code == 0xFEFF;
}

void Append(std::string& Text, int64_t Value) {
  char Digits[24];
  const auto End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
  Text.append(Digits, End);
}

// Value in Width digits, zeros in front.
void AppendPadded(std::string& Text, int64_t Value, int Width) {
  char Digits[24];
  const auto End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
  Text.append(static_cast<size_t>(std::max<ptrdiff_t>(0, Width - (End - Digits))), '0');
  Text.append(Digits, End);
}

std::string Hex(const char* Format, unsigned Value) {
  char Buffer[12];
  std::snprintf(Buffer, sizeof Buffer, Format, Value);
  return Buffer;
}

}  // namespace

TDataOutput::TDataOutput(std::FILE* Out, EFormat Format) : Out(Out), Format(Format) {}

std::optional<EFormat> TDataOutput::ReadFormat(std::string_view Name) {
  if (Name == "text") return EFormat::Text;
  if (Name == "csv") return EFormat::Csv;
  if (Name == "json") return EFormat::Json;
  return std::nullopt;
}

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
  return Out.Write(Text);
}

bool TDataOutput::ReaderGone() const {
  return Out.ReaderGone();
}

std::string TDataOutput::Failure() const {
  return Out.Failure();
}

std::string TDataOutput::CsvField(std::string_view Text) {
  bool Quote = false;
  for (char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    Quote = Quote || C == ',' || C == '"' || Byte < 0x20 || Byte == 0x7F;
  }
  if (!Quote) return std::string(Text);
  std::string Quoted = "\"";
  for (char C : Text) {
    if (C == '"') Quoted += '"';
    Quoted += C;
  }
  return Quoted + '"';
}

std::string TDataOutput::JsonString(std::string_view Text) {
  std::string Quoted = "\"";
  for (size_t Pos = 0; Pos < Text.size();) {
    const auto Point = CodePointAt(Text, Pos);
    if (!Point) {
      Quoted += "\\ufffd";  // JSON is Unicode text: a stray byte cannot stand in it
      ++Pos;
      continue;
    }
    const auto [Code, Length] = *Point;
    if (Code == '"' || Code == '\\') {
      Quoted += '\\';
      Quoted += static_cast<char>(Code);
    } else if (Hidden(Code)) {
      Quoted += Hex("\\u%04x", static_cast<unsigned>(Code));
    } else {
      Quoted.append(Text.substr(Pos, Length));
    }
    Pos += Length;
  }
  return Quoted + '"';
}

std::string TDataOutput::Visible(std::string_view Text) {
  std::string Out;
  for (size_t Pos = 0; Pos < Text.size();) {
    const auto Point = CodePointAt(Text, Pos);
    if (!Point) {
      Out += Hex("\\x%02X", static_cast<unsigned char>(Text[Pos]));
      ++Pos;
      continue;
    }
    const auto [Code, Length] = *Point;
    if (Hidden(Code))
      Out += Hex(Code < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(Code));
    else
      Out.append(Text.substr(Pos, Length));
    Pos += Length;
  }
  return Out;
}

TDataOutput::TFields TDataOutput::CrateFields(const TCrateRecord& Crate) {
  TFields Fields = {{"serial", TField::Text, Crate.Serial},
                    {"simulated", TField::Flag, Crate.Simulated ? "1" : ""}};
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
    if (!HeaderWritten) {
      for (std::string_view Column : Columns())
        Line += std::string(Line.empty() ? "" : ",") += Column;
      Line += "\n";
      HeaderWritten = true;
    }
    std::string Row;
    for (std::string_view Column : Columns()) {
      if (!Row.empty() || Column != Columns().front()) Row += ",";
      if (Column == "record") {
        Row += Kind;
        continue;
      }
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

bool TDataOutput::Info(const TCrateRecord& Crate) {
  if (Format != EFormat::Text) return Record("crate", CrateFields(Crate));
  return Write("Крейт: " + Visible(Crate.Serial) + "\nТип: " + CrateTypeText(Crate.TypeCode) +
               "\nИнтерфейс: " + InterfaceText(Crate.InterfaceCode) +
               "\nСерия QX: " + (Crate.QxSeries ? "да" : "нет") + "\n");
}

std::string TDataOutput::UtcText(int64_t UtcMs) {
  using namespace std::chrono;
  const sys_time<milliseconds> Time{milliseconds(UtcMs)};
  const sys_days Day = floor<days>(Time);
  const year_month_day Date{Day};
  const int64_t Ms = (Time - Day).count();
  std::string Text;
  Text.reserve(24);
  AppendPadded(Text, static_cast<int>(Date.year()), 4);
  Text += '-';
  AppendPadded(Text, static_cast<unsigned>(Date.month()), 2);
  Text += '-';
  AppendPadded(Text, static_cast<unsigned>(Date.day()), 2);
  Text += 'T';
  AppendPadded(Text, Ms / 3600000, 2);
  Text += ':';
  AppendPadded(Text, Ms / 60000 % 60, 2);
  Text += ':';
  AppendPadded(Text, Ms / 1000 % 60, 2);
  Text += '.';
  AppendPadded(Text, Ms % 1000, 3);
  Text += 'Z';
  return Text;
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
  if (Format == EFormat::Text) return true;
  TFields Fields = {{"serial", TField::Text, SampledSerial},
                    {"ms", TField::Number, std::to_string(Report.Ms)},
                    {"utc", TField::Text, UtcText(UtcMs)},
                    {"seconds", TField::Number, std::to_string(Report.To)}};
  if (Report.Known) {
    Fields.push_back(
        {"expected", TField::Number, std::to_string(static_cast<uint16_t>(Report.Expected))});
    Fields.push_back({"drift", TField::Number, std::to_string(Report.Drift)});
  }
  Fields.push_back({"event", TField::Text, Report.Name()});
  Fields.push_back({"fault", TField::Flag, Report.IsFault() ? "1" : ""});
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
  if (Health.Samples() > 0) {
    Fields.push_back({"seconds", TField::Number, std::to_string(Health.Seconds())});
    Fields.push_back({"expected", TField::Number, Clock(static_cast<uint16_t>(Health.Expected()))});
    Fields.push_back({"drift", TField::Number, Clock(Health.Drift())});
    Fields.push_back({"behind", TField::Number, Clock(Health.Behind())});
  }
  for (size_t I = 0; I < HealthEventKinds; ++I) {
    const auto Kind = static_cast<EHealthEvent>(I);
    if (IsHealthFault(Kind))
      Fields.push_back({HealthEventName(Kind), TField::Number, std::to_string(Health.Count(Kind))});
  }
  Fields.push_back({"worst_drift", TField::Number, Clock(Health.WorstDrift())});
  Fields.push_back({"missed", TField::Number, Clock(Health.Missed())});
  Fields.push_back({"pauses", TField::Number, std::to_string(Health.Count(EHealthEvent::Pause))});
  Fields.push_back({"paused_ms", TField::Number, std::to_string(Health.PausedMs())});
  Fields.push_back({"end", TField::Text, std::string(End)});
  return Record("summary", Fields);
}
