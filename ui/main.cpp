#include <QApplication>

#include "application.h"
#include "qx_synch.h"

int main(int argc, char** argv) {
  // The program takes no command line: Qt is given none, so none of its own
  // options (-stylesheet FILE, -style, -platform...) is acted on.
  char* Program = argc > 0 && argv[0] ? argv[0] : const_cast<char*>("qx_synch");
  int QtArgc = 1;
  char* QtArgv[] = {Program, nullptr};
  QApplication Application(QtArgc, QtArgv);
  SetUpApplication(Application);
  TForm1 Form1;
  Form1.show();
  return Application.exec();
}
