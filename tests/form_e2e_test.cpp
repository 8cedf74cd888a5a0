// The whole program's window against the stand-in library, clock driven by the test.
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "ui/qx_synch.h"
#include "zmksim/zmksim.h"

class TFormE2ETest : public QObject {
  Q_OBJECT

 private slots:
  void init() { ZmkSim_Reset(); }

  void anOperatorSession() {
    TForm1 Form;
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));

    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    QCOMPARE(Form.ComboBox1->count(), 7);
    QVERIFY(Form.QX_PAN->isHidden());
    QTest::keyClick(Form.ComboBox1, Qt::Key_Down);  // QX-D-000342
    QVERIFY(Form.QX_PAN->isVisible());

    QTest::keyClick(Form.ComboBox4, Qt::Key_Down);
    QTest::mouseClick(Form.Button5, Qt::LeftButton);
    TPinConfig Written{};
    QVERIFY(ZmkSim_LastConfig("QX-D-000342", &Written));
    QCOMPARE(int(Written.UserIO[2]), 1);

    for (int I = 0; I < 5; ++I) QTest::keyClick(Form.ComboBox8, Qt::Key_Down);  // MARK_INTERNAL
    QTest::mouseClick(Form.Button2, Qt::LeftButton);
    for (int Second = 1; Second <= 3; ++Second) {
      ZmkSim_AdvanceClock(1000);
      QTRY_COMPARE(Form.Edit1->text(), QString::number(Second));  // the timer's own ticks
    }
    for (int I = 0; I < 5; ++I) QTest::keyClick(Form.ComboBox9, Qt::Key_Down);
    QTest::mouseClick(Form.Button4, Qt::LeftButton);
    QTRY_COMPARE(Form.Edit2->text(), QString("1"));
    QTest::mouseClick(Form.Button3, Qt::LeftButton);
    ZmkSim_AdvanceClock(5000);
    QTest::qWait(250);
    QCOMPARE(Form.Edit1->text(), QString("3"));

    const QStringList Expected = {"Крейт QX-D-000342 открылся",
                                  "Информация о крейте:",
                                  "Тип Крейта: ZMK-D",
                                  "Интерфейс :TCP/IP",
                                  "Параметры установлены!!",
                                  "ЗАПУСК СЕКУНД!!!!",
                                  "СТАРТ!!!",
                                  "СТОП СЕКУНД!!!!"};
    QStringList Tail;
    for (int I = Form.LOG->count() - Expected.size(); I < Form.LOG->count(); ++I)
      Tail << Form.LOG->item(I)->text();
    QCOMPARE(Tail, Expected);
    Form.N1Click();
    QCOMPARE(Form.LOG->count(), 0);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication Application(argc, argv);
  TFormE2ETest Test;
  return QTest::qExec(&Test, argc, argv);
}

#include "form_e2e_test.moc"
