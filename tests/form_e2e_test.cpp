// The whole program's window against the stand-in library, clock driven by the test.
#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <malloc.h>
#endif

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "qttest.h"
#include "ui/qx_synch.h"
#include "zmksim/zmksim.h"

namespace {

// Sync health reads the stand-in's clock, which only the test moves.
int64_t StandInMs() {
  return ZmkSim_Now();
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// Bytes the C heap has handed out and not taken back.
static long long HeapBytesInUse() {
#ifdef _WIN32
  // The C runtime allocates from the process's heaps.
  HANDLE Heaps[64];
  const DWORD Count = GetProcessHeaps(64, Heaps);
  long long Used = 0;
  for (DWORD I = 0; I < Count && I < 64; ++I) {
    PROCESS_HEAP_ENTRY Entry{};
    HeapLock(Heaps[I]);
    while (HeapWalk(Heaps[I], &Entry))
      if (Entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) Used += Entry.cbData;
    HeapUnlock(Heaps[I]);
  }
  return Used;
#else
  return static_cast<long long>(mallinfo2().uordblks);
#endif
}

class TFormE2ETest : public QObject {
  Q_OBJECT

 private slots:
  void init() { ZmkSim_Reset(); }

  void anOperatorSession() {
    TForm1 Form(nullptr, StandInMs);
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
    Form.Timer1Timer();  // a tick that surely ran: the crate is open, the count stays
    QCOMPARE(Form.Edit1->text(), QString("3"));

    const QStringList Expected = {"Крейт QX-D-000342 открылся",
                                  "Информация о крейте:",
                                  "Тип Крейта: ZMK-D",
                                  "Интерфейс :TCP/IP",
                                  "Параметры установлены!!",
                                  "ЗАПУСК СЕКУНД!!!!",
                                  "СТАРТ!!!",
                                  "СТОП СЕКУНД!!!!",
                                  "Итог секундных меток: 3 метки за 3 с, сбоев нет"};
    QStringList Tail;
    for (int I = Form.LOG->count() - Expected.size(); I < Form.LOG->count(); ++I)
      Tail << Form.LOG->item(I)->text();
    QCOMPARE(Tail, Expected);
    Form.N1Click();
    QCOMPARE(Form.LOG->count(), 0);
  }

  // A long shift: over 70,000 simulated seconds of internal second marks, with
  // the window ticking all along and a start mark now and then.
  void aLongShiftWrapsTheSecondsAndKeepsEveryLine() {
    TForm1 Form(nullptr, StandInMs);
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    QTest::keyClick(Form.ComboBox1, Qt::Key_Down);
    Form.ComboBox8->setCurrentIndex(5);
    Form.ComboBox9->setCurrentIndex(5);
    QTest::mouseClick(Form.Button2, Qt::LeftButton);
    QStringList Expected;
    for (int I = 0; I < Form.LOG->count(); ++I) Expected << Form.LOG->item(I)->text();

    const auto HeapInUse = HeapBytesInUse;
    long long HeapAtStart = 0;
    int Starts = 0;
    const int StepSeconds = 100;
    for (int Step = 1; Step <= 720; ++Step) {
      ZmkSim_AdvanceClock(StepSeconds * 1000);
      QApplication::processEvents();
      Form.Timer1Timer();
      const int Seconds = (Step * StepSeconds) % 65536;
      QCOMPARE(Form.Edit1->text(), QString::number(Seconds));
      if (Step % 60 == 0) {
        QTest::mouseClick(Form.Button4, Qt::LeftButton);
        Expected << "СТАРТ!!!";
        ++Starts;
        Form.Timer1Timer();
        QCOMPARE(Form.Edit2->text(), QString::number(Starts));
      }
      if (Step == 10) HeapAtStart = HeapInUse();
    }
    QCOMPARE(Form.Edit1->text(), QString::number(72000 - 65536));
    QCOMPARE(Starts, 12);
    QStringList Lines;
    for (int I = 0; I < Form.LOG->count(); ++I) Lines << Form.LOG->item(I)->text();
    QCOMPARE(Lines, Expected);
    // Flat apart from the log's own twelve lines: nothing is kept per tick.
    // A sanitizer's allocator holds freed memory back, so it is measured without one.
    if (!Sanitized)
      QVERIFY2(HeapInUse() - HeapAtStart < 64 * 1024,
               qPrintable(QString::number(HeapInUse() - HeapAtStart)));
    Form.N1Click();
    QCOMPARE(Form.LOG->count(), 0);
  }
};

QX_QTEST_MAIN(TFormE2ETest)

#include "form_e2e_test.moc"
