/*
 * Puts together a static widget tree in one constructor: a top strip, a hidden group box beside a
 * list, and a status bar, stacked by nested layouts. Small helpers create the combo boxes, labels
 * and buttons at fixed coordinates inside their parent. Every widget gets a Qt parent, so the
 * window owns and deletes the whole tree. No signal is connected, so neither the controls nor the
 * timer trigger any code here.
 */
#include "placeholderwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/paneltexts.h"
#include "ui/windowfont.h"

namespace {

// N is deduced from the array, so the loop fits text tables of different lengths without a count
// or an end marker.
template <size_t N>
QComboBox* List(QWidget* Parent, const QRect& Place, const char* const (&Entries)[N]) {
  auto* Combo = new QComboBox(Parent);
  Combo->setEditable(true);
  Combo->setGeometry(Place);
  for (const char* Entry : Entries) Combo->addItem(QString::fromUtf8(Entry));
  Combo->setCurrentIndex(0);
  return Combo;
}

// 11 pixels is the size the window sets on itself and its children inherit, so a label gets a font
// of its own just for another size, such as 21.
QLabel* Label(QWidget* Parent, const QRect& Place, const char* Text, int Pixels = 11) {
  auto* L = new QLabel(QString::fromUtf8(Text), Parent);
  L->setGeometry(Place);
  if (Pixels != 11) L->setFont(WindowFont(Pixels));
  return L;
}

void Button(QWidget* Parent, const QRect& Place, const char* Text) {
  (new QPushButton(QString::fromUtf8(Text), Parent))->setGeometry(Place);
}

}  // namespace

TPlaceholderWindow::TPlaceholderWindow(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle(QStringLiteral("ZMK-QX_SYNCH"));
  setFont(WindowFont(11));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  move(235, 220);
  resize(862, 613);

  auto* Strip = new QFrame(this);
  Strip->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Strip->setFixedHeight(49);
  Button(Strip, {16, 8, 121, 25}, "Od");
  auto* Selector = new QComboBox(Strip);
  Selector->setEditable(true);
  Selector->setGeometry(152, 12, 145, 21);
  auto* Log = new QListWidget(this);
  Log->setUniformItemSizes(true);
  (new QMenu(this))->addAction(QString::fromUtf8("Очистить!"));

  auto* Box = new QGroupBox(QString::fromUtf8("ZMK-QX  Синхронизация"), this);
  Box->setFixedWidth(561);
  // A hidden widget takes no room in a layout, so the list spans all 862 pixels; with the box
  // shown it would keep 862 - 561 = 301.
  Box->hide();
  Label(Box, {24, 40, 25, 13}, "I/O 0");
  List(Box, {96, 40, 145, 21}, UserIOEntries);
  (new QCheckBox(QStringLiteral("DIGOUT_EN"), Box))->setGeometry(288, 72, 73, 17);
  List(Box, {384, 72, 145, 21}, DigOutEntries);
  Label(Box, {24, 88, 25, 13}, "I/O 1");
  List(Box, {96, 88, 145, 21}, UserIOEntries);
  List(Box, {384, 120, 145, 21}, DigOutEntries);
  Label(Box, {24, 136, 25, 13}, "I/O 2");
  List(Box, {96, 136, 145, 21}, UserIOEntries);
  Label(Box, {24, 184, 25, 13}, "I/O 3");
  List(Box, {96, 184, 145, 21}, UserIOEntries);
  Button(Box, {88, 248, 401, 25}, "Прописать конфигурацию пинов");
  Label(Box, {104, 320, 88, 13}, "Метки СЕКУНДА");
  Label(Box, {352, 320, 73, 13}, "Метки СТАРТ:");
  List(Box, {88, 344, 161, 21}, MarkSourceEntries);
  List(Box, {344, 344, 161, 21}, MarkSourceEntries);
  Button(Box, {88, 384, 161, 25}, "Запустить Секудные метки");
  Button(Box, {344, 384, 161, 25}, "Метка СТАРТ");
  Button(Box, {88, 424, 161, 25}, "Остановить Метки ");
  Label(Box, {21, 483, 92, 24}, "SECONDS", 21);
  auto* Seconds = new QLineEdit(QStringLiteral("0"), Box);
  Seconds->setGeometry(120, 480, 121, 33);
  Seconds->setFont(WindowFont(21));
  Label(Box, {317, 483, 74, 24}, "STARTS", 21);
  auto* Starts = new QLineEdit(QStringLiteral("0"), Box);
  Starts->setGeometry(400, 480, 121, 32);
  Starts->setFont(WindowFont(21));
  Starts->setEnabled(false);

  auto* Status = new QStatusBar(this);
  Status->setFixedHeight(19);

  auto* Middle = new QHBoxLayout;
  Middle->setContentsMargins(0, 0, 0, 0);
  Middle->setSpacing(0);
  Middle->addWidget(Box);
  Middle->addWidget(Log);
  auto* Client = new QVBoxLayout(this);
  Client->setContentsMargins(0, 0, 0, 0);
  Client->setSpacing(0);
  Client->addWidget(Strip);
  // Stretch 1 hands the middle row the height that the fixed rows leave: 613 - 49 - 19 = 545
  // pixels.
  Client->addLayout(Middle, 1);
  Client->addWidget(Status);

  auto* Timer = new QTimer(this);
  // Even with no slot connected, the running timer wakes the event loop about ten times a second.
  Timer->setInterval(100);
  Timer->start();
}
