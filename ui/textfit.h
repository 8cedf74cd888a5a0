// Keeps a control's text whole inside the control's own box: where the font
// is too wide for the box, that control alone gets a narrower, then a
// smaller, font. The box never moves or grows.
#pragma once

#include <QStringList>

class QWidget;

// The width a control has for its text, as its style lays it out.
int TextRoom(const QWidget* Control);
// Every text the control may show: a list's entries, a button's caption.
QStringList TextsOf(const QWidget* Control);
// Narrows, then shrinks, the control's font until its widest text fits.
void FitText(QWidget* Control);
