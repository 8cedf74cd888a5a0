// The editable drop-down list: completes typed text to the first entry that
// begins with it, may have no entry selected, and signals only the operator's changes.
#pragma once

#include <QComboBox>

class TComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TComboBox(QWidget* Parent = nullptr);

  void showPopup() override;
  void hidePopup() override;

 signals:
  // Every pick from the list or the keyboard, and every edit of the text.
  // Changes that the program makes never emit it.
  void Changed();

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void TextEdited(const QString& Text);
  void Picked();
  int FirstStartingWith(const QString& Text) const;
  void Show(int Index, const QString& Text);
  void ShowCurrentInList();
  void HidePicked();

  int WheelRest = 0;  // part of a notch not yet stepped
  bool Deleting = false;
  bool Opening = false;
  bool Picking = false;      // Enter on an entry of the open popup: the pick follows its hiding
  bool HidePending = false;  // the popup stays until that pick is made
};
