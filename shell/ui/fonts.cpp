/*
 * Converts font records and Windows colour values to Qt's fonts and colours and back. QFont
 * carries no colour, so a record is read in two calls and FromQFont has to be handed the colour.
 * Nothing is cached: a system colour follows the palette at the moment of the call.
 */
#include "shell/ui/fonts.h"

#include <QApplication>
#include <QPalette>

#include "platform/codepage.h"

namespace zw {

QColor ToQColor(uint32_t colour)
{
    // The whole high byte must be 0x80: 0x80000005 is system colour 5, but 0x00000005 is a very
    // dark red.
    if ((colour & 0xFF000000u) == 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (colour & 0xFF) {
        case 5: return palette.color(QPalette::Base);             // window background
        case 8: return palette.color(QPalette::Text);             // window text
        case 15: return palette.color(QPalette::Button);          // button face
        case 18: return palette.color(QPalette::ButtonText);
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        default: return palette.color(QPalette::WindowText);
        }
    }
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

uint32_t FromQColor(const QColor& colour)
{
    // The high byte stays 0, so a system colour that went through ToQColor comes back as a fixed
    // RGB value.
    return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
           (static_cast<uint32_t>(colour.blue()) << 16);
}

QFont ToQFont(const FontRecord& font)
{
    QFont f(QString::fromStdString(Cp1252ToUtf8(FaceName(font))));
    const int size = font.size >= 1 && font.size <= 400 ? font.size : DefaultFont().size;
    f.setPointSize(size);
    f.setBold(font.style & FontBold);
    f.setItalic(font.style & FontItalic);
    f.setUnderline(font.style & FontUnderline);
    f.setStrikeOut(font.style & FontStrikeOut);
    return f;
}

QColor FontColour(const FontRecord& font)
{
    return ToQColor(font.colour);
}

FontRecord FromQFont(const QFont& font, uint32_t colour)
{
    uint8_t style = 0;
    if (font.bold())
        style |= FontBold;
    if (font.italic())
        style |= FontItalic;
    if (font.underline())
        style |= FontUnderline;
    if (font.strikeOut())
        style |= FontStrikeOut;
    // pointSize() is -1 for a font sized in pixels.
    const int size = font.pointSize() > 0 ? font.pointSize() : DefaultFont().size;
    return MakeFont(Utf8ToCp1252(font.family().toStdString()), size, colour, style);
}

} // namespace zw
