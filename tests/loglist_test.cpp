// TLogList: the log's own line layout, its scrolling, keyboard and mouse, and painting.
#include "ui/loglist.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>

#include "qttest.h"

// Each test gets its own shown and active window: init builds it before a test function runs and
// cleanup deletes it afterwards, so no lines, scroll position or font carry over from one test to
// the next.
class TLogListTest : public QObject {
  Q_OBJECT

 private:
  QWidget* Window = nullptr;
  // A child of Window, which owns it: deleting the window deletes the list.
  TLogList* Log = nullptr;

  void Fill(int Lines) {
    QStringList Texts;
    for (int I = 0; I < Lines; ++I) Texts << QString("line %1").arg(I);
    Log->addItems(Texts);
    QApplication::processEvents();
  }

  // In viewport coordinates, as mouse events need: the row's top in the content, less what is
  // scrolled away, plus half a row. With rows of 13 px and row 20 at the top (scrolled by 260),
  // row 23 is at 299 - 260 + 6 = 45.
  QPoint RowCentre(int Row) const {
    return QPoint(
        20, Row * Log->RowHeight() - Log->verticalScrollBar()->value() + Log->RowHeight() / 2);
  }

 private slots:
  void init() {
    Window = new QWidget;
    Window->resize(300, 200);
    QFont Font({"Liberation Sans", "DejaVu Sans"});
    Font.setPixelSize(11);  // the window's font
    Window->setFont(Font);
    Log = new TLogList(Window);
    Log->setGeometry(0, 0, 300, 200);
    Log->setSelectionMode(QAbstractItemView::SingleSelection);
    Window->show();
    Window->activateWindow();  // on X without a window manager, too
    // Key presses and focus need an active window, so no test goes on before the window is one.
    QVERIFY(QTest::qWaitForWindowActive(Window));
  }

  void cleanup() { delete Window; }

  void linesStandOneRowHeightApartAndPointsFindThem() {
    Fill(100);
    const int H = Log->RowHeight();
    QCOMPARE(H, 13);
    // Row 99 stands at 1287 px, far below the 200 px window: rectangles and point lookup must hold
    // for lines out of view, too.
    for (int Row : {0, 1, 7, 99}) {
      const QRect R = Log->visualItemRect(Log->item(Row));
      QCOMPARE(R.top(), Row * H);
      QCOMPARE(R.height(), H);
      QCOMPARE(Log->indexAt(R.center()).row(), Row);
    }
    // The lines end at 100 * 13 = 1300 px, so a point just past that is on no line, and neither is
    // one above the first.
    QVERIFY(!Log->indexAt(QPoint(5, 100 * H + 1 - Log->verticalScrollBar()->value())).isValid());
    QVERIFY(!Log->indexAt(QPoint(5, -1)).isValid());
    // The bar counts pixels, not lines: its end is where the last line's bottom meets the
    // viewport's bottom.
    QCOMPARE(Log->verticalScrollBar()->maximum(), 100 * H - Log->viewport()->height());
  }

  void scrollingMovesTheLinesAndScrollToShowsOne() {
    Fill(100);
    const int H = Log->RowHeight();
    Log->scrollToItem(Log->item(99));
    QCOMPARE(Log->verticalScrollBar()->value(), Log->verticalScrollBar()->maximum());
    QVERIFY(Log->viewport()->rect().contains(Log->visualItemRect(Log->item(99))));
    Log->scrollToItem(Log->item(40), QAbstractItemView::PositionAtTop);
    QCOMPARE(Log->verticalScrollBar()->value(), 40 * H);
    QCOMPARE(Log->visualItemRect(Log->item(40)).top(), 0);
    QCOMPARE(Log->indexAt(QPoint(5, 1)).row(), 40);
    Log->scrollToItem(Log->item(41));  // already visible: stays
    QCOMPARE(Log->verticalScrollBar()->value(), 40 * H);
  }

  void keyboardMovesTheCurrentLine() {
    Fill(100);
    Log->setFocus();
    Log->setCurrentRow(0);
    QTest::keyClick(Log, Qt::Key_Down);
    QCOMPARE(Log->currentRow(), 1);
    QTest::keyClick(Log, Qt::Key_End);
    QCOMPARE(Log->currentRow(), 99);
    QVERIFY(Log->viewport()->rect().contains(Log->visualItemRect(Log->item(99))));
    QTest::keyClick(Log, Qt::Key_Home);
    QCOMPARE(Log->currentRow(), 0);
    QTest::keyClick(Log, Qt::Key_PageDown);
    // A page is the number of whole rows that fit: from row 0, a viewport 200 px high gives 200 /
    // 13 = row 15.
    QCOMPARE(Log->currentRow(), Log->viewport()->height() / Log->RowHeight());
    // After all these moves just one line may be selected, the current one: each key replaces the
    // selection and does not add to it.
    QTest::keyClick(Log, Qt::Key_Up);
    QCOMPARE(Log->selectedItems().size(), 1);
    QCOMPARE(Log->selectedItems().first(), Log->currentItem());
  }

  void aClickSelectsTheLineUnderIt() {
    Fill(50);
    Log->scrollToItem(Log->item(20), QAbstractItemView::PositionAtTop);
    // Sent to the viewport, since that is the widget that takes an item view's mouse events. The
    // list is scrolled first so that a lookup which forgot the scroll offset would pick row 3, not
    // row 23.
    QTest::mouseClick(Log->viewport(), Qt::LeftButton, {}, RowCentre(23));
    QCOMPARE(Log->currentRow(), 23);
    QCOMPARE(Log->selectedItems().size(), 1);
    QCOMPARE(Log->selectedItems().first()->text(), QString("line 23"));
    QTest::mouseClick(Log->viewport(), Qt::LeftButton, {}, RowCentre(25));
    QCOMPARE(Log->selectedItems().first()->text(), QString("line 25"));
  }

  void addingKeepsTheViewAndALongLineWidensIt() {
    Fill(100);
    Log->setCurrentRow(10);
    // Not a multiple of the 13 px row, and row 10 is current: an add that snapped to a line or
    // scrolled to another place would change this value.
    Log->verticalScrollBar()->setValue(30);
    QCOMPARE(Log->horizontalScrollBar()->maximum(), 0);
    Log->addItem(QString(200, QChar('W')));
    QApplication::processEvents();
    QCOMPARE(Log->verticalScrollBar()->value(), 30);
    QCOMPARE(Log->currentRow(), 10);
    QVERIFY(Log->horizontalScrollBar()->maximum() > 0);
    // Clearing must also forget the widest line, or the horizontal range would stay open over an
    // empty list.
    Log->clear();
    QApplication::processEvents();
    QCOMPARE(Log->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(Log->verticalScrollBar()->maximum(), 0);
    QVERIFY(!Log->indexAt(QPoint(5, 5)).isValid());
  }

  // The new line reaches the screen by itself: the viewport is asked to paint
  // where it stands, with no other repaint request after the add.
  void anAddedVisibleLineIsPaintedByTheAddAlone() {
    // Three rows end at 39 px, so the fourth is in view without scrolling.
    Fill(3);
    // Lets the paints left over from showing and filling the window run out, so that they are not
    // taken for the add's own.
    QTest::qWait(50);
    // Gathers the area of every paint event it sees. It returns false so that the viewport still
    // gets the event and paints.
    struct TPaints : QObject {
      QRegion Painted;
      bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(Event)->region();
        return false;
      }
    } Paints;
    Log->viewport()->installEventFilter(&Paints);
    Log->addItem("WWWWWWWWWWWW");
    QApplication::processEvents();
    Log->viewport()->removeEventFilter(&Paints);
    // Only the part of the row inside the viewport can be painted.
    const QRect Row = Log->visualItemRect(Log->item(3)).intersected(Log->viewport()->rect());
    QVERIFY(!Row.isEmpty());
    QVERIFY2(Paints.Painted.contains(Row), "the added line was not repainted");
  }

  // The horizontal range reaches the longest line as the delegate lays it
  // out, whatever its letters, also after a change of font.
  void theHorizontalRangeReachesTheLongestLine() {
    // The first line is full of letter pairs that kerning or ligatures may draw closer, so its
    // width need not be the sum of its letters' advances; the others bring Cyrillic, punctuation
    // and characters that may come from a fallback font.
    const QStringList Lines = {
        "AVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAV To Ty Wa Yo LT fi ffi ffl",
        "Закрыт ранее открытый крейт ЦЕХ2-QX-0009 ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ ЪЫЬЭЮЯ ТЫТЫТЫТЫ",
        "Незапустилась метка СТАРТ!, ошибка: -2147483648 «»—…№ ёЁ ЙЙЙЙ",
        // Characters past the advance table.
        "Нашёлся крейт: 日本 QX-1 ✓ Нашёлся крейт: 日本 QX-2 ✓ Нашёлся крейт: 日本 QX-3 ✓",
    };
    for (const QString& Line : Lines) {
      Log->clear();
      Fill(3);
      Log->addItem(Line);
      QApplication::processEvents();
      // The font stays on the list between lines: the first line is added at 11 px, the later ones
      // at 17 px and then set to 11, so the range has to follow both a growing and a shrinking
      // font.
      for (int Pixels : {11, 17}) {
        QFont Font = Log->font();
        Font.setPixelSize(Pixels);
        Log->setFont(Font);
        QApplication::processEvents();
        // The delegate's own size hint is the yardstick. initFrom does not fill in the item's
        // font, so the font and its metrics are set by hand.
        QStyleOptionViewItem Option;
        Option.initFrom(Log);
        Option.font = Log->font();
        Option.fontMetrics = QFontMetrics(Log->font());
        const QModelIndex Index = Log->model()->index(3, 0);
        const int Needed = Log->itemDelegate()->sizeHint(Option, Index).width();
        // The rightmost content pixel that can be scrolled into view: a maximum of 104 with a
        // viewport of 296 reaches 400, which passes for a needed width of 396 to 400.
        const int Reach = Log->horizontalScrollBar()->maximum() + Log->viewport()->width();
        QVERIFY2(Reach >= Needed, qPrintable(QString("%1 px: reaches %2 of %3: %4")
                                                 .arg(Pixels)
                                                 .arg(Reach)
                                                 .arg(Needed)
                                                 .arg(Line)));
        // ...and not much beyond it.
        QVERIFY2(Reach <= std::max(Needed + 4, Log->viewport()->width()),
                 qPrintable(QString("%1 px: %2 for %3").arg(Pixels).arg(Reach).arg(Needed)));
      }
    }
  }

  // The longest line removed, the range shrinks to what is left.
  void removingTheLongestLineNarrowsTheRange() {
    Fill(3);
    Log->addItem(QString(200, QChar('W')));
    // Puts lines after the long one, so that it is taken from the middle, at row 3, and not from
    // the end.
    Fill(2);
    QVERIFY(Log->horizontalScrollBar()->maximum() > 0);
    // takeItem hands the item over to the caller, who must delete it.
    delete Log->takeItem(3);
    QApplication::processEvents();
    QCOMPARE(Log->horizontalScrollBar()->maximum(), 0);
  }

  // A screen reader is told the line that became current, and the selected
  // one, by its row, and the focused line is the current one.
  void screenReadersAreToldTheCurrentLine() {
    Fill(30);
    // Static because the update handler is a plain function pointer: its lambda can capture
    // nothing. They outlive the test, hence the clear below.
    static QList<std::pair<QAccessible::Event, int>> Events;
    static QObject* Watched;
    Watched = Log;
    Events.clear();
    QAccessible::setActive(true);
    if (!QAccessible::isActive()) {
      // With this variable set the run counts on accessibility, so its absence is a failure there
      // and only a skip elsewhere.
      if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QFAIL("accessibility is off");
      QSKIP("no accessibility on this platform: with_atspi.sh runs it on X");
    }
    const auto Previous = QAccessible::installUpdateHandler([](QAccessibleEvent* Event) {
      if (Event->object() == Watched) Events.append({Event->type(), Event->child()});
    });
    Log->setFocus();
    Log->setCurrentRow(0);
    QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(Log);
    // Each key starts from the row the one before it reached, and each really moves: 0 to 29, 28,
    // 0, then 1.
    for (const auto& [Key, Row] : {std::pair{Qt::Key_End, 29},
                                   {Qt::Key_Up, 28},
                                   {Qt::Key_Home, 0},
                                   std::pair{Qt::Key_Down, 1}}) {
      // Only this key's events may satisfy the checks below.
      Events.clear();
      QTest::keyClick(Log, Key);
      QVERIFY2(Events.contains(std::pair{QAccessible::Focus, Row}),
               qPrintable(QString::number(Row)));
      QVERIFY(Events.contains(std::pair{QAccessible::SelectionAdd, Row}));
      QAccessibleInterface* Line = Face->child(Row);
      QVERIFY(Line);
      QCOMPARE(Line->text(QAccessible::Name), QString("line %1").arg(Row));
      QVERIFY(Line->state().focused);
      QVERIFY(Line->state().selected);
      // These are all the rows the keys visit, so a focus left behind on an earlier one shows up.
      for (int Other : {0, 1, 28, 29})
        if (Other != Row) QVERIFY(!Face->child(Other)->state().focused);
    }
    QAccessible::installUpdateHandler(Previous);
    QAccessible::setActive(false);
  }

  // Once a screen reader has asked for every line (as Orca does to count
  // them), a line added at the end tells it nothing about the others (whose
  // interfaces would each be re-keyed, O(lines) an add), and every line still
  // reads right; a line inserted above others is told, so they move.
  void aLineAddedAtTheEndLeavesTheOthersInterfacesAlone() {
    Fill(100);
    static int Inserted;
    static QObject* Watched;
    Watched = Log;
    Inserted = 0;
    QAccessible::setActive(true);
    if (!QAccessible::isActive()) {
      if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QFAIL("accessibility is off");
      QSKIP("no accessibility on this platform: with_atspi.sh runs it on X");
    }
    const auto Previous = QAccessible::installUpdateHandler([](QAccessibleEvent* Event) {
      // The type is tested first: the cast holds only for a table model change.
      if (Event->object() == Watched && Event->type() == QAccessible::TableModelChanged &&
          static_cast<QAccessibleTableModelChangeEvent*>(Event)->modelChangeType() ==
              QAccessibleTableModelChangeEvent::RowsInserted)
        ++Inserted;
    });
    QAccessibleInterface* Face = QAccessible::queryAccessibleInterface(Log);
    // Plays the screen reader: asking for a child makes the interface for that line.
    for (int Row = 0; Row < Face->childCount(); ++Row) QVERIFY(Face->child(Row));
    // Adds at the end both ways, several lines at once and a single one: 100 + 3 + 1 = 104
    // children, the last at 103.
    Fill(3);
    Log->addItem("the last");
    QCOMPARE(Inserted, 0);
    QCOMPARE(Face->childCount(), 104);
    QCOMPARE(Face->child(99)->text(QAccessible::Name), QString("line 99"));
    QCOMPARE(Face->child(103)->text(QAccessible::Name), QString("the last"));
    // Now the old row 1 moves to 2 and the last from 103 to 104, so one notice is due and the
    // names must follow the rows.
    Log->insertItem(1, "the second");
    QCOMPARE(Inserted, 1);
    for (const auto& [Row, Name] :
         {std::pair{0, "line 0"}, {1, "the second"}, {2, "line 1"}, std::pair{104, "the last"}})
      QCOMPARE(Face->child(Row)->text(QAccessible::Name), QString(Name));
    QAccessible::installUpdateHandler(Previous);
    QAccessible::setActive(false);
  }

  // As QListView paints them: every other line, by its row wherever the view
  // is scrolled, on the alternate base.
  void alternatingRowColorsTakeEveryOtherLine() {
    const QColor Base(Qt::white), Alternate(200, 230, 255);
    QPalette Palette = Log->palette();
    Palette.setColor(QPalette::Base, Base);
    Palette.setColor(QPalette::AlternateBase, Alternate);
    Log->setPalette(Palette);
    Fill(40);
    // The background of the top four rows on screen, each read from one pixel at half the row's
    // height and three quarters of the width, well right of the short texts.
    const auto Backgrounds = [&] {
      const QImage Image = Log->viewport()->grab().toImage();
      QList<QRgb> Colours;
      for (int Line = 0; Line < 4; ++Line)
        Colours << Image.pixel(Image.width() * 3 / 4,
                               Line * Log->RowHeight() + Log->RowHeight() / 2);
      return Colours;
    };
    QCOMPARE(Backgrounds(), QList<QRgb>(4, Base.rgb()));
    Log->setAlternatingRowColors(true);
    QCOMPARE(Backgrounds(),
             (QList<QRgb>{Base.rgb(), Alternate.rgb(), Base.rgb(), Alternate.rgb()}));
    // An odd row at the top turns the pattern round: colours that followed the place on screen and
    // not the row would read as before.
    Log->scrollToItem(Log->item(5), QAbstractItemView::PositionAtTop);
    QCOMPARE(Backgrounds(),
             (QList<QRgb>{Alternate.rgb(), Base.rgb(), Alternate.rgb(), Base.rgb()}));
  }

  void linesArePaintedWhereTheyStand() {
    Log->addItem("WWWWWWWWWWWW");
    Log->addItem("");
    Log->setCurrentRow(0);
    QApplication::processEvents();
    const QImage Image = Log->viewport()->grab().toImage();
    const int H = Log->RowHeight();
    // Counts the pixels in the row's first 80 columns that differ from the row's own colour near
    // the right edge. Row 0 is current and may be highlighted, so a fixed background colour would
    // count the highlight as text.
    const auto Inked = [&](int Row) {
      const QColor Background = Image.pixelColor(Image.width() - 2, Row * H + H / 2);
      int Count = 0;
      for (int Y = Row * H; Y < (Row + 1) * H; ++Y)
        for (int X = 0; X < 80; ++X) Count += Image.pixelColor(X, Y) != Background;
      return Count;
    };
    QVERIFY(Inked(0) > 20);  // the text of the first line
    QCOMPARE(Inked(1), 0);   // the empty second line
  }
};

QX_QTEST_MAIN(TLogListTest)

#include "loglist_test.moc"
