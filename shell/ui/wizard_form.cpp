/*
 * A modal dialog with two pages, one for what to place or move and one for how hard to generate,
 * that then starts the generation. Next and Prior only change the page number; ShowWizardPage does
 * the rest, and reaching page 3 starts the checked option on the model, passes the resulting mode
 * to the caller's callback and closes the dialog. A pointer to the current wizard lets free
 * functions read its preset or hide it while that callback is still running.
 */
#include "shell/ui/wizard_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shell/ui/named_widgets.h"
#include "model/model.h"
#include "platform/codepage.h"
#include "platform/ini.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"

namespace zw {

namespace {

// Not owned: the constructor sets it and the destructor clears it, so it stays set while the
// wizard is merely hidden.
TFormAsistenteGenerar* g_wizard = nullptr;

// Qt makes radio buttons of the same parent exclusive, so the two panels passed here give two
// independent choices. The object name is also the key that TranslateForm looks up.
QRadioButton* Radio(QWidget* parent, std::string_view name, std::string_view utf8)
{
    auto* r = new QRadioButton(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())), parent);
    r->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    return r;
}

} // namespace

TFormAsistenteGenerar::TFormAsistenteGenerar(QWidget* parent, Model& m, int tag,
                                             std::function<void(const std::string&)> openGeneration)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_(m), tag_(tag), openGeneration_(std::move(openGeneration))
{
    setObjectName("FormAsistenteGenerar");
    setWindowTitle(QString::fromUtf8("Asistente para generar horarios"));
    g_wizard = this;

    Draw3D1_ = new QWidget(this);
    Draw3D1_->setObjectName("Draw3D1");
    auto* p1 = new QVBoxLayout(Draw3D1_);
    for (const WizardOptionDef& d : WizardOptions()) {
        options_[static_cast<size_t>(d.id)] = Radio(Draw3D1_, d.name, d.caption);
        p1->addWidget(options_[static_cast<size_t>(d.id)]);
        if (d.id == WizardOption::PlaceCurrent)
            p1->addSpacing(10);
    }
    // This default stands unless showEvent finds tag 2 or 3, or page 1 finds no session placed.
    Option(WizardOption::PlaceUnplaced)->setChecked(true);
    p1->addStretch();

    Draw3D2_ = new QWidget(this);
    Draw3D2_->setObjectName("Draw3D2");
    auto* p2 = new QVBoxLayout(Draw3D2_);
    RBPrueba_ = Radio(Draw3D2_, "RBPrueba", "Hacer un generación rápida para comprobar incompatibilidades.");
    RBMedia1_ = Radio(Draw3D2_, "RBMedia1", "Generar a potencia media y condiciones normales.");
    RBMedia2_ = Radio(Draw3D2_, "RBMedia2", "Generar a potencia media y condiciones fuertes.");
    RBAlta_ = Radio(Draw3D2_, "RBAlta", "Generar a potencia alta y condiciones fuertes.");
    for (QRadioButton* r : {RBPrueba_, RBMedia1_, RBMedia2_, RBAlta_})
        p2->addWidget(r);
    RBMedia1_->setChecked(true);
    p2->addSpacing(10);
    CBMostrarCambios_ = new QCheckBox(QString::fromUtf8("Mostrar cambios."), Draw3D2_);
    CBMostrarCambios_->setObjectName("CBMostrarCambios");
    p2->addWidget(CBMostrarCambios_);
    p2->addStretch();

    auto* bottom = new QWidget(this);
    bottom->setObjectName("Draw3Dbajo");
    bottom->setStyleSheet("#Draw3Dbajo { background: #dde6f0; }");
    auto* b = new QHBoxLayout(bottom);
    auto* title = new QLabel(QString::fromUtf8("Asistente para generar horarios"), bottom);
    title->setObjectName("LTitulo");
    QFont tf = title->font();
    tf.setBold(true);
    tf.setItalic(true);
    title->setFont(tf);
    auto button = [bottom](const char* name, const char* text) { return NamedButton(bottom, name, text); };
    auto* help = button("BAyuda", "A&yuda");
    BCerrar_ = button("BCerrar", "&Cerrar");
    BAnterior_ = button("BAnterior", "&Anterior");
    BSiguiente_ = button("BSiguiente", "&Siguiente");
    b->addWidget(title, 1);
    for (QPushButton* pb : {help, BCerrar_, BAnterior_, BSiguiente_})
        b->addWidget(pb);

    auto* main = new QVBoxLayout(this);
    main->addWidget(Draw3D1_, 1);
    main->addWidget(Draw3D2_, 1);
    main->addWidget(bottom);
    connect(BSiguiente_, &QPushButton::clicked, this, &TFormAsistenteGenerar::Next);
    connect(BAnterior_, &QPushButton::clicked, this, &TFormAsistenteGenerar::Prior);
    connect(BCerrar_, &QPushButton::clicked, this, &QDialog::reject);
    // The program's help, over the main window the wizard belongs to.
    TMainForm* owner = MainFormOf(parent);
    help->setEnabled(owner != nullptr);
    connect(help, &QPushButton::clicked, this, [owner] {
        if (owner)
            owner->OpenHelp();
    });
    resize(560, 380);
    // Comes after the captions above are set and before RunGenerationWizard translates them, so it
    // meets the built-in texts.
    MarkDesignedCaptions(*this);
}

// The test keeps a wizard destroyed late from clearing the pointer to one constructed after it.
TFormAsistenteGenerar::~TFormAsistenteGenerar()
{
    if (g_wizard == this)
        g_wizard = nullptr;
}

// Showing the form starts again at page 1. The tag's option is checked before ShowWizardPage runs,
// which may still replace it with PlaceAll.
void TFormAsistenteGenerar::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (tag_ == 2)
        Option(WizardOption::PlaceCurrent)->setChecked(true);
    else if (tag_ == 3)
        Option(WizardOption::MoveCurrent)->setChecked(true);
    page_ = 1;
    ShowWizardPage();
}

void TFormAsistenteGenerar::Next()
{
    if (page_ < 9) {
        ++page_;
        ShowWizardPage();
    }
}

void TFormAsistenteGenerar::Prior()
{
    if (page_ > 1) {
        --page_;
        ShowWizardPage();
    }
}

WizardPresetChoice TFormAsistenteGenerar::Choice() const
{
    WizardPresetChoice c;
    c.preset = RBPrueba_->isChecked()   ? GenerationPreset::Test
               : RBMedia2_->isChecked() ? GenerationPreset::Medium2
               : RBAlta_->isChecked()   ? GenerationPreset::High
                                        : GenerationPreset::Medium1;
    c.showChanges = CBMostrarCambios_->isChecked();
    return c;
}

// The page tests run in sequence, not as alternatives, so one call can pass through two pages.
// With no session placed, page 1 checks PlaceAll, sets page_ to 2 and goes on into the page 2
// block; Prior from page 2 then lands on page 2 again for as long as that holds.
void TFormAsistenteGenerar::ShowWizardPage()
{
    Draw3D1_->hide();
    Draw3D2_->hide();
    if (page_ == 1) {
        Draw3D1_->show();
        const WizardPage1 p = ComputeWizardPage1(m_);
        for (const WizardOptionDef& d : WizardOptions()) {
            QRadioButton* r = options_[static_cast<size_t>(d.id)];
            const size_t i = static_cast<size_t>(d.id);
            r->setEnabled(p.enabled[i]);
            // This runs after the translation, so a computed caption replaces the translated one,
            // while an empty one leaves it in place.
            if (!p.caption[i].empty())
                r->setText(QString::fromStdString(Cp1252ToUtf8(p.caption[i])));
        }
        if (p.noSessionPlaced) {
            Option(WizardOption::PlaceAll)->setChecked(true);
            page_ = 2;
        }
    }
    if (page_ == 2) {
        Draw3D1_->hide();
        Draw3D2_->show();
        // Worked out on each entry to page 2, as the user may have gone back and picked another
        // option.
        RBPrueba_->setEnabled(Option(WizardOption::PlaceAll)->isChecked());
    }
    if (page_ >= 3 && !started_) {
        // Set before the callback runs, so that another call of this method from inside it cannot
        // start the generation twice.
        started_ = true;
        for (const WizardOptionDef& d : WizardOptions()) {
            if (!options_[static_cast<size_t>(d.id)]->isChecked())
                continue;
            const std::string mode = StartWizardOption(m_, d.id);
            if (openGeneration_)
                openGeneration_(mode);
            break;
        }
        // The dialog closes only once the callback has returned, so code run by it can still use
        // ActiveWizardPreset and HideActiveWizard.
        accept();
    }
}

// Blocks until the dialog closes, and the wizard is destroyed on return. With a null `language`
// the built-in Spanish captions stay.
void RunGenerationWizard(QWidget* parent, Model& m, int tag, const IniFile* language,
                         std::function<void(const std::string&)> openGeneration)
{
    TFormAsistenteGenerar wizard(parent, m, tag, std::move(openGeneration));
    if (language)
        TranslateForm(wizard, *language);
    wizard.exec();
}

bool GenerationWizardIsOpen() { return g_wizard != nullptr; }

// The preset is read from the buttons at the moment of the call, not saved when the generation
// starts.
std::optional<WizardPresetChoice> ActiveWizardPreset()
{
    if (!g_wizard)
        return std::nullopt;
    return g_wizard->Choice();
}

void HideActiveWizard()
{
    if (g_wizard)
        g_wizard->hide();
}

TFormAsistenteGenerar* CurrentWizardForm() { return g_wizard; }

} // namespace zw
