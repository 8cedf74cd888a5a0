// What a screen reader learns of a TComboBox: its name (its own accessible name
// or its label's text), the text in its field as its value, and the open action.
// Qt's own interface on Linux gives the field's text as the name and drops the rest.
#pragma once

#include <QAccessibleWidget>

class TComboBox;

class TComboBoxAccessible : public QAccessibleWidget {
 public:
  explicit TComboBoxAccessible(TComboBox* Combo);

  // Registers the interface for every TComboBox; call before the first one is shown.
  static void Install();

  QString text(QAccessible::Text Kind) const override;
  QAccessible::State state() const override;
  QStringList actionNames() const override;
  void doAction(const QString& Action) override;

 private:
  TComboBox* Combo() const;
};
