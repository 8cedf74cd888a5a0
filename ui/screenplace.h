// Where a window opens: at the place it asks for when it fits there, else
// moved (never resized) into the screen's available area, its top-left corner
// at the area's when the window is the larger.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

QPoint PlaceOnScreen(QPoint Wanted, QSize Outer, const QRect& Available);
