// What the program writes on stdout: crates (a scan's serials, a crate's
// description) and the counter samples of a watch, as text, CSV or JSON.
// A run's CSV is one table: one header line, the same columns in every row,
// the first column naming the record's kind (RFC 4180 quoting, lines ending
// in LF). JSON: one object a line, its "record" naming the kind. CSV and JSON
// carry library texts exactly; text shows their control characters escaped.
// Every record is flushed at once, so that a pipe sees each sample when taken.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "consolewriter.h"
#include "control/cratecontroller.h"

enum class EFormat { Text, Csv, Json };

// A crate as a scan lists it, or as opening and identifying it describe it.
struct TCrateRecord {
  std::string Serial;
  bool Simulated = false;
  bool Described = false;  // opened and identified: the codes below hold
  uint8_t TypeCode = 0;
  uint8_t InterfaceCode = 0;
  bool QxSeries = false;
  TCallResult Failure;  // a description whose opening or identification failed
};

class TDataOutput {
 public:
  TDataOutput(std::FILE* Out, EFormat Format);

  static std::optional<EFormat> ReadFormat(std::string_view Name);
  // The columns of the CSV table, in order.
  static const std::vector<std::string_view>& Columns();

  // Each returns false once the output cannot be written any more.
  bool Serial(const TCrateRecord& Crate);    // a scan's line
  bool Describe(const TCrateRecord& Crate);  // a described scan's line
  bool Info(const TCrateRecord& Crate);      // the info step
  // The crate samples belong to (CSV and JSON name it in each sample).
  void SetSampledSerial(std::string Serial) { SampledSerial = std::move(Serial); }
  bool Sample(int64_t Ms, uint16_t Seconds, uint16_t Starts);

  // The reader went away (a closed pipe): nothing to say about it.
  bool ReaderGone() const;
  // Why the output failed, other than a closed pipe (Russian); empty if it did not.
  std::string Failure() const;

  static std::string CsvField(std::string_view Text);
  static std::string JsonString(std::string_view Text);
  // Text for a terminal: control characters (C0, DEL, C1), the direction and
  // line-separator controls and bytes that are not UTF-8 as \xNN or \uNNNN,
  // a backslash doubled, the rest as it is.
  static std::string Visible(std::string_view Text);

 private:
  struct TField {
    std::string_view Column;
    enum EKind { Text, Number, Flag } Kind;
    std::string Value;  // Flag: "1" or ""
  };
  using TFields = std::vector<TField>;

  static TFields CrateFields(const TCrateRecord& Crate);
  bool Record(std::string_view Kind, const TFields& Fields);
  bool Write(const std::string& Text);

  TConsoleWriter Out;
  EFormat Format;
  std::string SampledSerial;
  bool HeaderWritten = false;
};
