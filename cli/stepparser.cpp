/*
 * Turns command-line words into TStep records by walking one static table that gives each step's
 * name, kind, arguments and help text. ParseSteps matches a word to a table row, takes as many
 * following words as the row has arguments, reads each through its code table or as a duration,
 * and lets Put store the number in the field its slot names. The first word that does not fit ends
 * the parse with an error text and no steps. Usage, StepHelp, StepNames and SentValues read the
 * same table, so a changed row reaches parsing, help and messages together.
 */
#include "stepparser.h"

#include <optional>

#include "codetable.h"
#include "duration.h"

namespace {

// Where an argument's value goes.
enum class ESlot { UserIo0, UserIo1, UserIo2, UserIo3, DigOut0, DigOut1, Enable, Source, Duration };

// Slot and Codes must agree: a null Codes sends the word to ReadDurationMs, anything else to that
// table's Read.
struct TArgument {
  const char* Name;
  ESlot Slot;
  const TCodeTable* Codes;  // nothing for a duration
};

struct TStepKind {
  const char* Name;
  EStep Kind;
  std::vector<TArgument> Arguments;
  const char* Help;
};

// The table is built on the first call and is const from then on, so pointers to its rows, such as
// KindOf returns, stay valid.
const std::vector<TStepKind>& Steps() {
  static const std::vector<TStepKind> Table = {
      {"info", EStep::Info, {}, "тип крейта, интерфейс и серия QX"},
      {"pins",
       EStep::Pins,
       {{"IO0", ESlot::UserIo0, &TCodeTable::UserIo()},
        {"IO1", ESlot::UserIo1, &TCodeTable::UserIo()},
        {"IO2", ESlot::UserIo2, &TCodeTable::UserIo()},
        {"IO3", ESlot::UserIo3, &TCodeTable::UserIo()},
        {"DIGOUT1", ESlot::DigOut0, &TCodeTable::DigOut()},
        {"DIGOUT2", ESlot::DigOut1, &TCodeTable::DigOut()},
        {"on|off", ESlot::Enable, &TCodeTable::Enable()}},
       "режимы четырёх выводов I/O и двух DIGOUT, выходы DIGOUT включены или нет"},
      {"seconds-start",
       EStep::SecondsStart,
       {{"SOURCE", ESlot::Source, &TCodeTable::MarkSource()}},
       "запуск меток секунд от источника"},
      {"seconds-stop", EStep::SecondsStop, {}, "остановка меток секунд"},
      {"start-mark",
       EStep::StartMark,
       {{"SOURCE", ESlot::Source, &TCodeTable::MarkSource()}},
       "одна метка СТАРТ от источника"},
      {"watch",
       EStep::Watch,
       {{"DURATION", ESlot::Duration, nullptr}},
       "счётчики меток каждые --interval (100 мс) в течение DURATION: секунды (2, 1.5) или с\n"
       "      единицей (500ms, 90s, 10m, 2h); 0: до Ctrl+C"},
  };
  return Table;
}

std::string Usage(const TStepKind& Step) {
  std::string Text = Step.Name;
  for (const TArgument& Argument : Step.Arguments) Text += std::string(" ") + Argument.Name;
  return Text;
}

void Put(TStep& Step, ESlot Slot, int64_t Value) {
  switch (Slot) {
    case ESlot::UserIo0:
    case ESlot::UserIo1:
    case ESlot::UserIo2:
    case ESlot::UserIo3:
      // The index is the distance from the first slot of the group, so UserIo2 gives 2 and writes
      // UserIO[2]; the enumerators of a group must stay adjacent and in order.
      Step.Pins.UserIO[static_cast<int>(Slot) - static_cast<int>(ESlot::UserIo0)] =
          static_cast<uint16_t>(Value);
      break;
    case ESlot::DigOut0:
    case ESlot::DigOut1:
      Step.Pins.DigOut[static_cast<int>(Slot) - static_cast<int>(ESlot::DigOut0)] =
          static_cast<uint16_t>(Value);
      break;
    case ESlot::Enable:
      Step.Pins.DigOutEn = static_cast<uint16_t>(Value);
      break;
    case ESlot::Source:
      Step.Source = static_cast<int32_t>(Value);
      break;
    case ESlot::Duration:
      Step.DurationMs = Value;
      break;
  }
}

// Null for a kind without a row, which SentValues turns into an empty text.
const TStepKind* KindOf(EStep Kind) {
  for (const TStepKind& Candidate : Steps())
    if (Candidate.Kind == Kind) return &Candidate;
  return nullptr;
}

}  // namespace

std::variant<std::vector<TStep>, std::string> ParseSteps(const std::vector<std::string>& Words) {
  std::vector<TStep> Parsed;
  // The loop head has no increment, since a step uses one word plus its arguments: "pins" and its
  // seven values move At by 8.
  for (size_t At = 0; At < Words.size();) {
    const std::string& Word = Words[At];
    const TStepKind* Kind = nullptr;
    for (const TStepKind& Candidate : Steps())
      if (Word == Candidate.Name) Kind = &Candidate;
    if (!Kind) {
      std::string Names;
      for (const std::string& Name : StepNames()) Names += (Names.empty() ? "" : ", ") + Name;
      return "неизвестный шаг «" + Word + "»; шаги: " + Names;
    }
    ++At;
    // At is at most Words.size() here, so the subtraction cannot wrap. Words are counted, not
    // examined: in "seconds-start info" the word info is taken as the SOURCE.
    if (Words.size() - At < Kind->Arguments.size())
      return "шагу «" + Usage(*Kind) + "» недостаёт значений: дано " +
             std::to_string(Words.size() - At) + " из " + std::to_string(Kind->Arguments.size());
    TStep Step;
    Step.Kind = Kind->Kind;
    Step.Name = Kind->Name;
    for (const TArgument& Argument : Kind->Arguments) {
      const std::string& Value = Words[At++];
      Step.Values.push_back(Value);
      if (Argument.Codes) {
        const auto Code = Argument.Codes->Read(Value);
        if (!Code)
          return "неизвестное значение «" + Value + "» для " + Argument.Name + " в шаге «" +
                 Kind->Name + "»; допустимы: " + Argument.Codes->Accepted();
        Put(Step, Argument.Slot, *Code);
      } else {
        const auto Duration = ReadDurationMs(Value);
        if (!Duration)
          return "неверная длительность «" + Value + "» для " + Argument.Name + " в шаге «" +
                 Kind->Name + "»; " + DurationsAccepted();
        Put(Step, Argument.Slot, *Duration);
      }
    }
    Parsed.push_back(std::move(Step));
  }
  return Parsed;
}

std::string DurationsAccepted() {
  return "допустимы секунды (2, 1.5) или число с единицей ms, s, m, h (500ms, 90s, 10m, 2h), "
         "целое число миллисекунд, не больше " +
         std::to_string(MaxDurationMs / 1000) + " с";
}

std::vector<std::string> StepNames() {
  std::vector<std::string> Names;
  for (const TStepKind& Step : Steps()) Names.push_back(Step.Name);
  return Names;
}

std::string StepHelp() {
  std::string Text = "Шаги (выполняются по порядку; первый неудавшийся завершает работу):\n";
  for (const TStepKind& Step : Steps()) Text += "  " + Usage(Step) + "\n      " + Step.Help + "\n";
  auto Codes = [&Text](const char* Title, const TCodeTable& Table) {
    Text += std::string("\n") + Title + " (имя без учёта регистра или число):\n";
    for (const auto& Entry : Table.Names())
      Text += "  " + std::to_string(Entry.Code) + "  " + Entry.Name + "\n";
  };
  Codes("IO0..IO3, режим вывода I/O", TCodeTable::UserIo());
  Codes("DIGOUT1, DIGOUT2, режим выхода", TCodeTable::DigOut());
  Codes("SOURCE, источник меток", TCodeTable::MarkSource());
  Text +=
      "\nИмена принимаются и с приставкой из zmkapidefine.h (ZMK_USERIO_, ZMK_DIGOUT_),\n"
      "источники и без MARK_; выходы DIGOUT: on, off (ENABLED, DISABLED, 1, 0).\n";
  return Text;
}

std::string SentValues(const TStep& Step) {
  const TStepKind* Kind = KindOf(Step.Kind);
  if (!Kind) return {};
  std::string Unnamed, All;
  // Stops at the shorter of the two lists, so a TStep with fewer values than its row has arguments
  // is not read past its end.
  for (size_t I = 0; I < Kind->Arguments.size() && I < Step.Values.size(); ++I) {
    const TArgument& Argument = Kind->Arguments[I];
    const std::string Item = std::string(Argument.Name) + " «" + Step.Values[I] + "»";
    All += (All.empty() ? "" : ", ") + Item;
    // Values holds the words as typed, so each code is read again here. A code that Read accepts
    // but Named does not know also goes to Unnamed: if IO0 is such a 4 and the other values are
    // named, only IO0 «4» is returned.
    const auto Code = Argument.Codes ? Argument.Codes->Read(Step.Values[I]) : std::nullopt;
    if (Code && !Argument.Codes->Named(*Code)) Unnamed += (Unnamed.empty() ? "" : ", ") + Item;
  }
  return Unnamed.empty() ? All : Unnamed;
}
