// What the program writes as its data (stdout or -o FILE): the serials of a
// scan, a crate's identification, the counter samples of a watch and its
// health events, as text, CSV (RFC 4180 quoting, lines ending in LF) or JSON
// (one object a line). Every record goes out at once in one write, so that a
// pipe or a file sees each sample as a whole line when it is taken.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "healthdetector.h"

enum class EFormat { Text, Csv, Json };

// One sample of a watch. Expected, Drift and Behind hold once marks run.
struct TSampleRecord {
  int64_t Ms = 0;     // since the watch began
  int64_t UtcMs = 0;  // wall time, ms since 1970-01-01 UTC
  uint16_t Seconds = 0, Starts = 0;
  bool Running = false;
  int64_t Expected = 0, Drift = 0, Behind = 0;
  std::string Health;  // the sample's health events by name, ';' between
};

// One whole write to a stream, which a signal ending the watch may cut short.
struct TWriteResult {
  enum EOutcome { Done, Interrupted, Failed } Outcome = Done;
  int Error = 0;  // Failed: errno (EINTR: the signal came after part of it was written)
};

class TDataOutput {
 public:
  TDataOutput(std::FILE* Out, EFormat Format);

  static std::optional<EFormat> ReadFormat(std::string_view Name);

  // Each returns false once the output cannot be written any more.
  bool Serials(const std::vector<std::string>& Serials);
  bool Info(const std::string& Serial, const std::string& Type, const std::string& Interface,
            bool QxSeries);
  bool WatchBegins();
  bool Sample(const TSampleRecord& Sample);
  // A health report as a record of its own (JSON; text and CSV carry it in
  // the sample's health column).
  bool Event(const THealthReport& Report, int64_t UtcMs);

  // The reader went away (a closed pipe): nothing to say about it.
  bool ReaderGone() const;
  // Why the output failed, other than a closed pipe (Russian); empty if it did not.
  std::string Failure() const;

  static std::string CsvField(std::string_view Text);
  static std::string JsonString(std::string_view Text);
  // ISO 8601, UTC, with milliseconds: 2026-12-25T07:22:28.123Z
  static std::string UtcText(int64_t UtcMs);
  // Text to Stream, all of it, restarting writes a signal interrupted unless
  // the signal ended the watch.
  static TWriteResult WriteAll(std::FILE* Stream, std::string_view Text);

 private:
  bool Write(const std::string& Text);

  std::FILE* Out;
  EFormat Format;
  int WriteError = 0;
};
