/*
 * Asks for the sheet size and orientation of a printed list. RunConfImp makes the dialog on the
 * stack, translates it, presets it and runs it modally, then turns the checked buttons into a
 * ListPaper, or returns nothing if it was not accepted. Paper and SetPaper share one coding, in
 * which 1 stands for A3 or for horizontal. During exec() gShown gives other code access to the
 * open dialog.
 */
#include "printing/ui/form_conf_imp.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "printing/ui/form_helpers.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/translate_form.h"

namespace zw {

namespace {

// Does not own the dialog: it points to a local variable of RunConfImp and must be null again
// before that goes out of scope.
TFormConfImp* gShown = nullptr;

} // namespace

TFormConfImp::TFormConfImp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormConfImp"));
    setWindowTitle(QStringLiteral("Imprimir en "));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* panel = Named(new QWidget(this), "Draw3D1");
    auto* boxes = new QHBoxLayout(panel);
    boxes->setContentsMargins(0, 0, 0, 0);

    RGPapel = Named(new QGroupBox(QStringLiteral("Tamaño de hoja"), panel), "RGPapel");
    auto* paper = new QHBoxLayout(RGPapel);
    RBA4 = new QRadioButton(QStringLiteral("A4"), RGPapel);
    RBA3 = new QRadioButton(QStringLiteral("A3"), RGPapel);
    paper->addWidget(RBA4);
    paper->addWidget(RBA3);
    // The ids match the codes of ListPaper, 0 for A4 and 1 for A3, and the orientation group below
    // follows the same pattern.
    auto* paperGroup = new QButtonGroup(RGPapel);
    paperGroup->addButton(RBA4, 0);
    paperGroup->addButton(RBA3, 1);
    boxes->addWidget(RGPapel);

    // Two items without text; the pictures under them say which is which.
    RGOrienta = Named(new QGroupBox(QStringLiteral("Orientación"), panel), "RGOrienta");
    auto* orientation = new QGridLayout(RGOrienta);
    RBVertical = new QRadioButton(RGOrienta);
    RBHorizontal = new QRadioButton(RGOrienta);
    RBVertical->setToolTip(QStringLiteral("Vertical"));
    RBHorizontal->setToolTip(QStringLiteral("Horizontal"));
    fcImageBtn1 = Named(new QLabel(RGOrienta), "fcImageBtn1");
    fcImageBtn2 = Named(new QLabel(RGOrienta), "fcImageBtn2");
    fcImageBtn1->setPixmap(SheetIcon(false).pixmap(40, 40));
    fcImageBtn2->setPixmap(SheetIcon(true).pixmap(40, 40));
    orientation->addWidget(RBVertical, 0, 0, Qt::AlignHCenter);
    orientation->addWidget(RBHorizontal, 0, 1, Qt::AlignHCenter);
    orientation->addWidget(fcImageBtn1, 1, 0, Qt::AlignHCenter);
    orientation->addWidget(fcImageBtn2, 1, 1, Qt::AlignHCenter);
    auto* orientationGroup = new QButtonGroup(RGOrienta);
    orientationGroup->addButton(RBVertical, 0);
    orientationGroup->addButton(RBHorizontal, 1);
    boxes->addWidget(RGOrienta);
    layout->addWidget(panel);

    auto* buttons = new QHBoxLayout;
    BOK = Named(new QPushButton(QStringLiteral("OK"), this), "BOK");
    BitBtn1 = Named(new QPushButton(QStringLiteral("Cancelar"), this), "BitBtn1");
    BOK->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    SetPaper({});
    MarkDesignedCaptions(*this);
}

TFormConfImp::~TFormConfImp()
{
    // Covers the case that exec() is left by an exception, when the reset in RunConfImp is
    // skipped. The comparison keeps the end of one dialog from clearing the pointer to another.
    if (gShown == this)
        gShown = nullptr;
}

ListPaper TFormConfImp::Paper() const
{
    // A3 on its side gives {1, 1}. Since SetPaper has checked one button of each pair, 0 really
    // means A4 or vertical and not "nothing chosen".
    return {RBA3->isChecked() ? 1 : 0, RBHorizontal->isChecked() ? 1 : 0};
}

// Any sheet other than 1 selects A4 and any orientation other than 1 selects vertical, so an
// unexpected value still leaves one button of each pair checked. The exclusive groups uncheck the
// other one.
void TFormConfImp::SetPaper(const ListPaper& paper)
{
    (paper.sheet == 1 ? RBA3 : RBA4)->setChecked(true);
    (paper.orientation == 1 ? RBHorizontal : RBVertical)->setChecked(true);
}

TFormConfImp* CurrentConfImpForm()
{
    return gShown;
}

std::optional<ListPaper> RunConfImp(const IniFile* language, QWidget* parent)
{
    TFormConfImp dialog(parent);
    // Without a language file the Spanish texts of the constructor remain.
    if (language)
        TranslateForm(dialog, *language);
    dialog.SetPaper({});
    gShown = &dialog;
    const int result = dialog.exec();
    // Reset before the result is examined, so that both ways out leave no pointer to the finished
    // dialog.
    gShown = nullptr;
    if (result != QDialog::Accepted)
        return std::nullopt;
    return dialog.Paper();
}

} // namespace zw
