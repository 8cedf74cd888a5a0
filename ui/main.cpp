#include <QApplication>

#include "qx_synch.h"

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  TForm1 Form1;
  Form1.show();
  return Application.exec();
}
