#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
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

}  // namespace

TCommand TCommandLine::Parse(const QStringList& Arguments) {
  QCommandLineParser Parser;
  Parser.setApplicationDescription(
      "Крейты ZMK из командной строки: тот же контроллер, что у окна qx_synch.\n"
      "Строки журнала контроллера идут в stderr, данные в stdout.\n"
      "Код выхода: 0 всё удалось, 1 шаг не удался (или не удалось вывести данные, справку,\n"
      "сообщения), 2 ошибка в командной строке, 3 сбой счёта секунд при --fail-on-fault.");
  const QCommandLineOption HelpOption = Parser.addHelpOption();
  const QCommandLineOption VersionOption = Parser.addVersionOption();
  const QCommandLineOption CrateOption({"c", "crate"},
                                       "Открыть крейт SERIAL (регистр букв не важен) и выполнить "
                                       "шаги.",
                                       "SERIAL");
  const QCommandLineOption FormatOption(
      "format", "Вывод scan, info и watch: text (по умолчанию), csv или json.", "text|csv|json");
  const QCommandLineOption IntervalOption(
      "interval", "Промежуток между отсчётами watch: 100ms (по умолчанию), 0.5, 2s, 1m.",
      "DURATION");
  const QCommandLineOption OutputOption({"o", "output"},
                                        "Данные в файл FILE (заменяя его), а не в stdout; каждый "
                                        "отсчёт записывается целой строкой сразу.",
                                        "FILE");
  const QCommandLineOption FailOption("fail-on-fault",
                                      "Сбой счёта секунд завершает работу с кодом 3; следующие "
                                      "шаги не выполняются.");
  Parser.addOption(CrateOption);
  Parser.addOption(FormatOption);
  Parser.addOption(IntervalOption);
  Parser.addOption(OutputOption);
  Parser.addOption(FailOption);
  Parser.addPositionalArgument("scan", "Серийные номера найденных крейтов, по одному в строке.",
                               "scan |");
  Parser.addPositionalArgument("STEP", "Шаги набора для открытого крейта (см. ниже).",
                               "-c SERIAL STEP...");

  if (!Parser.parse(Arguments)) return Usage(Parser.errorText().toStdString());

  TCommand Command;
  // --help-all is Qt's own; there are no other options to show.
  if (Parser.isSet(HelpOption) || Parser.isSet("help-all")) {
    Command.Action = TCommand::Help;
    Command.Text = Parser.helpText().toStdString() + "\n" + TStepParser::Help();
    return Command;
  }
  if (Parser.isSet(VersionOption)) {
    Command.Action = TCommand::Version;
    Command.Text =
        (QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion() + "\n")
            .toStdString();
    return Command;
  }

  const QString FormatName = Parser.isSet(FormatOption) ? Parser.value(FormatOption) : "text";
  const auto Format = TDataOutput::ReadFormat(FormatName.toStdString());
  if (!Format)
    return Usage("неизвестный формат «" + FormatName.toStdString() +
                 "»; допустимы: text, csv, json");
  if (Parser.values(FormatOption).size() > 1) return Usage("--format указан несколько раз");
  Command.Format = *Format;

  if (Parser.values(IntervalOption).size() > 1) return Usage("--interval указан несколько раз");
  if (Parser.isSet(IntervalOption)) {
    const std::string Text = Parser.value(IntervalOption).toStdString();
    const auto Interval = ReadDurationMs(Text);
    if (!Interval || *Interval == 0 || *Interval > 24 * 3600 * 1000)
      return Usage("неверный промежуток «" + Text +
                   "» для --interval; допустимо от 1ms до 24h: секунды (0.5) или число с "
                   "единицей ms, s, m, h (100ms, 2s, 1m)");
    Command.IntervalMs = *Interval;
  }
  if (Parser.values(OutputOption).size() > 1) return Usage("-o указан несколько раз");
  if (Parser.isSet(OutputOption)) {
    Command.OutputPath = Parser.value(OutputOption).toStdString();
    if (Command.OutputPath.empty()) return Usage("пустое имя файла после -o");
  }
  Command.FailOnFault = Parser.isSet(FailOption);

  std::vector<std::string> Words;
  for (const QString& Word : Parser.positionalArguments()) Words.push_back(Word.toStdString());

  if (!Parser.isSet(CrateOption)) {
    if (Words.empty()) return Usage("нужна команда: scan или -c SERIAL STEP...");
    if (Words.size() != 1 || Words[0] != "scan") {
      if (Words[0] == "scan")
        return Usage("после scan ничего не ожидается, дано «" + Words[1] + "»");
      return Usage("«" + Words[0] + "» без -c SERIAL; команды: scan или -c SERIAL STEP...");
    }
    Command.Action = TCommand::Scan;
    return Command;
  }
  if (Parser.values(CrateOption).size() > 1)
    return Usage("-c указан несколько раз: один процесс, один крейт");
  Command.Serial = Parser.value(CrateOption).toStdString();
  if (Command.Serial.empty()) return Usage("пустой серийный номер после -c");

  auto Steps = TStepParser::Parse(Words);
  if (auto* Error = std::get_if<std::string>(&Steps)) return Usage(*Error);
  Command.Action = TCommand::Crate;
  Command.Steps = std::move(std::get<std::vector<TStep>>(Steps));
  return Command;
}
