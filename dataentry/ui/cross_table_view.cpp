/*
 * Shows the cross table as a page of a Qt table and an edit panel, both drawn from the CrossTable
 * held by the frame's core. Mouse events, kind buttons and panel edits are passed to that object,
 * and ShowState then copies its state back into the grid, the buttons and the fields. The core can
 * ask for the same redraw through two hooks, which live as long as the widget. While the page is
 * writing to its own controls the showing_ flag is up, so that the signals and focus changes this
 * causes neither commit the panel nor start another redraw. Rows and columns count from 1 in
 * CrossTable and from 0 in Qt, and texts change between CP1252 and QString at this border.
 */
#include "dataentry/ui/cross_table_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataentry/data_frame.h"
#include "dataentry/ui/lookup_dialog.h"
#include "dataentry/ui/marco_datos.h"
#include "shell/program.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/fonts.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/translate_form.h"

namespace zw {

namespace {

// The headings and the area beyond the cells.
const QColor kHeadingColour = ToQColor(13561855);

constexpr CrossKind kKinds[] = {CrossKind::Teacher, CrossKind::Group, CrossKind::Subject};

} // namespace

// ---- The table's model ---------------------------------------------------------------------------------

CrossTableModel::CrossTableModel(CrossTable& cross, QObject* parent) : QAbstractTableModel(parent), cross_(cross) {}

// The counts are the copies taken by Refresh, not the live ones of CrossTable, because Qt must see
// a size change only between beginResetModel and endResetModel. A valid parent gives 0, as a
// table's cells have no children.
int CrossTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int CrossTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant CrossTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Qt's index (0, 2) is row 1, column 3 of the cross table.
    const int32_t row = index.row() + 1, column = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole: return FromCp1252(cross_.CellText(row, column));
    case Qt::BackgroundRole: return ToQColor(static_cast<uint32_t>(cross_.Colours(row, column).background));
    case Qt::ForegroundRole: return ToQColor(static_cast<uint32_t>(cross_.Colours(row, column).text));
    case Qt::TextAlignmentRole: return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant CrossTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::BackgroundRole)
        return kHeadingColour;
    if (role != Qt::DisplayRole)
        return {};
    // The header across the top names the column kind and the one down the side the row kind;
    // section 0 asks for abbreviation number 1.
    const CrossKind kind = orientation == Qt::Horizontal ? cross_.ColumnKind() : cross_.RowKind();
    return FromCp1252(cross_.Abbreviation(kind, section + 1));
}

// Brings the view up to date with CrossTable. A change of size needs a full model reset, which
// also drops the view's current index, so ShowState sets that index again after this call. With
// the size unchanged, signalling the cells and both headers is enough and the view keeps its
// place.
void CrossTableModel::Refresh()
{
    if (rows_ != cross_.Rows() || columns_ != cross_.Columns()) {
        beginResetModel();
        rows_ = cross_.Rows();
        columns_ = cross_.Columns();
        endResetModel();
        return;
    }
    // An empty table has no corner cells to name, so the signal for the cells is left out.
    if (rows_ > 0 && columns_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
    emit headerDataChanged(Qt::Horizontal, 0, std::max(columns_ - 1, 0));
    emit headerDataChanged(Qt::Vertical, 0, std::max(rows_ - 1, 0));
}

// ---- A look-up field -----------------------------------------------------------------------------------------

CrossLookupField::CrossLookupField(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    edit = new QLineEdit(this);
    edit->setObjectName(QString(name) + "Edit");
    edit->setMaxLength(10);
    // Room for six wide letters plus a margin, though ten characters can be typed; the field can
    // still grow with the layout, as it alone has a stretch factor.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance("WWWWWW") + 12);
    button = new QToolButton(this);
    button->setObjectName(QString(name) + "Button");
    button->setText(QString::fromUtf8("…"));
    // Clicking the button leaves the focus in the line edit, so the click itself sends no
    // FocusOut, which would commit the panel.
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(edit, 1);
    row->addWidget(button);
    // Focus given to the field as a whole, by its label for instance, lands in the line edit.
    // Enabling or disabling the outer widget acts on the edit and the button together, which
    // ShowState relies on.
    setFocusProxy(edit);
}

// ---- The window --------------------------------------------------------------------------------------------------

TCrossTable::TCrossTable(TMarcoDatos& frame, QWidget* parent) : QWidget(parent), frame_(frame), core_(frame.Core())
{
    setObjectName("CrossTable");
    // The panel comes first because its frame goes into the column layout below and its controls
    // must exist before a hook can call ShowState.
    BuildPanel();

    OvcTablePGA = new QTableView(this);
    OvcTablePGA->setObjectName("OvcTablePGA");
    model_ = new CrossTableModel(Cross(), this);
    // setModel gives the view a new selection model, so this has to come before the connection to
    // currentChanged further down; a connection made earlier would stay on the old one.
    OvcTablePGA->setModel(model_);
    // Nothing is selected or edited inside the grid: the current cell comes from CrossTable and
    // its values are changed in the panel.
    OvcTablePGA->setSelectionMode(QAbstractItemView::NoSelection);
    OvcTablePGA->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OvcTablePGA->horizontalHeader()->setSectionsClickable(false);
    OvcTablePGA->verticalHeader()->setSectionsClickable(false);
    OvcTablePGA->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    OvcTablePGA->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The single arg call fills all three %1 markers with the heading colour, so the area beyond
    // the cells, the headers and the corner match.
    OvcTablePGA->setStyleSheet(QString("QTableView#OvcTablePGA { background-color: %1; }"
                                       "QTableView#OvcTablePGA QHeaderView::section { background-color: %1; "
                                       "border: 1px solid #b0b0b0; padding: 1px 3px; }"
                                       "QTableView#OvcTablePGA QTableCornerButton::section { background-color: %1; }")
                                   .arg(kHeadingColour.name()));
    // Mouse events of a table view arrive at its viewport, not at the view itself, so the filter
    // goes there.
    OvcTablePGA->viewport()->installEventFilter(this);
    OvcTablePGA->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OvcTablePGA, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The items are enabled each time the menu opens, from the state the commands have at that
        // moment; each action carries its command as an int in its data.
        for (QAction* a : PopupMenu2->actions())
            a->setEnabled(core_.Commands().Enabled(static_cast<EditCommand>(a->data().toInt())));
        PopupMenu2->popup(OvcTablePGA->viewport()->mapToGlobal(at));
    });
    // Only the mouse and the table's own operations move the current cell:
    // a key that moves it is answered by bringing it back.
    connect(OvcTablePGA->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // When ShowState moves the current index itself the flag is up and nothing happens here; a
        // move by the keyboard finds it down and is undone by the redraw.
        if (!showing_)
            ShowState();
    });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    const std::pair<const char*, EditCommand> items[] = {{"MCortar0", EditCommand::Cut},
                                                         {"MCopiar0", EditCommand::Copy},
                                                         {"MPegar0", EditCommand::Paste},
                                                         {"MBorrar0", EditCommand::Delete}};
    for (const auto& [name, command] : items) {
        QAction* a = PopupMenu2->addAction(QString::fromUtf8(CommandInfo(command).caption));
        a->setObjectName(name);
        a->setData(static_cast<int>(command));
        // A plain copy, because before C++20 a lambda cannot capture a structured binding.
        const EditCommand c = command;
        connect(a, &QAction::triggered, this, [this, c] { core_.Commands().Run(c); });
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(Draw3D4);
    column->addWidget(OvcTablePGA, 1);

    // The hooks are set once the table and the panel exist, since both lead to ShowState, which
    // touches nearly all of them.
    core_.hooks.showCrossTable = [this] { TabPGAShow(); };
    core_.hooks.crossTableChanged = [this] { ShowState(); };
    ApplyFont();
}

TCrossTable::~TCrossTable()
{
    // Both hooks hold this pointer and the core may outlive the page, so they are emptied before
    // the widgets go.
    core_.hooks.showCrossTable = nullptr;
    core_.hooks.crossTableChanged = nullptr;
}

CrossTable& TCrossTable::Cross() { return core_.Cross(); }

void TCrossTable::BuildPanel()
{
    Draw3D4 = new QFrame(this);
    Draw3D4->setObjectName("Draw3D4");
    Draw3D4->setFrameShape(QFrame::StyledPanel);

    BOtraAsig = NamedButton(Draw3D4, "BOtraAsig", QString::fromUtf8("&Otra Asig."));
    BOtraAsig->setToolTip(QString::fromUtf8("Editar otra asignatura de la misma celda."));
    BNuevaAsig = NamedButton(Draw3D4, "BNuevaAsig", QString::fromUtf8("&Nueva Asig."));
    BNuevaAsig->setToolTip(QString::fromUtf8("Editar nueva asignatura en la misma celda."));
    connect(BOtraAsig, &QPushButton::clicked, this, [this] { BOtraAsigClick(); });
    connect(BNuevaAsig, &QPushButton::clicked, this, [this] { BNuevaAsigClick(); });

    // Makes one exclusive group of three kind buttons and stores each in its member. The ids run
    // from 1 to 3 and serve as the tags that CrossKindOfTag and CrossTagOf translate, so the order
    // of the buttons must agree with those two.
    auto axis = [this](QButtonGroup*& group, const char* groupName, std::array<QPushButton**, 3> buttons,
                       std::array<const char*, 3> names) {
        group = new QButtonGroup(this);
        group->setObjectName(groupName);
        group->setExclusive(true);
        const char* captions[] = {"Profes.", "Grupos", "Asig."};
        for (int i = 0; i < 3; ++i) {
            QPushButton* b = NamedButton(Draw3D4, names[i], QString::fromUtf8(captions[i]));
            b->setCheckable(true);
            group->addButton(b, i + 1);
            *buttons[i] = b;
        }
    };
    axis(fcButtonGroup4, "fcButtonGroup4", {&BProfFilas, &BGrupFilas, &BAsigFilas},
         {"BProfFilas", "BGrupFilas", "BAsigFilas"});
    axis(fcButtonGroup5, "fcButtonGroup5", {&BProfColum, &BGrupColum, &BAsigColum},
         {"BProfColum", "BGrupColum", "BAsigColum"});
    // Checking a button from code sends no idClicked, so this start does not reach CrossTable;
    // ShowState later checks the buttons that match its real kinds.
    BProfFilas->setChecked(true);
    BGrupColum->setChecked(true);
    connect(fcButtonGroup4, &QButtonGroup::idClicked, this, [this](int tag) { BFilasPGAClick(tag); });
    connect(fcButtonGroup5, &QButtonGroup::idClicked, this, [this](int tag) { BColumPGAClick(tag); });

    wwDBLookupComboDlgAsig2 = new CrossLookupField(Draw3D4, "wwDBLookupComboDlgAsig2");
    wwDBLookupComboDlgProf2 = new CrossLookupField(Draw3D4, "wwDBLookupComboDlgProf2");
    wwDBLookupComboDlgGrup2 = new CrossLookupField(Draw3D4, "wwDBLookupComboDlgGrup2");
    wwDBLookupComboDlgAulas2 = new CrossLookupField(Draw3D4, "wwDBLookupComboDlgAulas2");
    wwDBLookupComboDlgNomActiv2 = new CrossLookupField(Draw3D4, "wwDBLookupComboDlgNomActiv2");
    // Pairs each field with the kind of look-up its button opens. The kind travels as an int and
    // RunLookup casts it back.
    const std::pair<CrossLookupField*, int> lookups[] = {
        {wwDBLookupComboDlgAsig2, static_cast<int>(LookupKind::Subject)},
        {wwDBLookupComboDlgProf2, static_cast<int>(LookupKind::Teacher)},
        {wwDBLookupComboDlgGrup2, static_cast<int>(LookupKind::Group)},
        {wwDBLookupComboDlgAulas2, static_cast<int>(LookupKind::Room)},
        {wwDBLookupComboDlgNomActiv2, static_cast<int>(LookupKind::Activity)}};
    for (const auto& [field, kind] : lookups) {
        CrossLookupField* f = field;
        const int k = kind;
        connect(f->button, &QToolButton::clicked, this, [this, f, k] { RunLookup(f, k); });
        // The filter sits on the inner edit, because that is the widget that receives the focus
        // and key events.
        f->edit->installEventFilter(this);
    }

    // Makes a plain field of limited length. A field name given here is kept in the zwField
    // property, and eventFilter filters typed characters by it; with a null name, as for
    // EdEdificio, any character is taken.
    auto edit = [this](const char* name, int length, const char* field) {
        auto* e = new QLineEdit(Draw3D4);
        e->setObjectName(name);
        e->setMaxLength(length);
        if (field)
            e->setProperty("zwField", QByteArray(field));
        // At least three digits wide: a field of length 1 gets the width of 3, one of length 14
        // the width of 14.
        const int chars = std::max(length, 3);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(chars, QChar('0'))) + 14);
        e->installEventFilter(this);
        return e;
    };
    EdSesion = edit("EdSesion", 14, "SESI");
    EdNHoras = edit("EdNHoras", 3, "NHORAS");
    EdNAlum = edit("EdNAlum", 3, "NALUM");
    EdEdificio = edit("EdEdificio", 1, nullptr);
    EdNCon = edit("EdNCon", 3, "NCON");
    EdNConFlex = edit("EdNConFlex", 3, "NCONFLEX");
    EdSesicon = edit("EdSesicon", 14, "SESICON");
    auto combo = [this](const char* name, QStringList items) {
        auto* c = new QComboBox(Draw3D4);
        c->setObjectName(name);
        c->addItems(items);
        c->installEventFilter(this);
        // The activated signal comes from a choice by the user and not from setCurrentIndex, so
        // FillPanel can set the box without causing a commit.
        connect(c, &QComboBox::activated, this, [this] { CommitPanel(); });
        return c;
    };
    wwDBComboTipoHora2 = combo("wwDBComboTipoHora2", {" ", "G", "B"});
    // The blank stands first, so the index of an entry equals its level: "5" is at index 5.
    QStringList levels{" "};
    for (int i = 1; i <= 9; ++i)
        levels << QString::number(i);
    wwDBComboBoxNivelCon2 = combo("wwDBComboBoxNivelCon2", levels);

    auto* top = new QHBoxLayout;
    top->addWidget(BOtraAsig);
    top->addWidget(BNuevaAsig);
    top->addSpacing(16);
    top->addWidget(NamedLabel(Draw3D4, "LEnFilas", QString::fromUtf8("En Filas:")));
    for (QPushButton* b : {BProfFilas, BGrupFilas, BAsigFilas})
        top->addWidget(b);
    top->addSpacing(16);
    top->addWidget(NamedLabel(Draw3D4, "LEnColumnas", QString::fromUtf8("En Columnas:")));
    for (QPushButton* b : {BProfColum, BGrupColum, BAsigColum})
        top->addWidget(b);
    top->addStretch(1);

    struct Field {
        const char* label;
        const char* caption;
        QWidget* control;
    };
    const Field first[] = {{"LAsig2", "Asignatura:", wwDBLookupComboDlgAsig2},
                           {"LProf2", "Profesor:", wwDBLookupComboDlgProf2},
                           {"LGrup2", "Grupo:", wwDBLookupComboDlgGrup2},
                           {"LAulas2", "Aula:", wwDBLookupComboDlgAulas2},
                           {"LNomActiv2", "Actividad", wwDBLookupComboDlgNomActiv2}};
    const Field second[] = {{"LSesion", "Sesiones", EdSesion},
                            {"LNHoras", "Nº Horas", EdNHoras},
                            {"LNAlum", "Nº Al.", EdNAlum},
                            {"LTipoHora2", "Tipo", wwDBComboTipoHora2},
                            {"LEdificio", "Edif.", EdEdificio},
                            {"LNCon", "N. Con.", EdNCon},
                            {"LNConFlex", "N ConFlex", EdNConFlex},
                            {"LNivelCon2", "Nivel Con", wwDBComboBoxNivelCon2},
                            {"LSesicon", "Sesiones conectadas", EdSesicon}};
    // Runs on through both rows of fields: the five labels of the first take 0 to 4 and the nine
    // of the second 5 to 13. ShowState picks labels by these numbers, so a field added or moved
    // here changes them there.
    size_t n = 0;
    auto row = [&](const auto& fields) {
        auto* line = new QHBoxLayout;
        for (const Field& f : fields) {
            QLabel* l = NamedLabel(Draw3D4, f.label, QString::fromUtf8(f.caption));
            l->setBuddy(f.control);
            labels_[n++] = l;
            line->addWidget(l);
            line->addWidget(f.control);
            line->addSpacing(6);
        }
        line->addStretch(1);
        return line;
    };
    auto* panel = new QVBoxLayout(Draw3D4);
    panel->setContentsMargins(4, 4, 4, 4);
    panel->setSpacing(4);
    panel->addLayout(top);
    panel->addLayout(row(first));
    panel->addLayout(row(second));
}

// The fonts must be set before ApplyFont runs, as it measures the font of the table to size the
// sections. The headers get the font directly, beside the table.
void TCrossTable::ApplyScreenFont(const QFont& font)
{
    OvcTablePGA->setFont(font);
    OvcTablePGA->horizontalHeader()->setFont(font);
    OvcTablePGA->verticalHeader()->setFont(font);
    ApplyFont();
}

void TCrossTable::ApplyFont()
{
    const QFont font = OvcTablePGA->font();
    const QFontMetrics metrics(font);
    // Columns are eight capital letters wide and the row header 8 pixels wider. If that text
    // measures 80 pixels, columns are 80 and the header 88; a font 15 pixels high gives rows of
    // 21.
    const int width = metrics.horizontalAdvance("OOOOOOOO");
    OvcTablePGA->horizontalHeader()->setDefaultSectionSize(width);
    OvcTablePGA->verticalHeader()->setFixedWidth(width + 8);
    OvcTablePGA->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
}

// ---- The handlers -------------------------------------------------------------------------------------------------

void TCrossTable::TabPGAShow()
{
    ApplyFont();
    ShowState();
}

void TCrossTable::BFilasPGAClick(int tag)
{
    // A tag that stands for no kind leaves the rows as they are. By now Qt has already checked the
    // clicked button, so ShowState follows in either case and sets the check to what CrossTable
    // really holds.
    if (const std::optional<CrossKind> k = CrossKindOfTag(tag))
        Cross().ChooseRows(*k);
    ShowState();
}

void TCrossTable::BColumPGAClick(int tag)
{
    if (const std::optional<CrossKind> k = CrossKindOfTag(tag))
        Cross().ChooseColumns(*k);
    ShowState();
}

void TCrossTable::BOtraAsigClick() { Cross().OtherLine(); }

void TCrossTable::BNuevaAsigClick() { Cross().NewLine(); }

// Collects the whole panel, not just the field that changed, so a commit hands over all values
// together. A combo box on its blank entry gives a single space, not an empty text.
CrossPanel TCrossTable::PanelValues() const
{
    CrossPanel p;
    p.subject = ToCp1252(wwDBLookupComboDlgAsig2->edit->text());
    p.teacher = ToCp1252(wwDBLookupComboDlgProf2->edit->text());
    p.group = ToCp1252(wwDBLookupComboDlgGrup2->edit->text());
    p.room = ToCp1252(wwDBLookupComboDlgAulas2->edit->text());
    p.activity = ToCp1252(wwDBLookupComboDlgNomActiv2->edit->text());
    p.sessions = ToCp1252(EdSesion->text());
    p.hours = ToCp1252(EdNHoras->text());
    p.pupils = ToCp1252(EdNAlum->text());
    p.type = ToCp1252(wwDBComboTipoHora2->currentText());
    p.building = ToCp1252(EdEdificio->text());
    p.connection = ToCp1252(EdNCon->text());
    p.flexible = ToCp1252(EdNConFlex->text());
    p.level = ToCp1252(wwDBComboBoxNivelCon2->currentText());
    p.connectedSessions = ToCp1252(EdSesicon->text());
    return p;
}

void TCrossTable::CommitPanel()
{
    // Once the page is left its lines are in asig.dbf: nothing more is
    // committed (the leave commits what is on screen first).
    if (showing_ || core_.ActivePage() != DataPage::PGA)
        return;
    // A refusal leaves the line as it was: the panel shows it again.
    if (Cross().Commit(PanelValues()) == CrossEdit::Refused)
        FillPanel();
}

// Writes the current values of CrossTable into the controls, replacing whatever was typed. The
// flag is put back to what it was, not simply cleared, so the method can run inside a caller that
// has it raised.
void TCrossTable::FillPanel()
{
    const bool was = showing_;
    showing_ = true;
    const CrossPanel p = Cross().Panel();
    wwDBLookupComboDlgAsig2->edit->setText(FromCp1252(p.subject));
    wwDBLookupComboDlgProf2->edit->setText(FromCp1252(p.teacher));
    wwDBLookupComboDlgGrup2->edit->setText(FromCp1252(p.group));
    wwDBLookupComboDlgAulas2->edit->setText(FromCp1252(p.room));
    wwDBLookupComboDlgNomActiv2->edit->setText(FromCp1252(p.activity));
    EdSesion->setText(FromCp1252(p.sessions));
    EdNHoras->setText(FromCp1252(p.hours));
    EdNAlum->setText(FromCp1252(p.pupils));
    EdEdificio->setText(FromCp1252(p.building));
    EdNCon->setText(FromCp1252(p.connection));
    EdNConFlex->setText(FromCp1252(p.flexible));
    EdSesicon->setText(FromCp1252(p.connectedSessions));
    // findText gives -1 for a text that is not in the list, an empty one included, and max turns
    // that into 0, the blank entry.
    wwDBComboTipoHora2->setCurrentIndex(std::max(0, wwDBComboTipoHora2->findText(FromCp1252(p.type))));
    wwDBComboBoxNivelCon2->setCurrentIndex(std::max(0, wwDBComboBoxNivelCon2->findText(FromCp1252(p.level))));
    for (QLineEdit* e : {EdSesion, EdNHoras, EdNAlum, EdEdificio, EdNCon, EdNConFlex, EdSesicon})
        e->setModified(false);
    showing_ = was;
}

// Redraws the whole page from CrossTable. The model is refreshed first, because the current index
// set near the end must lie within the new size.
void TCrossTable::ShowState()
{
    // A call that arrives during a redraw, from a hook or a signal, is dropped.
    if (showing_)
        return;
    // Disabling or hiding a field that has the focus takes the focus away, and without the flag
    // its FocusOut would commit the panel in the middle of the redraw.
    showing_ = true;
    CrossTable& x = Cross();
    model_->Refresh();
    fcButtonGroup4->button(CrossTagOf(x.RowKind()))->setChecked(true);
    fcButtonGroup5->button(CrossTagOf(x.ColumnKind()))->setChecked(true);
    const std::pair<CrossLookupField*, CrossKind> lookups[] = {{wwDBLookupComboDlgProf2, CrossKind::Teacher},
                                                               {wwDBLookupComboDlgGrup2, CrossKind::Group},
                                                               {wwDBLookupComboDlgAsig2, CrossKind::Subject}};
    // Every field needs a data cell as the current one; the teacher, group and subject fields also
    // need CrossTable to allow editing that kind.
    const bool cell = x.IsDataCell(x.Current());
    for (const auto& [field, kind] : lookups)
        field->setEnabled(cell && x.LookupEditable(kind));
    for (QWidget* w : std::initializer_list<QWidget*>{wwDBLookupComboDlgAulas2, wwDBLookupComboDlgNomActiv2, EdSesion,
                                                      EdNHoras, EdNAlum, EdEdificio, EdNCon, EdNConFlex, EdSesicon,
                                                      wwDBComboTipoHora2, wwDBComboBoxNivelCon2})
        w->setEnabled(cell);
    // The flexible connection fields are shown only when the model has them switched on. Labels 11
    // and 12 are those of EdNConFlex and wwDBComboBoxNivelCon2, counted over both rows in
    // BuildPanel.
    const bool flexible = core_.model().ConexFlex != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{EdNConFlex, wwDBComboBoxNivelCon2, labels_[11], labels_[12]})
        w->setVisible(flexible);
    BOtraAsig->setEnabled(cell);
    // A new line also needs a current line in the cell, while the button for another line needs
    // just the cell.
    BNuevaAsig->setEnabled(cell && x.CurrentLine() != kNone);
    showing_ = false;
    FillPanel();
    // FillPanel leaves the flag as it found it, here lowered, so it goes up again before the index
    // moves; otherwise currentChanged would start a second ShowState.
    showing_ = true;
    if (cell) {
        // Back to Qt's count from 0: the cell at row 3, column 1 is index (2, 0). NoUpdate makes
        // it current without selecting it.
        const QModelIndex current = model_->index(x.Current().row - 1, x.Current().column - 1);
        OvcTablePGA->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        OvcTablePGA->scrollTo(current);
    }
    OvcTablePGA->viewport()->setCursor(x.Dragging() ? Qt::DragMoveCursor : Qt::ArrowCursor);
    OvcTablePGA->viewport()->update();
    showing_ = false;
}

// Opens the look-up dialog on the text now in the field and commits the choice. A cancelled dialog
// or an empty choice leaves the field and the line untouched.
void TCrossTable::RunLookup(CrossLookupField* field, int kind)
{
    Cross().IgnoreNextRelease();
    // The object name of the field goes along as the name of the request, so renaming the widget
    // changes what the dialog is given.
    const LookupRequest request{field->objectName().toStdString(), static_cast<LookupKind>(kind)};
    TLookupDialog dialog(core_, request, field->edit->text(), this);
    if (const IniFile* language = frame_.Main().program.app.LanguageFile.File())
        TranslateForm(dialog, *language);
    if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty())
        return;
    // Setting the text from code commits nothing by itself, hence the explicit call after it.
    field->edit->setText(dialog.Chosen());
    CommitPanel();
}

// Finds the cell under a point of the viewport, counted from 1, or nothing beyond the cells. When
// asked, it also tells whether the cell is entirely visible; wholeInView is left unwritten if
// there is no cell, so the caller must set it beforehand.
std::optional<CrossCell> TCrossTable::CellAt(const QPoint& point, bool* wholeInView) const
{
    const QModelIndex index = OvcTablePGA->indexAt(point);
    if (!index.isValid())
        return std::nullopt;
    if (wholeInView)
        *wholeInView = OvcTablePGA->viewport()->rect().contains(OvcTablePGA->visualRect(index));
    return CrossCell{index.row() + 1, index.column() + 1};
}

// Serves two sorts of widgets: the table's viewport, whose mouse buttons go to CrossTable in place
// of Qt's own handling, and the panel's fields, where it commits and filters typing.
bool TCrossTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == OvcTablePGA->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(event);
            bool whole = false;
            const std::optional<CrossCell> cell = CellAt(e->position().toPoint(), &whole);
            // The focus moves before the press is passed on. A field still being edited gets its
            // FocusOut here and commits while the old cell is current; after Press its text could
            // go to another line.
            OvcTablePGA->setFocus(Qt::MouseFocusReason);
            // The right button selects the cell for the pop-up menu; it drags nothing.
            Cross().Press(cell, whole && e->button() != Qt::RightButton);
            ShowState();
            // Taking the event keeps the view from moving its current cell by itself.
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* e = static_cast<QMouseEvent*>(event);
            // A release beyond the cells is passed on too, as no cell, so that CrossTable hears
            // the end of each press.
            Cross().Release(CellAt(e->position().toPoint()));
            ShowState();
            return true;
        }
        // The second press of a double click comes as this event and is swallowed, so CrossTable
        // gets no second Press for it.
        case QEvent::MouseButtonDblClick: return true;
        default: return false;
        }
    }
    switch (event->type()) {
    case QEvent::FocusIn: Cross().IgnoreNextRelease(); break;
    case QEvent::FocusOut:
        // Combo boxes are left out, as they commit through their activated signal.
        if (qobject_cast<QLineEdit*>(watched))
            CommitPanel();
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* line = qobject_cast<QLineEdit*>(watched);
        if (!line)
            break;
        // Enter commits and goes no further, so it cannot set off anything else in the window.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            CommitPanel();
            return true;
        }
        // The characters the line grids take in the same fields ('"' is "½").
        const QString text = key->text();
        const QByteArray field = watched->property("zwField").toByteArray();
        // Keys that give no single printable character, such as Backspace or the arrows, pass
        // unfiltered, and so do fields without a zwField name.
        if (!field.isEmpty() && text.size() == 1 && text[0].isPrint()) {
            const QChar ch = text[0];
            // FilterLineKey works on a char, so a character beyond ASCII is marked with 1 and
            // refused without asking it. Typing "é" therefore does nothing in these fields.
            const char typed = ch.unicode() < 128 ? static_cast<char>(ch.unicode()) : '\x01';
            const char taken = typed == '\x01' ? 0 : FilterLineKey(field.toStdString(), typed);
            if (taken == 0)
                return true;
            // 0xBD is "½" in CP1252. It differs from the key typed, so it is inserted by hand and
            // the key is swallowed; insert still respects the maximum length. Any other answer but
            // 0 lets the key through as typed.
            if (taken == static_cast<char>(0xBD)) {
                line->insert(QString(QChar(0x00BD)));
                return true;
            }
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zw
