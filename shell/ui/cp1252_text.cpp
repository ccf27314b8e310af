/*
 * Keeps a line edit from taking text that its Windows-1252 field could not give back whole. A
 * validator judges the text an edit would produce and remembers the last one refused; the box's
 * rejection signal then has that text worded as a reason, shown as a tooltip under the box. Both
 * steps test characters and length alike, so a refused text finds its reason.
 */
#include "shell/ui/cp1252_text.h"

#include <QLineEdit>
#include <QPointer>
#include <QToolTip>
#include <QValidator>

#include "model/host.h"

namespace zw {

namespace {

// Refuses every text the field cannot hold, and keeps the last one refused
// so that the note can say why.
class Cp1252FieldValidator final : public QValidator {
public:
    Cp1252FieldValidator(int width, QObject* parent) : QValidator(parent), width_(width) {}
    State validate(QString& input, int&) const override
    {
        if (Fits(input))
            return Acceptable;
        refused_ = input;
        return Invalid;
    }
    const QString& Refused() const { return refused_; }

private:
    bool Fits(const QString& text) const
    {
        // The characters are checked first: text that Windows-1252 holds has one QString unit per
        // byte, so size() then counts the field's characters.
        return KeptInCp1252(text) && (width_ <= 0 || text.size() <= width_);
    }
    int width_;
    mutable QString refused_;
};

} // namespace

QString Cp1252Refusal(Host& host, const QString& text, int width)
{
    if (!KeptInCp1252(text)) {
        QString lacking;
        // Goes by code points, so a character stored as two QString units is named whole. Repeats
        // are named once: "жaжщ" gives "ж щ".
        for (const char32_t code : text.toUcs4()) {
            const QString one = QString::fromUcs4(&code, 1);
            if (!KeptInCp1252(one) && !lacking.contains(one))
                lacking += (lacking.isEmpty() ? QString() : QStringLiteral(" ")) + one;
        }
        return FromCp1252(MessageText(host, "SCaracteresNoGuardables",
                                      "El archivo no puede guardar estos caracteres:")) + " " + lacking;
    }
    if (width > 0 && text.size() > width)
        return FromCp1252(FormattedMessage(host, "STextoLargo", "Caben como mucho %d caracteres.", width));
    return {};
}

void RefuseTextTheFileLoses(QLineEdit& edit, int width, Host& host)
{
    auto* validator = new Cp1252FieldValidator(width, &edit);
    edit.setValidator(validator);
    Host* h = &host;
    QPointer<QLineEdit> box = &edit;
    QObject::connect(&edit, &QLineEdit::inputRejected, &edit, [box, validator, h, width] {
        if (!box)
            return;
        const QString why = Cp1252Refusal(*h, validator->Refused(), width);
        if (!why.isEmpty())
            QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), why, box);
    });
}

} // namespace zw
