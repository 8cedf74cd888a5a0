#include "application.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The icon built in: the sizes made from the SVG at build time where the
// build has them (Qt for Windows draws no SVG), else the SVG itself.
QIcon BuiltInIcon() {
  QIcon Icon;
  for (const QFileInfo& Size : QDir(":/qx_synch/icons").entryInfoList(QDir::Files))
    Icon.addFile(Size.filePath());
  return Icon.isNull() ? QIcon(":/qx_synch/org.qxsynch.QxSynch.svg") : Icon;
}

}  // namespace

bool SetUpApplication(QApplication& Application) {
  QApplication::setApplicationName(ApplicationName);
  QApplication::setDesktopFileName(DesktopFileName);
  // The installed theme's icon by the entry's id, else the one built in.
  QApplication::setWindowIcon(QIcon::fromTheme(DesktopFileName, BuiltInIcon()));
  auto* Translator = new QTranslator(&Application);
  if (!Translator->load("qtbase_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete Translator;
    return false;
  }
  QApplication::installTranslator(Translator);
  return true;
}
