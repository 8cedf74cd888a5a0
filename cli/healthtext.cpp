/*
 * Puts the detector's findings into words without judging anything itself. Report picks a sentence
 * by the event's kind and fills it from the report's fields, most kinds ending with the clock
 * comparison from Clock. Summary reads the detector's totals and adds its optional parts only
 * where they have something to tell.
 */
#include "healthtext.h"

namespace {

// Zero gets no sign: 3, 0 and -2 become "+3", "0" and "-2".
std::string Signed(int64_t Value) {
  std::string Text = std::to_string(Value);
  if (Value > 0) Text.insert(Text.begin(), '+');
  return Text;
}

// The count as the crate shows it: 16 bits.
std::string Count16(int64_t Count) {
  // The cast wraps modulo 65536, so an unwrapped 65537 reads "1" and can be compared with the From
  // and To beside it.
  return std::to_string(static_cast<uint16_t>(Count));
}

// Begins with its own separator, so callers append it blindly; without a known expectation it is
// empty and the sentence simply ends earlier. Only the expected count is wrapped to 16 bits, the
// drift is given in full.
std::string Clock(const THealthReport& Report) {
  if (!Report.Known) return "";
  return "; по часам ожидалось " + Count16(Report.Expected) + ", расхождение " +
         Signed(Report.Drift);
}

}  // namespace

namespace HealthText {

std::string Report(const THealthReport& Report) {
  const std::string At = std::to_string(Report.Ms) + " мс: ";
  const std::string From = std::to_string(Report.From), To = std::to_string(Report.To);
  const std::string Span = std::to_string(Report.Span), Marks = std::to_string(Report.Marks);
  switch (Report.Event) {
    case EHealthEvent::Missing:
      return At + "пропущено меток секунд: " + Marks + "; счёт " + From + " → " + To + " за " +
             Span + " мс" + Clock(Report);
    case EHealthEvent::Double:
      return At + "лишних меток секунд: " + Marks + "; счёт " + From + " → " + To + " за " + Span +
             " мс" + Clock(Report);
    case EHealthEvent::Stall:
      return At + "счёт меток секунд стоит на " + To + " уже " + Span +
             " мс; пропущено меток: " + Marks + Clock(Report);
    case EHealthEvent::Backwards:
      return At + "счёт меток секунд пошёл назад (" + From + " → " + To + ")" + Clock(Report);
    // Marks serves here only by its sign: negative means the marks lag behind the clock. The size
    // is not printed, as the sentence speaks of one whole mark.
    case EHealthEvent::Rate:
      return At + "метки секунд идут " + (Report.Marks < 0 ? "медленнее" : "быстрее") +
             " часов: за " + Span + " мс " + (Report.Marks < 0 ? "отстали" : "ушли вперёд") +
             " на целую метку" + Clock(Report);
    // No clock comparison is added for this kind, whatever Known says.
    case EHealthEvent::NoMarks:
      return At + "метки секунд запущены " + Span + " мс назад, но ни одной нет; счёт стоит на " +
             To;
    case EHealthEvent::Resumed:
      return At + "счёт меток секунд снова идёт (" + From + " → " + To +
             "); пропущено меток за остановку: " + Marks + Clock(Report);
    case EHealthEvent::Pause:
      return At + "программа сама стояла " + Span +
             " мс (приостановлена или машина не давала ей работать); счёт крейта за это время "
             "не оценивается";
    // Has no sentence, so only the time prefix is returned. With no default label, a compiler that
    // checks enum switches can point out a newly added kind.
    case EHealthEvent::Count:
      break;
  }
  return At;
}

std::string Summary(const THealthDetector& Detector) {
  const auto N = [&Detector](EHealthEvent Event) { return std::to_string(Detector.Count(Event)); };
  // The total comes from Faults(), not from adding the kinds listed after it: a new kind of fault
  // needs its own term here, or the list will no longer add up to the total.
  std::string Text = "итог: отсчётов " + std::to_string(Detector.Samples()) + " за " +
                     std::to_string(Detector.LastMs() - Detector.FirstMs()) +
                     " мс; сбоев счёта секунд " + std::to_string(Detector.Faults()) +
                     ": пропусков " + N(EHealthEvent::Missing) + ", лишних " +
                     N(EHealthEvent::Double) + ", остановок " + N(EHealthEvent::Stall) +
                     ", откатов " + N(EHealthEvent::Backwards) + ", неверного хода " +
                     N(EHealthEvent::Rate) + ", запусков без меток " + N(EHealthEvent::NoMarks);
  // Drift figures are given only once marks run; otherwise the line says that none came.
  if (Detector.Running()) {
    Text += "; расхождение с часами в конце " + Signed(Detector.Drift()) + ", наибольшее " +
            Signed(Detector.WorstDrift());
    if (Detector.Missed() > 0) Text += "; пропущено меток: " + std::to_string(Detector.Missed());
  } else {
    Text += "; метки секунд не шли";
  }
  // Outside the branch above, so pauses are told even when no marks ever ran.
  if (Detector.Count(EHealthEvent::Pause) > 0)
    Text += "; программа сама стояла " + N(EHealthEvent::Pause) + " раз, всего " +
            std::to_string(Detector.PausedMs()) + " мс";
  return Text;
}

}  // namespace HealthText
