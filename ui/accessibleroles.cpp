#include "accessibleroles.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface* Factory(const QString& ClassName, QObject* Object) {
  auto* Widget = qobject_cast<QWidget*>(Object);
  if (!Widget) return nullptr;
  if (ClassName == QLatin1String("TForm1") && Widget->isWindow())
    return new QAccessibleWidget(Widget, QAccessible::Window);
  if (ClassName == QLatin1String("TPanel")) return new QAccessibleWidget(Widget, QAccessible::Pane);
  return nullptr;
}

}  // namespace

void InstallAccessibleRoles() {
  static const bool Installed = (QAccessible::installFactory(&Factory), true);
  (void)Installed;
}
