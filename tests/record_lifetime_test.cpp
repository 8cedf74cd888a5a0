// The window destroyed while the crate library's own thread still counts marks
// into the connection record (real clock, no control surface). Under
// AddressSanitizer a write into a record that did not outlive the window fails.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <chrono>
#include <thread>

#include "qttest.h"
#include "ui/qx_synch.h"
#include "zmkapi/zmkapidefine.h"

class TRecordLifetimeTest : public QObject {
  Q_OBJECT

 private slots:
  void theLibraryMayWriteTheRecordAfterTheWindowIsGone() {
    {
      TForm1 Form1;
      Form1.show();
      Form1.Button1Click();
      Form1.ComboBox1->setCurrentIndex(0);  // QX-C-000117
      Form1.ComboBox1Change();
      Form1.ComboBox8->setCurrentIndex(MARK_INTERNAL);
      Form1.Button2Click();
      QCOMPARE(Form1.LOG->item(Form1.LOG->count() - 1)->text(), QString("ЗАПУСК СЕКУНД!!!!"));
    }
    // As at the program's end: no library call, the library's thread goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  }
};

QX_QTEST_MAIN(TRecordLifetimeTest)

#include "record_lifetime_test.moc"
