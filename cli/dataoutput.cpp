#include "dataoutput.h"

#include <cstdio>

TDataOutput::TDataOutput(std::FILE* Out, EFormat Format) : Out(Out), Format(Format) {}

std::optional<EFormat> TDataOutput::ReadFormat(std::string_view Name) {
  if (Name == "text") return EFormat::Text;
  if (Name == "csv") return EFormat::Csv;
  if (Name == "json") return EFormat::Json;
  return std::nullopt;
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
  if (Text.find_first_of(",\"\n") == std::string_view::npos) return std::string(Text);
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

bool TDataOutput::WatchBegins() {
  return Format != EFormat::Csv || Write("ms,seconds,starts\n");
}

bool TDataOutput::Sample(int64_t Ms, uint16_t Seconds, uint16_t Starts) {
  const std::string M = std::to_string(Ms), S = std::to_string(Seconds), T = std::to_string(Starts);
  switch (Format) {
    case EFormat::Text:
      return Write(M + " " + S + " " + T + "\n");
    case EFormat::Csv:
      return Write(M + "," + S + "," + T + "\n");
    case EFormat::Json:
      return Write("{\"ms\":" + M + ",\"seconds\":" + S + ",\"starts\":" + T + "}\n");
  }
  return false;
}
