// Widths of texts in one font for code that measures many: the sum of the
// characters' advances, each asked of the font once, which is the width a
// text is drawn with unkerned and never less than its kerned width.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <cstdint>
#include <vector>

class TAdvanceTable {
 public:
  explicit TAdvanceTable(const QFont& Font);

  // In whole pixels, never short; a text with characters past Cyrillic is
  // laid out instead.
  int Width(const QString& Text);

 private:
  QFont Font;
  QFontMetricsF Metrics;
  // Latin and Cyrillic (up to U+04FF), in 64ths of a pixel plus one; 0: not
  // asked yet.
  std::vector<uint32_t> Advance;
};
