#include "accessibleroles.h"

#include <QAccessibleWidget>

#include "panel.h"
#include "qx_synch.h"

namespace {

// By the classes themselves, not their names, so that a rename keeps the roles.
QAccessibleInterface* Factory(const QString&, QObject* Object) {
  if (auto* Form = qobject_cast<TForm1*>(Object); Form && Form->isWindow())
    return new QAccessibleWidget(Form, QAccessible::Window);
  if (auto* Panel = qobject_cast<TPanel*>(Object))
    return new QAccessibleWidget(Panel, QAccessible::Pane);
  return nullptr;
}

}  // namespace

void InstallAccessibleRoles() {
  static const bool Installed = (QAccessible::installFactory(&Factory), true);
  (void)Installed;
}
