#include "windowfont.h"

#include <QStringList>

QFont WindowFont(int PixelSize) {
  QFont Font;
  // Only families to be found here: a missing one in the list would be looked
  // up with fontconfig again for every script the text engine meets, and
  // asking the font database whether it exists costs as much.
#ifdef Q_OS_WIN
  // The TrueType successors of the classic form font "MS Sans Serif", with
  // Cyrillic: Microsoft Sans Serif (its metrics), Tahoma (Wine has it too).
  // The classic one last: a bitmap font with no 11-pixel size, that cannot
  // be narrowed where a text needs it.
  Font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                    QStringLiteral("MS Sans Serif")});
#else
  // Liberation Sans (metrics of Arial) comes with the package; DejaVu Sans
  // where it is missing.
  Font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
#endif
  Font.setPixelSize(PixelSize);
  return Font;
}
