// The operator log: a list box whose lines all have one height, laid out by
// arithmetic, so that adding a line costs the same however long the log grows.
// QListView's own layout is bypassed: after an add it places every row again, O(n)
// (1.3 M instructions at 1,000 lines); an add here is O(1) (bench/, log_add_pass_flat).
// Lines added together are measured once, in the next event pass, from a
// table of character advances, so that the horizontal range reaches the
// longest line without a text layout for each.
// QListView's functions that would lay lines out otherwise are deleted; called
// through a QListView, the property system or QListWidgetItem::setHidden or
// setSizeHint, they still reach the base and change nothing here.
// A line added at the end is not told to the log's accessible interface,
// which would re-key every line interface a screen reader has asked for.
#pragma once

#include <QListWidget>

#include "advancetable.h"

class TLogList : public QListWidget {
 public:
  explicit TLogList(QWidget* Parent = nullptr);

  int RowHeight() const { return LineHeight; }

  QRect visualRect(const QModelIndex& Index) const override;
  void scrollTo(const QModelIndex& Index, ScrollHint Hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& Point) const override;
  void doItemsLayout() override;
  void reset() override;

  // Every line is one height, one under the other, each shown.
  void setMovement(Movement) = delete;
  void setFlow(Flow) = delete;
  void setWrapping(bool) = delete;
  void setResizeMode(ResizeMode) = delete;
  void setLayoutMode(LayoutMode) = delete;
  void setSpacing(int) = delete;
  void setBatchSize(int) = delete;
  void setGridSize(const QSize&) = delete;
  void setViewMode(ViewMode) = delete;
  void setRowHidden(int, bool) = delete;
  void setModelColumn(int) = delete;
  void setUniformItemSizes(bool) = delete;
  void setWordWrap(bool) = delete;
  void setSelectionRectVisible(bool) = delete;
  void setItemAlignment(Qt::Alignment) = delete;

 protected:
  bool event(QEvent* Event) override;
  void scrollContentsBy(int Dx, int Dy) override;
  void rowsInserted(const QModelIndex& Parent, int Start, int End) override;
  void rowsAboutToBeRemoved(const QModelIndex& Parent, int Start, int End) override;
  void resizeEvent(QResizeEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;
  void setSelection(const QRect& Rect, QItemSelectionModel::SelectionFlags Command) override;
  QRegion visualRegionForSelection(const QItemSelection& Selection) const override;
  void updateGeometries() override;
  bool isIndexHidden(const QModelIndex& Index) const override;
  void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
  void selectionChanged(const QItemSelection& Selected, const QItemSelection& Deselected) override;
  QSize viewportSizeHint() const override;

 private:
  void MeasureLineHeight();
  int TextWidth(const QString& Text);
  void MeasurePending();
  void ForgetWidths();             // measured again by the next MeasurePending
  int RowAt(int ViewportY) const;  // may lie outside 0..count()-1

  int LineHeight = 13;
  int ContentWidth = 0;  // the widest line, so the horizontal scroll bar can reach it
  int MeasuredRows = 0;  // rows below this one are in ContentWidth
  bool GeometryPending = false;
  int TextMargin = -1;           // what the delegate adds to a text's width; -1: not known
  TAdvanceTable Widths{font()};  // in the current font
};
