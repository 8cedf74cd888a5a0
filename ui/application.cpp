#include "application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool SetUpApplication(QApplication& Application) {
  QApplication::setDesktopFileName(DesktopFileName);
  auto* Translator = new QTranslator(&Application);
  if (!Translator->load("qtbase_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete Translator;
    return false;
  }
  QApplication::installTranslator(Translator);
  return true;
}
