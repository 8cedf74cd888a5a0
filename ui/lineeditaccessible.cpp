/*
 * Lets a screen reader read, select and edit the text of a QLineEdit through Qt's text interfaces.
 * Once Install has registered the factory, Qt gets these objects from it and asks interface_cast
 * for the text and editable text sides. No text is cached: answers come from the widget at the
 * time of the call. What a client changes in the content goes through Edited, while the reading
 * methods ask Shown before they give out characters.
 */
#include "lineeditaccessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QTextLayout>
#include <QValidator>

namespace {

// By the class itself: every QLineEdit, also those inside the lists.
QAccessibleInterface* Factory(const QString&, QObject* Object) {
  // The cast also takes subclasses of QLineEdit; null for anything else lets Qt go on to its other
  // factories.
  if (auto* Edit = qobject_cast<QLineEdit*>(Object)) return new TLineEditAccessible(Edit);
  return nullptr;
}

}  // namespace

TLineEditAccessible::TLineEditAccessible(QLineEdit* Edit)
    : QAccessibleWidget(Edit, QAccessible::EditableText) {
  addControllingSignal(QStringLiteral("textChanged(const QString&)"));
  addControllingSignal(QStringLiteral("returnPressed()"));
}

void TLineEditAccessible::Install() {
  // TComboBox calls this from its constructor; the static's initializer runs once, so later lists
  // do not register the factory again.
  static const bool Installed = (QAccessible::installFactory(&Factory), true);
  (void)Installed;
}

QLineEdit* TLineEditAccessible::Edit() const {
  return static_cast<QLineEdit*>(widget());
}

bool TLineEditAccessible::Shown() const {
  // Password, NoEcho and PasswordEchoOnEdit all count as hidden, the last even while it is being
  // typed in.
  return Edit()->echoMode() == QLineEdit::Normal;
}

void* TLineEditAccessible::interface_cast(QAccessible::InterfaceType Type) {
  // The cast must come before the conversion to void*: each base lies at its own address in the
  // object, and a plain this would point the caller at the wrong one.
  if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (Type == QAccessible::EditableTextInterface)
    return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(Type);
}

QString TLineEditAccessible::text(QAccessible::Text Kind) const {
  QString Text;
  if (Kind == QAccessible::Value) {
    // A masked field gives one star per character, so five characters read as five stars; under
    // NoEcho Text stays empty and the base class answers.
    if (Shown())
      Text = Edit()->text();
    else if (Edit()->echoMode() != QLineEdit::NoEcho)
      Text = QString(Edit()->text().size(), QLatin1Char('*'));
  }
  if (Text.isEmpty()) Text = QAccessibleWidget::text(Kind);
  if (Text.isEmpty() && Kind == QAccessible::Description) Text = Edit()->placeholderText();
  return Text;
}

void TLineEditAccessible::Edited(const QString& Text) {
  // A client's edit is refused where the operator could not type either.
  if (Edit()->isReadOnly() || !Edit()->isEnabled()) return;
  if (const QValidator* Validator = Edit()->validator()) {
    QString Checked = Text;
    int Position = 0;
    // Intermediate is refused too: with a QIntValidator of 10 to 99, "5" changes nothing. The
    // check runs on a copy because validate may rewrite its argument.
    if (Validator->validate(Checked, Position) != QValidator::Acceptable) return;
  }
  // Replaces the whole text, which puts the cursor at the end and emits textChanged but not
  // textEdited.
  Edit()->setText(Text);
}

void TLineEditAccessible::setText(QAccessible::Text Kind, const QString& Text) {
  if (Kind == QAccessible::Value)
    Edited(Text);
  else
    QAccessibleWidget::setText(Kind, Text);
}

QAccessible::State TLineEditAccessible::state() const {
  QAccessible::State State = QAccessibleWidget::state();
  State.editable = true;
  State.readOnly = Edit()->isReadOnly();
  State.passwordEdit = !Shown();
  State.selectableText = true;
  return State;
}

void TLineEditAccessible::selection(int SelectionIndex, int* StartOffset, int* EndOffset) const {
  *StartOffset = *EndOffset = 0;
  if (SelectionIndex != 0 || !Edit()->hasSelectedText()) return;
  *StartOffset = Edit()->selectionStart();
  *EndOffset = Edit()->selectionEnd();
}

int TLineEditAccessible::selectionCount() const {
  return Edit()->hasSelectedText() ? 1 : 0;
}

void TLineEditAccessible::addSelection(int StartOffset, int EndOffset) {
  // A line edit has a single selection, so adding one replaces it.
  setSelection(0, StartOffset, EndOffset);
}

void TLineEditAccessible::removeSelection(int SelectionIndex) {
  if (SelectionIndex == 0) Edit()->deselect();
}

void TLineEditAccessible::setSelection(int SelectionIndex, int StartOffset, int EndOffset) {
  // EndOffset is exclusive, while QLineEdit wants a length: 2 to 5 selects three characters.
  if (SelectionIndex == 0) Edit()->setSelection(StartOffset, EndOffset - StartOffset);
}

int TLineEditAccessible::cursorPosition() const {
  return Edit()->cursorPosition();
}

void TLineEditAccessible::setCursorPosition(int Position) {
  Edit()->setCursorPosition(Position);
}

QString TLineEditAccessible::text(int StartOffset, int EndOffset) const {
  // Reversed offsets must stop here: for 3 and 2 the length would be -1, which mid takes as
  // everything to the end.
  if (StartOffset > EndOffset || !Shown()) return {};
  return Edit()->text().mid(StartOffset, EndOffset - StartOffset);
}

QString TLineEditAccessible::textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary,
                                              int* StartOffset, int* EndOffset) const {
  if (!Shown()) {
    *StartOffset = *EndOffset = -1;
    return {};
  }
  // -2 stands for the cursor and is resolved before the base class, which expects a real offset,
  // looks for the boundary.
  if (Offset == -2) Offset = cursorPosition();
  return QAccessibleTextInterface::textBeforeOffset(Offset, Boundary, StartOffset, EndOffset);
}

QString TLineEditAccessible::textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary,
                                             int* StartOffset, int* EndOffset) const {
  if (!Shown()) {
    *StartOffset = *EndOffset = -1;
    return {};
  }
  if (Offset == -2) Offset = cursorPosition();
  return QAccessibleTextInterface::textAfterOffset(Offset, Boundary, StartOffset, EndOffset);
}

QString TLineEditAccessible::textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary,
                                          int* StartOffset, int* EndOffset) const {
  if (!Shown()) {
    *StartOffset = *EndOffset = -1;
    return {};
  }
  if (Offset == -2) Offset = cursorPosition();
  return QAccessibleTextInterface::textAtOffset(Offset, Boundary, StartOffset, EndOffset);
}

int TLineEditAccessible::characterCount() const {
  return static_cast<int>(Edit()->text().size());
}

QRect TLineEditAccessible::characterRect(int Offset) const {
  // The text as drawn, so that a masked field is measured by its mask characters.
  const QString Text = Edit()->displayText();
  if (Offset < 0 || Offset >= Text.size()) return {};
  QTextLayout Layout(Text, Edit()->font());
  Layout.beginLayout();
  const QTextLine Line = Layout.createLine();
  Layout.endLayout();
  // The cursor's rectangle is where the field draws its text now (scrolled,
  // aligned); Qt's reaches 5 pixels left of the cursor itself.
  const QRect Cursor = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // With Cursor.left() at 45 the cursor is at 50; if the layout has it at 40 and the character at
  // 16, the character is drawn at 50 + 16 - 40 = 26.
  const qreal Left =
      Cursor.left() + 5 + Line.cursorToX(Offset) - Line.cursorToX(Edit()->cursorPosition());
  const QFontMetrics Metrics(Edit()->font());
  const QRect Box(qRound(Left), Cursor.top(), Metrics.horizontalAdvance(Text.mid(Offset, 1)),
                  Metrics.height());
  // Clients work in screen coordinates; offsetAtPoint converts the other way.
  return Box.translated(Edit()->mapToGlobal(QPoint(0, 0)));
}

int TLineEditAccessible::offsetAtPoint(const QPoint& Point) const {
  return Edit()->cursorPositionAt(Edit()->mapFromGlobal(Point));
}

void TLineEditAccessible::scrollToSubstring(int StartIndex, int EndIndex) {
  Edit()->setCursorPosition(EndIndex);
  // The field scrolls to keep its cursor in view, so this moves the operator's cursor, leaves it
  // at StartIndex and drops any selection.
  Edit()->setCursorPosition(StartIndex);
}

QString TLineEditAccessible::attributes(int Offset, int* StartOffset, int* EndOffset) const {
  // No attributes anywhere: one run over the whole text.
  const int Count = characterCount();
  // An offset equal to Count is valid: the cursor can stand after the last character.
  if (Offset < 0 || Offset > Count) {
    *StartOffset = *EndOffset = Offset;
    return {};
  }
  *StartOffset = 0;
  *EndOffset = Count;
  return {};
}

void TLineEditAccessible::deleteText(int StartOffset, int EndOffset) {
  Edited(Edit()->text().remove(StartOffset, EndOffset - StartOffset));
}

void TLineEditAccessible::insertText(int Offset, const QString& Text) {
  Edited(Edit()->text().insert(Offset, Text));
}

void TLineEditAccessible::replaceText(int StartOffset, int EndOffset, const QString& Text) {
  // Done in one step, so a validator judges only the final text, not the one left between a
  // deletion and an insertion.
  Edited(Edit()->text().replace(StartOffset, EndOffset - StartOffset, Text));
}
