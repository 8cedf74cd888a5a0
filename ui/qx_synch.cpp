#include "qx_synch.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <exception>
#include <utility>

#include "accessibleroles.h"
#include "announcer.h"
#include "busyinput.h"
#include "paneltexts.h"
#include "screenplace.h"
#include "textfit.h"
#include "windowfont.h"

namespace {

template <typename T>
T* Child(QWidget* Parent, const char* Name, const QRect& Place) {
  auto* Widget = new T(Parent);
  Widget->setObjectName(Name);
  Widget->setGeometry(Place);
  return Widget;
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const QRect& Place, const char* Text) {
  auto* Label = Child<QLabel>(Parent, Name, Place);
  Label->setText(QString::fromUtf8(Text));
  return Label;
}

TPushButton* NewButton(QWidget* Parent, const char* Name, const QRect& Place, const char* Text) {
  auto* Button = Child<TPushButton>(Parent, Name, Place);
  Button->setText(QString::fromUtf8(Text));
  return Button;
}

template <size_t N>
TComboBox* NewList(QWidget* Parent, const char* Name, const QRect& Place,
                   const char* const (&Entries)[N]) {
  auto* List = Child<TComboBox>(Parent, Name, Place);
  for (const char* Entry : Entries) {
    List->addItem(QString::fromUtf8(Entry));
    // A screen reader says an empty entry is there, where the list shows nothing.
    if (!*Entry)
      List->setItemData(List->count() - 1, QString::fromUtf8("пусто"), Qt::AccessibleTextRole);
  }
  List->setCurrentIndex(0);
  return List;
}

std::function<int64_t()> SteadyMs() {
  return [] {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  };
}

}  // namespace

TForm1::TForm1(QWidget* parent, std::function<int64_t()> NowMs)
    : QWidget(parent), Controller(*this), Health(*this, NowMs ? std::move(NowMs) : SteadyMs()) {
  InstallAccessibleRoles();
  setObjectName("Form1");
  setWindowTitle("ZMK-QX_SYNCH");
  setFont(WindowFont(11));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  resize(862, 613);
  TScreenPlace::Keep(this, {235, 220});

  CreateTopStrip();

  LOG = new TLogList(this);
  LOG->setObjectName("LOG");
  LOG->setSelectionMode(QAbstractItemView::SingleSelection);
  LOG->setSortingEnabled(false);
  LOG->setContextMenuPolicy(Qt::CustomContextMenu);
  // The log takes what the panel leaves, down to nothing in a narrow window.
  LOG->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  N1 = PopupMenu1->addAction(QString::fromUtf8("Очистить!"));
  N1->setObjectName("N1");

  QX_PAN = new TGroupBox(QString::fromUtf8("ZMK-QX  Синхронизация"), this);
  QX_PAN->setObjectName("QX_PAN");
  QX_PAN->setFixedWidth(561);
  QX_PAN->hide();
  CreatePanel();

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setFixedHeight(19);
  StatusBar1->setSizeGripEnabled(true);
  Announcer = new TAnnouncer(StatusBar1);
  BusyInput = new TBusyInput(this);

  auto* Middle = new QHBoxLayout;
  Middle->setContentsMargins(0, 0, 0, 0);
  Middle->setSpacing(0);
  Middle->addWidget(QX_PAN);
  Middle->addWidget(LOG);
  auto* Client = new QVBoxLayout(this);
  // Showing the panel changes only what is visible, never the window's size.
  Client->setSizeConstraint(QLayout::SetNoConstraint);
  Client->setContentsMargins(0, 0, 0, 0);
  Client->setSpacing(0);
  Client->addWidget(Panel1);
  Client->addLayout(Middle, 1);
  Client->addWidget(StatusBar1);

  QWidget* const Order[] = {Button1,   ComboBox1, LOG,       Button2,   Button4,   Button5,
                            ComboBox2, ComboBox3, CheckBox1, ComboBox6, ComboBox7, ComboBox8,
                            ComboBox9, ComboBox4, ComboBox5, Edit1,     Edit2,     Button3};
  for (size_t I = 1; I < std::size(Order); ++I) setTabOrder(Order[I - 1], Order[I]);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(ComboBox1, &TComboBox::Changed, this, &TForm1::ComboBox1Change);
  connect(LOG, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu1->popup(LOG->viewport()->mapToGlobal(At)); });
  connect(N1, &QAction::triggered, this, &TForm1::N1Click);
  // The log's menu from the keyboard, where the platform does not offer it
  // itself: beside the current line, its one item ready for Enter.
  auto* MenuKey = new QAction(LOG);
  MenuKey->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
  MenuKey->setShortcutContext(Qt::WidgetShortcut);
  LOG->addAction(MenuKey);
  connect(MenuKey, &QAction::triggered, this, [this] {
    const QListWidgetItem* Current = LOG->currentItem();
    const QPoint At = Current ? LOG->visualItemRect(Current).bottomLeft() : QPoint(0, 0);
    PopupMenu1->popup(LOG->viewport()->mapToGlobal(At));
    PopupMenu1->setActiveAction(N1);
    // The menu takes the focus, as when an arrow key reaches the item: closing
    // it then gives the focus back to the log with the event a screen reader hears.
    PopupMenu1->setFocus(Qt::PopupFocusReason);
  });
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  Timer1->start();

  // Names for a screen reader where no label beside the control says it.
  ComboBox1->setAccessibleName(QString::fromUtf8("Крейт"));
  ComboBox6->setAccessibleName(QString::fromUtf8("DIGOUT 0"));
  ComboBox7->setAccessibleName(QString::fromUtf8("DIGOUT 1"));
  LOG->setAccessibleName(QString::fromUtf8("Журнал"));

  Button1->setFocus();
}

void TForm1::CreateTopStrip() {
  Panel1 = new TPanel(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(49);
  Button1 = NewButton(Panel1, "Button1", {16, 8, 121, 25}, "Od");
  ComboBox1 = Child<TComboBox>(Panel1, "ComboBox1", {152, 12, 145, 21});
}

void TForm1::CreatePanel() {
  QWidget* P = QX_PAN;
  const QFont Large = WindowFont(21);

  Label1 = NewLabel(P, "Label1", {24, 40, 25, 13}, "I/O 0");
  ComboBox2 = NewList(P, "ComboBox2", {96, 40, 145, 21}, UserIOEntries);
  CheckBox1 = Child<QCheckBox>(P, "CheckBox1", {288, 72, 73, 17});
  CheckBox1->setText("DIGOUT_EN");
  ComboBox6 = NewList(P, "ComboBox6", {384, 72, 145, 21}, DigOutEntries);
  Label2 = NewLabel(P, "Label2", {24, 88, 25, 13}, "I/O 1");
  ComboBox3 = NewList(P, "ComboBox3", {96, 88, 145, 21}, UserIOEntries);
  ComboBox7 = NewList(P, "ComboBox7", {384, 120, 145, 21}, DigOutEntries);
  Label3 = NewLabel(P, "Label3", {24, 136, 25, 13}, "I/O 2");
  ComboBox4 = NewList(P, "ComboBox4", {96, 136, 145, 21}, UserIOEntries);
  Label4 = NewLabel(P, "Label4", {24, 184, 25, 13}, "I/O 3");
  ComboBox5 = NewList(P, "ComboBox5", {96, 184, 145, 21}, UserIOEntries);
  Button5 = NewButton(P, "Button5", {88, 248, 401, 25}, "Прописать конфигурацию пинов");
  Label6 = NewLabel(P, "Label6", {104, 320, 88, 13}, "Метки СЕКУНДА");
  Label5 = NewLabel(P, "Label5", {352, 320, 73, 13}, "Метки СТАРТ:");
  ComboBox8 = NewList(P, "ComboBox8", {88, 344, 161, 21}, MarkSourceEntries);
  ComboBox9 = NewList(P, "ComboBox9", {344, 344, 161, 21}, MarkSourceEntries);
  Button2 = NewButton(P, "Button2", {88, 384, 161, 25}, "Запустить Секудные метки");
  Button4 = NewButton(P, "Button4", {344, 384, 161, 25}, "Метка СТАРТ");
  Button3 = NewButton(P, "Button3", {88, 424, 161, 25}, "Остановить Метки ");
  Label7 = NewLabel(P, "Label7", {21, 483, 92, 24}, "SECONDS");
  Label7->setFont(Large);
  Edit1 = Child<QLineEdit>(P, "Edit1", {120, 480, 121, 33});
  Edit1->setFont(Large);
  Edit1->setText("0");
  Label8 = NewLabel(P, "Label8", {317, 483, 74, 24}, "STARTS");
  Label8->setFont(Large);
  Edit2 = Child<QLineEdit>(P, "Edit2", {400, 480, 121, 32});
  Edit2->setFont(Large);
  Edit2->setText("0");
  Edit2->setEnabled(false);

  // The labels beside the controls name them for a screen reader.
  Label1->setBuddy(ComboBox2);
  Label2->setBuddy(ComboBox3);
  Label3->setBuddy(ComboBox4);
  Label4->setBuddy(ComboBox5);
  Label6->setBuddy(ComboBox8);
  Label5->setBuddy(ComboBox9);
  Label7->setBuddy(Edit1);
  Label8->setBuddy(Edit2);
  TellStarts();
  Edit2->setAccessibleDescription(QString::fromUtf8("Счётчик меток СТАРТ"));

  // The places and sizes are fixed; where a fallback font is wider than the
  // original, the control's text gets a narrower or smaller font instead
  // (QX_PAN does so when it is first shown).
}

template <typename Body>
void TForm1::Handle(Body&& Run) {
  Handle(std::forward<Body>(Run), false);
}

template <typename Body>
void TForm1::HandleCall(Body&& Run) {
  Handle(std::forward<Body>(Run), true);
}

template <typename Body>
void TForm1::Handle(Body&& Run, bool Busy) {
  bool Failed = false;
  QString Failure;
  if (Busy) BusyInput->Begin();
  try {
    Run();
  } catch (const std::exception& Error) {
    Failed = true;
    Failure = QString::fromUtf8(Error.what());
  } catch (...) {
    Failed = true;
    Failure = QString::fromUtf8("Неизвестная ошибка");
  }
  // The message box once the call is over: no wait cursor over it, and
  // what was clicked during the call does not close it.
  if (Busy) BusyInput->End();
  if (Failed) QMessageBox::critical(this, windowTitle(), Failure);
}

void TForm1::Add(const std::string& Line) {
  // A line lives as long as the log: no room kept for the UTF-8 byte count.
  QString Text = QString::fromUtf8(Line.data(), static_cast<qsizetype>(Line.size()));
  Text.squeeze();
  if (Announcer) Announcer->Announce(Text);
  LOG->addItem(std::move(Text));
}

void TForm1::Button1Click() {
  HandleCall([this] {
    const std::vector<std::string> Serials = Controller.ScanCrates();
    if (Announcer) Announcer->LeadWithLast();  // the total first
    ComboBox1->clear();
    ComboBox1->setEditText(QString::fromUtf8("НЕТ КРЕЙТОВ"));
    for (const std::string& Serial : Serials) ComboBox1->addItem(QString::fromStdString(Serial));
    ComboBox1->setFont(QFont());  // the window's, then narrower only if a serial needs it
    FitText(ComboBox1);
    if (!Serials.empty()) ComboBox1->setCurrentIndex(0);
  });
}

void TForm1::ComboBox1Change() {
  HandleCall([this] {
    Health.Dropped();
    if (Controller.SelectCrate(ComboBox1->currentIndex()))
      QX_PAN->setVisible(Controller.IsQxSeries());
  });
}

void TForm1::N1Click() {
  Handle([this] {
    LOG->clear();
    if (Announcer) {
      Announcer->Forget();
      Announcer->Announce(QString::fromUtf8("Журнал пуст"));
    }
  });
}

void TForm1::Timer1Timer() {
  Handle([this] {
    if (const auto Counts = Controller.ReadMarkCounters()) {
      // An unchanged value is not set again: a screen reader speaks every set.
      const auto Show = [](QLineEdit* Edit, uint16_t Value) {
        const QString Text = QString::number(Value);
        if (Edit->text() == Text) return false;
        Edit->setText(Text);
        return true;
      };
      Show(Edit1, Counts->Seconds);
      if (Show(Edit2, Counts->Starts)) TellStarts();
      Health.Reading(Counts->Seconds);
    }
  });
}

// STARTS takes no focus: SECONDS tells its count to a screen reader, on focus
// and on where-am-I alike.
void TForm1::TellStarts() {
  Edit1->setAccessibleDescription(
      QString::fromUtf8("Счётчик секундных меток. %1: %2").arg(Label8->text(), Edit2->text()));
}

void TForm1::Button5Click() {
  HandleCall([this] {
    // Each word is the low 16 bits of a selection index: none selected is 65535.
    const auto Word = [](const TComboBox* List) {
      return static_cast<uint16_t>(List->currentIndex());
    };
    TPinConfig Config{};
    Config.UserIO[0] = Word(ComboBox2);
    Config.UserIO[1] = Word(ComboBox3);
    Config.UserIO[2] = Word(ComboBox4);
    Config.UserIO[3] = Word(ComboBox5);
    Config.DigOut[0] = Word(ComboBox6);
    Config.DigOut[1] = Word(ComboBox7);
    Config.DigOutEn = CheckBox1->isChecked() ? 1 : 0;
    Controller.WritePinConfig(Config);
  });
}

void TForm1::Button2Click() {
  HandleCall([this] {
    const int32_t Source = ComboBox8->currentIndex();
    if (Controller.StartSecondMarks(Source) != 0) return;
    const auto Counts = Controller.ReadMarkCounters();
    Health.Started(Source, Counts ? std::optional<uint16_t>(Counts->Seconds) : std::nullopt);
  });
}

void TForm1::Button3Click() {
  HandleCall([this] {
    Controller.StopSecondMarks();
    // The record of the marks ends here, whatever the crate answered.
    Health.Stopped();
  });
}

void TForm1::Button4Click() {
  HandleCall([this] { Controller.MakeStartMark(ComboBox9->currentIndex()); });
}
