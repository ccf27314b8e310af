/*
 * Converts texts between Windows-1252 and QString by way of UTF-8, and supplies the font button
 * display, the font dialog and the sheet icon for the printing windows.
 */
#include "printing/ui/form_helpers.h"

#include <QFontDialog>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

#include "platform/codepage.h"
#include "shell/ui/fonts.h"

namespace zw {

QString FromCp1252(std::string_view text)
{
    return QString::fromStdString(Cp1252ToUtf8(text));
}

std::string ToCp1252(const QString& text)
{
    return Utf8ToCp1252(text.toStdString());
}

void ShowFontOn(QPushButton* button, const FontRecord& font)
{
    QFont f = ToQFont(font);
    // Limits only the caption: a 24 point font is drawn at 12 points, while the tip still gives
    // the size from the record.
    f.setPointSize(std::clamp(f.pointSize(), 7, 12));
    button->setFont(f);
    button->setToolTip(FromCp1252(FaceName(font)) + QStringLiteral(", %1").arg(font.size));
}

bool ChooseFontDialog(QFont& font, QWidget* parent)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    // On cancel the caller's font keeps its value.
    if (ok)
        font = chosen;
    return ok;
}

QIcon SheetIcon(bool landscape)
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet = landscape ? QRectF(3, 9, 34, 24) : QRectF(9, 3, 24, 34);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setPen(QPen(Qt::darkGray, 1));
    for (int i = 1; i <= 4; ++i) {
        // Dividing by 5.5 leaves a wider margin at the foot: on the upright sheet, 34 high, the
        // fourth line lies about 24.7 below the top.
        const double y = sheet.top() + i * sheet.height() / 5.5;
        p.drawLine(QPointF(sheet.left() + 4, y), QPointF(sheet.right() - 4, y));
    }
    return QIcon(pixmap);
}

} // namespace zw
