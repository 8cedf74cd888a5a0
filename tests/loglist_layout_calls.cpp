// Calls of the layout functions TLogList deletes, one a line: none may compile
// (check_deleted_calls.sh, the test loglist_layout_calls_do_not_compile).
#include "ui/loglist.h"

void LayoutCalls(TLogList& Log) {
  Log.setMovement(QListView::Free);
  Log.setFlow(QListView::LeftToRight);
  Log.setWrapping(true);
  Log.setResizeMode(QListView::Adjust);
  Log.setLayoutMode(QListView::Batched);
  Log.setSpacing(4);
  Log.setBatchSize(10);
  Log.setGridSize(QSize(40, 40));
  Log.setViewMode(QListView::IconMode);
  Log.setRowHidden(0, true);
  Log.setModelColumn(0);
  Log.setUniformItemSizes(false);
  Log.setWordWrap(true);
  Log.setSelectionRectVisible(true);
  Log.setItemAlignment(Qt::AlignCenter);
}
