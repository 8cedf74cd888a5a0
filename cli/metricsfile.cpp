/*
 * Publishes a watch's state as a metrics file in the Prometheus text format. Text renders a sample
 * without touching the disk, and Write replaces the whole file with it. Sampled calls both at a
 * limited rate and puts up with failures for a while; Ended writes the final state and may block
 * while it retries. Both return an empty string or, through Fail, a message for the user. Restart
 * readies the timing state for another watch.
 */
#include "metricsfile.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <chrono>
#include <thread>

namespace {

// The last write of a watch waits for a reader to let go as long as a write
// during the watch may keep failing, trying again this often.
constexpr std::chrono::milliseconds EndPause(50);

// The two header lines must stand before the family's samples. Help goes in unescaped, so it has
// to be a single line without backslashes.
void Family(std::string& Text, const char* Name, const char* Type, const char* Help) {
  Text += std::string("# HELP ") + Name + " " + Help + "\n# TYPE " + Name + " " + Type + "\n";
}

// Whole-number arithmetic keeps the milliseconds exact: 1700000000007 gives "1700000000.007", the
// zeros in front coming from the comparison with 10 and 100. Expects a time not before 1970, as a
// negative remainder would bring its own sign.
std::string Seconds(int64_t UtcMs) {
  const int64_t Ms = UtcMs % 1000;
  return std::to_string(UtcMs / 1000) + "." +
         std::string(Ms < 10    ? "00"
                     : Ms < 100 ? "0"
                                : "") +
         std::to_string(Ms);
}

}  // namespace

TMetricsFile::TMetricsFile(std::string Path) : Path(std::move(Path)) {}

// Escapes in a single pass, so a backslash added for a quote or a line end is not escaped again.
std::string TMetricsFile::LabelValue(const std::string& Value) {
  std::string Text;
  for (const char C : Value) {
    if (C == '\\')
      Text += "\\\\";
    else if (C == '"')
      Text += "\\\"";
    else if (C == '\n')
      Text += "\\n";
    else
      Text += C;
  }
  return Text;
}

std::string TMetricsFile::Text(const TMetricsSample& Sample) {
  // Kept without braces, so that the info and fault lines can add labels of their own after these
  // two.
  const std::string Crate =
      "serial=\"" + LabelValue(Sample.Serial) + "\",type=\"" + LabelValue(Sample.Type) + "\"";
  const std::string Labels = "{" + Crate + "}";
  std::string Text;
  Family(Text, "qx_synch_info", "gauge", "The program and the crate library of the watch.");
  // The value is a constant 1; what this metric tells is in its labels.
  Text += "qx_synch_info{" + Crate + ",version=\"" + LabelValue(Sample.Version) + "\",library=\"" +
          LabelValue(Sample.Library) + "\",simulated=\"" + (Sample.Simulated ? "true" : "false") +
          "\"} 1\n";
  Family(Text, "qx_synch_watch_running", "gauge", "1 while the watch runs, 0 after its end.");
  Text += "qx_synch_watch_running" + Labels + (Sample.Watching ? " 1\n" : " 0\n");
  Family(Text, "qx_synch_last_sample_timestamp_seconds", "gauge",
         "Wall time of the watch's last sample, seconds since 1970-01-01 UTC.");
  Text += "qx_synch_last_sample_timestamp_seconds" + Labels + " " +
          Seconds(Sample.LastSampleUtcMs) + "\n";
  Family(Text, "qx_synch_second_marks", "gauge", "The crate's second-mark count as read.");
  Text += "qx_synch_second_marks" + Labels + " " + std::to_string(Sample.Seconds) + "\n";
  Family(Text, "qx_synch_start_marks", "gauge", "The crate's start-mark count as read.");
  Text += "qx_synch_start_marks" + Labels + " " + std::to_string(Sample.Starts) + "\n";
  // Until marks are known to run there is no expectation: no sample at all.
  Family(Text, "qx_synch_second_marks_expected", "gauge",
         "The second-mark count the clock expects, once marks run.");
  // The expectation is unwrapped while the crate's count has 16 bits; the cast makes the two
  // comparable, 65540 becoming 4. The drift below stays unwrapped and may be negative.
  if (Sample.MarksRunning)
    Text += "qx_synch_second_marks_expected" + Labels + " " +
            std::to_string(static_cast<uint16_t>(Sample.Expected)) + "\n";
  Family(Text, "qx_synch_drift_marks", "gauge",
         "The second-mark count less the count the clock expects, once marks run.");
  if (Sample.MarksRunning)
    Text += "qx_synch_drift_marks" + Labels + " " + std::to_string(Sample.Drift) + "\n";
  Family(Text, "qx_synch_health_faults_total", "counter",
         "Health faults of the second-mark count in this watch, by kind.");
  // One line for each kind the caller lists, zero counts included.
  for (const auto& [Kind, Count] : Sample.Faults)
    Text += "qx_synch_health_faults_total{" + Crate + ",kind=\"" + LabelValue(Kind) + "\"} " +
            std::to_string(Count) + "\n";
  Family(Text, "qx_synch_program_pauses_total", "counter",
         "Times the program itself stood too long to judge the count, in this watch.");
  Text += "qx_synch_program_pauses_total" + Labels + " " + std::to_string(Sample.Pauses) + "\n";
  return Text;
}

// Readers see either the old file or the complete new one. On failure Reason is set and the old
// file stays, as a QSaveFile that was not committed discards its temporary file.
bool TMetricsFile::Write(const std::string& Text) {
  // A file of its own in the same folder, renamed over the old one
  // (MoveFileEx replacing it on Windows).
  QSaveFile File(QString::fromStdString(Path));
  if (!File.open(QIODevice::WriteOnly)) {
    Reason = File.errorString().toStdString();
    return false;
  }
  const QByteArray Bytes(Text.data(), static_cast<qsizetype>(Text.size()));
  // A short write must not reach commit, which would put a truncated file in place of the good
  // one.
  if (File.write(Bytes) != Bytes.size() || !File.commit()) {
    Reason = File.errorString().toStdString();
    return false;
  }
  return true;
}

// Tests that a file can be made at Path without changing what is there: the temporary file is
// opened and then dropped. A failure does not set Said, so a later Fail can still give its
// message.
bool TMetricsFile::Probe() {
  QSaveFile File(QString::fromStdString(Path));
  if (!File.open(QIODevice::WriteOnly)) {
    Reason = File.errorString().toStdString();
    HasFailed = true;
    return false;
  }
  File.cancelWriting();
  return true;
}

// Call it right after a failed Write, whose Reason it quotes. Each call records the failure, but
// only the first returns the text, so a lasting fault is told once.
std::string TMetricsFile::Fail() {
  HasFailed = true;
  if (Said) return {};
  Said = true;
  return "не удалось записать метрики в «" + Path + "»: " + Reason;
}

// Clearing Written makes the next Sampled write at once, whatever LastWriteMs holds from the watch
// before. HasFailed and Said are left, so the message is not repeated in a later watch.
void TMetricsFile::Restart() {
  Written = false;
  FailingSinceMs = -1;
  GivenUp = false;
}

std::string TMetricsFile::Sampled(const TMetricsSample& Sample, int64_t Ms) {
  // The period only spaces out successful writes; while writes fail, every sample tries again.
  if (Written && FailingSinceMs < 0 && Ms - LastWriteMs < PeriodMs) return {};
  if (Write(Text(Sample))) {
    Written = true;
    LastWriteMs = Ms;
    FailingSinceMs = -1;
    GivenUp = false;
    return {};
  }
  // Remembers the first failure of a row; the message waits until RetryMs has passed since then,
  // and any success in between starts the count anew.
  if (FailingSinceMs < 0) FailingSinceMs = Ms;
  if (Ms - FailingSinceMs < RetryMs) return {};
  // Giving up does not stop later samples from trying; it only keeps Ended from waiting.
  GivenUp = true;
  return Fail();
}

// Ignores the period, so the final state is written even right after a sample. Blocks the calling
// thread for about RetryMs at worst.
std::string TMetricsFile::Ended(const TMetricsSample& Sample) {
  const std::string Text = TMetricsFile::Text(Sample);
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(RetryMs);
  // The text is built once, outside the loop, and at least one write is tried even when GivenUp is
  // already set.
  while (!Write(Text)) {
    // Writes already given up on during the watch are not waited for again.
    if (GivenUp || std::chrono::steady_clock::now() >= Deadline) return Fail();
    std::this_thread::sleep_for(EndPause);
  }
  FailingSinceMs = -1;
  return {};
}
