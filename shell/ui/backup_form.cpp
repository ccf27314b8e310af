/*
 * Edits the name and interval of the automatic backup. Load copies them from the settings into the
 * widgets and Store copies them back; the buttons only end the dialog, so the caller runs Load
 * before showing it and Store once it is accepted. The name is Windows-1252 in the settings and
 * Unicode in the edit box.
 */
#include "shell/ui/backup_form.h"

#include <algorithm>
#include <cmath>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "model/text.h"
#include "platform/codepage.h"
#include "shell/settings.h"
#include "shell/ui/named_widgets.h"

namespace zw {

TFormRespaldo::TFormRespaldo(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormRespaldo");
    setWindowTitle(QString::fromUtf8("Copia de seguridad"));

    LNomberArchivo = new QLabel(QString::fromUtf8("Nombre del archivo:"), this);
    LNomberArchivo->setObjectName("LNomberArchivo");
    EdArchivo = new QLineEdit(this);
    EdArchivo->setObjectName("EdArchivo");
    EdArchivo->setMaxLength(255);
    EdArchivo->setMinimumWidth(220);
    LIntervalo = new QLabel(QString::fromUtf8("Intervalo (minutos):"), this);
    LIntervalo->setObjectName("LIntervalo");
    SpinIntervalo = new QSpinBox(this);
    SpinIntervalo->setObjectName("SpinIntervalo");
    SpinIntervalo->setRange(1, 100);
    SpinIntervalo->setSingleStep(1);

    BOK = new QPushButton(QString::fromUtf8("OK"), this);
    BOK->setObjectName("BOK");
    BOK->setDefault(true);
    BCancelar = new QPushButton(QString::fromUtf8("Cancelar"), this);
    BCancelar->setObjectName("BCancelar");
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(LNomberArchivo, EdArchivo);
    form->addRow(LIntervalo, SpinIntervalo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addWidget(BCancelar);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(buttons);
    // The dialog keeps the size its layout asks for and cannot be resized by the user.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    MarkDesignedCaptions(*this);
}

void TFormRespaldo::Load(const Settings& s)
{
    // An infinite or NaN interval has no meaningful rounding, so it is replaced by 10 before
    // lround.
    const double minutes = std::isfinite(s.BackupMinutes) ? s.BackupMinutes : 10.0;
    // Rounding comes first, then the limits of the spin box: 7.5 shows 8, 0.4 becomes 0 and then
    // 1, and 250 shows 100.
    SpinIntervalo->setValue(static_cast<int>(std::clamp(std::lround(minutes), 1L, 100L)));
    EdArchivo->setText(QString::fromStdString(Cp1252ToUtf8(TextOf(s.BackupName))));
}

void TFormRespaldo::Store(Settings& s) const
{
    s.BackupMinutes = SpinIntervalo->value();
    const std::string name = Utf8ToCp1252(EdArchivo->text().toStdString());
    // The cut counts Windows-1252 bytes, after the conversion, and leaves the last of the 256 for
    // the closing zero.
    CopyText(s.BackupName, name.substr(0, sizeof s.BackupName - 1));
}

} // namespace zw
