#include "healthdetector.h"

std::string THealthReport::Text() const {
  const std::string At = std::to_string(Ms) + " мс: ";
  switch (Fault) {
    case EHealthFault::Stall:
      return At + "счёт меток секунд стоит на " + std::to_string(To) + " уже " +
             std::to_string(Span) + " мс";
    case EHealthFault::Jump:
      return At + "счёт меток секунд вырос на " + std::to_string(static_cast<uint16_t>(To - From)) +
             " за " + std::to_string(Span) + " мс (" + std::to_string(From) + " → " +
             std::to_string(To) + ")";
    case EHealthFault::Backwards:
      return At + "счёт меток секунд пошёл назад (" + std::to_string(From) + " → " +
             std::to_string(To) + ")";
  }
  return At;
}

THealthDetector::THealthDetector(bool MarksStarted) : Running(MarksStarted) {}

std::optional<THealthReport> THealthDetector::Sample(int64_t Ms, uint16_t Seconds) {
  const int64_t SinceSample = Ms - PreviousMs;
  const uint16_t From = Previous;
  const bool First = SampleCount++ == 0;
  PreviousMs = Ms;
  Previous = Seconds;
  if (First) {
    LastAdvanceMs = Ms;
    return std::nullopt;
  }

  if (Seconds == From) {
    if (!Running || StallReported || Ms - LastAdvanceMs <= StallMs) return std::nullopt;
    StallReported = true;
    ++Counts[static_cast<int>(EHealthFault::Stall)];
    return THealthReport{EHealthFault::Stall, Ms, From, Seconds, Ms - LastAdvanceMs};
  }

  // Any change shows that marks run.
  Running = true;
  StallReported = false;
  LastAdvanceMs = Ms;
  // Modulo 65536, so that 65535 to 0 is one step on and 0 to 65535 one back.
  const int Step = static_cast<int16_t>(static_cast<uint16_t>(Seconds - From));
  if (Step < 0) {
    ++Counts[static_cast<int>(EHealthFault::Backwards)];
    return THealthReport{EHealthFault::Backwards, Ms, From, Seconds, SinceSample};
  }
  // A sample that came late (the process held up) may hold one more mark for
  // every whole second it was late by.
  const int64_t Allowed = 1 + SinceSample / 1000;
  if (Step > Allowed) {
    ++Counts[static_cast<int>(EHealthFault::Jump)];
    return THealthReport{EHealthFault::Jump, Ms, From, Seconds, SinceSample};
  }
  return std::nullopt;
}

std::string THealthDetector::Summary() const {
  std::string Text = "итог: отсчётов " + std::to_string(SampleCount) + " за " +
                     std::to_string(PreviousMs) + " мс; сбоев счёта секунд " +
                     std::to_string(Faults()) + ": остановок " +
                     std::to_string(Count(EHealthFault::Stall)) + ", скачков " +
                     std::to_string(Count(EHealthFault::Jump)) + ", откатов " +
                     std::to_string(Count(EHealthFault::Backwards));
  if (!Running) Text += "; метки секунд не шли";
  return Text;
}
