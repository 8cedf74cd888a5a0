#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "application.h"
#include "qx_synch.h"

namespace {

QtMessageHandler QtsOwnHandler = nullptr;

// While the application starts, the one fatal message Qt gives is that no
// platform could be opened (a display that does not answer, for instance):
// say what is missing in one line and end with 1 instead of aborting.
void OnStartMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Type != QtFatalMsg) return QtsOwnHandler(Type, Context, Text);
  const QByteArray Display = qgetenv("DISPLAY");
  std::fprintf(stderr,
               "qx_synch could not open a window on the graphical display%s%s%s; run it on a "
               "desktop, or under a virtual one: xvfb-run -a qx_synch\n",
               Display.isEmpty() ? "" : " (DISPLAY=", Display.constData(),
               Display.isEmpty() ? "" : ")");
  std::_Exit(1);
}

}  // namespace

int main(int, char**) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
  // Where Qt would pick the display itself and find none, it aborts with a
  // hint to reinstall; say instead what is missing and how to get it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fputs(
        "qx_synch needs a graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it "
        "on a desktop, or under a virtual one: xvfb-run -a qx_synch\n",
        stderr);
    return 1;
  }
#endif
  // The program takes no command line: Qt is given none, so none of its own
  // options (-stylesheet FILE, -style, -platform...) is acted on. Nor the name
  // it was started by, which X would take for the window's instance name.
  char Name[] = "qx_synch";
  int QtArgc = 1;
  char* QtArgv[] = {Name, nullptr};
  QtsOwnHandler = qInstallMessageHandler(OnStartMessage);
  QApplication Application(QtArgc, QtArgv);
  qInstallMessageHandler(QtsOwnHandler);
  SetUpApplication(Application);
  TForm1 Form1;
  Form1.show();
  return Application.exec();
}
