// What a screen reader learns of a TComboBox: its name (its own accessible name
// or its label's text), the text in its field as its value, the open action,
// and, as Qt's own interface has them, its list (every entry, also while
// closed) and its text field as children.
#pragma once

#include <QAccessibleWidget>

class TComboBox;

class TComboBoxAccessible : public QAccessibleWidget {
 public:
  explicit TComboBoxAccessible(TComboBox* Combo);

  // Registers the interface for every TComboBox; call before the first one is shown.
  static void Install();

  // The list's own name: its accessible name, else its label's text; empty if neither.
  QString ListName() const;

  QString text(QAccessible::Text Kind) const override;
  QAccessible::State state() const override;
  int childCount() const override;
  QAccessibleInterface* child(int Index) const override;
  int indexOfChild(const QAccessibleInterface* Child) const override;
  QStringList actionNames() const override;
  void doAction(const QString& Action) override;

 private:
  TComboBox* Combo() const;
};
