#pragma once

// Fonts and colours of the stored records as the user interface draws them.

#include <QColor>
#include <QFont>

#include "model/cell_layout.h"

namespace zw {

// A Windows colour value (0x00BBGGRR, or a system colour with the high byte
// 0x80) as a QColor; system colours come from the application's palette.
QColor ToQColor(uint32_t colour);
// The Windows colour value of a QColor (an RGB value).
uint32_t FromQColor(const QColor& colour);

// The QFont of a font record (its colour is apart: FontColour). A size
// outside 1..400 points is taken as the default's.
QFont ToQFont(const FontRecord& font);
QColor FontColour(const FontRecord& font);
// The record of a QFont and its colour (the face name cut to fit).
FontRecord FromQFont(const QFont& font, uint32_t colour);

} // namespace zw
