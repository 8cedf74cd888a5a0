/*
 * Turns the argument list into one TCommand that says what to run, or carries a usage error, the
 * help text or a version request instead. Words that look like negative numbers are replaced by
 * markers before Qt parses the list, and option values and positional words go back through
 * Restored(), so that steps and messages see what was typed. Help and version are answered first,
 * then option values are checked, then the remaining words are read as scan or as the steps of -c.
 * The first problem found ends the work; nothing here prints or exits.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <algorithm>
#include <variant>

#include "duration.h"
#include "stepparser.h"

namespace {

TCommand Usage(std::string Message) {
  TCommand Command;
  Command.Action = TCommand::UsageError;
  Command.Text = std::move(Message);
  return Command;
}

// Qt's parser takes any word that begins with a dash for an option, and a
// negative number is a value: such words are handed to it in disguise, a
// character no argument can hold at its start and the word's position.
constexpr char16_t DisguiseMark = u'\uE000';

// True for -5, -.5 and also -1x, since just the first two characters are looked at; false for -c,
// -- and a lone dash. A one-dash option must therefore not start with a digit or a dot: it would
// be taken for a value.
bool LooksNegative(const QString& Word) {
  static const QRegularExpression Number("^-[0-9.]");
  return Number.match(Word).hasMatch();
}

// The number after the mark is the index in Arguments, not the value, so Restored() needs the same
// unchanged list. With {prog, -c, A1, -5} the last word becomes the mark followed by 3. The
// program name at index 0 is left alone.
QStringList Disguised(const QStringList& Arguments) {
  QStringList Shown;
  for (qsizetype I = 0; I < Arguments.size(); ++I)
    Shown << (I > 0 && LooksNegative(Arguments[I])
                  ? QString(QChar(DisguiseMark)) + QString::number(I)
                  : Arguments[I]);
  return Shown;
}

// Undoes Disguised(): a word without the mark comes back as it is, and the mark followed by 3
// gives Arguments[3], which is -5 in the example above. value() yields an empty string for an
// index out of range, where operator[] must not be used.
std::string Restored(const QStringList& Arguments, const QString& Word) {
  if (!Word.startsWith(QChar(DisguiseMark))) return Word.toStdString();
  return Arguments.value(Word.mid(1).toLongLong()).toStdString();
}

// An option given more than once, with the values it was given.
std::string Repeated(const QStringList& Arguments, const char* Option, const QStringList& Values) {
  std::string Text = std::string(Option) + " указан несколько раз:";
  for (qsizetype I = 0; I < Values.size(); ++I)
    Text += std::string(I == 0 ? " " : ", ") + "«" + Restored(Arguments, Values[I]) + "»";
  return Text;
}

// The argument an option name the parser did not know came from, as typed,
// and the step word before it, if any.
std::string UnknownOption(const QStringList& Arguments, const QString& Name) {
  for (qsizetype I = 1; I < Arguments.size(); ++I) {
    const QString& Word = Arguments[I];
    if (Word == "--") break;
    // A long name is compared without its value: --foo=1 matches foo. Qt splits -qx into q and x,
    // so a one-letter name is looked for anywhere in the word, and the message quotes the whole
    // cluster.
    const bool Long = Word.startsWith("--") && Word.mid(2).section('=', 0, 0) == Name;
    const bool Short = !Word.startsWith("--") && Word.startsWith('-') && Name.size() == 1 &&
                       Word.mid(1).contains(Name);
    if (!Long && !Short) continue;
    std::string Text = "неизвестный параметр «" + Word.toStdString() + "»";
    const std::vector<std::string> Steps = StepNames();
    // Goes back to the nearest step word, so that the message can say which step the option was
    // typed after. Index 0 is the program and is left out; with no step word before the option,
    // the message stays without this part.
    for (qsizetype J = I - 1; J > 0; --J) {
      const std::string Before = Arguments[J].toStdString();
      if (std::find(Steps.begin(), Steps.end(), Before) == Steps.end()) continue;
      Text += " после шага «" + Before + "»";
      break;
    }
    return Text;
  }
  return "неизвестный параметр «" + Name.toStdString() + "»";
}

}  // namespace

TCommand ParseCommandLine(const QStringList& Arguments) {
  QCommandLineParser Parser;
  Parser.setApplicationDescription(
      "Крейты ZMK из командной строки: тот же контроллер, что у окна qx_synch.\n"
      "Строки журнала контроллера идут в stderr, данные в stdout.\n"
      "Код выхода: 0 всё удалось, 1 шаг не удался (или не удалось вывести данные, справку,\n"
      "сообщения), 2 ошибка в командной строке, 3 сбой счёта секунд при --fail-on-fault.");
  // Not Qt's help option: its --help-all promises Qt's own options, and the
  // program takes none of them.
#ifdef _WIN32
  const QCommandLineOption HelpOption({"?", "h", "help"},
                                      "Вывод справки по параметрам командной строки.");
#else
  const QCommandLineOption HelpOption({"h", "help"},
                                      "Вывод справки по параметрам командной строки.");
#endif
  const QCommandLineOption VersionOption(
      {"V", "version"}, "Версия программы и файл библиотеки крейтов, с которой она связана.");
  const QCommandLineOption CrateOption({"c", "crate"},
                                       "Открыть крейт SERIAL (регистр букв не важен) и выполнить "
                                       "шаги.",
                                       "SERIAL");
  const QCommandLineOption FormatOption(
      "format", "Вывод scan, info и watch: text (по умолчанию), csv или json.", "text|csv|json");
  const QCommandLineOption DescribeOption(
      {"d", "describe"},
      "scan: открыть каждый крейт и назвать его тип, интерфейс, серию QX и имитацию.");
  const QCommandLineOption QuietOption(
      {"q", "quiet"}, "Не выводить строки журнала контроллера (ошибки и сбои видны всегда).");
  const QCommandLineOption IntervalOption(
      "interval", "Промежуток между отсчётами watch: 100ms (по умолчанию), 0.5, 2s, 1m.",
      "DURATION");
  const QCommandLineOption OutputOption(
      {"o", "output"},
      "Данные в файл FILE, а не в stdout («-» — stdout). Файл создаётся или заменяется лишь с "
      "первой записью данных: запуск, не дошедший до них, оставляет его как был. Каждый "
      "отсчёт записывается целой строкой сразу.",
      "FILE");
  const QCommandLineOption FailOption("fail-on-fault",
                                      "Сбой счёта секунд завершает работу с кодом 3; следующие "
                                      "шаги не выполняются.");
  const QCommandLineOption MetricsOption(
      "metrics-file",
      "Показатели watch для Prometheus (текстовый формат 0.0.4) в файл FILE, заменяемый целиком "
      "раз в секунду и в конце; для textfile-сборщика node_exporter или windows_exporter.",
      "FILE");
  Parser.addOptions({HelpOption, VersionOption, CrateOption, FormatOption, DescribeOption,
                     QuietOption, IntervalOption, OutputOption, FailOption, MetricsOption});
  // Positional arguments are declared for the help text only: the parser does not check words
  // against them, which is why scan and the steps are checked by hand below.
  Parser.addPositionalArgument("scan", "Серийные номера найденных крейтов, по одному в строке.",
                               "scan |");
  Parser.addPositionalArgument("STEP", "Шаги набора для открытого крейта (см. ниже).",
                               "-c SERIAL STEP...");

  // parse() reports failure through its result, whereas process() would print and end the process
  // itself. An unknown option is told apart from other errors, such as a value left out, so that
  // the word can be named as typed; just the first one is reported.
  if (!Parser.parse(Disguised(Arguments))) {
    if (!Parser.unknownOptionNames().isEmpty())
      return Usage(UnknownOption(Arguments, Parser.unknownOptionNames().front()));
    return Usage(Parser.errorText().toStdString());
  }

  TCommand Command;
  // Help and then version are answered before option values are looked at, so -h works beside a
  // wrong --format. An unknown option has already been refused by then.
  if (Parser.isSet(HelpOption)) {
    Command.Action = TCommand::Help;
    Command.Text = Parser.helpText().toStdString() + "\n" + StepHelp();
    return Command;
  }
  if (Parser.isSet(VersionOption)) {
    Command.Action = TCommand::Version;
    return Command;
  }

  // value() returns the last of several values, so without this check an earlier one would be
  // dropped silently.
  if (Parser.values(FormatOption).size() > 1)
    return Usage(Repeated(Arguments, "--format", Parser.values(FormatOption)));
  const std::string FormatName =
      Parser.isSet(FormatOption) ? Restored(Arguments, Parser.value(FormatOption)) : "text";
  const auto Format = TDataOutput::ReadFormat(FormatName);
  if (!Format) return Usage("неизвестный формат «" + FormatName + "»; допустимы: text, csv, json");
  Command.Format = *Format;
  Command.Quiet = Parser.isSet(QuietOption);
  Command.Describe = Parser.isSet(DescribeOption);

  if (Parser.values(IntervalOption).size() > 1) return Usage("--interval указан несколько раз");
  if (Parser.isSet(IntervalOption)) {
    const std::string Text = Restored(Arguments, Parser.value(IntervalOption));
    const auto Interval = ReadDurationMs(Text);
    // Zero is refused, and the upper bound is 86,400,000 ms inclusive, so 24h itself passes.
    if (!Interval || *Interval == 0 || *Interval > 24 * 3600 * 1000)
      return Usage("неверный промежуток «" + Text +
                   "» для --interval; допустимо от 1ms до 24h: секунды (0.5) или число с "
                   "единицей ms, s, m, h (100ms, 2s, 1m)");
    Command.IntervalMs = *Interval;
  }
  if (Parser.values(OutputOption).size() > 1) return Usage("-o указан несколько раз");
  if (Parser.isSet(OutputOption)) {
    Command.OutputPath = Restored(Arguments, Parser.value(OutputOption));
    // The empty name has to be refused before the dash is turned into an empty path, which stands
    // for stdout; in the other order "-o -" would be an error.
    if (Command.OutputPath.empty()) return Usage("пустое имя файла после -o");
    // As other tools read it; a file of that name is ./-
    if (Command.OutputPath == "-") Command.OutputPath.clear();
  }
  Command.FailOnFault = Parser.isSet(FailOption);
  if (Parser.values(MetricsOption).size() > 1)
    return Usage(Repeated(Arguments, "--metrics-file", Parser.values(MetricsOption)));
  if (Parser.isSet(MetricsOption)) {
    Command.MetricsPath = Restored(Arguments, Parser.value(MetricsOption));
    if (Command.MetricsPath.empty()) return Usage("пустое имя файла после --metrics-file");
  }

  std::vector<std::string> Positional;
  for (const QString& Word : Parser.positionalArguments())
    Positional.push_back(Restored(Arguments, Word));

  if (!Parser.isSet(CrateOption)) {
    if (Positional.empty()) return Usage("нужна команда: scan или -c SERIAL STEP...");
    // If this is entered with scan as the first word, there are at least two words: an empty list
    // was ruled out above and a lone scan is excluded here. That makes Positional[1] valid.
    if (Positional.size() != 1 || Positional[0] != "scan") {
      if (Positional[0] == "scan")
        return Usage("после scan ничего не ожидается, дано «" + Positional[1] + "»");
      return Usage("«" + Positional[0] + "» без -c SERIAL; команды: scan или -c SERIAL STEP...");
    }
    if (!Command.MetricsPath.empty())
      return Usage("--metrics-file пишет показатели шага watch, а scan их не даёт");
    Command.Action = TCommand::Scan;
    return Command;
  }
  if (Command.Describe) return Usage("--describe описывает крейты scan, а не шаги -c SERIAL");
  if (Parser.values(CrateOption).size() > 1)
    return Usage(Repeated(Arguments, "-c", Parser.values(CrateOption)) +
                 "; один процесс, один крейт");
  Command.Serial = Restored(Arguments, Parser.value(CrateOption));
  if (Command.Serial.empty()) return Usage("пустой серийный номер после -c");

  auto Steps = ParseSteps(Positional);
  if (auto* Error = std::get_if<std::string>(&Steps)) return Usage(*Error);
  Command.Action = TCommand::Crate;
  Command.Steps = std::move(std::get<std::vector<TStep>>(Steps));
  // A metrics file needs at least one watch step to fill it; an empty step list also counts as
  // having none.
  if (!Command.MetricsPath.empty() &&
      std::none_of(Command.Steps.begin(), Command.Steps.end(),
                   [](const TStep& Step) { return Step.Kind == EStep::Watch; }))
    return Usage("--metrics-file пишет показатели шага watch, а шагов watch нет");
  return Command;
}
