#include <QApplication>
#include <cstdio>

#include "application.h"
#include "qx_synch.h"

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
  QApplication Application(QtArgc, QtArgv);
  SetUpApplication(Application);
  TForm1 Form1;
  Form1.show();
  return Application.exec();
}
