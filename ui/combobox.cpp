#include "combobox.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>

#include "comboboxaccessible.h"
#include "lineeditaccessible.h"

TComboBox::TComboBox(QWidget* Parent) : QComboBox(Parent) {
  TComboBoxAccessible::Install();
  TLineEditAccessible::Install();
  setEditable(true);
  setCompleter(nullptr);  // completion is ours: inline, no popup
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(8);
  // The wheel neither takes the focus nor, without it, changes the entry.
  setFocusPolicy(Qt::StrongFocus);
  // Qt re-selects an exact match on Enter and on focus-out; here neither
  // Enter nor leaving the field may change the operator's selection.
  disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);
  disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
  connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::TextEdited);
  connect(this, &QComboBox::activated, this, &TComboBox::Picked);
  // Ahead of the popup's own filter, which picks on the Enter key's shortcut
  // override (installed later, so it runs first).
  view()->installEventFilter(this);
  // The list's selected entry is the one the field shows, also while it is closed.
  connect(this, &QComboBox::currentIndexChanged, this, &TComboBox::ShowCurrentInList);
}

int TComboBox::FirstStartingWith(const QString& Text) const {
  if (Text.isEmpty()) return -1;
  for (int I = 0; I < count(); ++I)
    if (itemText(I).startsWith(Text, Qt::CaseInsensitive)) return I;
  return -1;
}

void TComboBox::Show(int Index, const QString& Text) {
  const QSignalBlocker BlockCombo(this);
  const QSignalBlocker BlockEdit(lineEdit());
  setCurrentIndex(Index);
  if (lineEdit()->text() != Text) lineEdit()->setText(Text);
  ShowCurrentInList();
}

void TComboBox::TextEdited(const QString& Text) {
  const int Match = FirstStartingWith(Text);
  if (Match >= 0 && !Deleting) {
    const QString Entry = itemText(Match);
    Show(Match, Entry);
    // The completed part stays selected, so typing on replaces it.
    lineEdit()->setSelection(static_cast<int>(Entry.size()),
                             static_cast<int>(Text.size() - Entry.size()));
  } else {
    const int Cursor = lineEdit()->cursorPosition();
    Show(Match, Text);
    lineEdit()->setCursorPosition(Cursor);
  }
  emit Changed();
}

void TComboBox::Picked() {
  if (Opening) return;
  lineEdit()->home(false);  // a picked entry reads from its start, like a closed list
  HidePicked();
  emit Changed();
}

void TComboBox::showPopup() {
  // Opening the list shows it; it neither selects nor changes the text.
  const int Index = currentIndex();
  const QString Text = lineEdit()->text();
  Opening = true;
  QComboBox::showPopup();
  Opening = false;
  if (currentIndex() != Index || lineEdit()->text() != Text) Show(Index, Text);
}

void TComboBox::hidePopup() {
  // Qt hides the popup before it sets the picked entry's text: the focus,
  // back on the list, is said with the entry, and then the new text again.
  // Hidden once the pick is made, the text is set while the popup still has
  // the focus, and a screen reader says the entry once.
  if (Picking) {
    Picking = false;
    HidePending = true;
    // Should no pick follow, the popup hides all the same.
    QMetaObject::invokeMethod(this, &TComboBox::HidePicked, Qt::QueuedConnection);
    return;
  }
  QComboBox::hidePopup();
  // Once a pick (made right after the popup hides) is through, the list's
  // selected entry is the one the field shows, also after Escape.
  QMetaObject::invokeMethod(this, &TComboBox::ShowCurrentInList, Qt::QueuedConnection);
}

void TComboBox::HidePicked() {
  if (!HidePending) return;
  HidePending = false;
  hidePopup();
}

void TComboBox::ShowCurrentInList() {
  if (view()->isVisible()) return;
  const QModelIndex Current = model()->index(currentIndex(), modelColumn(), rootModelIndex());
  QItemSelectionModel* Selection = view()->selectionModel();
  // Quietly: the list is closed, so no screen reader is sent to an entry.
  const QSignalBlocker Block(Selection);
  Selection->setCurrentIndex(Current, QItemSelectionModel::ClearAndSelect);
}

bool TComboBox::eventFilter(QObject* Watched, QEvent* Event) {
  // A key press that a screen reader's bridge held and gave back arrives a
  // second time as a shortcut override, and the popup picks on the override:
  // one Enter would pick twice. A real pick needs the popup open.
  if (Watched == view() && Event->type() == QEvent::ShortcutOverride) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
      if (!view()->isVisible()) return true;
      // The popup picks the current entry on this event, hiding first.
      const QModelIndex Current = view()->currentIndex();
      Picking = Current.isValid() && Current.flags().testFlag(Qt::ItemIsEnabled);
    }
  }
  return QComboBox::eventFilter(Watched, Event);
}

void TComboBox::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
    Event->ignore();
    return;
  }
  Deleting = Event->key() == Qt::Key_Backspace || Event->key() == Qt::Key_Delete ||
             Event->matches(QKeySequence::Cut) || Event->matches(QKeySequence::DeleteEndOfWord) ||
             Event->matches(QKeySequence::DeleteStartOfWord) ||
             Event->matches(QKeySequence::DeleteEndOfLine) ||
             Event->matches(QKeySequence::DeleteCompleteLine);
  QComboBox::keyPressEvent(Event);
  Deleting = false;
}

void TComboBox::focusInEvent(QFocusEvent* Event) {
  QComboBox::focusInEvent(Event);
  // The field bears the list's name: a screen reader that follows the focus
  // into the field when its text changes (Orca does) still names the control,
  // in where-am-I too.
  if (auto* List =
          dynamic_cast<TComboBoxAccessible*>(QAccessible::queryAccessibleInterface(this))) {
    const QString Name = List->ListName();
    if (lineEdit()->accessibleName() != Name) lineEdit()->setAccessibleName(Name);
  }
}

void TComboBox::wheelEvent(QWheelEvent* Event) {
  // A stray notch over a list the operator is not working in would open
  // another crate: only the focused list takes the wheel, one step a notch.
  if (!hasFocus()) {
    Event->ignore();
    return;
  }
  Event->accept();
  if (count() == 0) return;  // no entry to step to, and no range to clamp into
  WheelRest += Event->angleDelta().y();
  while (WheelRest >= 120 || WheelRest <= -120) {
    const int Step = WheelRest > 0 ? -1 : 1;
    WheelRest += Step * 120;
    const int Next = std::clamp(currentIndex() + Step, 0, count() - 1);
    if (Next == currentIndex()) continue;
    Show(Next, itemText(Next));
    lineEdit()->home(false);
    emit Changed();
  }
}
