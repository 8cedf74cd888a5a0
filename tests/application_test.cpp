// The application as the program sets it up: Qt's own texts in Russian
// whatever the locale, and the desktop entry the window belongs to.
#include "ui/application.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <memory>

#include "qttest.h"

class TApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void qtsOwnTextsAreRussianWhateverTheLocale() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(SetUpApplication(*qApp));
    QLineEdit Field;
    Field.setText("0");
    std::unique_ptr<QMenu> Menu(Field.createStandardContextMenu());
    QStringList Texts;
    for (const QAction* Action : Menu->actions())
      if (!Action->isSeparator()) Texts << Action->text().remove('&').section('\t', 0, 0);
    QVERIFY2(Texts.contains("Копировать") && Texts.contains("Вставить"),
             qPrintable(Texts.join(", ")));
    QCOMPARE(QGuiApplication::desktopFileName(), QString("org.qxsynch.QxSynch"));
  }
};

QX_QTEST_MAIN(TApplicationTest)

#include "application_test.moc"
