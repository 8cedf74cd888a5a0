#include "placeholderwindow.h"

#include <QCheckBox>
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

#include "ui/combobox.h"
#include "ui/windowfont.h"

namespace {

enum class EKind { Label, List, Check, Button, Edit };

struct TPlace {
  EKind Kind;
  QRect Rect;
  int Entries;  // lists only
  bool Large;
};

// The panel's 23 controls, row by row.
const TPlace Panel[] = {
    {EKind::Label, {24, 40, 25, 13}, 0, false},    {EKind::List, {96, 40, 145, 21}, 4, false},
    {EKind::Check, {288, 72, 73, 17}, 0, false},   {EKind::List, {384, 72, 145, 21}, 13, false},
    {EKind::Label, {24, 88, 25, 13}, 0, false},    {EKind::List, {96, 88, 145, 21}, 4, false},
    {EKind::List, {384, 120, 145, 21}, 13, false}, {EKind::Label, {24, 136, 25, 13}, 0, false},
    {EKind::List, {96, 136, 145, 21}, 4, false},   {EKind::Label, {24, 184, 25, 13}, 0, false},
    {EKind::List, {96, 184, 145, 21}, 4, false},   {EKind::Button, {88, 248, 401, 25}, 0, false},
    {EKind::Label, {104, 320, 88, 13}, 0, false},  {EKind::Label, {352, 320, 73, 13}, 0, false},
    {EKind::List, {88, 344, 161, 21}, 11, false},  {EKind::List, {344, 344, 161, 21}, 11, false},
    {EKind::Button, {88, 384, 161, 25}, 0, false}, {EKind::Button, {344, 384, 161, 25}, 0, false},
    {EKind::Button, {88, 424, 161, 25}, 0, false}, {EKind::Label, {21, 483, 92, 24}, 0, true},
    {EKind::Edit, {120, 480, 121, 33}, 0, true},   {EKind::Label, {317, 483, 74, 24}, 0, true},
    {EKind::Edit, {400, 480, 121, 32}, 0, true},
};

QWidget* Make(const TPlace& P, QWidget* Parent) {
  const QString Text = QStringLiteral("Xxxxxxxx");
  QWidget* W = nullptr;
  switch (P.Kind) {
    case EKind::Label:
      W = new QLabel(Text, Parent);
      break;
    case EKind::Check:
      W = new QCheckBox(Text, Parent);
      break;
    case EKind::Button:
      W = new QPushButton(Text, Parent);
      break;
    case EKind::Edit:
      W = new QLineEdit(QStringLiteral("0"), Parent);
      break;
    case EKind::List: {
      auto* List = new TComboBox(Parent);
      for (int I = 0; I < P.Entries; ++I) List->addItem(Text);
      List->setCurrentIndex(0);
      W = List;
      break;
    }
  }
  W->setGeometry(P.Rect);
  if (P.Large) W->setFont(WindowFont(21));
  return W;
}

}  // namespace

TPlaceholderWindow::TPlaceholderWindow(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle(QStringLiteral("Xxxxxxxx"));
  setFont(WindowFont(11));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  move(235, 220);
  resize(862, 613);

  auto* Strip = new QFrame(this);
  Strip->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Strip->setFixedHeight(49);
  (new QPushButton(QStringLiteral("Xx"), Strip))->setGeometry(16, 8, 121, 25);
  (new TComboBox(Strip))->setGeometry(152, 12, 145, 21);
  auto* Log = new QListWidget(this);
  Log->setUniformItemSizes(true);
  (new QMenu(this))->addAction(QStringLiteral("Xxxxxxxx"));
  auto* Box = new QGroupBox(QStringLiteral("Xxxxxxxx"), this);
  Box->setFixedWidth(561);
  Box->hide();
  for (const TPlace& P : Panel) Make(P, Box);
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
  Client->addLayout(Middle, 1);
  Client->addWidget(Status);

  auto* Timer = new QTimer(this);
  Timer->setInterval(100);
  Timer->start();
}
