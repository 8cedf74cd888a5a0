#include "application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

bool SetUpApplication(QApplication& Application) {
  QApplication::setApplicationName(ApplicationName);
  QApplication::setDesktopFileName(DesktopFileName);
  // The installed theme's icon by the entry's id, else the one built in.
  QApplication::setWindowIcon(
      QIcon::fromTheme(DesktopFileName, QIcon(":/qx_synch/org.qxsynch.QxSynch.svg")));
  auto* Translator = new QTranslator(&Application);
  if (!Translator->load("qtbase_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete Translator;
    return false;
  }
  QApplication::installTranslator(Translator);
  return true;
}
