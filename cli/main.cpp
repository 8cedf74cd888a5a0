#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <csignal>
#include <cstdio>

#include "clirunner.h"
#include "consolewriter.h"
#include "steadyclock.h"

namespace {

// Qt's own warnings reach the console as the program's lines do.
void ToStderr(QtMsgType, const QMessageLogContext&, const QString& Message) {
  TConsoleWriter(stderr).Write((Message + '\n').toStdString());
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A reader that goes away is seen as a failed write, and the program ends quietly.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  qInstallMessageHandler(ToStderr);
  QCoreApplication Application(argc, argv);
  QCoreApplication::setApplicationName("qx_synch_cli");
  QCoreApplication::setApplicationVersion(QX_VERSION);
  // Qt's own texts of the command line (its errors, the help's headings) in Russian.
  QTranslator Translator;
  if (Translator.load("qtbase_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&Translator);
  TSteadyClock Clock;
  return TCliRunner::Main(QCoreApplication::arguments(), stdout, stderr, Clock);
}
