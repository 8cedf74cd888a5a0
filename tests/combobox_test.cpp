// TComboBox: completion, selection index -1, and a change signal only for the operator.
#include "ui/combobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "qttest.h"

// What a widget showed the moment another one was hidden.
class THideWatch : public QObject {
 public:
  // The parameter hides the member of the same name, so the move takes from the parameter. No
  // parent is set; Qt drops the filter when the watch is destroyed.
  THideWatch(QWidget* Watched, std::function<void()> Seen) : Seen(std::move(Seen)) {
    Watched->installEventFilter(this);
  }

 protected:
  // A filter runs before the widget handles the event, and the base call returns false, so the
  // hide goes on as usual.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Hide) Seen();
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::function<void()> Seen;
};

// Each test function, and each row of a data-driven one, gets a fresh window from init, so indexes
// and change counts start from the same point.
class TComboBoxTest : public QObject {
  Q_OBJECT

 private:
  QWidget* Window = nullptr;
  TComboBox* Combo = nullptr;
  QLineEdit* Focus = nullptr;
  // Created at the end of init, so filling the list there is not counted.
  QSignalSpy* Changes = nullptr;

  // The tests count on one change per character typed: "qx-2" gives 4.
  void Type(const QString& Text) { TypeText(Combo, Text); }

  // Delta is in Qt's wheel units, 120 to a notch, negative towards the end of the list. sendEvent
  // delivers straight to the combo before returning, whatever has the focus.
  void Wheel(int Delta) {
    const QPointF At(5, 5);
    QWheelEvent Event(At, Combo->mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Combo, &Event);
  }

 private slots:
  void init() {
    Window = new QWidget;
    Combo = new TComboBox(Window);
    Combo->addItems({"QX-10", "QX-1", "qx-2", "A-2", "ЦЕХ-5", ""});
    Combo->setCurrentIndex(-1);     // an empty field to type into
    Focus = new QLineEdit(Window);  // somewhere to move the focus to
    Focus->move(0, 40);
    Window->show();
    QVERIFY(QTest::qWaitForWindowActive(Window));
    Combo->setFocus();
    Changes = new QSignalSpy(Combo, &TComboBox::Changed);
  }

  // The spy goes before the combo it watches; the window then deletes the combo and the line edit
  // as its children.
  void cleanup() {
    delete Changes;
    delete Window;
  }

  void typingCompletesToTheFirstEntryRegardlessOfCase() {
    Type("q");
    QCOMPARE(Combo->currentIndex(), 0);
    QCOMPARE(Combo->lineEdit()->text(), QString("QX-10"));
    // The completed part is selected so that the next key replaces it.
    QCOMPARE(Combo->lineEdit()->selectedText(), QString("X-10"));
    QCOMPARE(Changes->count(), 1);
  }

  void typingOnReplacesTheCompletedPart() {
    Type("qx-2");
    QCOMPARE(Combo->currentIndex(), 2);
    QCOMPARE(Combo->lineEdit()->text(), QString("qx-2"));
    QCOMPARE(Combo->lineEdit()->selectedText(), QString());
    // Every key counts, even while the index stays: q, x and - leave it at 0, then 2 moves it to
    // 2.
    QCOMPARE(Changes->count(), 4);
  }

  void cyrillicTextCompletesToo() {
    Type("цех");
    QCOMPARE(Combo->currentIndex(), 4);
    QCOMPARE(Combo->lineEdit()->text(), QString("ЦЕХ-5"));
  }

  void textWithNoMatchingEntryStaysAsTypedWithNothingSelected() {
    Type("qz");
    QCOMPARE(Combo->currentIndex(), -1);
    // The capital Q is left from completing "q" to "QX-10"; z then replaced the selected "X-10".
    QCOMPARE(Combo->lineEdit()->text(), QString("Qz"));
    QCOMPARE(Combo->count(), 6);
    QCOMPARE(Changes->count(), 2);
  }

  void deletingNeverCompletes() {
    Type("a");
    QCOMPARE(Combo->lineEdit()->text(), QString("A-2"));
    QTest::keyClick(Combo, Qt::Key_Backspace);  // removes the completed part
    QCOMPARE(Combo->lineEdit()->text(), QString("A"));
    // The index still follows the text by prefix, only the field is not filled in: "A" finds entry
    // 3.
    QCOMPARE(Combo->currentIndex(), 3);
    QTest::keyClick(Combo, Qt::Key_Backspace);
    QCOMPARE(Combo->lineEdit()->text(), QString());
    // An emptied field means no selection, although entry 5 is itself an empty text.
    QCOMPARE(Combo->currentIndex(), -1);
    Type("A-2");
    QTest::keyClick(Combo, Qt::Key_Home);
    QTest::keyClick(Combo, Qt::Key_Delete);
    QCOMPARE(Combo->lineEdit()->text(), QString("-2"));
    QCOMPARE(Combo->currentIndex(), -1);
    // One for a, two for the Backspaces, three for A-2 and one for Delete; Home only moves the
    // cursor.
    QCOMPARE(Changes->count(), 1 + 2 + 3 + 1);
  }

  void enterFocusOutAndPopupChangeNothing_data() {
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<int>("Backspaces");
    QTest::addColumn<int>("Index");
    QTest::addColumn<QString>("Text");
    QTest::newRow("no match") << "zz" << 0 << -1 << "zz";
    // The Backspace takes off the selected "-10", leaving a prefix that equals no entry.
    QTest::newRow("prefix of an entry") << "qx" << 1 << 0 << "QX";
    // The first entry starting with "QX-1" is "QX-10"; a later one is "QX-1" exactly.
    QTest::newRow("exact text of a later entry") << "qx-1" << 1 << 0 << "QX-1";
  }

  void enterFocusOutAndPopupChangeNothing() {
    QFETCH(QString, Typed);
    QFETCH(int, Backspaces);
    QFETCH(int, Index);
    QFETCH(QString, Text);
    Type(Typed);
    for (int I = 0; I < Backspaces; ++I) QTest::keyClick(Combo, Qt::Key_Backspace);
    QCOMPARE(Combo->currentIndex(), Index);
    QCOMPARE(Combo->lineEdit()->text(), Text);
    // The rows arrive here with different counts, so the check below is against this one.
    const int Before = Changes->count();

    QTest::keyClick(Combo, Qt::Key_Return);
    QTest::keyClick(Combo, Qt::Key_Enter);
    Focus->setFocus();
    QTRY_VERIFY(Focus->hasFocus());
    Combo->setFocus();
    Combo->showPopup();
    QTRY_VERIFY(Combo->view()->isVisible());
    QTest::keyClick(Combo->view(), Qt::Key_Escape);
    QTRY_VERIFY(!Combo->view()->isVisible());

    // In the last row, a lookup by exact text on Enter or focus loss would move the index from 0
    // to 1.
    QCOMPARE(Combo->currentIndex(), Index);
    QCOMPARE(Combo->lineEdit()->text(), Text);
    QCOMPARE(Combo->count(), 6);
    QCOMPARE(Changes->count(), Before);
  }

  void theWheelStepsOnlyTheFocusedListOneEntryANotch() {
    // The wheel never gives the list the focus, so over it unfocused...
    QVERIFY((Combo->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
    Combo->setCurrentIndex(0);
    Focus->setFocus();
    // From entry 0 this is the turn that could move the selection; the upward one has nowhere to
    // go.
    Wheel(-120);
    Wheel(120 * 3);
    QCOMPARE(Combo->currentIndex(), 0);
    QCOMPARE(Combo->lineEdit()->text(), QString("QX-10"));
    QCOMPARE(Changes->count(), 0);
    // ...and focused: one change a notch, half notches add up.
    Combo->setFocus();
    Wheel(-120);
    QCOMPARE(Combo->currentIndex(), 1);
    QCOMPARE(Combo->lineEdit()->text(), QString("QX-1"));
    QCOMPARE(Changes->count(), 1);
    Wheel(-60);
    QCOMPARE(Changes->count(), 1);
    Wheel(-60);
    QCOMPARE(Combo->currentIndex(), 2);
    QCOMPARE(Changes->count(), 2);
    Wheel(120 * 5);  // past the first entry: it stays there
    QCOMPARE(Combo->currentIndex(), 0);
    // Two more changes, from 2 to 1 and from 1 to 0; the other three notches emit nothing.
    QCOMPARE(Changes->count(), 4);
  }

  void theWheelOverTheFocusedEmptyListChangesNothing() {
    // The crate selector before a scan, or after one that found nothing.
    Combo->clear();
    Combo->setEditText("QX");
    Combo->setFocus();
    // Checked after every turn, so that a turn the other way cannot undo a wrong step and hide it.
    for (const int Delta : {120, -120, 120 * 3, -120 * 3}) {
      Wheel(Delta);
      QCOMPARE(Combo->currentIndex(), -1);
      QCOMPARE(Combo->lineEdit()->text(), QString("QX"));
      QCOMPARE(Changes->count(), 0);
    }
  }

  void arrowKeysPick() {
    Combo->setCurrentIndex(0);
    QTest::keyClick(Combo, Qt::Key_Down);
    QCOMPARE(Combo->currentIndex(), 1);
    QCOMPARE(Combo->lineEdit()->text(), QString("QX-1"));
    QTest::keyClick(Combo, Qt::Key_Up);
    QCOMPARE(Combo->currentIndex(), 0);
    QCOMPARE(Changes->count(), 2);
  }

  void pickingFromTheListAlsoTheSelectedEntryAndAnEmptyOne_data() {
    QTest::addColumn<int>("Row");
    QTest::newRow("another entry") << 3;
    // Picking what is already selected still counts as one change, though the index does not move.
    QTest::newRow("the selected entry") << 0;
    // Index 5 is expected here, not the -1 that an emptied field gives.
    QTest::newRow("the empty entry") << 5;
  }

  void pickingFromTheListAlsoTheSelectedEntryAndAnEmptyOne() {
    QFETCH(int, Row);
    Combo->setCurrentIndex(0);
    Combo->showPopup();
    QTRY_VERIFY(Combo->view()->isVisible());
    Combo->view()->setCurrentIndex(Combo->model()->index(Row, 0));
    // The entry's text is in the field before the popup hides (a screen
    // reader then says it once, with the list), and the change comes after.
    QString AtHide = "(not hidden)";
    // Both start values mean "never hidden": an empty text would pass for the empty entry, and 0
    // is the expected count.
    qsizetype ChangesAtHide = -1;
    // Declared after the variables its callback writes, so it is destroyed before them.
    const THideWatch Watch(Combo->view(), [&] {
      AtHide = Combo->lineEdit()->text();
      ChangesAtHide = Changes->count();
    });
    QTest::keyClick(Combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!Combo->view()->isVisible());
    QCOMPARE(AtHide, Combo->itemText(Row));
    QCOMPARE(ChangesAtHide, 0);
    QCOMPARE(Combo->currentIndex(), Row);
    QCOMPARE(Combo->lineEdit()->text(), Combo->itemText(Row));
    QCOMPARE(Changes->count(), 1);
  }

  void programChangesEmitNothing() {
    Combo->setCurrentIndex(2);
    Combo->setEditText("anything");
    Combo->setCurrentIndex(-1);
    Combo->clear();
    Combo->setEditText("НЕТ КРЕЙТОВ");
    Combo->addItem("S-1");
    Combo->addItems({"S-2", "S-3"});
    Combo->setCurrentIndex(0);
    Combo->setCurrentText("S-3");
    // One check covers all the calls above, since the spy only adds up.
    QCOMPARE(Changes->count(), 0);
  }

  void listShowsEightEntriesAndNeverInserts() {
    QCOMPARE(Combo->maxVisibleItems(), 8);
    // With no QCompleter attached, the completion tested above is the combo's own work.
    QVERIFY(Combo->completer() == nullptr);
    // By default an editable QComboBox adds the typed text to its list on Enter.
    QCOMPARE(Combo->insertPolicy(), QComboBox::NoInsert);
  }
};

QX_QTEST_MAIN(TComboBoxTest)

#include "combobox_test.moc"
