#include "windowfont.h"

#include <QStringList>

QFont WindowFont(int PixelSize) {
  QFont Font;
  Font.setFamilies({"MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"});
  Font.setPixelSize(PixelSize);
  return Font;
}
