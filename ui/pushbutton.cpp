/*
 * Turns a plain Enter into a click and leaves other keys to QPushButton.
 */
#include "pushbutton.h"

#include <QKeyEvent>

void TPushButton::keyPressEvent(QKeyEvent* Event) {
  const bool Enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
  const bool Plain = (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (Enter && Plain) {
    // Repeats are swallowed, not passed on.
    if (!Event->isAutoRepeat()) click();
    Event->accept();
    return;
  }
  QPushButton::keyPressEvent(Event);
}
