// The window's font at a given pixel height: "MS Sans Serif" or its TrueType
// successors on Windows, else a face of like look with Cyrillic glyphs.
#pragma once

#include <QFont>

QFont WindowFont(int PixelSize);
