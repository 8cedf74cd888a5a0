// The operator log: a list box whose lines all have one height, laid out by
// arithmetic, so that adding a line costs the same however long the log grows.
// Qt's own list view lays out every line again on each insertion.
#pragma once

#include <QListWidget>

class TLogList : public QListWidget {
 public:
  explicit TLogList(QWidget* Parent = nullptr);

  int RowHeight() const { return LineHeight; }

  QRect visualRect(const QModelIndex& Index) const override;
  void scrollTo(const QModelIndex& Index, ScrollHint Hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& Point) const override;
  void doItemsLayout() override;
  void reset() override;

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
  QSize viewportSizeHint() const override;

 private:
  void MeasureLineHeight();
  int LineWidth(int Row) const;
  void RecomputeContentWidth();
  int RowAt(int ViewportY) const;  // may lie outside 0..count()-1

  int LineHeight = 13;
  int ContentWidth = 0;  // the widest line, so the horizontal scroll bar can reach it
};
