#include "loglist.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

TLogList::TLogList(QWidget* Parent) : QListWidget(Parent) {
  QListView::setUniformItemSizes(true);  // as uniformItemSizes() reports it
  setVerticalScrollMode(ScrollPerPixel);
  setHorizontalScrollMode(ScrollPerPixel);
  // Lines are shown as a list box shows them, unkerned: a line's width is
  // then the sum of its characters' advances (the rest of the font inherited).
  QFont Unkerned;
  Unkerned.setKerning(false);
  setFont(Unkerned);
  MeasureLineHeight();
  // On every insertion the view tells its accessible interface, which then
  // re-keys every line interface a screen reader has asked for, O(lines):
  // once a reader has counted the log's lines (as Orca does on entering it),
  // each added line cost as much again as the log is long. A line added at
  // the end moves no other line, so rowsInserted tells only the other kinds.
  disconnect(model(), SIGNAL(rowsInserted(QModelIndex, int, int)), this,
             SLOT(_q_rowsInserted(QModelIndex, int, int)));
}

void TLogList::MeasureLineHeight() {
  // At least the list box's 13 pixels; more only if the font needs it.
  LineHeight = std::max(13, fontMetrics().height());
  Widths = TAdvanceTable(font());
  // Makes the next TextWidth derive the margin again, since it depends on the font and style.
  TextMargin = -1;
}

int TLogList::TextWidth(const QString& Text) {
  if (TextMargin < 0) {
    // The delegate's margins around a line's text, once per font.
    QStyleOptionViewItem Option;
    initViewItemOption(&Option);
    Option.text = QStringLiteral("W");
    Option.features |= QStyleOptionViewItem::HasDisplay;
    // The styled width of one "W" less its bare advance leaves the margins: 17 pixels less 11
    // gives 6. A negative result counts as 0, which also keeps -1 free to mean unknown.
    TextMargin = std::max(
        0, style()->sizeFromContents(QStyle::CT_ItemViewItem, &Option, QSize(), this).width() -
               fontMetrics().horizontalAdvance(Option.text));
  }
  // The line is drawn unkerned: the sum of its advances is its width.
  return Widths.Width(Text) + TextMargin;
}

void TLogList::MeasurePending() {
  const int Rows = count();
  // Starts at the first unmeasured row: with 1000 measured and 3 appended, rows 1000 to 1002 are
  // read.
  for (int Row = MeasuredRows; Row < Rows; ++Row)
    ContentWidth = std::max(ContentWidth, TextWidth(item(Row)->text()));
  MeasuredRows = Rows;
}

void TLogList::ForgetWidths() {
  ContentWidth = 0;
  MeasuredRows = 0;
}

int TLogList::RowAt(int ViewportY) const {
  const int Y = ViewportY + verticalOffset();
  // A negative Y is caught first because integer division rounds toward zero: -5 / 13 would give
  // row 0.
  return Y < 0 ? -1 : Y / LineHeight;
}

QRect TLogList::visualRect(const QModelIndex& Index) const {
  if (!Index.isValid() || Index.model() != model() || Index.parent() != rootIndex()) return {};
  // With 13-pixel lines scrolled down by 100, row 10 starts at 130 - 100 = 30. The width spans at
  // least the viewport, so a selected short line is highlighted right across.
  return QRect(-horizontalOffset(), Index.row() * LineHeight - verticalOffset(),
               std::max(ContentWidth, viewport()->width()), LineHeight);
}

QModelIndex TLogList::indexAt(const QPoint& Point) const {
  const int Row = RowAt(Point.y());
  // RowAt knows no upper end, so a point below the last line is turned away here.
  if (Row < 0 || Row >= count() || Point.x() + horizontalOffset() < 0) return {};
  return model()->index(Row, 0, rootIndex());
}

void TLogList::scrollTo(const QModelIndex& Index, ScrollHint Hint) {
  if (!Index.isValid()) return;
  const int Top = Index.row() * LineHeight;
  const int Height = viewport()->height();
  QScrollBar* Bar = verticalScrollBar();
  switch (Hint) {
    case PositionAtTop:
      Bar->setValue(Top);
      break;
    case PositionAtBottom:
      // May be negative or past the end; the scroll bar clamps it to its range.
      Bar->setValue(Top + LineHeight - Height);
      break;
    case PositionAtCenter:
      Bar->setValue(Top + LineHeight / 2 - Height / 2);
      break;
    case EnsureVisible:
      // Moves no further than needed. With 13-pixel lines, a height of 130 and the bar at 0, row
      // 10 ends at 143, so the bar goes to 13; a line already in full view moves nothing.
      if (Top < Bar->value())
        Bar->setValue(Top);
      else if (Top + LineHeight > Bar->value() + Height)
        Bar->setValue(Top + LineHeight - Height);
      break;
  }
}

void TLogList::doItemsLayout() {
  // Nothing to lay out: every line's place follows from its row.
  QAbstractItemView::doItemsLayout();
}

void TLogList::reset() {
  QListWidget::reset();
  ForgetWidths();
}

bool TLogList::event(QEvent* Event) {
  if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange) {
    // Line height, advances and margin must be renewed before the rows are measured with them, and
    // all of it before the base class reacts to the change.
    MeasureLineHeight();
    ForgetWidths();
    MeasurePending();
  }
  return QListWidget::event(Event);
}

void TLogList::scrollContentsBy(int Dx, int Dy) {
  // Shifts the pixels already drawn, so just the uncovered strip needs painting.
  viewport()->scroll(Dx, Dy);
}

void TLogList::rowsInserted(const QModelIndex& Parent, int Start, int End) {
  QAbstractItemView::rowsInserted(Parent, Start, End);
  if (QAccessible::isActive() && End + 1 < count()) {
    QAccessibleTableModelChangeEvent Moved(this, QAccessibleTableModelChangeEvent::RowsInserted);
    Moved.setFirstRow(Start);
    Moved.setLastRow(End);
    QAccessible::updateAccessibility(&Moved);
  }
  // Lines added together are measured, and the scroll ranges set, once.
  if (!GeometryPending) {
    GeometryPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          GeometryPending = false;
          updateGeometries();
        },
        Qt::QueuedConnection);
  }
  const QRect Added(0, Start * LineHeight - verticalOffset(), viewport()->width(),
                    (End - Start + 1) * LineHeight);
  if (Added.intersects(viewport()->rect())) viewport()->update(Added);
}

void TLogList::rowsAboutToBeRemoved(const QModelIndex& Parent, int Start, int End) {
  QAbstractItemView::rowsAboutToBeRemoved(Parent, Start, End);
  // The widest line may go: measure again in the next layout.
  ForgetWidths();
  // Delayed because the rows are still in the model here: measuring now would count them again.
  scheduleDelayedItemsLayout();
}

void TLogList::resizeEvent(QResizeEvent* Event) {
  // The base sets the scroll ranges anew through updateGeometries.
  QAbstractItemView::resizeEvent(Event);
}

void TLogList::paintEvent(QPaintEvent* Event) {
  QPainter Painter(viewport());
  QStyleOptionViewItem Base;
  initViewItemOption(&Base);
  const QRect Area = Event->rect();
  const int First = std::max(0, RowAt(Area.top()));
  // Only lines touching the area are drawn: with 13-pixel lines and no scrolling, 26 to 64 gives
  // rows 2 to 4. An empty log gives Last = -1, so the loop does not run.
  const int Last = std::min(count() - 1, RowAt(Area.bottom()));
  const QModelIndex Current = currentIndex();
  const bool Focused = hasFocus();
  const bool Alternate = alternatingRowColors();
  for (int Row = First; Row <= Last; ++Row) {
    const QModelIndex Index = model()->index(Row, 0, rootIndex());
    // A fresh copy for each row, so that one line's selected or disabled state does not carry over
    // to the next.
    QStyleOptionViewItem Option = Base;
    Option.rect = visualRect(Index);
    if (Alternate) {
      // The row's background is the view's to draw, the delegate draws the rest.
      Option.features.setFlag(QStyleOptionViewItem::Alternate, Row & 1);
      style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &Option, &Painter, this);
    }
    if (selectionModel()->isSelected(Index)) Option.state |= QStyle::State_Selected;
    if (Focused && Index == Current) Option.state |= QStyle::State_HasFocus;
    if (!(model()->flags(Index) & Qt::ItemIsEnabled)) Option.state &= ~QStyle::State_Enabled;
    itemDelegateForIndex(Index)->paint(&Painter, Option, Index);
  }
}

int TLogList::horizontalOffset() const {
  return horizontalScrollBar()->value();
}

int TLogList::verticalOffset() const {
  return verticalScrollBar()->value();
}

QModelIndex TLogList::moveCursor(CursorAction Action, Qt::KeyboardModifiers) {
  if (count() == 0) return {};
  // With no current line, -1 makes a step down land on row 0.
  const int Current = currentIndex().isValid() ? currentIndex().row() : -1;
  // At least 1, so that the page keys still move when the viewport is lower than one line.
  const int Page = std::max(1, viewport()->height() / LineHeight);
  int Row = Current;
  switch (Action) {
    case MoveUp:
    case MovePrevious:
      Row = Current < 0 ? 0 : Current - 1;
      break;
    case MoveDown:
    case MoveNext:
      Row = Current + 1;
      break;
    case MovePageUp:
      Row = Current - Page;
      break;
    case MovePageDown:
      Row = Current + Page;
      break;
    case MoveHome:
      Row = 0;
      break;
    case MoveEnd:
      Row = count() - 1;
      break;
    case MoveLeft:
    case MoveRight:
      Row = std::max(Current, 0);
      break;
  }
  // Brings overshoots back to the ends: page up from row 3 with a Page of 15 gives -12, hence row
  // 0.
  return model()->index(std::clamp(Row, 0, count() - 1), 0, rootIndex());
}

void TLogList::setSelection(const QRect& Rect, QItemSelectionModel::SelectionFlags Command) {
  // A drag upwards or to the left gives a rectangle of negative size; normalizing puts its top
  // first.
  const QRect Area = Rect.normalized();
  const int First = std::max(0, RowAt(Area.top()));
  const int Last = std::min(count() - 1, RowAt(Area.bottom()));
  QItemSelection Selection;
  if (First <= Last)
    Selection.select(model()->index(First, 0, rootIndex()), model()->index(Last, 0, rootIndex()));
  // An empty selection is passed on too, so that a Command that clears still takes effect when no
  // line is hit.
  selectionModel()->select(Selection, Command);
}

QRegion TLogList::visualRegionForSelection(const QItemSelection& Selection) const {
  QRegion Region;
  for (const QItemSelectionRange& Range : Selection) {
    if (!Range.isValid() || Range.parent() != rootIndex()) continue;
    const QRect Top = visualRect(model()->index(Range.top(), 0, rootIndex()));
    // The rows of a range adjoin, so one rectangle covers them all.
    Region += QRect(Top.left(), Top.top(), Top.width(), Range.height() * LineHeight);
  }
  return Region;
}

void TLogList::updateGeometries() {
  // Must come first, as the horizontal range below is taken from ContentWidth.
  MeasurePending();
  const QSize View = viewport()->size();
  QScrollBar* Vertical = verticalScrollBar();
  Vertical->setSingleStep(LineHeight);
  Vertical->setPageStep(View.height());
  // 100 lines of 13 pixels in a view of 400 scroll from 0 to 900; lines that all fit give 0.
  Vertical->setRange(0, std::max(0, count() * LineHeight - View.height()));
  QScrollBar* Horizontal = horizontalScrollBar();
  Horizontal->setSingleStep(LineHeight);
  Horizontal->setPageStep(View.width());
  Horizontal->setRange(0, std::max(0, ContentWidth - View.width()));
  QAbstractItemView::updateGeometries();
}

// A screen reader is told the current and the selected line by its row: the
// list's own code would ask a layout that is never made here.
void TLogList::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
  QAbstractItemView::currentChanged(Current, Previous);
  if (QAccessible::isActive() && Current.isValid()) {
    QAccessibleEvent Focus(this, QAccessible::Focus);
    Focus.setChild(Current.row());
    QAccessible::updateAccessibility(&Focus);
  }
}

void TLogList::selectionChanged(const QItemSelection& Selected, const QItemSelection& Deselected) {
  if (QAccessible::isActive()) {
    const auto Tell = [this](const QItemSelection& Rows, QAccessible::Event Kind) {
      if (Rows.isEmpty() || !Rows.first().isValid()) return;
      QAccessibleEvent Event(this, Kind);
      // Reports the top row of the first range, which is enough while the list selects single
      // lines.
      Event.setChild(Rows.first().top());
      QAccessible::updateAccessibility(&Event);
    };
    Tell(Selected, QAccessible::SelectionAdd);
    Tell(Deselected, QAccessible::SelectionRemove);
  }
  QAbstractItemView::selectionChanged(Selected, Deselected);
}

bool TLogList::isIndexHidden(const QModelIndex&) const {
  // Must stay so: a hidden row would still take up its height in the row arithmetic.
  return false;
}

QSize TLogList::viewportSizeHint() const {
  // The width leaves out lines that are not measured yet.
  return QSize(ContentWidth, count() * LineHeight);
}
