// What the program writes as its data (stdout or -o FILE): crates (a scan's
// serials, a crate's description), the counter samples of a watch and its
// health events, as text, CSV or JSON.
// A run's CSV is one table: one header line, the same columns in every row,
// the first column naming the record's kind (RFC 4180 quoting, lines ending
// in LF). JSON: one object a line, its "record" naming the kind. CSV and JSON
// carry library texts exactly; text shows their control characters escaped.
// Every record goes out at once in one write, so that a pipe or a file sees
// each sample as a whole line when it is taken.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "consolewriter.h"
#include "control/cratecontroller.h"
#include "control/healthdetector.h"
#include "datafile.h"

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

// One sample of a watch. Expected, Drift and Behind hold once marks run.
struct TSampleRecord {
  int64_t Ms = 0;     // since the watch began
  int64_t UtcMs = 0;  // wall time, ms since 1970-01-01 UTC
  uint16_t Seconds = 0, Starts = 0;
  bool Running = false;
  int64_t Expected = 0, Drift = 0, Behind = 0;
  std::string Health;  // the sample's health events by name, ';' between
};

class TDataOutput {
 public:
  // Into Out, or into File where there is one: the file is made at the first record.
  TDataOutput(std::FILE* Out, EFormat Format, TDataFile* File = nullptr);

  static std::optional<EFormat> ReadFormat(std::string_view Name);
  // The columns of the CSV table, in order.
  static const std::vector<std::string_view>& Columns();

  // Each returns false once the output cannot be written any more.
  bool Serial(const TCrateRecord& Crate);    // a scan's line
  bool Describe(const TCrateRecord& Crate);  // a described scan's line
  bool Info(const TCrateRecord& Crate);      // the info step
  // The crate samples belong to (CSV and JSON name it in each sample).
  void SetSampledSerial(std::string Serial) { SampledSerial = std::move(Serial); }
  bool Sample(const TSampleRecord& Sample);
  // A health report: a record of its own in CSV and JSON; text carries it in
  // the sample's health column only.
  bool Event(const THealthReport& Report, int64_t UtcMs);
  // The end of a watch: a record of its own in CSV and JSON, its last;
  // End says what ended it. Text gives the summary on stderr only.
  bool Summary(const THealthDetector& Health, int64_t UtcMs, std::string_view End);

  // The reader went away (a closed pipe): nothing to say about it.
  bool ReaderGone() const;
  // Why the output failed, other than a closed pipe (Russian); empty if it did not.
  std::string Failure() const;

 private:
  struct TField {
    std::string_view Column;
    enum EKind { Text, Number, Flag } Kind;
    std::string Value;  // Flag: "1" or ""; Number: empty for none (JSON null)
  };
  using TFields = std::vector<TField>;

  static TFields CrateFields(const TCrateRecord& Crate);
  bool Record(std::string_view Kind, const TFields& Fields);
  bool Write(const std::string& Text);

  TDataFile* File;
  std::optional<TConsoleWriter> Out;  // once there is somewhere to write
  EFormat Format;
  std::string SampledSerial;
  bool HeaderWritten = false;
};
