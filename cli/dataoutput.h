// What the program writes on stdout: the serials of a scan, a crate's
// identification and the counter samples of a watch, as text, CSV (RFC 4180
// quoting, lines ending in LF) or JSON (one object a line). Every record is
// flushed at once, so that a pipe sees each sample when it is taken.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "consolewriter.h"

enum class EFormat { Text, Csv, Json };

class TDataOutput {
 public:
  TDataOutput(std::FILE* Out, EFormat Format);

  static std::optional<EFormat> ReadFormat(std::string_view Name);

  // Each returns false once the output cannot be written any more.
  bool Serials(const std::vector<std::string>& Serials);
  bool Info(const std::string& Serial, const std::string& Type, const std::string& Interface,
            bool QxSeries);
  bool WatchBegins();
  bool Sample(int64_t Ms, uint16_t Seconds, uint16_t Starts);

  // The reader went away (a closed pipe): nothing to say about it.
  bool ReaderGone() const;
  // Why the output failed, other than a closed pipe (Russian); empty if it did not.
  std::string Failure() const;

  static std::string CsvField(std::string_view Text);
  static std::string JsonString(std::string_view Text);

 private:
  bool Write(const std::string& Text);

  TConsoleWriter Out;
  EFormat Format;
};
