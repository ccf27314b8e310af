#include "shell/ui/about_form.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/codepage.h"
#include "platform/ini.h"

namespace zw {

TFormAcercade::TFormAcercade(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormAcercade");
    setWindowTitle("Acerca de Zentawin P-16");
    auto label = [this](const char* name, const char* text, int points, bool bold) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        if (points > 0)
            f.setPointSize(points);
        f.setBold(bold);
        l->setFont(f);
        return l;
    };
    LGenerador = label("LGenerador", "Generador de horarios", 12, false);
    OvcLabel1 = label("OvcLabel1", "ZENTAWIN Pelmora 16", 16, true);
    OvcLabel3 = label("OvcLabel3", "Versi\u00f3n: 16.00", 0, false);
    OvcLabelNombre = label("OvcLabelNombre", "nombre del centro", 0, true);
    OvcLabelIdZentaControl = label("OvcLabelIdZentaControl", "ZentaControl: ", 0, false);
    BOK = new QPushButton("OK", this);
    BOK->setObjectName("BOK");
    BOK->setDefault(true);
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    for (QLabel* l : {OvcLabel1, LGenerador, OvcLabel3, OvcLabelNombre, OvcLabelIdZentaControl})
        layout->addWidget(l);
    layout->addSpacing(8);
    layout->addWidget(BOK, 0, Qt::AlignHCenter);
    setMinimumWidth(340);
}

void TFormAcercade::FormCreate(const std::string& centreName, const std::string& centreId)
{
    OvcLabelNombre->setText(QString::fromStdString(Cp1252ToUtf8(centreName)));
    OvcLabelIdZentaControl->setText(QString::fromStdString("ZentaControl: " + Cp1252ToUtf8(centreId)));
}

std::string ReadCentreId(const std::string& iniPath)
{
    return IniFile(iniPath).ReadString("ZentaControl", "IdCentroZC", "");
}

std::string ReadCentreName(const std::string& iniPath)
{
    return IniFile(iniPath).ReadString("Centro", "Nombre", "");
}

} // namespace zw
