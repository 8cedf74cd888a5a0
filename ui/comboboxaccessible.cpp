/*
 * Answers a screen reader's questions about a TComboBox from the live widget at each call, so no
 * state is kept that could go stale. Install registers Factory with Qt, which then asks it for an
 * interface when one is needed for an object. The name, value, state and children are read through
 * Combo(), and whatever is not special to this control goes on to QAccessibleWidget.
 */
#include "comboboxaccessible.h"

#include <QAbstractItemView>
#include <QLineEdit>

#include "combobox.h"

namespace {

// By the class itself, not its name, so that a rename keeps the interface.
QAccessibleInterface* Factory(const QString&, QObject* Object) {
  // Null for any other class tells Qt to go on to its other factories.
  if (auto* Combo = qobject_cast<TComboBox*>(Object)) return new TComboBoxAccessible(Combo);
  return nullptr;
}

}  // namespace

TComboBoxAccessible::TComboBoxAccessible(TComboBox* Combo)
    : QAccessibleWidget(Combo, QAccessible::ComboBox) {}

void TComboBoxAccessible::Install() {
  // The static's initializer runs once, so a repeated call does not register Factory again.
  static const bool Installed = (QAccessible::installFactory(&Factory), true);
  (void)Installed;
}

TComboBox* TComboBoxAccessible::Combo() const {
  // The cast holds because the constructor takes nothing but a TComboBox.
  return static_cast<TComboBox*>(widget());
}

QString TComboBoxAccessible::ListName() const {
  return QAccessibleWidget::text(QAccessible::Name);  // accessible name, else the label
}

QString TComboBoxAccessible::text(QAccessible::Text Kind) const {
  const QString Field = Combo()->lineEdit()->text();
  switch (Kind) {
    case QAccessible::Name: {
      const QString Name = ListName();
      // With neither an accessible name nor a label, the field's text stands in, so the control is
      // not announced nameless.
      return Name.isEmpty() ? Field : Name;
    }
    case QAccessible::Value:
      // An empty entry is said as in the list, by its accessible text.
      if (Field.isEmpty() && Combo()->currentIndex() >= 0)
        return Combo()->itemData(Combo()->currentIndex(), Qt::AccessibleTextRole).toString();
      return Field;
    default:
      return QAccessibleWidget::text(Kind);
  }
}

QAccessible::State TComboBoxAccessible::state() const {
  QAccessible::State State = QAccessibleWidget::state();
  State.editable = true;
  State.expandable = true;
  State.expanded = Combo()->view()->isVisible();
  State.collapsed = !State.expanded;
  return State;
}

// The list first, the field second, in the order of Qt's own interface.
int TComboBoxAccessible::childCount() const {
  return 2;
}

QAccessibleInterface* TComboBoxAccessible::child(int Index) const {
  switch (Index) {
    case 0:
      return QAccessible::queryAccessibleInterface(Combo()->view());
    case 1:
      return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
    default:
      return nullptr;
  }
}

int TComboBoxAccessible::indexOfChild(const QAccessibleInterface* Child) const {
  if (!Child) return -1;
  // These numbers must match the cases of child(), or a reader going from child to parent and back
  // lands on the wrong one.
  if (Child->object() == Combo()->view()) return 0;
  if (Child->object() == Combo()->lineEdit()) return 1;
  return -1;
}

QStringList TComboBoxAccessible::actionNames() const {
  return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
}

void TComboBoxAccessible::doAction(const QString& Action) {
  // Press opens the list too, the same as the menu action.
  if (Action == showMenuAction() || Action == pressAction())
    Combo()->showPopup();
  else
    QAccessibleWidget::doAction(Action);
}
