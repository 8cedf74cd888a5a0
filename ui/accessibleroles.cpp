#include "accessibleroles.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>

#include "lineeditaccessible.h"
#include "panel.h"
#include "qx_synch.h"

namespace {

// While one of its menus has the keyboard, the window is not the active one
// to a screen reader. Qt's bridge reports the window's state as its activation
// whenever its native window loses or gets the focus, as it does when a menu
// opens and closes; reported active then, a screen reader already in the menu
// takes it for the window activated again and says the window.
class TWindowAccessible : public QAccessibleWidget {
 public:
  explicit TWindowAccessible(QWidget* Window) : QAccessibleWidget(Window, QAccessible::Window) {}

  QAccessible::State state() const override {
    QAccessible::State State = QAccessibleWidget::state();
    if (qobject_cast<QMenu*>(QApplication::activePopupWidget())) State.active = false;
    return State;
  }
};

// By the classes themselves, not their names, so that a rename keeps the roles.
QAccessibleInterface* Factory(const QString&, QObject* Object) {
  if (auto* Form = qobject_cast<TForm1*>(Object); Form && Form->isWindow())
    return new TWindowAccessible(Form);
  if (auto* Panel = qobject_cast<TPanel*>(Object))
    return new QAccessibleWidget(Panel, QAccessible::Pane);
  return nullptr;
}

}  // namespace

void InstallAccessibleRoles() {
  TLineEditAccessible::Install();
  static const bool Installed = (QAccessible::installFactory(&Factory), true);
  (void)Installed;
}
