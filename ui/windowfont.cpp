#include "windowfont.h"

#include <QStringList>

QFont WindowFont(int PixelSize) {
  QFont Font;
  // Only families to be found here: a missing one in the list would be looked
  // up with fontconfig again for every script the text engine meets, and
  // asking the font database whether it exists costs as much.
#ifdef Q_OS_WIN
  Font.setFamilies({QStringLiteral("MS Sans Serif")});
#else
  // Liberation Sans (metrics of Arial) comes with the package; DejaVu Sans
  // where it is missing.
  Font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
#endif
  Font.setPixelSize(PixelSize);
  return Font;
}
