// The main window against the scripted fake library: start, scan, selection,
// log, and the synchronisation panel with its commands and counters.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#if QT_CONFIG(process)
#include <QProcess>
#endif
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

#include "fakezmk.h"
#include "qttest.h"
#include "ui/busyinput.h"
#include "ui/qx_synch.h"
#include "ui/textfit.h"

namespace {

// Tests pick these by row, so the order is part of their meaning: rows 0 and 2 open and show the
// panel, row 1 opens and hides it, and row 3 fails to open with -3, the number that then appears
// in the log.
const std::vector<TFakeCrate> Crates = {
    {"QX-1", 30, 1}, {"A-2", 10, 2}, {"QX-3", 31, 2}, {"BAD-4", 30, 1, -3}};

// Copies the rows top to bottom, so one comparison checks text, order and number of lines
// together.
QStringList LogLines(const QListWidget* Log) {
  QStringList Lines;
  for (int I = 0; I < Log->count(); ++I) Lines << Log->item(I)->text();
  return Lines;
}

}  // namespace

// Each private slot is a test that Qt Test runs between init() and cleanup(), once per data row
// where a _data slot exists. A test drives a real window with mouse and key events or direct
// handler calls. It then reads the outcome from the widgets and from the calls the fake library
// recorded. Scan() and Pick() bring the window to a known state first; Pick() needs a scan before
// it, since it chooses by row.
class TFormTest : public QObject {
  Q_OBJECT

 private:
  // Owned here and replaced before every test. Some tests also replace it midway to pass in their
  // own clock; make_unique builds the new window before the old one is destroyed.
  std::unique_ptr<TForm1> Form;
  // One fake shared by all tests, so its scripts, counters and recorded calls outlive a window and
  // have to be reset in init().
  TFakeZmk& Fake = TFakeZmk::Get();

  // Scans the fake's crates and forgets the scan's calls and lines.
  void Scan() {
    Fake.SetCrates(Crates);
    QTest::mouseClick(Form->Button1, Qt::LeftButton);
    // Drops the scan's own Init, Open, GetCrates and Close, so that a later Last(Open) or call
    // count speaks only of what the test did itself.
    Fake.Calls.clear();
    Form->N1Click();
  }

  // Picks entry Row of the selector as the operator does, from its list.
  void Pick(int Row) {
    TComboBox* Combo = Form->ComboBox1;
    Combo->showPopup();
    // Runs the event loop until the list is up, since the key below is sent to that list. On a
    // timeout the macro returns from Pick() only: the test is marked failed, but its caller goes
    // on.
    QTRY_VERIFY(Combo->view()->isVisible());
    Combo->view()->setCurrentIndex(Combo->model()->index(Row, 0));
    // Return in the open list counts as a choice by the user even when the row is already the
    // current one. That matters after a scan, which leaves row 0 current but unopened.
    QTest::keyClick(Combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!Combo->view()->isVisible());
  }

  // After Scan() an empty string means that nothing was opened since. The null check turns a
  // missing call into a failed comparison instead of a crash.
  std::string OpenedSerial() const {
    const TZmkCall* Open = Fake.Last(EZmk::Open);
    return Open ? std::string(Open->Serial.c_str()) : std::string();
  }

 private slots:
  void init() {
    // Reset comes before the window is built, so a library call made by the constructor would stay
    // on record for the test to see.
    Fake.Reset();
    Form = std::make_unique<TForm1>();
    Form->show();
    // Without an active window QApplication::focusWidget() is null, and the tests of focus and
    // keys would fail for no reason of their own.
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
  }

  // Destroys the window and its running timer while the fake is still in this test's state, before
  // the next init() resets it.
  void cleanup() { Form.reset(); }

  void startsWithEverythingEmptyAndCallsNoLibraryFunction() {
    QTest::qWait(250);                                         // a couple of the timer's own ticks
    for (int Tick = 0; Tick < 3; ++Tick) Form->Timer1Timer();  // and surely some
    QVERIFY(Fake.Calls.empty());
    QCOMPARE(Form->LOG->count(), 0);
    QCOMPARE(Form->ComboBox1->count(), 0);
    QCOMPARE(Form->ComboBox1->currentText(), QString());
    QCOMPARE(Form->ComboBox1->currentIndex(), -1);
    QVERIFY(Form->QX_PAN->isHidden());
    QCOMPARE(Form->StatusBar1->currentMessage(), QString());
    QCOMPARE(Form->Edit1->text(), QString("0"));
    QCOMPARE(Form->Edit2->text(), QString("0"));
    // Focus starts on the scan button, so Enter pressed right after start begins a scan.
    QCOMPARE(QApplication::focusWidget(), Form->Button1);
    QVERIFY(Form->Timer1->isActive());
    QCOMPARE(Form->Timer1->interval(), 100);
  }

  // Five buttons with two keys each make ten rows, named for example "Button1 Enter" and "Button1
  // keypad Enter".
  void enterAndKeypadEnterPressTheFocusedButton_data() {
    QTest::addColumn<QString>("Button");
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("Modifiers");
    QTest::addColumn<QString>("Call");
    // Call is the first library function the button leads to. For Button1 that is Init, the first
    // of the scan's four calls.
    const struct {
      const char* Button;
      const char* Call;
    } Buttons[] = {{"Button1", "Init"},
                   {"Button5", "Config"},
                   {"Button2", "StartSecondMark"},
                   {"Button3", "StopSecondMark"},
                   {"Button4", "MakeStartMark"}};
    for (const auto& B : Buttons) {
      QTest::addRow("%s Enter", B.Button) << B.Button << int(Qt::Key_Return) << 0 << B.Call;
      // The keypad key differs twice from the main one: its code is Key_Enter, not Key_Return, and
      // it carries KeypadModifier. A handler that accepts only an empty modifier set would miss
      // it.
      QTest::addRow("%s keypad Enter", B.Button)
          << B.Button << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << B.Call;
    }
  }

  void enterAndKeypadEnterPressTheFocusedButton() {
    QFETCH(QString, Button);
    QFETCH(int, Key);
    QFETCH(int, Modifiers);
    QFETCH(QString, Call);
    // A hidden widget cannot take the focus, and four of the five buttons sit on the panel, which
    // is hidden at start.
    Form->QX_PAN->show();
    // Looked up by object name, so renaming a button's object breaks the row even if the member
    // keeps its name.
    auto* Target = Form->findChild<QPushButton*>(Button);
    QVERIFY(Target);
    Target->setFocus();
    QCOMPARE(QApplication::focusWidget(), Target);
    QTest::keyClick(Target, Qt::Key(Key), Qt::KeyboardModifiers(Modifiers));
    QVERIFY(!Fake.Calls.empty());
    // Only the first call is compared, because Button1 goes on to make more.
    QCOMPARE(QString(ZmkName(Fake.Calls[0].Function)), Call);
  }

  // Enter with Ctrl, Shift, Alt or Meta is another key; held down, it clicks
  // once, as Space does.
  void enterClicksOnlyUnmodifiedAndOncePerPress_data() {
    // Repeats is the number of auto-repeat presses sent between the first press and the release;
    // Clicks is how many clicks the whole sequence must give.
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("Modifiers");
    QTest::addColumn<int>("Repeats");
    QTest::addColumn<int>("Clicks");
    const int Keypad = Qt::KeypadModifier;
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << 0;
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 0 << 0;
    QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << 0 << 0;
    QTest::newRow("Meta+Enter") << int(Qt::Key_Return) << int(Qt::MetaModifier) << 0 << 0;
    QTest::newRow("Ctrl+keypad Enter")
        << int(Qt::Key_Enter) << int(Keypad | Qt::ControlModifier) << 0 << 0;
    // One press, five repeats and one release are seven events, yet a single click.
    QTest::newRow("Enter held") << int(Qt::Key_Return) << 0 << 5 << 1;
    QTest::newRow("keypad Enter held") << int(Qt::Key_Enter) << Keypad << 5 << 1;
  }

  void enterClicksOnlyUnmodifiedAndOncePerPress() {
    QFETCH(int, Key);
    QFETCH(int, Modifiers);
    QFETCH(int, Repeats);
    QFETCH(int, Clicks);
    Form->QX_PAN->show();
    // Button4 makes one MakeStartMark call per click, so the number of calls is the number of
    // clicks.
    Form->Button4->setFocus();
    QCOMPARE(QApplication::focusWidget(), Form->Button4);
    const auto Mods = Qt::KeyboardModifiers(Modifiers);
    // Press and release are sent apart, unlike with keyClick(), so that the repeats can go between
    // them as they do while a key is held.
    QTest::sendKeyEvent(QTest::Press, Form->Button4, Qt::Key(Key), QString(), Mods);
    // The keyboard's own repeat, as the window system marks it.
    for (int I = 0; I < Repeats; ++I) {
      // The last argument marks the event as auto-repeat. Without it these would be five fresh
      // presses, and more than one click would be right.
      QKeyEvent Again(QEvent::KeyPress, Key, Mods, QString(), true);
      QApplication::sendEvent(Form->Button4, &Again);
    }
    QTest::sendKeyEvent(QTest::Release, Form->Button4, Qt::Key(Key), QString(), Mods);
    // Counted after the release, so a click made on either edge of the key is seen.
    QCOMPARE(Fake.Count(EZmk::MakeStartMark), Clicks);
  }

  // Run on several screens (see CMakeLists.txt): the frame lies within the
  // available area, at 235, 220 where it fits there; the window keeps its
  // designed size along a side where the framed window fits, else the frame
  // starts at the area's edge and spans it, but for the few units a scaled
  // screen keeps free for rounding.
  void windowOpensWithinTheScreen() {
    const QRect Area = Form->screen()->availableGeometry();
    const QRect Outer = Form->frameGeometry();
    // What the window manager adds around the client area, zero where it draws no frame. Whether
    // the window fits is decided with it included.
    const QSize Frame = Outer.size() - Form->size();
    // At a device pixel ratio of 1 the geometry must match exactly; any other ratio gets 3 units
    // for rounding.
    const int Slack = Form->screen()->devicePixelRatio() == 1 ? 0 : 3;
    // Checks one axis. With no margins or slack and an area starting at 0, a width of 1920 holds
    // 235 + 862 = 1097, so both size and start are exact. At 1024 the 862 still fits but 1097 does
    // not, so only the size and staying inside are asked. At 800 the start must be 0 and the
    // length at least 800.
    const auto Side = [Slack](int Start, int Length, int Client, int Designed, int Margins,
                              int Wanted, int AreaStart, int AreaLength) {
      QVERIFY(Start >= AreaStart && Start + Length <= AreaStart + AreaLength);
      if (Designed + Margins + Slack <= AreaLength) {
        QCOMPARE(Client, Designed);
        if (Wanted + Length + Slack <= AreaStart + AreaLength) QCOMPARE(Start, Wanted);
      } else {
        QCOMPARE(Start, AreaStart);
        QVERIFY(Length >= AreaLength - Slack);
      }
    };
    Side(Outer.x(), Outer.width(), Form->width(), 862, Frame.width(), 235, Area.x(), Area.width());
    // A failing QVERIFY inside the lambda returns from the lambda only, so the test has to stop
    // here by itself before it checks the other axis.
    if (QTest::currentTestFailed()) return;
    Side(Outer.y(), Outer.height(), Form->height(), 613, Frame.height(), 220, Area.y(),
         Area.height());
    // Written on success too, so the output of each run tells which screen size it covered.
    qInfo("screen %dx%d, frame %dx%d at %d,%d", Area.width(), Area.height(), Outer.width(),
          Outer.height(), Outer.x(), Outer.y());
  }

  // Run with the default fonts and with DejaVu alone (see CMakeLists.txt):
  // every control shows its text whole in its own box, and no two overlap.
  void noTextIsClippedOrCovered() {
    // Two serials of 16 characters, one of them all wide letters, put the selector under its
    // heaviest load before the measuring starts.
    Fake.SetCrates({{"QXD-TCP-00000042", 31, 2}, {"QX-1", 30, 1}, {"WWWWWWWWWWWWWWWW", 30, 1}});
    Form->Button1Click();
    Form->QX_PAN->show();
    QStringList Faults;
    for (QWidget* Parent :
         {static_cast<QWidget*>(Form->Panel1), static_cast<QWidget*>(Form->QX_PAN)}) {
      // Direct children only: the line edit inside an editable combo box is judged through its
      // combo, not as a control of its own.
      const auto Controls = Parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
      for (QWidget* Control : Controls) {
        const QFontMetrics Metrics(Control->font());
        // Stays 0 for a kind of control that none of the branches knows, which then passes the
        // width check.
        int Widest = 0;
        if (auto* Combo = qobject_cast<QComboBox*>(Control)) {
          // All the entries are measured, not just the current one, since any of them may be
          // chosen later.
          for (int I = 0; I < Combo->count(); ++I)
            Widest = std::max(Widest, Metrics.horizontalAdvance(Combo->itemText(I)));
        } else if (auto* Button = qobject_cast<QAbstractButton*>(Control)) {
          Widest = Metrics.horizontalAdvance(Button->text());
        } else if (auto* Label = qobject_cast<QLabel*>(Control)) {
          Widest = Metrics.horizontalAdvance(Label->text());
        } else if (qobject_cast<QLineEdit*>(Control)) {
          Widest = Metrics.horizontalAdvance("65535");  // the widest count
        }
        // The text's room as the style lays the control out.
        const int Room = TextRoom(Control);
        if (Widest > Room)
          Faults << QString("%1: text %2 px in %3 px")
                        .arg(Control->objectName())
                        .arg(Widest)
                        .arg(Room);
        // And as the stock widgets judge it themselves: a field shows each of
        // its texts without scrolling; labels, check boxes and buttons ask for
        // no more than they have.
        QStringList Shown;
        // Only an editable combo box has a line edit; for the others Shown stays empty and the
        // scrolling check does not apply.
        if (auto* Combo = qobject_cast<QComboBox*>(Control); Combo && Combo->lineEdit())
          for (int I = 0; I < Combo->count(); ++I) Shown << Combo->itemText(I);
        if (qobject_cast<QLineEdit*>(Control)) Shown << "65535";
        // The field that really draws the text: the combo's inner editor, the control itself if it
        // is a line edit, or null for labels and buttons, which skips the block.
        if (QLineEdit* Edit = qobject_cast<QComboBox*>(Control)
                                  ? qobject_cast<QComboBox*>(Control)->lineEdit()
                                  : qobject_cast<QLineEdit*>(Control)) {
          // Trying out texts must not look like typing, which in the selector can pick a crate.
          // Both objects are silenced until the block ends, so putting the old text back is
          // covered as well.
          const QSignalBlocker Quiet(Control), QuietEdit(Edit);
          const QString Before = Edit->text();
          for (const QString& Text : Shown) {
            Edit->setText(Text);
            if (!ShowsWhole(Edit))
              Faults << QString("%1: %2 scrolls").arg(Control->objectName(), Text);
          }
          Edit->setText(Before);
        }
        if ((qobject_cast<QLabel*>(Control) || qobject_cast<QCheckBox*>(Control) ||
             qobject_cast<QPushButton*>(Control)) &&
            Control->sizeHint().width() > Control->width())
          Faults << QString("%1: wants %2 px, has %3")
                        .arg(Control->objectName())
                        .arg(Control->sizeHint().width())
                        .arg(Control->width());
        // Comparing the names reports each overlapping pair once instead of once from either side.
        for (QWidget* Other : Controls)
          if (Other != Control && Other->objectName() < Control->objectName() &&
              Other->geometry().intersects(Control->geometry()))
            Faults << QString("%1 overlaps %2").arg(Control->objectName(), Other->objectName());
      }
    }
    // Faults are gathered over both parents and shown together, so one run with a new font lists
    // every control that needs attention.
    QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join("; ")));
  }

  // The panel leaves its frame unstroked only where a repaint cannot reach
  // it: any pixel near its edges, repainted alone, is what a full paint gives,
  // but for the interior's fill (the commonest colour there), which the box
  // leaves to the window when only its interior is repainted.
  void theFrameIsRepaintedWhereverARepaintReachesIt() {
    Form->QX_PAN->show();
    QGroupBox* Box = Form->QX_PAN;
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    // Paints just the given region onto magenta, so a pixel the box does not paint stays magenta.
    // render() puts the region's top left corner at the target offset; with that corner as the
    // offset, pixel 5,90 of the box lands at 5,90 of the image and the two renderings can be
    // compared by the same coordinates.
    const auto Render = [&](const QRegion& Region) {
      QImage Image(Box->size(), QImage::Format_ARGB32_Premultiplied);
      Image.fill(Qt::magenta);
      Box->render(&Image, Region.boundingRect().topLeft(), Region);  // where it was
      return Image;
    };
    // The reference: what every pixel looks like when the whole box is painted at once.
    const QImage Full = Render(QRegion(Box->rect()));
    const int W = Box->width(), H = Box->height();
    QList<QPoint> Near;
    // Seven lines of 32 pixels, 224 points in all: inwards from the middle of each edge, down from
    // the top at an eighth of the width, and diagonally from two opposite corners. They cross the
    // frame straight and at its corners.
    for (int D = 0; D < 32; ++D)
      Near << QPoint(D, H / 2) << QPoint(W - 1 - D, H / 2) << QPoint(W / 2, H - 1 - D)
           << QPoint(W / 2, D) << QPoint(W / 8, D) << QPoint(D, D) << QPoint(W - 1 - D, H - 1 - D);
    QHash<QRgb, int> Colours;
    // operator[] inserts a missing colour with 0, so the first sighting counts as 1.
    for (const QPoint& At : Near) ++Colours[Full.pixel(At)];
    QVERIFY(Colours.size() >= 3);  // the pixels looked at hold the frame, not a plain fill
    // The interior's colour is taken from the picture rather than from the palette: the key whose
    // count is largest among the sampled points.
    const QRgb Fill =
        std::max_element(Colours.keyValueBegin(), Colours.keyValueEnd(), [](auto A, auto B) {
          return A.second < B.second;
        })->first;
    QStringList Faults;
    // Each point that is not plain fill is painted again as a region of one pixel. If the box
    // skipped its frame for so small a region, the pixel would be magenta or bare background and
    // differ from the full paint.
    for (const QPoint& At : Near)
      if (Full.pixel(At) != Fill &&
          Render(QRegion(QRect(At, QSize(1, 1)))).pixel(At) != Full.pixel(At))
        Faults << QString("%1,%2").arg(At.x()).arg(At.y());
    QVERIFY2(Faults.isEmpty(), qPrintable("not repainted at " + Faults.join(' ')));
  }

  // Serials of 16 wide letters, Latin and Cyrillic: the selector narrows its
  // font after the scan so that each shows whole, judged by its own field.
  void everyListedSerialShowsWholeInTheSelector() {
    // Serials are single-byte text: in Windows-1251 the byte D9 is Щ, so 16 such bytes are 16
    // letters. The short QX-1 comes first and is the one shown after the scan, so the fit has to
    // take in entries that are not on display.
    Fake.SetCrates({{"QX-1", 30, 1},
                    {"WWWWWWWWWWWWWWWW", 31, 2},
                    {std::string(16, '\xD9'), 30, 1},  // Щ
                    {"MMMMMMMMMMMMMMMM", 10, 1}});
    QTest::mouseClick(Form->Button1, Qt::LeftButton);
    TComboBox* Combo = Form->ComboBox1;
    QCOMPARE(Combo->count(), 4);
    QVERIFY(QApplication::focusWidget() != Combo);  // no cursor in the pictures
    QLineEdit* Edit = Combo->lineEdit();
    // Without the narrower font the widest would not fit.
    QVERIFY(QFontMetrics(Form->font()).horizontalAdvance(Combo->itemText(1)) > Edit->width());
    // Every entry is put into the field in turn, and the failures are reported together by their
    // serials.
    QStringList Clipped;
    for (int I = 0; I < Combo->count(); ++I) {
      // Silenced for the same reason as in noTextIsClippedOrCovered: setting the text must not
      // select or open a crate.
      const QSignalBlocker Quiet(Combo), QuietEdit(Edit);
      Edit->setText(Combo->itemText(I));
      if (!ShowsWhole(Edit)) Clipped << Combo->itemText(I);
    }
    QVERIFY2(Clipped.isEmpty(), qPrintable("clipped: " + Clipped.join(", ")));
  }

  void windowHasItsCaptionPlaceFontAndComponents() {
    QCOMPARE(Form->objectName(), QString("Form1"));
    QCOMPARE(Form->windowTitle(), QString("ZMK-QX_SYNCH"));
    // The exact place and size need an area of at least 1097 by 833, plus any window frame.
    // Smaller screens are the business of windowOpensWithinTheScreen.
    QCOMPARE(Form->pos(), QPoint(235, 220));
    QCOMPARE(Form->size(), QSize(862, 613));
    QCOMPARE(Form->font().pixelSize(), 11);
    // "MS Sans Serif" exists only on Windows; here its like, and only families
    // that can be found, so that none is looked up in vain.
#ifdef Q_OS_WIN
    QCOMPARE(Form->font().families(),
             (QStringList{"Microsoft Sans Serif", "Tahoma", "MS Sans Serif"}));
#else
    QCOMPARE(Form->font().families(), (QStringList{"Liberation Sans", "DejaVu Sans"}));
#endif
    QCOMPARE(Form->backgroundRole(), QPalette::Button);
    QCOMPARE(Form->Button1->text(), QString("Od"));
    QCOMPARE(Form->N1->text(), QString("Очистить!"));
    QCOMPARE(Form->QX_PAN->title(), QString("ZMK-QX  Синхронизация"));
    QVERIFY(Form->StatusBar1->isSizeGripEnabled());

    // The class is tested with inherits(), so a subclass such as TComboBox passes as QComboBox.
    // The lookup is for QObject because the action and the timer are not widgets.
    const struct {
      const char* Name;
      const char* Class;
    } Components[] = {
        {"Panel1", "QFrame"},         {"Button1", "QPushButton"}, {"ComboBox1", "QComboBox"},
        {"StatusBar1", "QStatusBar"}, {"LOG", "QListWidget"},     {"QX_PAN", "QGroupBox"},
        {"PopupMenu1", "QMenu"},      {"N1", "QAction"},          {"Timer1", "QTimer"}};
    for (const auto& C : Components) {
      QObject* Child = Form->findChild<QObject*>(C.Name);
      QVERIFY2(Child, C.Name);
      QVERIFY2(Child->inherits(C.Class), C.Name);
    }
  }

  // The strip takes 49 at the top and the status bar 19 at the bottom, so the log is 613 - 49 - 19
  // = 545 high, or 700 - 68 = 632. With the panel shown the log starts at 561 and gets the rest of
  // the width: 862 - 561 = 301, or 1000 - 561 = 439.
  void alignedComponentsShareTheClientArea_data() {
    QTest::addColumn<bool>("PanelShown");
    QTest::addColumn<QSize>("Client");
    QTest::addColumn<QRect>("Log");
    QTest::newRow("panel hidden") << false << QSize(862, 613) << QRect(0, 49, 862, 545);
    QTest::newRow("panel shown") << true << QSize(862, 613) << QRect(561, 49, 301, 545);
    QTest::newRow("resized, hidden") << false << QSize(1000, 700) << QRect(0, 49, 1000, 632);
    QTest::newRow("resized, shown") << true << QSize(1000, 700) << QRect(561, 49, 439, 632);
  }

  void alignedComponentsShareTheClientArea() {
    QFETCH(bool, PanelShown);
    QFETCH(QSize, Client);
    QFETCH(QRect, Log);
    Form->QX_PAN->setVisible(PanelShown);
    Form->resize(Client);
    // The layout follows the resize through events, so the first comparison waits; once the log is
    // in place the others can be compared at once.
    QTRY_COMPARE(Form->LOG->geometry(), Log);
    QCOMPARE(Form->Panel1->geometry(), QRect(0, 0, Client.width(), 49));
    QCOMPARE(Form->StatusBar1->geometry(), QRect(0, Client.height() - 19, Client.width(), 19));
    if (PanelShown) QCOMPARE(Form->QX_PAN->geometry(), QRect(0, 49, 561, Log.height()));
    // The controls on the strip keep their places at both window widths.
    QCOMPARE(Form->Button1->geometry(), QRect(16, 8, 121, 25));
    QCOMPARE(Form->ComboBox1->geometry(), QRect(152, 12, 145, 21));
  }

  // Only the panel's visibility changes: the window keeps its size, also
  // narrower than the panel, and the log may shrink to nothing.
  void showingThePanelNeverResizesTheWindow() {
    // 400 is less than the panel's 561, so a layout that insisted on the panel's width would have
    // to widen the window.
    Form->resize(400, 500);
    QTRY_COMPARE(Form->size(), QSize(400, 500));
    Scan();
    Pick(0);  // QX-1
    QVERIFY(Form->QX_PAN->isVisible());
    // Gives a pending layout request the chance to resize the window before the size is checked;
    // without it the check could pass too early.
    QApplication::processEvents();
    QCOMPARE(Form->size(), QSize(400, 500));
    // The minimum must stay small while the panel is visible, or the resize to 300 below would be
    // refused.
    QVERIFY(Form->minimumWidth() < 400);
    Form->resize(300, 500);
    QTRY_COMPARE(Form->size(), QSize(300, 500));
    // The panel keeps its full 561 and is cut off by the window's edge rather than squeezed.
    QCOMPARE(Form->QX_PAN->geometry(), QRect(0, 49, 561, 500 - 49 - 19));
    // Nothing of the log lies under the panel.
    QVERIFY2(
        Form->LOG->width() == 0 || Form->LOG->x() >= 561,
        qPrintable(QString("log at x %1, %2 wide").arg(Form->LOG->x()).arg(Form->LOG->width())));
    QCOMPARE(Form->StatusBar1->width(), 300);
  }

  void scanThatFindsNothingShowsNoCratesAndSelectsNothing() {
    Fake.SetCrates({});
    // Watches the selector's own signal, to show that filling or emptying the list by a scan does
    // not pass for a choice by the operator.
    QSignalSpy Changes(Form->ComboBox1, &TComboBox::Changed);
    QTest::mouseClick(Form->Button1, Qt::LeftButton);
    QCOMPARE(LogLines(Form->LOG), QStringList{"Всего крейтов: 0"});
    QCOMPARE(Form->ComboBox1->count(), 0);
    QCOMPARE(Form->ComboBox1->currentIndex(), -1);
    // The notice stands only in the text field. It is not an entry, which is why the count is 0
    // and the index -1, and it cannot be picked from the list.
    QCOMPARE(Form->ComboBox1->currentText(), QString("НЕТ КРЕЙТОВ"));
    QCOMPARE(Changes.count(), 0);
  }

  void scanFillsTheSelectorAndOpensNothing() {
    // A leftover entry that the scan has to remove: it replaces the list and does not append to
    // it.
    Form->ComboBox1->addItem("OLD");
    Fake.SetCrates(Crates);
    QSignalSpy Changes(Form->ComboBox1, &TComboBox::Changed);
    QTest::mouseClick(Form->Button1, Qt::LeftButton);
    QStringList Entries;
    for (int I = 0; I < Form->ComboBox1->count(); ++I) Entries << Form->ComboBox1->itemText(I);
    QCOMPARE(Entries, (QStringList{"QX-1", "A-2", "QX-3", "BAD-4"}));
    QCOMPARE(Form->ComboBox1->currentIndex(), 0);
    QCOMPARE(Form->ComboBox1->currentText(), QString("QX-1"));
    // QX-1 becomes current without a Changed signal, so it is shown but not opened until the
    // operator picks it.
    QCOMPARE(Changes.count(), 0);
    // The only Open here belongs to the scan itself and is closed again; none follows for the
    // crate on show.
    QCOMPARE(Fake.CallNames(), (std::vector<std::string>{"Init", "Open", "GetCrates", "Close"}));
    // Four crates give five lines, while an empty scan gives just the one with the total.
    QCOMPARE(Form->LOG->count(), 5);
    QVERIFY(Form->QX_PAN->isHidden());
  }

  void pickingAQxCrateShowsThePanelAndANonQxOneHidesIt() {
    Scan();
    Pick(2);
    QCOMPARE(OpenedSerial(), std::string("QX-3"));
    QVERIFY(Form->QX_PAN->isVisible());
    QTRY_COMPARE(Form->LOG->geometry(), QRect(561, 49, 301, 545));
    // Compared as the whole log, since Scan() emptied it: opening a crate writes these four lines
    // and no more.
    QCOMPARE(LogLines(Form->LOG), (QStringList{"Крейт QX-3 открылся", "Информация о крейте:",
                                               "Тип Крейта: ZMK-D", "Интерфейс :TCP/IP"}));
    // From row 2 one step up is row 1, A-2, which opens at once with no list dropped down.
    QTest::keyClick(Form->ComboBox1, Qt::Key_Up);  // the keyboard picks too
    QCOMPARE(OpenedSerial(), std::string("A-2"));
    QVERIFY(Form->QX_PAN->isHidden());
    // With the panel gone the log takes back its 561 units of width.
    QTRY_COMPARE(Form->LOG->geometry(), QRect(0, 49, 862, 545));
  }

  void failedOpenLeavesThePanelAsItWas() {
    Scan();
    Pick(0);
    QVERIFY(Form->QX_PAN->isVisible());
    // The failing crate is tried once with the panel visible and once with it hidden. The panel's
    // state must come from the last crate that did open, not from the name of the one that failed.
    Pick(3);
    QCOMPARE(LogLines(Form->LOG).last(), QString("Крейт неоткрылся, ошибка -3"));
    QVERIFY(Form->QX_PAN->isVisible());
    // The selector goes on showing the crate that could not be opened; it does not jump back to
    // the previous one.
    QCOMPARE(Form->ComboBox1->currentText(), QString("BAD-4"));
    Pick(1);
    QVERIFY(Form->QX_PAN->isHidden());
    Pick(3);
    QVERIFY(Form->QX_PAN->isHidden());
  }

  void typingOpensTheCompletedCrateAndTextMatchingNothingOpensNothing() {
    Scan();
    Form->ComboBox1->setFocus();
    // With the old text selected, the letter typed next replaces it instead of being added to
    // QX-1.
    Form->ComboBox1->lineEdit()->selectAll();
    // A small "a" is completed to A-2, so matching ignores case. The completed entry counts as
    // chosen and is opened straight away.
    TypeText(Form->ComboBox1, "a");
    QCOMPARE(Form->ComboBox1->currentText(), QString("A-2"));
    QCOMPARE(OpenedSerial(), std::string("A-2"));
    Fake.Calls.clear();
    const int Lines = Form->LOG->count();
    TypeText(Form->ComboBox1, "z");  // replaces the completed part: "az" matches nothing
    QCOMPARE(Form->ComboBox1->currentIndex(), -1);
    // The capital A comes from the entry completed before and stays when the rest is replaced.
    QCOMPARE(Form->ComboBox1->currentText(), QString("Az"));
    // An index of -1 opens nothing and logs nothing, so a serial half typed does no harm.
    QVERIFY(Fake.Calls.empty());
    QCOMPARE(Form->LOG->count(), Lines);
  }

  void clearingTheLogChangesNothingElse() {
    Scan();
    Pick(0);
    // Gives the counter field a value other than its initial 0, so that a field wiped along with
    // the log would be noticed.
    Fake.SetMarkCounters(7);
    Form->Timer1Timer();
    QVERIFY(Form->LOG->count() > 0);
    // Counted rather than cleared, so the check below finds that the menu command adds no call to
    // those already made.
    const auto Calls = Fake.Calls.size();

    // Sent to the viewport, because in a scrolling view it is the viewport and not the list itself
    // that receives mouse events.
    QContextMenuEvent Menu(QContextMenuEvent::Mouse, QPoint(20, 20),
                           Form->LOG->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(Form->LOG->viewport(), &Menu);
    QTRY_VERIFY(Form->PopupMenu1->isVisible());
    // Down highlights the first entry and Return triggers it, so the command is reached the way an
    // operator without a mouse would reach it.
    QTest::keyClick(Form->PopupMenu1, Qt::Key_Down);
    QTest::keyClick(Form->PopupMenu1, Qt::Key_Return);
    QTRY_VERIFY(!Form->PopupMenu1->isVisible());

    QCOMPARE(Form->LOG->count(), 0);
    QCOMPARE(Fake.Calls.size(), Calls);
    QCOMPARE(Form->ComboBox1->currentText(), QString("QX-1"));
    QVERIFY(Form->QX_PAN->isVisible());
    // The timer goes on ticking during the waits above, but it reads the same 7 again.
    QCOMPARE(Form->Edit1->text(), QString("7"));
    Form->N1Click();  // an empty log stays empty
    QCOMPARE(Form->LOG->count(), 0);
  }

  void addingALineKeepsTheSelectionAndTheScrollPosition() {
    // Far more lines than the log can show, so the scroll bar has a range and a jump to the end
    // would be visible.
    for (int I = 0; I < 200; ++I) Form->Add("line " + std::to_string(I));
    Form->LOG->setCurrentRow(50);
    Form->LOG->scrollToItem(Form->LOG->item(50), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    // Read after the events have run, when the scroll position has settled; the comparison below
    // depends on this value.
    const int Scroll = Form->LOG->verticalScrollBar()->value();
    Form->Add("Крейт X открылся");
    QApplication::processEvents();
    QCOMPARE(Form->LOG->count(), 201);
    QCOMPARE(Form->LOG->item(200)->text(), QString("Крейт X открылся"));
    QCOMPARE(Form->LOG->currentRow(), 50);
    QCOMPARE(Form->LOG->selectedItems().size(), 1);
    QCOMPARE(Form->LOG->selectedItems().first()->text(), QString("line 50"));
    // The new line lands at row 200, out of sight, and the view must not follow it: the operator
    // may be reading older lines.
    QCOMPARE(Form->LOG->verticalScrollBar()->value(), Scroll);
    QCOMPARE(Form->LOG->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!Form->LOG->isSortingEnabled());
  }

  void keyboardOrderRunsThroughTheStripTheLogAndThePanel() {
    Form->QX_PAN->show();
    // The full round of Tab, ending where it began. Edit2 is left out because it is disabled and
    // cannot take the focus.
    const char* Order[] = {"Button1",   "ComboBox1", "LOG",       "Button2",   "Button4",
                           "Button5",   "ComboBox2", "ComboBox3", "CheckBox1", "ComboBox6",
                           "ComboBox7", "ComboBox8", "ComboBox9", "ComboBox4", "ComboBox5",
                           "Edit1",     "Button3",   "Button1"};
    Form->Button1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Form->Button1);
    for (const char* Name : Order) {
      // The comparison comes before the Tab, so the last entry, Button1, proves that the round
      // closes after Button3.
      QCOMPARE(QApplication::focusWidget()->objectName(), QString(Name));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    Form->QX_PAN->hide();
    // With the panel hidden the log is the last stop, and Tab goes from it straight back to the
    // first button.
    Form->LOG->setFocus();
    QTest::keyClick(Form->LOG, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form->Button1);
  }

  void closingWithACrateOpenCallsNoLibraryFunction() {
    Scan();
    Pick(0);
    // Makes sure a crate really is open; otherwise the test would pass without showing anything.
    QVERIFY(Fake.OpenedRecord);
    const auto Calls = Fake.Calls.size();
    Form->close();
    // Destroyed here and not left to cleanup(), so that calls from the destructor are included in
    // the count. The later reset of an empty pointer does nothing.
    Form.reset();
    QCOMPARE(Fake.Calls.size(), Calls);
  }

  // A listing that takes 3 s (the window's clock is the test's): the wait
  // cursor while it runs and not after; a click on Od stamped during it,
  // delivered only after it as the window system delivers it, scans no
  // second time; a click stamped after it does.
  void aClickOnOdDuringASlowScanDoesNotScanAgain() {
    auto* Busy = Form->findChild<TBusyInput*>();
    QVERIFY(Busy);
    int64_t Now = 1000;
    // Replaces the window's clock, so a listing can last 3000 ms without any waiting.
    Busy->SetClock([&Now] { return Now; });
    const QPoint Centre = Form->Button1->rect().center();
    // Stamp is the event's time on the window system's clock, which has another origin than Now.
    // Later chooses between a click delivered at once and one that waits in the queue until the
    // event loop runs.
    const auto Click = [&](ulong Stamp, bool Later) {
      for (const QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Buttons are given as Qt reports them: the left one is still down in the press event and
        // already up in the release event.
        auto* Event = new QMouseEvent(
            Type, QPointF(Centre), QPointF(Form->Button1->mapToGlobal(Centre)), Qt::LeftButton,
            Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        Event->setTimestamp(Stamp);
        if (Later) {
          // postEvent() takes over the event and deletes it after delivery, so it must not be
          // deleted here. sendEvent() does not, hence the delete in the other branch.
          QCoreApplication::postEvent(Form->Button1, Event);
        } else {
          QApplication::sendEvent(Form->Button1, Event);
          delete Event;
        }
      }
    };
    Fake.SetCrates(Crates);
    bool WaitCursor = false;
    // The stamps begin at 500000 while Now begins at 1000, so only the lengths of time can be
    // matched. The listing lasts 3000, up to stamp 503000: the click at 501500 falls inside it and
    // is dropped, the one at 503001 falls after it and counts.
    const ulong Start = 500000;
    // Runs inside the library call, while the window is busy, and is the only place where the wait
    // cursor can be observed.
    Fake.DuringCall = [&](EZmk Function) {
      if (Function != EZmk::GetCrates) return;
      WaitCursor = QApplication::overrideCursor() &&
                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      // Moves the clock on by the 3 s that the listing is meant to take.
      Now += 3000;
      Click(Start + 1500, true);
    };
    Click(Start, false);
    QCOMPARE(Fake.Count(EZmk::GetCrates), 1);
    QVERIFY(WaitCursor);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Only now is the queued click delivered, with its old stamp. The count that stays at 1 on the
    // next line is the point of the test.
    QCoreApplication::processEvents();
    QCOMPARE(Fake.Count(EZmk::GetCrates), 1);
    QCOMPARE(Form->ComboBox1->count(), int(Crates.size()));

    // Removed first, or the second scan would queue one more click and move the clock again.
    Fake.DuringCall = nullptr;
    Click(Start + 3001, false);
    QCOMPARE(Fake.Count(EZmk::GetCrates), 2);
  }

  // The same with real X input (on Xvfb: form_clicks_during_a_scan_under_x):
  // an operator's two more clicks on Od while a listing takes its time reach
  // the window after it, stamped by the X server, and scan no second time.
  void realClicksOnOdDuringASlowScanDoNotScanAgain() {
#if QT_CONFIG(process)
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X server: tests/xvfb.sh");
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    // Moves the real pointer, since xdotool clicks wherever it stands. The wait after it makes
    // sure the window has noticed.
    QCursor::setPos(Form->Button1->mapToGlobal(Form->Button1->rect().center()));
    QTRY_VERIFY(Form->Button1->underMouse());
    // Waits for xdotool to finish; a missing program or a non-zero exit code gives false and so
    // fails the test rather than passing for a click.
    const auto Click = [](int Times) {
      return QProcess::execute("xdotool", {"click", "--repeat", QString::number(Times), "--delay",
                                           "200", "1"}) == 0;
    };
    Fake.SetCrates(Crates);
    bool WaitCursor = false;
    bool Clicked = false;
    Fake.DuringCall = [&](EZmk Function) {
      // Only the first listing is disturbed; the scan made by the last click should run through
      // without further clicks.
      if (Function != EZmk::GetCrates || Fake.Count(EZmk::GetCrates) > 1) return;
      WaitCursor = QApplication::overrideCursor() &&
                   QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      // The window's thread is held inside the library call here, so both clicks reach the X
      // server while the window cannot process them.
      Clicked = Click(2);
      // Keeps the listing going a little after the clicks, so their stamps lie well within it.
      QThread::msleep(300);
    };
    QVERIFY(Click(1));
    // The event loop run by this wait delivers the click and carries out the whole scan, so
    // Clicked and WaitCursor are set by the time they are checked.
    QTRY_COMPARE(Fake.Count(EZmk::GetCrates), 1);
    QVERIFY(Clicked);
    QVERIFY(WaitCursor);
    QTest::qWait(1000);  // the clicks made during the listing are delivered by now
    QCOMPARE(Fake.Count(EZmk::GetCrates), 1);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(Click(1));
    QTRY_COMPARE(Fake.Count(EZmk::GetCrates), 2);
#else
    QSKIP("needs an X server and xdotool");
#endif
  }

  void anEscapingExceptionIsShownAndTheWindowGoesOn() {
    Fake.SetCrates(Crates);
    // Applies to one call only: the second scan at the end of the test goes through.
    Fake.ThrowOnNext = EZmk::GetCrates;
    QString Shown;
    // Has to be set before the click. The message box holds up mouseClick() until it is closed,
    // and this timer fires in the box's own event loop. If no box appears, Shown stays empty and
    // the comparison below fails.
    QTimer::singleShot(0, this, [&] {
      if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Shown = Box->text();
        // Ends the box's loop, without which the test would never get past the click.
        Box->accept();
      }
    });
    QTest::mouseClick(Form->Button1, Qt::LeftButton);
    QCOMPARE(Shown, QString("library failure"));
    QCOMPARE(Form->ComboBox1->count(), 0);  // that scan ended where it failed
    QTest::mouseClick(Form->Button1, Qt::LeftButton);
    // The exception left the window in working order: the same button now lists all four crates.
    QCOMPARE(Form->ComboBox1->count(), 4);
  }

  // --- the synchronisation panel ---

  void panelControlsHaveTheirPlacesTextsAndSettings() {
    const struct {
      const char* Name;
      QRect Place;
      const char* Text;
    } Controls[] = {
        {"Label1", {24, 40, 25, 13}, "I/O 0"},
        {"CheckBox1", {288, 72, 73, 17}, "DIGOUT_EN"},
        {"Label2", {24, 88, 25, 13}, "I/O 1"},
        {"Label3", {24, 136, 25, 13}, "I/O 2"},
        {"Label4", {24, 184, 25, 13}, "I/O 3"},
        {"Button5", {88, 248, 401, 25}, "Прописать конфигурацию пинов"},
        {"Label6", {104, 320, 88, 13}, "Метки СЕКУНДА"},
        {"Label5", {352, 320, 73, 13}, "Метки СТАРТ:"},
        {"Button2", {88, 384, 161, 25}, "Запустить Секудные метки"},
        {"Button4", {344, 384, 161, 25}, "Метка СТАРТ"},
        {"Button3", {88, 424, 161, 25}, "Остановить Метки "},
        {"Label7", {21, 483, 92, 24}, "SECONDS"},
        {"Edit1", {120, 480, 121, 33}, "0"},
        {"Label8", {317, 483, 74, 24}, "STARTS"},
        {"Edit2", {400, 480, 121, 32}, "0"},
        {"ComboBox2", {96, 40, 145, 21}, "ВХОД        DIG_IN1"},
        {"ComboBox3", {96, 88, 145, 21}, "ВХОД        DIG_IN1"},
        {"ComboBox4", {96, 136, 145, 21}, "ВХОД        DIG_IN1"},
        {"ComboBox5", {96, 184, 145, 21}, "ВХОД        DIG_IN1"},
        {"ComboBox6", {384, 72, 145, 21}, "DIGOUT  const  LOW"},
        {"ComboBox7", {384, 120, 145, 21}, "DIGOUT  const  LOW"},
        {"ComboBox8", {88, 344, 161, 21}, "MARK_OFF"},
        {"ComboBox9", {344, 344, 161, 21}, "MARK_OFF"},
    };
    // The table has 23 entries too, so a control added to the panel without a line in the table is
    // noticed here.
    QCOMPARE(Form->QX_PAN->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 23);
    for (const auto& C : Controls) {
      auto* W = Form->QX_PAN->findChild<QWidget*>(C.Name, Qt::FindDirectChildrenOnly);
      QVERIFY2(W, C.Name);
      QCOMPARE(W->pos(), C.Place.topLeft());
      // Every control keeps its size: a wider fallback font is narrowed instead.
      QCOMPARE(W->size(), C.Place.size());
      // The controls share no text property, so each kind is tried in turn. QAbstractButton covers
      // both the push buttons and the check box.
      QString Text;
      if (auto* L = qobject_cast<QLabel*>(W)) Text = L->text();
      if (auto* B = qobject_cast<QAbstractButton*>(W)) Text = B->text();
      if (auto* E = qobject_cast<QLineEdit*>(W)) Text = E->text();
      if (auto* L = qobject_cast<QComboBox*>(W)) Text = L->currentText();
      QCOMPARE(Text, QString::fromUtf8(C.Text));
    }
    for (QWidget* Large : {static_cast<QWidget*>(Form->Label7), static_cast<QWidget*>(Form->Label8),
                           static_cast<QWidget*>(Form->Edit1), static_cast<QWidget*>(Form->Edit2)})
      QCOMPARE(Large->font().pixelSize(), 21);
    QCOMPARE(Form->Button5->font().pixelSize(), 11);
    // Edit1 can take the focus and typing, while Edit2 is disabled. The keyboard order and the
    // overwriting of typed text in countersFollowTheOpenCrate rest on this difference.
    QVERIFY(Form->Edit1->isEnabled());
    QVERIFY(!Form->Edit1->isReadOnly());
    QVERIFY(!Form->Edit2->isEnabled());
    QVERIFY(!Form->CheckBox1->isChecked());
  }

  void panelListsHoldTheirEntriesInOrder() {
    // Order matters more than wording: the position of an entry is the number sent to the library,
    // so inserting or moving one would change what is written to the crate.
    const QStringList UserIO = {"ВХОД        DIG_IN1", "ВХОД        DIG_IN2", "ВЫХОД     DIGOUT...",
                                "DEF_VAL  (DIGOUT).."};
    // Thirteen entries, of which indexes 9 to 12 are blank but can still be selected and sent.
    const QStringList DigOut = {"DIGOUT  const  LOW",
                                "DIGOUT  coust   HI",
                                "DIGOUT  to USERIO0",
                                "DIGOUT  to USERIO1",
                                "DIGOUT  to DIGIN1",
                                "DIGOUT  to DIGIN2",
                                "DIGOUT  START    OUT",
                                "DIGOUT  SECOND OUT",
                                "DEFAULT (const LOW)",
                                "",
                                "",
                                "",
                                ""};
    // Eleven entries: index 0 turns the marks off, 5 is the internal source, and 6 to 10 are
    // blank.
    const QStringList Marks = {"MARK_OFF",
                               "MARK_EXT_DIGIN1_RISE",
                               "MARK_EXT_DIGIN1_FALL",
                               "MARK_EXT_DIGIN2_RISE",
                               "MARK_EXT_DIGIN2_FALL",
                               "MARK_INTERNAL",
                               "",
                               "",
                               "",
                               "",
                               ""};
    // Eight lists share three sets of entries, so the sets are held by pointer.
    const std::pair<TComboBox*, const QStringList*> Lists[] = {
        {Form->ComboBox2, &UserIO}, {Form->ComboBox3, &UserIO}, {Form->ComboBox4, &UserIO},
        {Form->ComboBox5, &UserIO}, {Form->ComboBox6, &DigOut}, {Form->ComboBox7, &DigOut},
        {Form->ComboBox8, &Marks},  {Form->ComboBox9, &Marks}};
    for (const auto& [List, Entries] : Lists) {
      QStringList Actual;
      for (int I = 0; I < List->count(); ++I) Actual << List->itemText(I);
      QCOMPARE(Actual, *Entries);
      QCOMPARE(List->currentIndex(), 0);
      QCOMPARE(List->maxVisibleItems(), 8);
    }
  }

  void writePinConfigSendsTheSelectionIndexes_data() {
    // Both columns hold the same numbers on purpose: an index goes out as it is, with no
    // translation, and a ticked check box goes out as 1.
    QTest::addColumn<QList<int>>("Indexes");  // ComboBox2..7, then the check box
    QTest::addColumn<QList<int>>("Words");
    QTest::newRow("all first entries")
        << QList<int>{0, 0, 0, 0, 0, 0, 0} << QList<int>{0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("I/O 2 DEF_VAL, DIGOUT 1 SECOND OUT, enabled")
        << QList<int>{0, 0, 3, 0, 0, 7, 1} << QList<int>{0, 0, 3, 0, 0, 7, 1};
    QTest::newRow("last empty DIGOUT entry")
        << QList<int>{1, 2, 3, 0, 12, 8, 0} << QList<int>{1, 2, 3, 0, 12, 8, 0};
  }

  void writePinConfigSendsTheSelectionIndexes() {
    QFETCH(QList<int>, Indexes);
    QFETCH(QList<int>, Words);
    TComboBox* Lists[] = {Form->ComboBox2, Form->ComboBox3, Form->ComboBox4,
                          Form->ComboBox5, Form->ComboBox6, Form->ComboBox7};
    for (int I = 0; I < 6; ++I) {
      Lists[I]->setCurrentIndex(0);
      // Every list is stepped down by key from entry 0, so 12 takes twelve presses and lands on
      // the last blank entry.
      for (int Step = 0; Step < Indexes[I]; ++Step) QTest::keyClick(Lists[I], Qt::Key_Down);
    }
    Form->CheckBox1->setChecked(Indexes[6] == 1);
    QTest::mouseClick(Form->Button5, Qt::LeftButton);
    const TZmkCall* Call = Fake.Last(EZmk::Config);
    QVERIFY(Call);
    // Reads the structure as seven 16-bit words in a row: four for ComboBox2 to ComboBox5, two for
    // ComboBox6 and ComboBox7, and the last for the check box. A change of field order or width
    // shows up here.
    const uint16_t* Sent = reinterpret_cast<const uint16_t*>(&Call->Config);
    for (int I = 0; I < 7; ++I) QCOMPARE(int(Sent[I]), Words[I]);
    QCOMPARE(LogLines(Form->LOG), QStringList{"Параметры установлены!!"});
  }

  void aListWithNoEntrySelectedSends65535() {
    Form->ComboBox3->lineEdit()->selectAll();
    // No entry begins with "zz", so the list is left with its text but without a selection.
    TypeText(Form->ComboBox3, "zz");
    QCOMPARE(Form->ComboBox3->currentIndex(), -1);
    // A positive result is an error as well: anything but 0 has to give the failure line with its
    // number.
    Fake.Script(EZmk::Config, 12);
    QTest::mouseClick(Form->Button5, Qt::LeftButton);
    // The index -1 cut down to 16 unsigned bits is 65535. ComboBox3 is the second list, hence
    // element 1.
    QCOMPARE(Fake.Last(EZmk::Config)->Config.UserIO[1], uint16_t(65535));
    QCOMPARE(LogLines(Form->LOG), QStringList{"Параметры не установились, ошибка: 12"});
  }

  void markButtonsPassTheWholeSelectionIndex() {
    // The last entry, a blank one: it is passed on as 10 and not held back or turned into another
    // value.
    Form->ComboBox9->setCurrentIndex(10);
    QTest::mouseClick(Form->Button4, Qt::LeftButton);
    QCOMPARE(Fake.Last(EZmk::MakeStartMark)->Source, 10);

    Form->ComboBox8->lineEdit()->selectAll();
    TypeText(Form->ComboBox8, "xyz");
    Fake.Script(EZmk::StartSecondMark, -5);
    QTest::mouseClick(Form->Button2, Qt::LeftButton);
    // Here the index travels as a full signed number, so no selection arrives as -1 and not as
    // 65535 as it does in the pin configuration.
    QCOMPARE(Fake.Last(EZmk::StartSecondMark)->Source, -1);

    // Only the index counts, never the text in the field.
    Form->ComboBox8->setCurrentIndex(5);
    // The field now reads like entry 0 while the index is still 5.
    Form->ComboBox8->setEditText("MARK_OFF");
    QTest::mouseClick(Form->Button2, Qt::LeftButton);
    QCOMPARE(Fake.Last(EZmk::StartSecondMark)->Source, 5);
    QCOMPARE(
        LogLines(Form->LOG),
        (QStringList{"СТАРТ!!!", "Незапустились метки СЕКУНД!, ошибка: -5", "ЗАПУСК СЕКУНД!!!!"}));
  }

  // While the second marks the operator started run, the timer's readings
  // are judged against the clock: each fault one log line, and stopping the
  // marks one summary line. The clock is the test's; the timer's own ticks
  // are stopped and each 100 ms tick is made here.
  void secondMarkFaultsAndTheirSummaryGoIntoTheLog() {
    // Marks 300 ms into each second from the start: mark K at 300 + (K - 1) * 1000.
    const auto Clean = [](int64_t Ms) { return Ms < 300 ? 0 : (Ms - 300) / 1000 + 1; };
    // Clean() is 0 at 299 ms, 1 at 300, 5 at 4300 and 8 at 8000. With mark 5 missed the count
    // stays 4 until 5300, then shows 5 where the clock expects 6, and ends one short at 7. With
    // marks 5 to 9 missed it stands at 4 from 3300; at 5600, after 2.3 s, the clock expects 6, so
    // two marks are reported, and no further line follows when counting resumes at 9300.
    const struct {
      const char* Name;
      // Gives the counter's reading for a time in milliseconds since the marks were started.
      std::function<int64_t(int64_t)> Count;
      int64_t ToMs;
      // Faults only, one line each however many ticks they last. Doubling mark 3 makes the count 4
      // at 2300 instead of 3. At 5300 mark 6 counts three times and takes it from 6 to 9; the
      // report names 2 extra marks, not 3, because the earlier surplus has already been reported.
      QStringList Lines;  // after "ЗАПУСК СЕКУНД!!!!", up to "СТОП СЕКУНД!!!!"
      // The difference from the clock adds up over the run, unlike the single faults: 10 marks in
      // 7 s are +3.
      QString Summary;
    } Cases[] = {
        {"clean", Clean, 8000, {}, "Итог секундных меток: 8 меток за 8 с, сбоев нет"},
        {"mark 5 missed",
         [&](int64_t Ms) { return Clean(Ms) - (Clean(Ms) >= 5); },
         8000,
         {"Сбой секундных меток: пропущена 1 метка, счёт 5, ожидалось 6"},
         "Итог секундных меток: 7 меток за 8 с, 1 сбой: пропуски 1; расхождение с часами в "
         "конце -1"},
        {"marks 5 to 9 missed, then the count goes on",
         [&](int64_t Ms) { return Clean(Ms) < 5    ? Clean(Ms)
                                  : Clean(Ms) < 10 ? 4
                                                   : Clean(Ms) - 5; },
         12000,
         {"Сбой секундных меток: счёт стоит на 4 уже 2,3 с, пропущены 2 метки, ожидалось 6"},
         "Итог секундных меток: 7 меток за 12 с, 1 сбой: остановки 1; расхождение с часами в "
         "конце -5"},
        {"mark 3 counted twice, mark 6 thrice",
         [&](int64_t Ms) { return Clean(Ms) + (Clean(Ms) >= 3) + 2 * (Clean(Ms) >= 6); },
         7000,
         {"Сбой секундных меток: лишняя 1 метка, счёт 4, ожидалось 3",
          "Сбой секундных меток: лишние 2 метки, счёт 9, ожидалось 6"},
         "Итог секундных меток: 10 меток за 7 с, 2 сбоя: лишние 2; расхождение с часами в конце "
         "+3"},
        {"back from 5 to 2 half a second after mark 5",
         [&](int64_t Ms) { return Clean(Ms) - 3 * (Ms >= 4800); },
         6000,
         {"Сбой секундных меток: счёт пошёл назад с 5 на 2, ожидалось 5"},
         "Итог секундных меток: 3 метки за 6 с, 1 сбой: откаты 1; расхождение с часами в конце "
         "-3"},
        {"no mark at all (a cable unplugged)",
         [](int64_t) { return 0; },
         5000,
         {"Сбой секундных меток: нет ни одной метки за 2,6 с после запуска, счёт 0"},
         "Итог секундных меток: 0 меток за 5 с, 1 сбой: нет меток 1"},
    };
    for (const auto& Case : Cases) {
      int64_t Now = 1000000;
      // The second constructor argument is the clock the marks are judged by, here a variable that
      // moves only when the loop below sets it.
      Form = std::make_unique<TForm1>(nullptr, [&Now] { return Now; });
      // The window's own ticks would come at real times, between the steps of the test's clock,
      // and add readings the case does not plan for.
      Form->Timer1->stop();
      Scan();
      Pick(0);
      // Removes the lines from opening the crate, so the log holds only what the marks produce.
      Form->N1Click();
      Fake.Calls.clear();
      Form->ComboBox8->setCurrentIndex(1);  // MARK_INTERNAL
      QTest::mouseClick(Form->Button2, Qt::LeftButton);
      const int64_t Start = Now;
      // The end is included, so 8000 ms give 81 readings, the first at the moment of the start.
      for (int64_t Ms = 0; Ms <= Case.ToMs; Ms += 100) {
        Now = Start + Ms;
        // The second marks occupy the low 16 bits; the mask keeps a count from spilling into the
        // start marks above them.
        Fake.SetMarkCounters(static_cast<uint32_t>(Case.Count(Ms) & 0xFFFF));
        Form->Timer1Timer();
      }
      // The readings called nothing: the window forwards, the detector judges.
      QCOMPARE(Fake.CallNames(), std::vector<std::string>{"StartSecondMark"});
      // The clock still stands at the last tick, so the length given in the summary is exactly
      // ToMs.
      QTest::mouseClick(Form->Button3, Qt::LeftButton);
      const QStringList Want = QStringList{"ЗАПУСК СЕКУНД!!!!"} + Case.Lines +
                               QStringList{"СТОП СЕКУНД!!!!", Case.Summary};
      QVERIFY2(LogLines(Form->LOG) == Want,
               qPrintable(QString(Case.Name) + ":\n" + LogLines(Form->LOG).join("\n")));
      // Stopped: no more judging, and a second stop has no summary.
      Fake.SetMarkCounters(0);
      // A drop to 0 would be logged as a count going back if the judging were still on.
      Form->Timer1Timer();
      QTest::mouseClick(Form->Button3, Qt::LeftButton);
      QCOMPARE(LogLines(Form->LOG).mid(Want.size()), QStringList{"СТОП СЕКУНД!!!!"});
    }

    // Marks that did not start, or MARK_OFF: nothing is judged.
    for (const int Result : {-7, 0}) {
      int64_t Now = 0;
      Form = std::make_unique<TForm1>(nullptr, [&Now] { return Now; });
      Form->Timer1->stop();
      Scan();
      Pick(0);
      Form->N1Click();
      Fake.Script(EZmk::StartSecondMark, Result);
      Form->ComboBox8->setCurrentIndex(Result == 0 ? 0 : 1);
      QTest::mouseClick(Form->Button2, Qt::LeftButton);
      // Five seconds without a new mark, well past the 2.6 s after which running marks would be
      // reported as missing.
      for (; Now <= 5000; Now += 100) Form->Timer1Timer();
      QTest::mouseClick(Form->Button3, Qt::LeftButton);
      // One line for each button press; there is neither a fault nor a summary.
      QCOMPARE(LogLines(Form->LOG).size(), 2);
    }
  }

  void stopTwiceIsTwoCallsAndTwoLines() {
    // Scripted results are used up in order: the first stop gets 0 and the second -2.
    Fake.Script(EZmk::StopSecondMark, 0);
    Fake.Script(EZmk::StopSecondMark, -2);
    QTest::mouseClick(Form->Button3, Qt::LeftButton);
    // The window does not hold back a stop because the marks are already stopped; the library is
    // asked again and its answer logged.
    QTest::mouseClick(Form->Button3, Qt::LeftButton);
    QCOMPARE(Fake.Count(EZmk::StopSecondMark), 2);
    QCOMPARE(LogLines(Form->LOG),
             (QStringList{"СТОП СЕКУНД!!!!", "Неостановились метки секунд СТАРТ!, ошибка: -2"}));
  }

  void countersFollowTheOpenCrate() {
    Fake.SetCrates(Crates);
    Fake.SetMarkCounters(0xFFFFFFFF);  // nothing open: not read
    Form->Timer1Timer();
    QCOMPARE(Form->Edit1->text(), QString("0"));
    QCOMPARE(Form->Edit2->text(), QString("0"));

    Scan();
    Pick(0);
    Fake.Calls.clear();
    const int Lines = Form->LOG->count();
    // One 32-bit word holds both counts, seconds in the low half and starts in the high half.
    // 0x10000 is therefore 0 seconds and 1 start, and all bits set give 65535 twice, which also
    // shows that the halves are unsigned.
    const struct {
      uint32_t Value;
      const char* Seconds;
      const char* Starts;
    } Values[] = {
        {(3u << 16) | 5u, "5", "3"}, {0x10000u, "0", "1"}, {0xFFFFFFFFu, "65535", "65535"}};
    for (const auto& V : Values) {
      Fake.SetMarkCounters(V.Value);
      Form->Timer1Timer();
      QCOMPARE(Form->Edit1->text(), QString(V.Seconds));
      QCOMPARE(Form->Edit2->text(), QString(V.Starts));
    }
    // The timer does the same on its own, and typed text is overwritten.
    Form->Edit1->setFocus();
    Form->Edit1->selectAll();
    QTest::keyClicks(Form->Edit1, "abc");
    QCOMPARE(Form->Edit1->text(), QString("abc"));
    Fake.SetMarkCounters(42);
    // No direct call to Timer1Timer() here: the wait lets the window's own timer replace the typed
    // text.
    QTRY_COMPARE(Form->Edit1->text(), QString("42"));
    QCOMPARE(Form->Edit2->text(), QString("0"));
    // Reading the counters is no library call and writes no line, so ten readings a second leave
    // no trace in either.
    QVERIFY(Fake.Calls.empty());
    QCOMPARE(Form->LOG->count(), Lines);

    // A non-QX crate: panel hidden, fields refreshed all the same.
    Pick(1);
    QVERIFY(Form->QX_PAN->isHidden());
    Fake.SetMarkCounters(9);
    Form->Timer1Timer();
    QCOMPARE(Form->Edit1->text(), QString("9"));

    // A failed open: the last counts stay.
    Pick(3);
    // Makes the record of the failed open the fake's current one, so the 77 is there to be read.
    // The field must stay at 9, since a record whose open failed is not to be read. The cast is
    // needed because the recorded call keeps a pointer to const.
    Fake.OpenedRecord = const_cast<TCrateConnection*>(Fake.Last(EZmk::Open)->Record);
    Fake.SetMarkCounters(77);
    Form->Timer1Timer();
    QCOMPARE(Form->Edit1->text(), QString("9"));
  }

  void panelKeepsTheOperatorsChoicesAcrossCrates() {
    Scan();
    Pick(0);
    // The choices are set in three ways, by key, by index and by tick, and on three kinds of
    // setting, so each has to survive the panel being hidden and shown again.
    QTest::keyClick(Form->ComboBox6, Qt::Key_Down);
    Form->ComboBox9->setCurrentIndex(5);
    Form->CheckBox1->setChecked(true);
    Pick(1);
    QVERIFY(Form->QX_PAN->isHidden());
    // A different QX crate from the first, so the choices belong to the panel and not to the crate
    // they were made for.
    Pick(2);
    QVERIFY(Form->QX_PAN->isVisible());
    QCOMPARE(Form->ComboBox6->currentIndex(), 1);
    QCOMPARE(Form->ComboBox9->currentIndex(), 5);
    QVERIFY(Form->CheckBox1->isChecked());
    QVERIFY(Form->Button2->isEnabled());
    Pick(3);  // failed open: the panel stays and its buttons still reach the library
    Fake.Calls.clear();
    QTest::mouseClick(Form->Button4, Qt::LeftButton);
    QCOMPARE(Fake.Count(EZmk::MakeStartMark), 1);
  }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the moc output has to be
// included below, after the class it refers to.
QX_QTEST_MAIN(TFormTest)

#include "form_test.moc"
