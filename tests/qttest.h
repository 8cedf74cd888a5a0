// Shared by the window tests: typing text as the keyboard does, and a main()
// that runs a QtTest class on the offscreen platform unless told otherwise.
#pragma once

#include <QApplication>
#include <QTest>

// QTest::keyClicks only takes ASCII; this sends any text, one character a key.
inline void TypeText(QWidget* Target, const QString& Text) {
  for (const QChar Ch : Text) QTest::sendKeyEvent(QTest::Click, Target, Qt::Key_unknown, Ch, {});
}

#define QX_QTEST_MAIN(TestClass)                                                                 \
  int main(int argc, char** argv) {                                                              \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication Application(argc, argv);                                                        \
    TestClass Test;                                                                              \
    return QTest::qExec(&Test, argc, argv);                                                      \
  }
