// What a screen reader learns of a QLineEdit: as Qt's own interface tells it,
// except that the text, having no attributes, is one attribute run over its
// whole length (Qt's reports an empty run at every offset, by which Orca cuts
// the last character off whatever it reads of the line). A read-only or
// disabled field refuses edits from the reader, as it does from the keyboard.
#pragma once

#include <QAccessibleWidget>

class QLineEdit;

class TLineEditAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
 public:
  explicit TLineEditAccessible(QLineEdit* Edit);

  // Registers the interface for every QLineEdit; call before the first one is shown.
  static void Install();

  void* interface_cast(QAccessible::InterfaceType Type) override;
  QString text(QAccessible::Text Kind) const override;
  void setText(QAccessible::Text Kind, const QString& Text) override;
  QAccessible::State state() const override;

  // Text
  void selection(int SelectionIndex, int* StartOffset, int* EndOffset) const override;
  int selectionCount() const override;
  void addSelection(int StartOffset, int EndOffset) override;
  void removeSelection(int SelectionIndex) override;
  void setSelection(int SelectionIndex, int StartOffset, int EndOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int Position) override;
  QString text(int StartOffset, int EndOffset) const override;
  QString textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                           int* EndOffset) const override;
  QString textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                          int* EndOffset) const override;
  QString textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                       int* EndOffset) const override;
  int characterCount() const override;
  QRect characterRect(int Offset) const override;
  int offsetAtPoint(const QPoint& Point) const override;
  void scrollToSubstring(int StartIndex, int EndIndex) override;
  QString attributes(int Offset, int* StartOffset, int* EndOffset) const override;

  // Editable text
  void deleteText(int StartOffset, int EndOffset) override;
  void insertText(int Offset, const QString& Text) override;
  void replaceText(int StartOffset, int EndOffset, const QString& Text) override;

 private:
  QLineEdit* Edit() const;
  bool Shown() const;  // the text is told as it is, not masked
  void Edited(const QString& Text);
};
