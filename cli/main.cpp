#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <csignal>
#include <cstdio>

#include "clirunner.h"
#include "consolewriter.h"
#include "interrupt.h"
#include "steadyclock.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

#ifndef _WIN32
// A descriptor 0, 1 or 2 the program was started without would be taken by
// the first file anything opens (Qt's event descriptor), and the data would go
// there. Each is put on /dev/null the wrong way round, so that the program's
// writes to a closed stdout or stderr fail as they should.
void HoldStandardDescriptors() {
  for (int Descriptor = 0; Descriptor <= 2; ++Descriptor) {
    if (fcntl(Descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int Opened = open("/dev/null", Descriptor == 0 ? O_WRONLY : O_RDONLY);
    if (Opened < 0) _exit(1);
    if (Opened != Descriptor) {
      dup2(Opened, Descriptor);
      close(Opened);
    }
  }
}
#endif

// Qt's own warnings reach the console as the program's lines do.
void ToStderr(QtMsgType, const QMessageLogContext&, const QString& Message) {
  TConsoleWriter(stderr).Write((Message + '\n').toStdString());
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  HoldStandardDescriptors();
#endif
#ifdef SIGPIPE
  // A reader that goes away is seen as a failed write, and the program ends quietly.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  Interrupt::Install();
  qInstallMessageHandler(ToStderr);
  QCoreApplication Application(argc, argv);
  QCoreApplication::setApplicationName("qx_synch_cli");
  QCoreApplication::setApplicationVersion(QX_VERSION);
  // Qt's own texts of the command line (its errors, the help's headings) in Russian.
  QTranslator Translator;
  if (Translator.load("qtbase_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&Translator);
  TSteadyClock Clock;
  const int Status = TCliRunner::Main(QCoreApplication::arguments(), stdout, stderr, Clock);
  Interrupt::Finish();
  return Status;
}
