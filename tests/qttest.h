// Shared by the window tests: typing text as the keyboard does, whether a line
// edit shows its text whole, and a main() that runs a QtTest class on the
// offscreen platform unless told otherwise.
#pragma once

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

// QTest::keyClicks only takes ASCII; this sends any text, one character a key.
inline void TypeText(QWidget* Target, const QString& Text) {
  for (const QChar Ch : Text) QTest::sendKeyEvent(QTest::Click, Target, Qt::Key_unknown, Ch, {});
}

// A line edit scrolls a text wider than its room to keep the cursor in view:
// it shows the text whole when it looks the same with the cursor at either end.
inline bool ShowsWhole(QLineEdit* Edit) {
  Edit->setCursorPosition(0);
  const QImage AtStart = Edit->grab().toImage();
  Edit->setCursorPosition(static_cast<int>(Edit->text().size()));
  const QImage AtEnd = Edit->grab().toImage();
  Edit->setCursorPosition(0);
  return AtStart == AtEnd;
}

#define QX_QTEST_MAIN(TestClass)                                                                 \
  int main(int argc, char** argv) {                                                              \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication Application(argc, argv);                                                        \
    TestClass Test;                                                                              \
    return QTest::qExec(&Test, argc, argv);                                                      \
  }
