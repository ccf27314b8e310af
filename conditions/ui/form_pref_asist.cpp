/*
 * Builds a dialog that turns a type, an hour range and a choice of days into preference expression
 * text. The constructor lays out the controls from InitialAssistantChoice and hides the days the
 * week lacks. The day ticks live in days_: a click changes days_ first and ShowDays then copies it
 * back to the boxes, so rules between the boxes stay in one place. BAnadirClick passes the sample
 * and Choice() to AssistantAdd and shows the text it returns, so the expression grows in the
 * sample box until the caller reads Sample().
 */
#include "conditions/ui/form_pref_asist.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "conditions/ui/expression_box.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/named_widgets.h"

namespace zw {

namespace {

struct DayBox {
    const char* name;
    const char* caption;
};
// The position is the day number: CBDias is filled in this order and the same index goes to
// AssistantDayOffered and SetDay, so Lunes is 0 and Domingo 6. Reordering the rows would tie
// captions to other days.
constexpr DayBox kDays[7] = {{"CBLunes", "Lunes"},   {"CBMartes", "Martes"}, {"CBMierc", "Miércoles"},
                             {"CBJueves", "Jueves"}, {"CBViernes", "Viernes"}, {"CBSabado", "Sábado"},
                             {"CBDomingo", "Domingo"}};

struct TypeButton {
    const char* name;
    const char* caption;
};
// Runs parallel to RBTipos and, through Choice, to kAssistantTypes; the three must keep the same
// order, or a button would yield another type's code.
constexpr TypeButton kTypes[6] = {{"RBProhibAbs", "Prohibición absoluta (z)"},
                                  {"RBProhib", "Prohibición (x)"},
                                  {"RBNoUsarSiPosible", "No usar si es posible"},
                                  {"RBPrincipioInterv", "Poner al principio del intervalo"},
                                  {"RBFinInterv", "Poner al final del intervalo"},
                                  {"RBPonObli", "Poner sesión obligatoriamente"}};

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(name);
    return c;
}

// Makes the short entries for the two hours and the number of days; each takes at most 6
// characters.
QLineEdit* Edit(QWidget* parent, const char* name, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setMaxLength(6);
    e->setMaximumWidth(70);
    return e;
}

} // namespace

TFormPrefAsist::TFormPrefAsist(Model& m, QWidget* parent) : QDialog(parent), m_(m)
{
    setObjectName("FormPrefAsist");
    setWindowTitle(QString::fromUtf8("Asistente de preferencias"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const AssistantChoice start = InitialAssistantChoice(m);

    auto* grid = new QGridLayout(this);
    GBHoras = new QGroupBox(QString::fromUtf8("Horas"), this);
    GBHoras->setObjectName("GBHoras");
    auto* hours = new QGridLayout(GBHoras);
    EdDesde = Edit(GBHoras, "EdDesde", FromCp1252(start.from));
    EdHasta = Edit(GBHoras, "EdHasta", FromCp1252(start.to));
    QLabel* from = NamedLabel(GBHoras, "LDesde", QString::fromUtf8("Desde:"));
    QLabel* to = NamedLabel(GBHoras, "LHasta", QString::fromUtf8("Hasta:"));
    from->setBuddy(EdDesde);
    to->setBuddy(EdHasta);
    hours->addWidget(from, 0, 0);
    hours->addWidget(EdDesde, 0, 1);
    hours->addWidget(to, 1, 0);
    hours->addWidget(EdHasta, 1, 1);
    hours->setRowStretch(2, 1);
    grid->addWidget(GBHoras, 0, 0);

    RGTipo = new QGroupBox(QString::fromUtf8("Tipo"), this);
    RGTipo->setObjectName("RGTipo");
    auto* types = new QVBoxLayout(RGTipo);
    for (size_t i = 0; i < RBTipos.size(); ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(kTypes[i].caption), RGTipo);
        b->setObjectName(kTypes[i].name);
        types->addWidget(b);
        RBTipos[i] = b;
    }
    // One button is checked from the start, here "Prohibición (x)", so Choice finds a type even if
    // the user never touches the group.
    RBTipos[1]->setChecked(true);
    grid->addWidget(RGTipo, 0, 1, 2, 1);

    GBDias = new QGroupBox(QString::fromUtf8("Días"), this);
    GBDias->setObjectName("GBDias");
    auto* days = new QGridLayout(GBDias);
    CBTodosDias = CheckBox(GBDias, "CBTodosDias", "Todos los días");
    days->addWidget(CBTodosDias, 0, 0, 1, 2);
    for (size_t d = 0; d < CBDias.size(); ++d) {
        CBDias[d] = CheckBox(GBDias, kDays[d].name, kDays[d].caption);
        days->addWidget(CBDias[d], 1 + static_cast<int>(d % 4), static_cast<int>(d / 4));
        // Hiding a box does not clear its tick in days_, which is why Choice tests the offered
        // days again.
        CBDias[d]->setVisible(AssistantDayOffered(m, static_cast<int>(d)));
    }
    CBNumDias = CheckBox(GBDias, "CBNumDias", "Número de días");
    EdNumDias = Edit(GBDias, "EdNumDias", FromCp1252(start.count));
    days->addWidget(CBNumDias, 5, 0);
    days->addWidget(EdNumDias, 5, 1);
    grid->addWidget(GBDias, 1, 0);

    EdMuestra = new ExpressionBox("EdMuestra", this);
    EdMuestra->setFixedHeight(EdMuestra->fontMetrics().lineSpacing() * 4 + 12);
    grid->addWidget(EdMuestra, 2, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    BAnadir = NamedButton(this, "BAnadir", QString::fromUtf8("Añadir"));
    BBorrar = NamedButton(this, "BBorrar", QString::fromUtf8("Borrar"));
    BOK = NamedButton(this, "BOK", QString::fromUtf8("OK"));
    BCancelar = NamedButton(this, "BCancelar", QString::fromUtf8("Cancelar"));
    buttons->addWidget(BAnadir);
    buttons->addWidget(BBorrar);
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addWidget(BCancelar);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // Only the two hour entries pass their keys through eventFilter; the number of days does not
    // get the half sign.
    for (QWidget* w : std::initializer_list<QWidget*>{EdDesde, EdHasta})
        w->installEventFilter(this);

    // The boxes are connected by clicked, which setChecked does not emit, so ShowDays can set the
    // boxes without calling these handlers again.
    connect(CBTodosDias, &QCheckBox::clicked, this, [this](bool on) {
        days_.SetAllDays(on);
        ShowDays();
    });
    for (size_t d = 0; d < CBDias.size(); ++d)
        connect(CBDias[d], &QCheckBox::clicked, this, [this, d](bool on) {
            days_.SetDay(static_cast<int>(d), on);
            ShowDays();
        });
    connect(CBNumDias, &QCheckBox::clicked, this, [this](bool on) {
        days_.SetCountDays(on);
        ShowDays();
    });
    connect(BAnadir, &QPushButton::clicked, this, [this] { BAnadirClick(); });
    connect(BBorrar, &QPushButton::clicked, this, [this] { BBorrarClick(); });
    // The caller tells the outcomes apart by these results: 1 for OK, 2 for "Cancelar". Closing
    // with Escape goes through QDialog's reject and gives 0, so only 1 means accept.
    connect(BOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(BCancelar, &QPushButton::clicked, this, [this] { done(2); });
    ShowDays();
    MarkDesignedCaptions(*this);
}

// Copies days_ to the boxes and never reads them. The number entry is enabled only while counting
// days is on.
void TFormPrefAsist::ShowDays()
{
    CBTodosDias->setChecked(days_.allDays);
    for (size_t d = 0; d < CBDias.size(); ++d)
        CBDias[d]->setChecked(days_.day[d]);
    CBNumDias->setChecked(days_.countDays);
    EdNumDias->setEnabled(days_.countDays);
}

void TFormPrefAsist::SetSample(const std::string& text) { EdMuestra->SetText(text); }

std::string TFormPrefAsist::Sample() const { return EdMuestra->Text(); }

AssistantChoice TFormPrefAsist::Choice() const
{
    AssistantChoice c;
    for (size_t i = 0; i < RBTipos.size(); ++i)
        if (RBTipos[i]->isChecked())
            c.type = kAssistantTypes[i];
    c.from = ToCp1252(EdDesde->text());
    c.to = ToCp1252(EdHasta->text());
    // The mask below works on this copy, so days_ keeps its ticks as they were.
    c.days = days_;
    // A day the week does not have is not offered.
    for (size_t d = 0; d < c.days.day.size(); ++d)
        c.days.day[d] = c.days.day[d] && AssistantDayOffered(m_, static_cast<int>(d));
    c.count = ToCp1252(EdNumDias->text());
    return c;
}

// Takes the sample as it stands, including what the user typed into it by hand.
void TFormPrefAsist::BAnadirClick() { SetSample(AssistantAdd(m_, Sample(), Choice())); }

void TFormPrefAsist::BBorrarClick() { EdMuestra->clear(); }

bool TFormPrefAsist::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first because the cast to QKeyEvent is valid only for key events.
    // Returning true stops a key that TypeHalfSign has handled from reaching the entry as well.
    if (event->type() == QEvent::KeyPress && TypeHalfSign(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace zw
