// The application as the program sets it up: Qt's own texts in Russian
// whatever the locale, and the desktop entry the window belongs to.
#include "ui/application.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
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

  // Where Qt draws no SVG (its Windows build) the icon is made of the sizes
  // built from it; each size asked for is drawn, not an empty picture.
  void theWindowIconDrawsAtEverySizeAskedFor() {
    SetUpApplication(*qApp);
    const QIcon Icon = QApplication::windowIcon();
    for (int Size : {16, 32, 48, 256}) {
      const QImage Picture = Icon.pixmap(Size).toImage();
      QVERIFY2(!Picture.isNull(), qPrintable(QString("size %1").arg(Size)));
      QCOMPARE(Picture.width(), Size);
      QVERIFY2(Picture.pixelColor(Size / 2, Size / 2).alpha() > 0,
               qPrintable(QString("size %1 is empty in its middle").arg(Size)));
    }
  }

  void theFramedWindowLiesInTheAreaSmallerOnlyWhereLarger_data() {
    QTest::addColumn<QMargins>("Frame");
    QTest::addColumn<QRect>("Available");
    QTest::addColumn<qreal>("Ratio");
    QTest::addColumn<QRect>("Outer");
    // The window's client is 862 x 613; no frame, a Windows-like one, openbox's.
    const QMargins None, Thin(4, 23, 4, 4), Openbox(1, 20, 1, 5);
    QTest::newRow("fits") << Thin << QRect(0, 0, 1280, 1024) << qreal(1)
                          << QRect(235, 220, 870, 640);
    QTest::newRow("too low") << Thin << QRect(0, 0, 1280, 720) << qreal(1)
                             << QRect(235, 80, 870, 640);
    QTest::newRow("too far right")
        << Thin << QRect(0, 0, 1000, 1024) << qreal(1) << QRect(130, 220, 870, 640);
    QTest::newRow("area with a panel")
        << Thin << QRect(0, 32, 1024, 736) << qreal(1) << QRect(154, 128, 870, 640);
    QTest::newRow("second screen")
        << Thin << QRect(1280, 0, 1920, 1080) << qreal(1) << QRect(1280, 220, 870, 640);
    QTest::newRow("openbox, 1024x768")
        << Openbox << QRect(0, 0, 1024, 768) << qreal(1) << QRect(160, 130, 864, 638);
    QTest::newRow("no frame, 1024x768")
        << None << QRect(0, 0, 1024, 768) << qreal(1) << QRect(162, 155, 862, 613);
    QTest::newRow("exactly the area")
        << Openbox << QRect(0, 0, 864, 638) << qreal(1) << QRect(0, 0, 864, 638);
    QTest::newRow("800x600: larger")
        << Thin << QRect(0, 0, 800, 600) << qreal(1) << QRect(0, 0, 800, 600);
    // Scaled, a few units are kept free for the roundings on the way to the screen.
    QTest::newRow("scaled 2x on 1280x1024")
        << QMargins(1, 10, 1, 3) << QRect(0, 0, 640, 512) << qreal(2) << QRect(0, 0, 637, 509);
    QTest::newRow("scaled 1.5x on 1280x1024")
        << QMargins(1, 13, 1, 3) << QRect(0, 0, 853, 683) << qreal(1.5) << QRect(0, 51, 850, 629);
    QTest::newRow("scaled 1.5x on 1920x1200") << QMargins(1, 13, 1, 3) << QRect(0, 0, 1280, 800)
                                              << qreal(1.5) << QRect(235, 168, 864, 629);
    QTest::newRow("narrow area, offset")
        << Thin << QRect(50, 40, 600, 700) << qreal(1) << QRect(50, 100, 600, 640);
    QTest::newRow("low area, offset")
        << Openbox << QRect(100, 40, 1200, 600) << qreal(1) << QRect(235, 40, 864, 600);
  }

  void theFramedWindowLiesInTheAreaSmallerOnlyWhereLarger() {
    QFETCH(QMargins, Frame);
    QFETCH(QRect, Available);
    QFETCH(qreal, Ratio);
    QFETCH(QRect, Outer);
    QCOMPARE(TScreenPlace::Fit({235, 220}, QSize(862, 613), Frame, Available, Ratio), Outer);
  }
};

QX_QTEST_MAIN(TApplicationTest)

#include "application_test.moc"
