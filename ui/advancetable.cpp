/*
 * Sums cached per-character advances, abandoning the sum for a full layout at the first character
 * beyond the table.
 */
#include "advancetable.h"

#include <QFontMetrics>
#include <cmath>

TAdvanceTable::TAdvanceTable(const QFont& Font) : Font(Font), Metrics(Font), Advance(0x500, 0) {}

int TAdvanceTable::Width(const QString& Text) {
  int64_t Width = 0;
  for (const QChar Ch : Text) {
    const char16_t Code = Ch.unicode();
    // Whole pixels from the layout: two spare for its rounding.
    if (Code >= Advance.size()) return QFontMetrics(Font).horizontalAdvance(Text) + 2;
    uint32_t& Known = Advance[Code];
    // Without the added one, a zero-width character would be measured again every time.
    if (Known == 0)
      Known = static_cast<uint32_t>(std::lround(Metrics.horizontalAdvance(Ch) * 64)) + 1;
    Width += Known - 1;
  }
  // Rounds up: 65 sixty-fourths give 2 pixels.
  return static_cast<int>((Width + 63) / 64);
}
