#include "dataoutput.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "interrupt.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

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

}  // namespace

TDataOutput::TDataOutput(std::FILE* Out, EFormat Format) : Out(Out), Format(Format) {}

std::optional<EFormat> TDataOutput::ReadFormat(std::string_view Name) {
  if (Name == "text") return EFormat::Text;
  if (Name == "csv") return EFormat::Csv;
  if (Name == "json") return EFormat::Json;
  return std::nullopt;
}

TWriteResult TDataOutput::WriteAll(std::FILE* Stream, std::string_view Text) {
#ifdef _WIN32
  // A write the console's handler cancelled fails here too.
  errno = 0;
  if (std::fwrite(Text.data(), 1, Text.size(), Stream) == Text.size() && std::fflush(Stream) == 0)
    return {};
  if (Interrupt::Requested()) {
    std::clearerr(Stream);
    return {TWriteResult::Interrupted, 0};
  }
  return {TWriteResult::Failed, errno != 0 ? errno : EIO};
#else
  // write(2) itself: stdio would restart a write a signal cut short, and could
  // not tell how much of it went out.
  std::fflush(Stream);
  const int Descriptor = fileno(Stream);
  size_t Written = 0;
  while (Written < Text.size()) {
    const ssize_t Count = ::write(Descriptor, Text.data() + Written, Text.size() - Written);
    if (Count > 0) {
      Written += static_cast<size_t>(Count);
      continue;
    }
    if (Count < 0 && errno == EINTR) {
      if (!Interrupt::Requested()) continue;
      // Nothing of it written: the record is simply not there. Part of it:
      // the reader holds a broken line, which is a failure.
      if (Written == 0) return {TWriteResult::Interrupted, 0};
      return {TWriteResult::Failed, EINTR};
    }
    return {TWriteResult::Failed, Count < 0 ? errno : EIO};
  }
  return {};
#endif
}

bool TDataOutput::Write(const std::string& Text) {
  if (WriteError != 0) return false;
  const TWriteResult Result = WriteAll(Out, Text);
  if (Result.Outcome == TWriteResult::Failed) WriteError = Result.Error;
  return Result.Outcome == TWriteResult::Done;
}

bool TDataOutput::ReaderGone() const {
#ifdef _WIN32
  // Windows' C runtime reports a pipe closed at the reading end
  // (ERROR_NO_DATA) as EINVAL.
  if (WriteError == EINVAL) return true;
#endif
  return WriteError == EPIPE;
}

std::string TDataOutput::Failure() const {
  if (WriteError == 0 || ReaderGone()) return {};
  if (WriteError == EINTR)
    return "запись данных прервана сигналом на середине: последняя строка неполна";
  return std::string("не удалось вывести данные: ") + std::strerror(WriteError);
}

std::string TDataOutput::CsvField(std::string_view Text) {
  if (Text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(Text);
  std::string Quoted = "\"";
  for (char C : Text) {
    if (C == '"') Quoted += '"';
    Quoted += C;
  }
  return Quoted + '"';
}

std::string TDataOutput::JsonString(std::string_view Text) {
  std::string Quoted = "\"";
  for (char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    if (C == '"' || C == '\\') {
      Quoted += '\\';
      Quoted += C;
    } else if (Byte < 0x20) {
      char Escape[8];
      std::snprintf(Escape, sizeof Escape, "\\u%04x", Byte);
      Quoted += Escape;
    } else {
      Quoted += C;  // UTF-8 as it is
    }
  }
  return Quoted + '"';
}

bool TDataOutput::Serials(const std::vector<std::string>& Serials) {
  std::string Text = Format == EFormat::Csv ? "serial\n" : "";
  for (const std::string& Serial : Serials) {
    switch (Format) {
      case EFormat::Text:
        Text += Serial + "\n";
        break;
      case EFormat::Csv:
        Text += CsvField(Serial) + "\n";
        break;
      case EFormat::Json:
        Text += "{\"serial\":" + JsonString(Serial) + "}\n";
        break;
    }
  }
  return Text.empty() || Write(Text);
}

bool TDataOutput::Info(const std::string& Serial, const std::string& Type,
                       const std::string& Interface, bool QxSeries) {
  switch (Format) {
    case EFormat::Text:
      return Write("Крейт: " + Serial + "\nТип: " + Type + "\nИнтерфейс: " + Interface +
                   "\nСерия QX: " + (QxSeries ? "да" : "нет") + "\n");
    case EFormat::Csv:
      return Write("serial,type,interface,qx\n" + CsvField(Serial) + "," + CsvField(Type) + "," +
                   CsvField(Interface) + "," + (QxSeries ? "yes" : "no") + "\n");
    case EFormat::Json:
      return Write("{\"serial\":" + JsonString(Serial) + ",\"type\":" + JsonString(Type) +
                   ",\"interface\":" + JsonString(Interface) +
                   ",\"qx\":" + (QxSeries ? "true" : "false") + "}\n");
  }
  return false;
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

bool TDataOutput::WatchBegins() {
  return Format != EFormat::Csv || Write("ms,utc,seconds,starts,expected,drift,behind,health\n");
}

bool TDataOutput::Sample(const TSampleRecord& Sample) {
  std::string Line;
  Line.reserve(96);
  const char* Between = Format == EFormat::Text ? " " : ",";
  // What holds only once marks run: "-" in text, empty in CSV, null in JSON.
  const char* Absent = Format == EFormat::Text ? "-" : Format == EFormat::Csv ? "" : "null";
  auto Field = [&](const char* Name) {
    if (Format == EFormat::Json) {
      Line += Line.empty() ? "{\"" : ",\"";
      Line += Name;
      Line += "\":";
    } else if (!Line.empty()) {
      Line += Between;
    }
  };
  auto Number = [&](const char* Name, int64_t Value) {
    Field(Name);
    Append(Line, Value);
  };
  auto Clock = [&](const char* Name, int64_t Value) {
    Field(Name);
    if (Sample.Running)
      Append(Line, Value);
    else
      Line += Absent;
  };
  Number("ms", Sample.Ms);
  Field("utc");
  if (Format == EFormat::Json) Line += '"';
  Line += UtcText(Sample.UtcMs);
  if (Format == EFormat::Json) Line += '"';
  Number("seconds", Sample.Seconds);
  Number("starts", Sample.Starts);
  Clock("expected", static_cast<uint16_t>(Sample.Expected));
  Clock("drift", Sample.Drift);
  Clock("behind", Sample.Behind);
  if (Format == EFormat::Json) {
    Line += "}\n";
  } else {
    Line += Between;
    Line += Sample.Health.empty() && Format == EFormat::Text ? "-" : Sample.Health;
    Line += '\n';
  }
  return Write(Line);
}

bool TDataOutput::Event(const THealthReport& Report, int64_t UtcMs) {
  if (Format != EFormat::Json) return true;
  std::string Line = "{\"event\":\"";
  Line += Report.Name();
  Line += "\",\"fault\":";
  Line += Report.IsFault() ? "true" : "false";
  Line += ",\"ms\":";
  Append(Line, Report.Ms);
  Line += ",\"utc\":\"" + UtcText(UtcMs) + "\",\"seconds\":";
  Append(Line, Report.To);
  Line += ",\"expected\":";
  Append(Line, static_cast<uint16_t>(Report.Expected));
  Line += ",\"drift\":";
  Append(Line, Report.Drift);
  Line += ",\"behind\":";
  Append(Line, Report.Behind);
  if (Report.Event == EHealthEvent::Jump || Report.Event == EHealthEvent::Backwards) {
    Line += ",\"from\":";
    Append(Line, Report.From);
  }
  if (Report.Span != 0) {
    Line += ",\"span_ms\":";
    Append(Line, Report.Span);
  }
  Line += ",\"text\":" + JsonString(Report.Text()) + "}\n";
  return Write(Line);
}
