// What a screen reader finds in the window, and one whole operator session
// done from the keyboard alone.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "fakezmk.h"
#include "qttest.h"
#include "ui/qx_synch.h"

namespace {

// Counts every mouse event the application sees.
class TMouseWatch : public QObject {
 public:
  int Events = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        ++Events;
        break;
      default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
  }
};

// What the window tells a screen reader, as it is sent.
struct TSent {
  QAccessible::Event Type;
  QObject* Object;
  QAccessible::Role Role;
  QString Name;
  bool InStatusBar;  // the object's parent or a parent's parent... is a status bar
  QAccessible::Id Id = 0;
};

QList<TSent> Sent;
bool Reading = true;  // the names read as they are sent, as a screen reader keeping up does

void Record(QAccessibleEvent* Event) {
  QAccessibleInterface* Face = Event->accessibleInterface();
  TSent What{Event->type(), Event->object(), QAccessible::NoRole, {}, false};
  if (Face) {
    What.Role = Face->role();
    What.Id = QAccessible::uniqueId(Face);
    if (Reading || What.Role != QAccessible::Notification)
      What.Name = Face->text(QAccessible::Name);
    for (QAccessibleInterface* Up = Face->parent(); Up && !What.InStatusBar; Up = Up->parent())
      What.InStatusBar = Up->role() == QAccessible::StatusBar;
  }
  Sent.append(What);
}

}  // namespace

class TAccessibilityTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> Form;
  TFakeZmk& Fake = TFakeZmk::Get();

  // A key as the keyboard gives it: to the open popup if there is one, else to the focus.
  void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QWidget* Target = QApplication::activePopupWidget();
    if (Target && Target->focusWidget()) Target = Target->focusWidget();
    if (!Target) Target = QApplication::focusWidget();
    QVERIFY(Target);
    QTest::keyClick(Target, Key, Modifiers);
  }

  void TabTo(QWidget* Wanted, bool Back = false) {
    for (int I = 0; I < 40 && QApplication::focusWidget() != Wanted; ++I)
      Press(Back ? Qt::Key_Backtab : Qt::Key_Tab, Back ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), Wanted);
  }

  QAccessible::UpdateHandler Previous = nullptr;
  bool Listening = false;

  // Records what is sent to a screen reader; Qt sends it only where its
  // accessibility is active (on X with an accessibility bus: with_atspi.sh).
  bool Listen() {
    QAccessible::setActive(true);
    if (!QAccessible::isActive()) return false;
    Sent.clear();
    Previous = QAccessible::installUpdateHandler(&Record);
    Listening = true;
    return true;
  }

  // The notifications a screen reader was given, by their text.
  static QStringList Notifications() {
    QStringList Texts;
    for (const TSent& What : Sent)
      if (What.Type == QAccessible::ObjectShow && What.Role == QAccessible::Notification) {
        Texts << What.Name;
        if (!What.InStatusBar) Texts << "(outside the status bar)";
      }
    return Texts;
  }

  static QList<QAccessible::Id> NotificationIds() {
    QList<QAccessible::Id> Ids;
    for (const TSent& What : Sent)
      if (What.Type == QAccessible::ObjectShow && What.Role == QAccessible::Notification)
        Ids << What.Id;
    return Ids;
  }

  static QStringList LinesFrom(const QListWidget* Log, int First) {
    QStringList Lines;
    for (int Row = First; Row < Log->count(); ++Row) Lines << Log->item(Row)->text();
    return Lines;
  }

  // Opens the focused list, moves Steps entries down and picks with Enter.
  void PickInPopup(Qt::Key Opener, int Steps) {
    auto* Combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    QVERIFY(Combo);
    Press(Opener, Opener == Qt::Key_Down ? Qt::AltModifier : Qt::NoModifier);
    QTRY_VERIFY(Combo->view()->isVisible());
    for (int I = 0; I < Steps; ++I) Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    QTRY_VERIFY(!Combo->view()->isVisible());
  }

 private slots:
  void init() {
    Reading = true;
    Fake.Reset();
    Form = std::make_unique<TForm1>();
    Form->show();
    Form->activateWindow();  // on X without a window manager, too
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
    Form->QX_PAN->show();
  }

  void cleanup() {
    if (Listening) {
      QAccessible::installUpdateHandler(Previous);
      QAccessible::setActive(false);
      Listening = false;
    }
    Form.reset();
  }

  void everyControlHasANameAndARole_data() {
    QTest::addColumn<QString>("Control");
    QTest::addColumn<QString>("Name");
    QTest::addColumn<int>("Role");
    QTest::addColumn<QString>("LabelledBy");
    const int Button = QAccessible::Button, Combo = QAccessible::ComboBox,
              Text = QAccessible::EditableText;
    QTest::newRow("Button1") << "Button1"
                             << "Od" << Button << "";
    QTest::newRow("ComboBox1") << "ComboBox1"
                               << "Крейт" << Combo << "";
    QTest::newRow("LOG") << "LOG"
                         << "Журнал" << int(QAccessible::List) << "";
    QTest::newRow("ComboBox2") << "ComboBox2"
                               << "I/O 0" << Combo << "Label1";
    QTest::newRow("ComboBox3") << "ComboBox3"
                               << "I/O 1" << Combo << "Label2";
    QTest::newRow("ComboBox4") << "ComboBox4"
                               << "I/O 2" << Combo << "Label3";
    QTest::newRow("ComboBox5") << "ComboBox5"
                               << "I/O 3" << Combo << "Label4";
    QTest::newRow("ComboBox6") << "ComboBox6"
                               << "DIGOUT 0" << Combo << "";
    QTest::newRow("ComboBox7") << "ComboBox7"
                               << "DIGOUT 1" << Combo << "";
    QTest::newRow("ComboBox8") << "ComboBox8"
                               << "Метки СЕКУНДА" << Combo << "Label6";
    QTest::newRow("ComboBox9") << "ComboBox9"
                               << "Метки СТАРТ:" << Combo << "Label5";
    QTest::newRow("CheckBox1") << "CheckBox1"
                               << "DIGOUT_EN" << int(QAccessible::CheckBox) << "";
    QTest::newRow("Button5") << "Button5"
                             << "Прописать конфигурацию пинов" << Button << "";
    QTest::newRow("Button2") << "Button2"
                             << "Запустить Секудные метки" << Button << "";
    QTest::newRow("Button4") << "Button4"
                             << "Метка СТАРТ" << Button << "";
    QTest::newRow("Button3") << "Button3"
                             << "Остановить Метки " << Button << "";
    QTest::newRow("Edit1") << "Edit1"
                           << "SECONDS" << Text << "Label7";
    QTest::newRow("Edit2") << "Edit2"
                           << "STARTS" << Text << "Label8";
  }

  void everyControlHasANameAndARole() {
    QFETCH(QString, Control);
    QFETCH(QString, Name);
    QFETCH(int, Role);
    QFETCH(QString, LabelledBy);
    auto* Widget = Form->findChild<QWidget*>(Control);
    QVERIFY(Widget);
    QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(Widget);
    QVERIFY(Face);
    QCOMPARE(Face->text(QAccessible::Name), Name);
    QCOMPARE(int(Face->role()), Role);
    if (Role == QAccessible::ComboBox) {
      QCOMPARE(Face->text(QAccessible::Value), qobject_cast<QComboBox*>(Widget)->currentText());
      QVERIFY(Face->state().editable);
      // A screen reader follows the focus into the field as its text changes.
      Widget->setFocus();
      QCOMPARE(Face->child(1)->text(QAccessible::Name), Name);
    }
    if (!LabelledBy.isEmpty()) {
      QStringList Labels;
      for (const auto& [Label, Kind] : Face->relations(QAccessible::Label))
        Labels << Label->object()->objectName();
      QVERIFY2(Labels.contains(LabelledBy), qPrintable(Labels.join(',')));
    }
  }

  // Every list gives its entries to a screen reader without being opened:
  // its list first, its text field second, as in Qt's own combo interface.
  void everyListHasItsEntriesAndItsFieldAsChildren() {
    Fake.SetCrates({{"QX-1", 30, 1}, {"\xD6\xC5\xD5-2", 10, 2}, {"QX-3", 31, 2}});  // ЦЕХ-2
    Form->Button1Click();
    for (TComboBox* Combo : Form->findChildren<TComboBox*>()) {
      QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(Combo);
      QVERIFY(Face);
      QCOMPARE(Face->childCount(), 2);
      QAccessibleInterface* List = Face->child(0);
      QAccessibleInterface* Field = Face->child(1);
      QVERIFY(List && Field);
      QCOMPARE(List->role(), QAccessible::List);
      QCOMPARE(Field->role(), QAccessible::EditableText);
      QCOMPARE(Face->indexOfChild(List), 0);
      QCOMPARE(Face->indexOfChild(Field), 1);
      QCOMPARE(Field->parent(), Face);
      QCOMPARE(List->parent(), Face);
      QVERIFY(!Combo->view()->isVisible());
      QStringList Entries;
      for (int I = 0; I < List->childCount(); ++I)
        Entries << List->child(I)->text(QAccessible::Name);
      QStringList Expected;
      // An empty entry is heard as empty, its text left empty.
      for (int I = 0; I < Combo->count(); ++I)
        Expected << (Combo->itemText(I).isEmpty() ? QString("пусто") : Combo->itemText(I));
      QCOMPARE(Entries, Expected);
      QCOMPARE(Field->text(QAccessible::Value), Combo->lineEdit()->text());
      // Names and values stay as they were.
      QCOMPARE(Face->text(QAccessible::Value), Combo->lineEdit()->text());
    }
    QAccessibleInterface* Selector = QAccessible::queryAccessibleInterface(Form->ComboBox1);
    QCOMPARE(Selector->text(QAccessible::Name), QString("Крейт"));
    QCOMPARE(Selector->child(0)->childCount(), 3);
    QCOMPARE(Selector->child(0)->child(1)->text(QAccessible::Name), QString("ЦЕХ-2"));
  }

  void countersSayWhatTheyCountAndShowTheirValue() {
    QAccessibleInterface* Seconds = QAccessible::queryAccessibleInterface(Form->Edit1);
    QAccessibleInterface* Starts = QAccessible::queryAccessibleInterface(Form->Edit2);
    // STARTS takes no focus: SECONDS tells its count too.
    QCOMPARE(Seconds->text(QAccessible::Description),
             QString("Счётчик секундных меток. STARTS: 0"));
    QCOMPARE(Starts->text(QAccessible::Description), QString("Счётчик меток СТАРТ"));
    QCOMPARE(Seconds->text(QAccessible::Value), QString("0"));
    Fake.SetCrates({{"QX-1", 30, 1}});
    Form->Button1Click();
    QTest::keyClick(Form->ComboBox1, Qt::Key_Up);  // re-picks entry 0: a pick all the same
    Form->ComboBox1->showPopup();
    QTRY_VERIFY(Form->ComboBox1->view()->isVisible());
    Press(Qt::Key_Return);
    QVERIFY(Form->Edit1->isVisible());
    Fake.SetMarkCounters((4u << 16) | 1234u);
    Form->Timer1Timer();
    QCOMPARE(Seconds->text(QAccessible::Value), QString("1234"));
    QCOMPARE(Starts->text(QAccessible::Value), QString("4"));
    QCOMPARE(Seconds->text(QAccessible::Description),
             QString("Счётчик секундных меток. STARTS: 4"));
    QVERIFY(Starts->state().disabled);
  }

  // The text has no attributes: one run over all of it, wherever it is asked
  // (a screen reader reads a line run by run).
  void aCounterIsOneAttributeRunOverItsWholeText() {
    QAccessibleTextInterface* Text =
        QAccessible::queryAccessibleInterface(Form->Edit1)->textInterface();
    QVERIFY(Text);
    for (const uint16_t Value : {7, 123, 65535}) {
      Fake.SetMarkCounters(Value);
      Form->Timer1Timer();
      const QString Shown = Form->Edit1->text();
      QCOMPARE(Text->characterCount(), Shown.size());
      for (int Offset = 0; Offset < Shown.size(); ++Offset) {
        int Start = -1, End = -1;
        QCOMPARE(Text->attributes(Offset, &Start, &End), QString());
        QCOMPARE(Start, 0);
        QCOMPARE(End, Shown.size());
      }
    }
  }

  // A field that takes no typing (STARTS, disabled; a read-only one) takes
  // no edit from a screen reader either; SECONDS takes both.
  void aFieldTakesEditsFromAReaderOnlyWhereItTakesTyping() {
    QLineEdit ReadOnly("5");
    ReadOnly.setReadOnly(true);
    for (QLineEdit* Edit : {Form->Edit2, &ReadOnly}) {
      QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(Edit);
      const QString Before = Edit->text();
      Face->editableTextInterface()->insertText(0, "9");
      Face->editableTextInterface()->deleteText(0, 1);
      Face->editableTextInterface()->replaceText(0, 1, "8");
      Face->setText(QAccessible::Value, "42");
      QCOMPARE(Edit->text(), Before);
    }
    QAccessibleInterface* Seconds = QAccessible::queryAccessibleInterface(Form->Edit1);
    Seconds->setText(QAccessible::Value, "42");
    QCOMPARE(Form->Edit1->text(), QString("42"));
    Seconds->editableTextInterface()->insertText(0, "1");
    QCOMPARE(Form->Edit1->text(), QString("142"));
  }

  // A plain top-level widget is a "filler" to AT-SPI and a frame a window:
  // Orca would drop every focus event from the strip.
  void theWindowIsAWindowAndItsTopStripAPanel() {
    QAccessibleInterface* Window = QAccessible::queryAccessibleInterface(Form.get());
    QCOMPARE(Window->role(), QAccessible::Window);
    QCOMPARE(Window->text(QAccessible::Name), QString("ZMK-QX_SYNCH"));
    QVERIFY(Window->state().active);
    QAccessibleInterface* Strip = QAccessible::queryAccessibleInterface(Form->Panel1);
    QCOMPARE(Strip->role(), QAccessible::Pane);
    QCOMPARE(Strip->parent()->object(), Form.get());
    QCOMPARE(Strip->childCount(), 2);
  }

  // While a menu has the keyboard the window is not the active one to a screen
  // reader (Orca, in the menu, would take the window for activated again), and
  // the menu has the focus, so that closing it gives the focus back to the log.
  void whileTheLogsMenuIsOpenTheWindowIsNotActive() {
    QAccessibleInterface* Window = QAccessible::queryAccessibleInterface(Form.get());
    Form->Add("line");
    TabTo(Form->LOG);
    Press(Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(Form->PopupMenu1->isVisible());
    QVERIFY(!Window->state().active);
    QCOMPARE(QApplication::focusWidget(), Form->PopupMenu1);
    QCOMPARE(Form->PopupMenu1->activeAction(), Form->N1);
    Press(Qt::Key_Escape);
    QTRY_VERIFY(!Form->PopupMenu1->isVisible());
    QVERIFY(Window->state().active);
    QCOMPARE(QApplication::focusWidget(), Form->LOG);
    QCOMPARE(Form->LOG->count(), 1);
  }

  // Shown while the list is open, named by its field when nothing else names it.
  void aListSaysWhetherItIsOpenAndFallsBackToItsTextForAName() {
    TComboBox Bare(Form.get());
    Bare.addItem("QX-7");
    Bare.addItem("A-8");
    Bare.setGeometry(600, 10, 100, 21);
    Bare.show();
    QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(&Bare);
    QCOMPARE(Face->text(QAccessible::Name), QString("QX-7"));
    QVERIFY(Face->state().collapsed && !Face->state().expanded);
    Bare.showPopup();
    QTRY_VERIFY(Bare.view()->isVisible());
    QVERIFY(Face->state().expanded && !Face->state().collapsed);
    Bare.hidePopup();
    QTRY_VERIFY(!Bare.view()->isVisible());
    QVERIFY(!Face->state().expanded);
  }

  // The list's selected entry is the field's: after arrows on the closed list,
  // and after Escape from the open one with another entry under the cursor.
  void theListsSelectedEntryIsTheOneTheFieldShows() {
    Fake.SetCrates({{"QX-1", 30, 1}, {"A-2", 10, 2}, {"QX-3", 31, 2}});
    Form->Button1Click();
    Form->ComboBox1->setFocus();
    QAccessibleInterface* List = QAccessible::queryAccessibleInterface(Form->ComboBox1)->child(0);
    const auto Selected = [List] {
      QStringList Names;
      for (int I = 0; I < List->childCount(); ++I)
        if (List->child(I)->state().selected) Names << List->child(I)->text(QAccessible::Name);
      return Names;
    };
    QCOMPARE(Selected(), QStringList{"QX-1"});
    Press(Qt::Key_Down);
    QCOMPARE(Form->ComboBox1->currentText(), QString("A-2"));
    QCOMPARE(Selected(), QStringList{"A-2"});
    Press(Qt::Key_F4);
    QTRY_VERIFY(Form->ComboBox1->view()->isVisible());
    Press(Qt::Key_Down);
    QCOMPARE(Selected(), QStringList{"QX-3"});  // under the cursor while open
    Press(Qt::Key_Escape);
    QTRY_VERIFY(!Form->ComboBox1->view()->isVisible());
    QCOMPARE(Form->ComboBox1->currentText(), QString("A-2"));
    QTRY_COMPARE(Selected(), QStringList{"A-2"});
  }

  // A screen reader's bridge holds each key press and gives it back as a new
  // event, which Qt turns into a second shortcut override: the popup, which
  // picks on the override, would pick twice for one Enter or keypad Enter.
  void oneEnterInTheOpenListPicksOnceWhenTheKeyComesBack_data() {
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("Modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  }

  void oneEnterInTheOpenListPicksOnceWhenTheKeyComesBack() {
    QFETCH(int, Key);
    QFETCH(int, Modifiers);
    const auto Enter = static_cast<Qt::Key>(Key);
    const auto With = static_cast<Qt::KeyboardModifiers>(Modifiers);
    Fake.SetCrates({{"QX-1", 30, 1}, {"A-2", 10, 2}});
    Form->Button1Click();
    Form->ComboBox1->setFocus();
    Press(Qt::Key_F4);
    QTRY_VERIFY(Form->ComboBox1->view()->isVisible());
    QWidget* Target = QApplication::activePopupWidget()->focusWidget();
    QVERIFY(Target);
    Press(Qt::Key_Down);
    const int Opens = Fake.Count(EZmk::Open);
    Press(Enter, With);
    QTRY_VERIFY(!Form->ComboBox1->view()->isVisible());
    QCOMPARE(Fake.Count(EZmk::Open), Opens + 1);
    QCoreApplication::postEvent(Target, new QKeyEvent(QEvent::KeyPress, Enter, With));
    QCoreApplication::postEvent(Target, new QKeyEvent(QEvent::KeyRelease, Enter, With));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(Fake.Count(EZmk::Open), Opens + 1);
    // A real second pick still closes and reopens.
    Form->ComboBox1->showPopup();
    QTRY_VERIFY(Form->ComboBox1->view()->isVisible());
    Press(Enter, With);
    QTRY_VERIFY(!Form->ComboBox1->view()->isVisible());
    QCOMPARE(Fake.Count(EZmk::Open), Opens + 2);
    QCOMPARE(Form->LOG->findItems("Закрыт ранее открытый крейт A-2", Qt::MatchExactly).size(), 1);
  }

  // What one event-loop turn logs is told to a screen reader as one
  // notification of the status bar (spoken wherever the focus is), each line
  // once, in order, a scan's total first; the counters are not; nothing while
  // another window is the active one.
  void eachTurnsLinesAreToldOnceInOneNotification() {
    if (!Listen()) {
      if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QFAIL("accessibility is off");
      QSKIP("no accessibility on this platform: with_atspi.sh runs it on X");
    }
    Fake.SetCrates({{"QX-1", 30, 1}, {"A-2", 10, 2}, {"DEAD", 31, 2, -9}});
    int First = Form->LOG->count();
    Form->Button1Click();
    QCOMPARE(Notifications(), QStringList());  // once control is back in the event loop
    QTRY_COMPARE(Notifications(),
                 QStringList{"Всего крейтов: 3\nНашёлся крейт: QX-1\nНашёлся крейт: A-2\n"
                             "Нашёлся крейт: DEAD"});
    QCOMPARE(LinesFrom(Form->LOG, First).last(), QString("Всего крейтов: 3"));
    Sent.clear();
    First = Form->LOG->count();
    Form->ComboBox1Change();  // opens QX-1
    Fake.SetMarkCounters((1u << 16) | 5u);
    Form->Timer1Timer();
    QCOMPARE(Form->Edit1->text(), QString("5"));
    Form->Button5Click();
    Form->ComboBox1->setCurrentIndex(2);
    Form->ComboBox1Change();  // closes it, and DEAD does not open
    QCOMPARE(Form->LOG->count() - First, 7);
    QTRY_COMPARE(Notifications(), QStringList{LinesFrom(Form->LOG, First).join('\n')});

    QWidget Other;
    Other.setGeometry(0, 0, 100, 100);
    Other.show();
    Other.activateWindow();
    QTRY_VERIFY(Other.isActiveWindow() && !Form->isActiveWindow());
    Sent.clear();
    First = Form->LOG->count();
    Form->Button1Click();
    QCOMPARE(Form->LOG->count() - First, 4);
    QTest::qWait(50);
    QCOMPARE(Notifications(), QStringList());

    Form->activateWindow();
    QTRY_VERIFY(Form->isActiveWindow());
    Sent.clear();
    Form->Add("again");
    QTRY_COMPARE(Notifications(), QStringList{"again"});
  }

  // Lines logged faster than a reader reads them wait for its read of the
  // last notification and go together in the next: a flood of 10,000 lines,
  // ten a turn, is a few notifications, each still readable at the end, and
  // together every line once, in order.
  void aFloodIsAFewNotificationsAllStillReadable() {
    if (!Listen()) {
      if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QFAIL("accessibility is off");
      QSKIP("no accessibility on this platform: with_atspi.sh runs it on X");
    }
    // A reader that reads a notification only a while after it is shown.
    Reading = false;
    QStringList Wanted;
    for (int Line = 0; Line < 10'000; ++Line) {
      Wanted << QString("line %1").arg(Line);
      Form->Add(Wanted.last().toStdString());
      if (Line % 10 == 9) QApplication::processEvents();
    }
    QList<QAccessible::Id> Shown = NotificationIds();
    QVERIFY2(Shown.size() <= 3, qPrintable(QString::number(Shown.size())));
    QStringList Heard;
    for (int Read = 0; Read < 20 && Heard.size() < Wanted.size(); ++Read) {
      // Each read lets the next notification go.
      for (QAccessible::Id Id : std::as_const(Shown)) {
        QAccessibleInterface* Face = QAccessible::accessibleInterface(Id);
        QVERIFY2(Face && Face->isValid(), "a notification was gone before it was read");
      }
      Heard.clear();
      for (QAccessible::Id Id : std::as_const(Shown))
        Heard << QAccessible::accessibleInterface(Id)->text(QAccessible::Name).split('\n');
      QApplication::processEvents();
      Shown = NotificationIds();
    }
    QCOMPARE(Heard, Wanted);
    QVERIFY2(Shown.size() < 50, qPrintable(QString::number(Shown.size())));
    Reading = true;
  }

  // The operator's next key: what a reader has not read yet of the earlier
  // action is silent, so that the new action's lines replace it; the new
  // lines are said. A key the accessibility bridge gives back is no new key.
  void aKeySilencesWhatAReaderHasNotReadYet() {
    if (!Listen()) {
      if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QFAIL("accessibility is off");
      QSKIP("no accessibility on this platform: with_atspi.sh runs it on X");
    }
    Reading = false;
    Fake.SetCrates({{"QX-1", 30, 1}});
    Form->Button1->setFocus();
    // Keys as the window system gives them, time-stamped.
    const auto Key = [this](ulong Stamp) {
      for (QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent Event(Type, Qt::Key_Space, Qt::NoModifier, " ");
        Event.setTimestamp(Stamp);
        QApplication::sendEvent(Form->Button1, &Event);
      }
    };
    Key(1000);
    QTRY_COMPARE(NotificationIds().size(), 1);
    const QAccessible::Id Earlier = NotificationIds().first();
    // The same key given back by the accessibility bridge (no time stamp) silences nothing.
    QKeyEvent Copy(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(Form->Button1, &Copy);
    QCOMPARE(QAccessible::accessibleInterface(Earlier)->text(QAccessible::Name),
             QString("Всего крейтов: 1\nНашёлся крейт: QX-1"));
    Key(1100);
    QAccessibleInterface* Face = QAccessible::accessibleInterface(Earlier);
    QVERIFY(Face && Face->isValid());
    QCOMPARE(Face->text(QAccessible::Name), QString());  // read late: nothing to say
    QTRY_COMPARE(NotificationIds().size(), 2);
    Reading = true;
    QCOMPARE(QAccessible::accessibleInterface(NotificationIds().last())->text(QAccessible::Name),
             QString("Всего крейтов: 1\nНашёлся крейт: QX-1"));
  }

  // With a screen reader, the bridge holds each key back and gives it to the
  // program later, unstamped, in order: keys pressed faster than the program
  // acts on them are heard as the last one's lines alone (all in the log).
  void keysFasterThanTheProgramAreHeardAsTheLastOnesLines() {
    if (!Listen()) {
      if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QFAIL("accessibility is off");
      QSKIP("no accessibility on this platform: with_atspi.sh runs it on X");
    }
    Fake.SetCrates({{"QX-1", 30, 1}});
    Form->Button1->setFocus();
    QApplication::processEvents();
    Sent.clear();
    const int First = Form->LOG->count();
    for (ulong Stamp : {1000ul, 1100ul, 1200ul}) {
      QKeyEvent Override(QEvent::ShortcutOverride, Qt::Key_Space, Qt::NoModifier, " ");
      Override.setTimestamp(Stamp);
      QApplication::sendEvent(Form->Button1, &Override);
    }
    for (int Given = 0; Given < 3; ++Given) {
      for (QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent Back(Type, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(Form->Button1, &Back);
      }
      QApplication::processEvents();
    }
    QCOMPARE(Form->LOG->count() - First, 6);
    QTRY_COMPARE(Notifications(), QStringList{"Всего крейтов: 1\nНашёлся крейт: QX-1"});
    QTest::qWait(100);
    QCOMPARE(Notifications().size(), 1);
  }

  // The log's menu from the keyboard gives the focus back to the log, as a
  // screen reader hears it, once its item has cleared the log.
  void clearingTheLogFromItsMenuTellsTheFocusBackOnTheLog() {
    if (!Listen()) {
      if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QFAIL("accessibility is off");
      QSKIP("no accessibility on this platform: with_atspi.sh runs it on X");
    }
    Form->Add("line");
    TabTo(Form->LOG);
    Press(Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(Form->PopupMenu1->isVisible());
    Sent.clear();
    Press(Qt::Key_Return);
    QTRY_VERIFY(!Form->PopupMenu1->isVisible());
    QCOMPARE(Form->LOG->count(), 0);
    const auto Focused = [] {
      for (const TSent& What : Sent)
        if (What.Type == QAccessible::Focus) return What.Object;
      return static_cast<QObject*>(nullptr);
    };
    QCOMPARE(Focused(), static_cast<QObject*>(Form->LOG));
    // ...and that it is empty now.
    QTRY_COMPARE(Notifications(), QStringList{"Журнал пуст"});
    QCOMPARE(QAccessible::queryAccessibleInterface(Form->LOG)->childCount(), 0);
  }

  // The tick sets a counter only when its value changed (a screen reader
  // speaks every set), and still replaces what the operator typed there.
  void theCountersAreSetOnlyWhenTheirValueChanges() {
    Fake.SetCrates({{"QX-1", 30, 1}});
    Form->Button1Click();
    Form->ComboBox1Change();  // opens the selected crate
    QVERIFY(Form->Edit1->isVisible());
    int Sets = 0;
    connect(Form->Edit1, &QLineEdit::textChanged, this, [&Sets] { ++Sets; });
    connect(Form->Edit2, &QLineEdit::textChanged, this, [&Sets] { ++Sets; });
    Fake.SetMarkCounters((2u << 16) | 7u);
    Form->Timer1Timer();
    QCOMPARE(Sets, 2);
    // Setting the same text again emits no textChanged, but a screen reader
    // hears it, and it moves the cursor to the end.
    Form->Edit1->setCursorPosition(0);
    for (int I = 0; I < 5; ++I) Form->Timer1Timer();
    QCOMPARE(Sets, 2);
    QCOMPARE(Form->Edit1->cursorPosition(), 0);
    Fake.SetMarkCounters((2u << 16) | 8u);
    Form->Timer1Timer();
    QCOMPARE(Sets, 3);
    QCOMPARE(Form->Edit1->text(), QString("8"));
    Form->Edit1->setFocus();
    TypeText(Form->Edit1, "55");
    QCOMPARE(Form->Edit1->text(), QString("855"));
    Form->Timer1Timer();
    QCOMPARE(Form->Edit1->text(), QString("8"));
    QCOMPARE(Form->Edit2->text(), QString("2"));
  }

  // What a screen reader reads or asks of the window, open lists included,
  // changes nothing: no change signal, no library call, no log line.
  void readingTheWholeTreeChangesNothing() {
    Fake.SetCrates({{"QX-1", 30, 1}, {"A-2", 10, 2}});
    Form->Button1Click();
    Form->ComboBox1Change();
    int Changes = 0;
    for (TComboBox* Combo : Form->findChildren<TComboBox*>())
      connect(Combo, &TComboBox::Changed, this, [&Changes] { ++Changes; });
    const auto Calls = [this] {
      int All = 0;
      for (EZmk F :
           {EZmk::Init, EZmk::Open, EZmk::Close, EZmk::GetCrates, EZmk::GetCrateInfo, EZmk::Config,
            EZmk::StartSecondMark, EZmk::StopSecondMark, EZmk::MakeStartMark})
        All += Fake.Count(F);
      return All;
    };
    const int Before = Calls();
    const int Lines = Form->LOG->count();
    std::function<void(QAccessibleInterface*, int)> Read = [&](QAccessibleInterface* Face,
                                                               int Depth) {
      QVERIFY(Face && Face->isValid());
      for (QAccessible::Text Kind :
           {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
        (void)Face->text(Kind);
      (void)Face->state();
      (void)Face->rect();
      (void)Face->relations();
      if (QAccessibleActionInterface* Actions = Face->actionInterface())
        for (const QString& Action : Actions->actionNames())
          (void)Actions->localizedActionName(Action);
      if (QAccessibleTextInterface* Text = Face->textInterface()) {
        (void)Text->text(0, Text->characterCount());
        (void)Text->cursorPosition();
      }
      if (QAccessibleTableInterface* Table = Face->tableInterface()) {
        (void)Table->selectedRows();
        (void)Table->selectedCells();
        for (int Row = 0; Row < Table->rowCount(); ++Row) (void)Table->isRowSelected(Row);
      }
      if (Depth < 8)
        for (int I = 0; I < Face->childCount(); ++I) Read(Face->child(I), Depth + 1);
    };
    Read(QAccessible::queryAccessibleInterface(Form.get()), 0);
    Form->ComboBox1->showPopup();
    QTRY_VERIFY(Form->ComboBox1->view()->isVisible());
    Read(QAccessible::queryAccessibleInterface(Form->ComboBox1), 0);
    Read(QAccessible::queryAccessibleInterface(Form->ComboBox1->view()), 0);
    Form->ComboBox1->hidePopup();
    QCoreApplication::processEvents();
    QCOMPARE(Changes, 0);
    QCOMPARE(Calls(), Before);
    QCOMPARE(Form->LOG->count(), Lines);
  }

  void aWholeSessionFromTheKeyboardAlone() {
    Form->QX_PAN->hide();
    TMouseWatch Mouse;
    qApp->installEventFilter(&Mouse);
    Fake.SetCrates({{"A-1", 10, 1}, {"QX-2", 30, 2}});

    QCOMPARE(QApplication::focusWidget(), Form->Button1);
    Press(Qt::Key_Space);  // scan
    QCOMPARE(Form->ComboBox1->count(), 2);
    TabTo(Form->ComboBox1);
    PickInPopup(Qt::Key_Down, 1);  // Alt+Down, Down, Enter: the QX crate
    QCOMPARE(std::string(Fake.Last(EZmk::Open)->Serial.c_str()), std::string("QX-2"));
    QVERIFY(Form->QX_PAN->isVisible());

    TabTo(Form->ComboBox4);
    PickInPopup(Qt::Key_F4, 3);  // DEF_VAL
    TabTo(Form->CheckBox1, true);
    Press(Qt::Key_Space);
    TabTo(Form->Button5, true);
    Press(Qt::Key_Space);
    const TZmkCall* Config = Fake.Last(EZmk::Config);
    QVERIFY(Config);
    QCOMPARE(int(Config->Config.UserIO[2]), 3);
    QCOMPARE(int(Config->Config.DigOutEn), 1);

    TabTo(Form->ComboBox8);
    PickInPopup(Qt::Key_F4, 5);  // MARK_INTERNAL
    TabTo(Form->Button2, true);
    Press(Qt::Key_Space);
    QCOMPARE(Fake.Last(EZmk::StartSecondMark)->Source, 5);

    TabTo(Form->LOG);
    QVERIFY(Form->LOG->count() > 0);
    Press(Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(Form->PopupMenu1->isVisible());
    Press(Qt::Key_Return);
    QTRY_VERIFY(!Form->PopupMenu1->isVisible());
    QCOMPARE(Form->LOG->count(), 0);

    Form->Add("again");
    Press(Qt::Key_Menu);
    QTRY_VERIFY(Form->PopupMenu1->isVisible());
    Press(Qt::Key_Return);
    QTRY_COMPARE(Form->LOG->count(), 0);

    qApp->removeEventFilter(&Mouse);
    QCOMPARE(Mouse.Events, 0);
  }
};

QX_QTEST_MAIN(TAccessibilityTest)

#include "accessibility_test.moc"
