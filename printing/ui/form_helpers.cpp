#include "printing/ui/form_helpers.h"

#include <QFontDialog>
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
    f.setPointSize(std::clamp(f.pointSize(), 7, 12));
    button->setFont(f);
    button->setToolTip(FromCp1252(FaceName(font)) + QStringLiteral(", %1").arg(font.size));
}

bool ChooseFontDialog(QFont& font, QWidget* parent)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = chosen;
    return ok;
}

} // namespace zw
