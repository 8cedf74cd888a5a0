// A watch's figures as a Prometheus text file (exposition format 0.0.4) for
// a textfile collector (node_exporter, windows_exporter): the whole file
// replaced at once, so that a collector never reads half of one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the file shows: the sample record and the health detector as they
// stand, nothing judged here.
struct TMetricsSample {
  std::string Serial;
  std::string Type;  // as the log names it: "ZMK-C"
  std::string Version;
  std::string Library;  // the file the crate library was bound from
  bool Simulated = false;
  bool Watching = false;
  uint16_t Seconds = 0, Starts = 0;  // as read
  bool MarksRunning = false;         // Expected and Drift hold only then
  int64_t Expected = 0, Drift = 0;
  std::vector<std::pair<std::string, int>> Faults;  // by the detector's name of the kind
  int Pauses = 0;
  int64_t LastSampleUtcMs = 0;
};

class TMetricsFile {
 public:
  // A write that fails is tried again at each later sample; one that has not
  // gone through for this long is a failure.
  static constexpr int64_t RetryMs = 5000;
  static constexpr int64_t PeriodMs = 1000;

  explicit TMetricsFile(std::string Path);

  // Whether a file can be made there, before anything else is done; the
  // reason in Failure() if not.
  bool Probe();
  // A sample at Ms of the watch: written when a second has passed since the
  // last write, or the last one failed. Returns a message when writing has
  // now failed (once), else an empty text.
  std::string Sampled(const TMetricsSample& Sample, int64_t Ms);
  // The end of a watch: written whatever the time, tried again for a short
  // while (a reader on Windows may hold the file). A message as above.
  std::string Ended(const TMetricsSample& Sample);
  // Starts a new watch's timing; a failure stays.
  void Restart();

  bool Failed() const { return HasFailed; }
  const std::string& Failure() const { return Reason; }

  static std::string Text(const TMetricsSample& Sample);
  // A label value in the exposition format: backslash, quote, line feed escaped.
  static std::string LabelValue(const std::string& Value);

 private:
  bool Write(const std::string& Text);
  std::string Fail();

  std::string Path;
  bool HasFailed = false;
  bool Said = false;
  // Writes of this watch have failed for RetryMs.
  bool GivenUp = false;
  std::string Reason;
  int64_t LastWriteMs = 0;
  bool Written = false;         // in this watch
  int64_t FailingSinceMs = -1;  // the first write of a run of failed ones
};
