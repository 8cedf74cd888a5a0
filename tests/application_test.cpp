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
#include "ui/screenplace.h"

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

  void aWindowIsMovedIntoTheScreenNeverResized_data() {
    QTest::addColumn<QRect>("Available");
    QTest::addColumn<QPoint>("Place");
    // The window's outer size is 870 x 640.
    QTest::newRow("fits") << QRect(0, 0, 1280, 1024) << QPoint(235, 220);
    QTest::newRow("too low") << QRect(0, 0, 1280, 720) << QPoint(235, 80);
    QTest::newRow("too far right") << QRect(0, 0, 1000, 1024) << QPoint(130, 220);
    QTest::newRow("800x600: larger") << QRect(0, 0, 800, 600) << QPoint(0, 0);
    QTest::newRow("scaled 2x on 1280x1024") << QRect(0, 0, 640, 512) << QPoint(0, 0);
    QTest::newRow("area with a panel") << QRect(0, 32, 1024, 736) << QPoint(154, 128);
    QTest::newRow("second screen") << QRect(1280, 0, 1920, 1080) << QPoint(1280, 220);
    QTest::newRow("narrow area, offset") << QRect(50, 40, 600, 700) << QPoint(50, 100);
  }

  void aWindowIsMovedIntoTheScreenNeverResized() {
    QFETCH(QRect, Available);
    QFETCH(QPoint, Place);
    QCOMPARE(PlaceOnScreen({235, 220}, QSize(870, 640), Available), Place);
  }
};

QX_QTEST_MAIN(TApplicationTest)

#include "application_test.moc"
