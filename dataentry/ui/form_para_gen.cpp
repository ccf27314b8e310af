/*
 * Edits the general parameters: week size, breaks, daily limits, option flags and the period
 * tables of two time frames. The spin and check boxes act as a buffer: FormCreate loads them, and
 * only OK gathers them with Values and hands them to ApplyGeneralParameters. The frame tables and
 * the two-frames box do not wait for OK; they call the model's functions as soon as an edit or
 * click is made. The structure dialog opened from here also works on the model directly, and its
 * success closes this dialog without applying the boxes. The makers registered at the end let the
 * main window create both dialogs by name.
 */
#include "dataentry/ui/form_para_gen.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "dataentry/ui/form_modif_estruct.h"
#include "generation/run_state.h"
#include "generation/validation.h"
#include "model/host.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/ini.h"
#include "shell/program.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/translate_form.h"

namespace zw {

namespace {

// The model keeps its texts in Windows code page 1252 while Qt holds Unicode, so texts pass
// through this pair on their way in and out. An "ó" is one byte in the model but two in UTF-8;
// without the conversion accented texts would be garbled.
QString FromModel(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }
std::string ToModel(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

// The editors of the period tables: the texts at most 15 characters, the
// start "hh:mm", the length up to three digits. A start that is no time of
// day is refused as Return or Tab would take it, and its editor stays open
// with what was typed: the next text typed goes into the cell, and Return
// then takes it as it does before any refusal.
class FrameCellDelegate : public QStyledItemDelegate {
public:
    FrameCellDelegate(Model& m, bool days, QObject* parent) : QStyledItemDelegate(parent), m_(m), days_(days) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        auto* edit = qobject_cast<QLineEdit*>(w);
        if (!edit)
            return w;
        // View column c is column c + 1 of the period table, the same shift as in the table
        // model's data and setData. The day table passes -1, so its cells fall through to the
        // plain text limit.
        const int column = days_ ? -1 : index.column() + 1;
        if (column == PeriodStartColumn) {
            // The event filter receives only the widget and not the cell's index, so the editor
            // itself has to carry the mark that it edits a start.
            edit->setProperty(kStartEditor, true);
            edit->setMaxLength(kPeriodStartMax);
            // The pattern limits which characters can be typed, not their meaning: "99:99" matches
            // it, and so do half-typed texts such as "8:". Whether the text is a time of day is
            // left to PeriodStartIsTimeOfDay. The validator is a child of the editor and is
            // deleted with it.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9 ]{0,2}:?[0-9 ]{0,2}"), edit));
        } else if (column == PeriodLengthColumn) {
            edit->setMaxLength(kPeriodLengthMax);
            // Spaces around the digits are let through, and an empty text also matches.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(" *[0-9]{0,3} *"), edit));
        } else {
            edit->setMaxLength(kPeriodTextMax);
        }
        return edit;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        // The refusal's message box takes the focus from the editor: that is
        // no leaving of the cell, which would take the text (and refuse it
        // a second time).
        if (refusing_ && event->type() == QEvent::FocusOut)
            return true;
        // The view installs its delegate as event filter on the editors it opens, so the key is
        // seen here before the base class commits the text and closes the editor.
        if (edit && event->type() == QEvent::KeyPress && edit->property(kStartEditor).toBool()) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool takes = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab
                               || key == Qt::Key_Backtab;
            const std::string text = ToModel(edit->text());
            // Escape is not among the taking keys, so an edit with a bad start can still be
            // abandoned without a message.
            if (takes && !PeriodStartIsTimeOfDay(text)) {
                // The view may delete the editor while the message is up; the guarded pointer then
                // becomes null and the focus steps below are skipped.
                QPointer<QLineEdit> kept(edit);
                // Has to be set before the message opens and cleared after it closes, since the
                // focus leaves the editor in between.
                refusing_ = true;
                m_.host->ShowMessage(PeriodStartRefusal(m_, text), CaptionAtencion(*m_.host), MessageButtons::Ok,
                                     MessageIcon::Warning);
                refusing_ = false;
                if (kept) {
                    kept->setFocus();
                    // With the whole text selected, the next character typed replaces the refused
                    // start.
                    kept->selectAll();
                }
                // Swallows the key. Passed on, it would make the base class commit the text, and
                // setData would refuse it with a second message.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    static constexpr const char* kStartEditor = "zwStartEditor";
    Model& m_;
    bool days_;
    bool refusing_ = false;
};

// QSpinBox clamps setValue to its range, so a loaded value outside low..high is shown, and later
// read back by Values, as the nearest limit: 0 days would become 1.
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(low, high);
    s->setSingleStep(1);
    return s;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(name);
    return c;
}

QString Translated(Model& m, const char* key, const char* text)
{
    return FromModel(m.host->Translate(key, text));
}

} // namespace

// ---- The frame tables -------------------------------------------------------------------

FrameTableModel::FrameTableModel(Model& m, int frame, bool days, QObject* parent)
    : QAbstractTableModel(parent), m_(m), frame_(frame), days_(days)
{
}

int FrameTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children; Qt expects 0 for them here
    // and in columnCount.
    return parent.isValid() ? 0 : FrameTableRows(m_);
}

int FrameTableModel::columnCount(const QModelIndex& parent) const
{
    // The day table has a column for each possible day whatever the week's length;
    // SetupFrameTables hides the surplus ones. The period table shows text, start and length.
    return parent.isValid() ? 0 : (days_ ? MaxDays : 3);
}

QVariant FrameTableModel::data(const QModelIndex& index, int role) const
{
    // The edit role gives the same text as the display role, so an editor opens with what the cell
    // shows.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (days_)
        return FromModel(DayPeriodCell(m_, frame_, index.row(), index.column()));
    // The label column is left to the vertical header, hence the shift: view column 0 is table
    // column 1. The day cells above need no shift, as their column is the day itself.
    return FromModel(PeriodCell(m_, frame_, index.row(), index.column() + 1));
}

bool FrameTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const std::string text = ToModel(value.toString());
    // The delegate checks only on Return, Enter and Tab. An edit that ends another way, such as by
    // a click on another cell, commits its text straight to this method, so the start is tested
    // again.
    if (!days_ && index.column() + 1 == PeriodStartColumn && !PeriodStartIsTimeOfDay(text)) {
        // Refused where it is typed: the row keeps its start.
        m_.host->ShowMessage(PeriodStartRefusal(m_, text), CaptionAtencion(*m_.host), MessageButtons::Ok,
                             MessageIcon::Warning);
        return false;
    }
    // The setter decides whether the text is accepted, and views are notified only when it was.
    const bool set = days_ ? SetDayPeriodCell(m_, frame_, index.row(), index.column(), text)
                           : SetPeriodCell(m_, frame_, index.row(), index.column() + 1, text);
    if (set)
        emit dataChanged(index, index);
    return set;
}

Qt::ItemFlags FrameTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
}

QVariant FrameTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return FromModel(PeriodCell(m_, frame_, section, PeriodLabelColumn));
    // Until SetTitles has run the list is empty, and the range test gives blank headers instead of
    // reading past its end.
    return section >= 0 && section < titles_.size() ? titles_[section] : QVariant();
}

void FrameTableModel::SetTitles(const QStringList& titles)
{
    titles_ = titles;
    // Sections are given as first and last, both included: 0 to 2 for the period table.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// ---- The dialog ---------------------------------------------------------------------------

TFormParaGen::TFormParaGen(Model& m, CellLayoutGrid& layouts, ValidationTables& tables, GenerationRun& run,
                           QWidget* parent)
    : QDialog(parent), m_(m), layouts_(layouts), tables_(tables), run_(run)
{
    setObjectName("FormParaGen");
    setWindowTitle(QString::fromUtf8("Parámetros generales"));
    // Callers can replace this function to answer the structure dialog without showing it; by
    // default it runs modally.
    RunStructureDialog = [](QDialog& d) { return d.exec(); };

    EdDias = Spin(this, "EdDias", 1, MaxDays);
    EdHoras = Spin(this, "EdHoras", 1, MaxPeriods);
    EdMaxHoras = Spin(this, "EdMaxHoras", 0, kMaxDailyHours);
    EdMinHoras = Spin(this, "EdMinHoras", 0, kMaxDailyHours);
    // Names count from 1, so index 0 is "EdCorte1". The temporary string lives until Spin returns,
    // and setObjectName keeps a QString of its own.
    for (size_t i = 0; i < EdCortes.size(); ++i)
        EdCortes[i] = Spin(this, ("EdCorte" + std::to_string(i + 1)).c_str(), 0, kMaxBreak);
    // The ranges in these captions are fixed text, while the spin boxes take their upper limits
    // from constants. A changed constant needs its caption changed too.
    LDias = NamedLabel(this, "LDias", QString::fromUtf8("Número de &dias (1..7):"));
    LHoras = NamedLabel(this, "LHoras", QString::fromUtf8("Número de &horas (1..20):"));
    LCortes = NamedLabel(this, "LCortes", QString::fromUtf8("Co&rtes (0..20):"));
    LMaxHoras = NamedLabel(this, "LMaxHoras", QString::fromUtf8("Número &máximo de horas por profesor y día (0..20):"));
    LMinHoras = NamedLabel(this, "LMinHoras", QString::fromUtf8("Número mí&nimo de horas por profesor y día (0..20):"));
    LDias->setBuddy(EdDias);
    LHoras->setBuddy(EdHoras);
    // One label serves the whole row of break boxes, so its shortcut leads to the first of them.
    LCortes->setBuddy(EdCortes[0]);
    LMaxHoras->setBuddy(EdMaxHoras);
    LMinHoras->setBuddy(EdMinHoras);

    CBMediasHoras = Check(this, "CBMediasHoras", "Usar medias horas");
    CBPrGrAs = Check(this, "CBPrGrAs", "Usar Vista Pr/Gr/As");
    CBProfIndet = Check(this, "CBProfIndet", "Usar profesor indeterminado");
    CBAulaIndet = Check(this, "CBAulaIndet", "Usar aula indeterminada");
    CBAulasAlter = Check(this, "CBAulasAlter", "Usar aulas alternativas ");
    CBConexFlex = Check(this, "CBConexFlex", "Usar Conexiones flexibles");
    CBMacrosPref = Check(this, "CBMacrosPref", "Usar macros para definir preferencias");
    CBNoNuevosNomasgProfGrupAula =
        Check(this, "CBNoNuevosNomasgProfGrupAula", "Impedir cambiar nombres de asigs, profes, grupos y aulas.");
    CBUsarBandas = Check(this, "CBUsarBandas", "Usar dos marcos horarios");
    CBUsarNombresAsig = Check(this, "CBUsarNombresAsig", "Usar nombres completos de asignaturas en Datos.");

    LEstructHor = NamedLabel(this, "LEstructHor",
                             QString::fromUtf8("Si ya existe una solución, cambie el nº de días o de horas pulsando "
                                               "este botón. También puede insertar horas o días manteniendo la "
                                               "solución."));
    LEstructHor->setWordWrap(true);
    BEstructHor = NamedButton(this, "BEstructHor", QString::fromUtf8("Cambiar la estructura del horario"));
    BOK = NamedButton(this, "BOK", QString::fromUtf8("OK"));
    BOK->setDefault(true);
    BCancelar = NamedButton(this, "BCancelar", QString::fromUtf8("Cancelar"));

    PageControlMarcos = new QTabWidget(this);
    PageControlMarcos->setObjectName("PageControlMarcos");
    // The two table members are set by FramePage through its reference parameters.
    TabMarco0 = FramePage(0, OvcTableHoras, OvcTableDiasHoras);
    TabMarco0->setObjectName("TabMarco0");
    TabMarco1 = FramePage(1, OvcTableHoras2, OvcTableDiasHoras2);
    TabMarco1->setObjectName("TabMarco1");
    PageControlMarcos->addTab(TabMarco0, QString::fromUtf8("Marco 0"));
    PageControlMarcos->addTab(TabMarco1, QString::fromUtf8("Marco 1"));

    // Left: the week and the options; right: the time frames.
    auto* week = new QGridLayout;
    week->addWidget(LDias, 0, 0);
    week->addWidget(EdDias, 0, 1, Qt::AlignLeft);
    week->addWidget(LHoras, 1, 0);
    week->addWidget(EdHoras, 1, 1, Qt::AlignLeft);
    week->addWidget(LCortes, 2, 0);
    auto* breaks = new QHBoxLayout;
    for (QSpinBox* s : EdCortes)
        breaks->addWidget(s);
    breaks->addStretch(1);
    week->addLayout(breaks, 2, 1);
    week->addWidget(LMaxHoras, 3, 0);
    week->addWidget(EdMaxHoras, 3, 1, Qt::AlignLeft);
    week->addWidget(LMinHoras, 4, 0);
    week->addWidget(EdMinHoras, 4, 1, Qt::AlignLeft);
    week->setColumnStretch(1, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(week);
    left->addSpacing(8);
    for (QCheckBox* c : {CBMediasHoras, CBPrGrAs, CBProfIndet, CBAulaIndet, CBAulasAlter, CBConexFlex, CBMacrosPref,
                         CBNoNuevosNomasgProfGrupAula, CBUsarBandas, CBUsarNombresAsig})
        left->addWidget(c);
    left->addSpacing(8);
    left->addWidget(LEstructHor);
    left->addWidget(BEstructHor, 0, Qt::AlignLeft);
    left->addStretch(1);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 0);
    body->addWidget(PageControlMarcos, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addWidget(BCancelar);
    auto* column = new QVBoxLayout(this);
    column->addLayout(body, 1);
    column->addLayout(buttons);

    connect(BOK, &QPushButton::clicked, this, &TFormParaGen::BOKClick);
    connect(BCancelar, &QPushButton::clicked, this, &TFormParaGen::reject);
    connect(BEstructHor, &QPushButton::clicked, this, &TFormParaGen::BEstructHorClick);
    // Uses clicked and not toggled: toggled would also fire on the setChecked calls in ShowValues
    // and in the handler itself, and each would flip the model's setting again.
    connect(CBUsarBandas, &QCheckBox::clicked, this, &TFormParaGen::CBUsarBandasClick);
    MarkDesignedCaptions(*this);

    // Comes after all widgets are built, because it writes to the boxes, the second tab and the
    // table models that FramePage has stored.
    FormCreate();
    resize(980, 560);
}

QWidget* TFormParaGen::FramePage(int frame, QTableView*& periods, QTableView*& days)
{
    auto* page = new QWidget(PageControlMarcos);
    auto make = [&](bool perDay, const char* name) {
        auto* view = new QTableView(page);
        view->setObjectName(name);
        // Neither setModel nor setItemDelegate takes ownership, so the view is given as parent to
        // both the model and the delegate and frees them with itself.
        auto* model = new FrameTableModel(m_, frame, perDay, view);
        view->setModel(model);
        view->setItemDelegate(new FrameCellDelegate(m_, perDay, view));
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        view->horizontalHeader()->setStretchLastSection(true);
        // Each frame owns two neighbouring slots, periods first and days second: the day table of
        // frame 1 goes to 1 * 2 + 1 = 3. SetupFrameTables relies on this order.
        tableModels_[static_cast<size_t>(frame * 2 + (perDay ? 1 : 0))] = model;
        return view;
    };
    periods = make(false, frame == 0 ? "OvcTableHoras" : "OvcTableHoras2");
    days = make(true, frame == 0 ? "OvcTableDiasHoras" : "OvcTableDiasHoras2");
    auto* column = new QVBoxLayout(page);
    column->addWidget(periods, 1);
    column->addWidget(days, 1);
    return page;
}

// Reads the boxes only, since the frame tables pass their edits on by themselves. Disabled day and
// period boxes are read too and return the loaded counts.
GeneralParameterValues TFormParaGen::Values() const
{
    GeneralParameterValues v;
    v.days = EdDias->value();
    v.periods = EdHoras->value();
    for (size_t i = 0; i < EdCortes.size(); ++i)
        v.cortes[i] = EdCortes[i]->value();
    v.maxHoras = EdMaxHoras->value();
    v.minHoras = EdMinHoras->value();
    v.mediasHoras = CBMediasHoras->isChecked();
    v.prGrAs = CBPrGrAs->isChecked();
    v.profIndet = CBProfIndet->isChecked();
    v.aulaIndet = CBAulaIndet->isChecked();
    v.aulasAlter = CBAulasAlter->isChecked();
    v.conexFlex = CBConexFlex->isChecked();
    v.macrosPref = CBMacrosPref->isChecked();
    v.noNuevos = CBNoNuevosNomasgProfGrupAula->isChecked();
    v.usarBandas = CBUsarBandas->isChecked();
    v.usarNombresAsig = CBUsarNombresAsig->isChecked();
    return v;
}

// The counterpart of Values. A new parameter has to be added to both, or the box would not show
// what was loaded or OK would not pass on what was chosen.
void TFormParaGen::ShowValues(const GeneralParameterValues& v)
{
    EdDias->setValue(v.days);
    EdHoras->setValue(v.periods);
    for (size_t i = 0; i < EdCortes.size(); ++i)
        EdCortes[i]->setValue(v.cortes[i]);
    EdMaxHoras->setValue(v.maxHoras);
    EdMinHoras->setValue(v.minHoras);
    CBMediasHoras->setChecked(v.mediasHoras);
    CBPrGrAs->setChecked(v.prGrAs);
    CBProfIndet->setChecked(v.profIndet);
    CBAulaIndet->setChecked(v.aulaIndet);
    CBAulasAlter->setChecked(v.aulasAlter);
    CBConexFlex->setChecked(v.conexFlex);
    CBMacrosPref->setChecked(v.macrosPref);
    CBNoNuevosNomasgProfGrupAula->setChecked(v.noNuevos);
    // Setting the box programmatically runs no click handler.
    CBUsarBandas->setChecked(v.usarBandas);
    CBUsarNombresAsig->setChecked(v.usarNombresAsig);
}

void TFormParaGen::FormCreate()
{
    // The grid of an existing solution changes through the structure dialog.
    EdDias->setEnabled(DaysAndPeriodsEditable(m_));
    EdHoras->setEnabled(DaysAndPeriodsEditable(m_));
    ShowValues(LoadGeneralParameters(m_));
    // Loading the values does not run the click handler of the two-frames box, so the second tab
    // has to be brought into line here.
    ShowSecondFrame(m_.UsarBandas != 0);
    SetupFrameTables();
}

void TFormParaGen::SetupFrameTables()
{
    const QStringList periodTitles = {Translated(m_, "STexto", "Texto"), Translated(m_, "SInicio", "Inicio"),
                                      Translated(m_, "SDuracion", "Duración")};
    QStringList dayTitles;
    // Titles are made for all possible days, matching the table's column count, although those
    // past the week's end are hidden below.
    for (int d = 0; d < MaxDays; ++d)
        dayTitles << FromModel(std::string(TextOf(m_.DayNames[d])));
    // Even slots hold the period tables and odd slots the day tables, as FramePage stored them.
    for (int frame = 0; frame < TimeFrames; ++frame) {
        tableModels_[static_cast<size_t>(frame * 2)]->SetTitles(periodTitles);
        tableModels_[static_cast<size_t>(frame * 2 + 1)]->SetTitles(dayTitles);
    }
    for (QTableView* view : {OvcTableHoras, OvcTableDiasHoras, OvcTableHoras2, OvcTableDiasHoras2}) {
        // One row per period without half periods.
        for (int row = 0; row < view->model()->rowCount(); ++row)
            view->setRowHidden(row, !FrameRowShown(m_, row));
        view->resizeColumnsToContents();
    }
    // The count is the model's, not the one in the EdDias box. With 5 days, columns 0 to 4 stay
    // visible and those from 5 up are hidden.
    for (QTableView* view : {OvcTableDiasHoras, OvcTableDiasHoras2})
        for (int d = 0; d < MaxDays; ++d)
            view->setColumnHidden(d, d >= m_.Days);
    // Sixteen times the width of an "M" leaves room for the longest period text, 15 characters,
    // with one to spare. A column already wider keeps its width.
    for (QTableView* view : {OvcTableHoras, OvcTableHoras2})
        view->setColumnWidth(0, std::max(view->columnWidth(0), view->fontMetrics().horizontalAdvance("M") * 16));
}

void TFormParaGen::ShowSecondFrame(bool shown)
{
    // Hiding the tab keeps its page, tables and models alive, so the frame can be shown again
    // without being rebuilt and its pointers stay valid.
    PageControlMarcos->setTabVisible(PageControlMarcos->indexOf(TabMarco1), shown);
}

void TFormParaGen::CBUsarBandasClick()
{
    // The click has already flipped the box, but the state returned from the model is the one that
    // counts; the box and the second tab are both set from it.
    const bool on = ToggleTwoTimeFrames(m_);
    CBUsarBandas->setChecked(on);
    ShowSecondFrame(on);
}

void TFormParaGen::BOKClick()
{
    // Not const, because ApplyGeneralParameters may change the values it is given, and the changed
    // ones are shown afterwards.
    GeneralParameterValues v = Values();
    const int result = ApplyGeneralParameters(m_, v, layouts_, tables_);
    // The boxes show the flags the data forced on.
    ShowValues(v);
    // The dialog closes whatever the outcome, and the caller learns it from the dialog's result
    // code.
    done(result);
}

void TFormParaGen::BEstructHorClick()
{
    // The dialog lives on the stack with this form as parent. It is destroyed on return, before
    // the parent, so it is not deleted twice.
    TFormModifEstructHorario dialog(m_, run_, this);
    // An empty std::function throws when called, and the translator is set only by the registered
    // maker; without one the captions stay as designed.
    if (Translate)
        Translate(dialog);
    int result = 0;
    // A result of 3 shows the same dialog object again, with its lists as they were left. The
    // dialog's own buttons end with 1 or 2, which leave the loop.
    do
        result = RunStructureDialog(dialog);
    while (result == 3);
    if (result != 1)
        return;   // this dialog stays open
    // Runs after the change, so m_.Periods is already the new count. The boxes here still hold the
    // numbers loaded before it, which is why this path ends without calling
    // ApplyGeneralParameters; box edits not yet applied are dropped.
    ShowWholeDay(layouts_, m_.Periods);
    done(1);
}

// Escape and the window's close button come here as well as "Cancelar", so all three report the
// same code.
void TFormParaGen::reject() { done(ParaGenCancelled); }

// ---- Registration -----------------------------------------------------------------------

void RegisterGeneralParameters()
{
    // The dialog keeps references to the program's model, layouts, tables and run, so these have
    // to outlive it. The main window is its parent and deletes it if nobody else has.
    Windows().dialogs["TFormParaGen"] = [](TMainForm& main) -> QDialog* {
        Program& p = main.program;
        auto* dialog = new TFormParaGen(p.model, p.settings.CellLayouts, p.tables.validation, p.run, &main);
        // The language file is looked up at each call, so the one in force at that moment is used;
        // with none loaded the designed captions remain.
        dialog->Translate = [&main](QWidget& w) {
            if (const IniFile* language = main.program.app.LanguageFile.File())
                TranslateForm(w, *language);
        };
        return dialog;
    };
    // A dialog made this way does not pass through BEstructHorClick, so a caller that needs the
    // layout step done there after a result of 1 has to do it itself.
    Windows().dialogs["TFormModifEstructHorario"] = [](TMainForm& main) -> QDialog* {
        return new TFormModifEstructHorario(main.program.model, main.program.run, &main);
    };
}

} // namespace zw
