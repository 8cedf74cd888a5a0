#include "markhealth.h"

#include <algorithm>

#include "zmkapi/zmkapidefine.h"

namespace {

// The timer's period: a reading later than this after the one before is late.
constexpr int64_t TickMs = 100;

// Russian plural: 1 метка, 2 метки, 5 меток (11–14: меток).
const char* Plural(int64_t N, const char* One, const char* Few, const char* Many) {
  const int64_t Last = (N < 0 ? -N : N) % 100;
  if (Last % 10 == 1 && Last != 11) return One;
  if (Last % 10 >= 2 && Last % 10 <= 4 && (Last < 12 || Last > 14)) return Few;
  return Many;
}

std::string MarksText(int64_t N) {
  return std::to_string(N) + " " + Plural(N, "метка", "метки", "меток");
}

// Seconds with a tenth: 2,3 с.
std::string SecondsText(int64_t Ms) {
  return std::to_string(Ms / 1000) + "," + std::to_string(Ms % 1000 / 100) + " с";
}

std::string Count16(int64_t Count) {
  return std::to_string(static_cast<uint16_t>(Count));
}

std::string Expected(const THealthReport& Report) {
  return Report.Known ? ", ожидалось " + Count16(Report.Expected) : "";
}

}  // namespace

TMarkHealth::TMarkHealth(ILogSink& Log, std::function<int64_t()> NowMs)
    : Log(Log), NowMs(std::move(NowMs)) {}

void TMarkHealth::Started(int32_t Source, std::optional<uint16_t> Seconds) {
  if (Source == MARK_OFF) {
    Stopped();
    return;
  }
  // Started again: the count may start anew, so the judging does.
  StartMs = NowMs();
  Health.emplace(0);
  LastReadingMs.reset();
  // Counted from where the count stood at the start, not from the first tick.
  if (Seconds) Reading(*Seconds);
}

void TMarkHealth::Reading(uint16_t Seconds) {
  if (!Health) return;
  const int64_t Now = NowMs();
  const int64_t Late = LastReadingMs ? std::max<int64_t>(0, Now - *LastReadingMs - TickMs) : 0;
  LastReadingMs = Now;
  for (const THealthReport& Report : Health->Sample(Now - StartMs, Seconds, Late))
    if (Report.IsFault()) Log.Add(FaultLine(Report));
}

void TMarkHealth::Stopped() {
  if (!Health) return;
  Log.Add(SummaryLine(*Health, NowMs() - StartMs));
  Dropped();
}

void TMarkHealth::Dropped() {
  Health.reset();
  LastReadingMs.reset();
}

std::string TMarkHealth::FaultLine(const THealthReport& Report) {
  const std::string Head = "Сбой секундных меток: ";
  const std::string Count = ", счёт " + std::to_string(Report.To) + Expected(Report);
  const int64_t N = Report.Marks;
  switch (Report.Event) {
    case EHealthEvent::Missing:
      return Head + Plural(N, "пропущена ", "пропущены ", "пропущено ") + MarksText(N) + Count;
    case EHealthEvent::Double:
      return Head + Plural(N, "лишняя ", "лишние ", "лишних ") + MarksText(N) + Count;
    case EHealthEvent::Stall:
      return Head + "счёт стоит на " + std::to_string(Report.To) + " уже " +
             SecondsText(Report.Span) + ", " + Plural(N, "пропущена ", "пропущены ", "пропущено ") +
             MarksText(N) + Expected(Report);
    case EHealthEvent::Backwards:
      return Head + "счёт пошёл назад с " + std::to_string(Report.From) + " на " +
             std::to_string(Report.To) + Expected(Report);
    case EHealthEvent::Rate:
      return Head + (N < 0 ? "метки идут медленнее часов, за " : "метки идут быстрее часов, за ") +
             std::to_string(Report.Span / 1000) + " с " + (N < 0 ? "отстали" : "ушли вперёд") +
             " на 1 метку" + Count;
    case EHealthEvent::NoMarks:
      return Head + "нет ни одной метки за " + SecondsText(Report.Span) + " после запуска, счёт " +
             std::to_string(Report.To);
    case EHealthEvent::Resumed:
    case EHealthEvent::Pause:
    case EHealthEvent::Count:
      break;
  }
  return Head + Report.Name();
}

std::string TMarkHealth::SummaryLine(const THealthDetector& Detector, int64_t ElapsedMs) {
  std::string Text = "Итог секундных меток: " + MarksText(Detector.Counted()) + " за " +
                     std::to_string(ElapsedMs / 1000) + " с, ";
  const int Faults = Detector.Faults();
  if (Faults == 0) {
    Text += "сбоев нет";
  } else {
    Text += std::to_string(Faults) + " " + Plural(Faults, "сбой", "сбоя", "сбоев") + ":";
    static constexpr struct {
      EHealthEvent Event;
      const char* Name;
    } Kinds[] = {{EHealthEvent::Missing, "пропуски"},  {EHealthEvent::Double, "лишние"},
                 {EHealthEvent::Stall, "остановки"},   {EHealthEvent::Backwards, "откаты"},
                 {EHealthEvent::Rate, "неверный ход"}, {EHealthEvent::NoMarks, "нет меток"}};
    const char* Between = " ";
    for (const auto& Kind : Kinds) {
      if (Detector.Count(Kind.Event) == 0) continue;
      Text += Between + std::string(Kind.Name) + " " + std::to_string(Detector.Count(Kind.Event));
      Between = ", ";
    }
  }
  if (Detector.Running() && Detector.Drift() != 0)
    Text += "; расхождение с часами в конце " + std::string(Detector.Drift() > 0 ? "+" : "") +
            std::to_string(Detector.Drift());
  return Text;
}
