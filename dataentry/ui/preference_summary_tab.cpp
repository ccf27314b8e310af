/*
 * Builds a tab with kind buttons, four name patterns and a read-only grid, and fills the grid from
 * the model on request. Showing the tab refills the pattern lists from the model's tables and
 * resets the patterns; it computes nothing. A click on a kind button turns the four patterns into
 * the model's encoding, has BuildPreferenceSummary count over the model and copies the result cell
 * by cell into the table widget. The model is held by reference, so it must outlive the tab, and
 * the code here just reads it.
 */
#include "dataentry/ui/preference_summary_tab.h"

#include <algorithm>
#include <set>

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dataentry/preference_summary.h"
#include "model/model.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "shell/ui/named_widgets.h"

namespace zw {

namespace {

// Model text is Windows-1252 while Qt builds its strings from UTF-8, so accented names would come
// out wrong without this step.
QString FromModel(std::string_view text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// The box is editable because a pattern need not be a name of the list, and NoInsert keeps a typed
// pattern from being added to that list.
QComboBox* PatternBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(10);
    return box;
}

// The names of a list in order, "*" first.
void FillNames(QComboBox* box, const std::set<std::string>& names)
{
    box->clear();
    box->addItem("*");
    for (const std::string& n : names)
        box->addItem(FromModel(n));
}

// The set sorts the abbreviations and merges equal ones. It compares bytes, so a name starting
// with an accented capital comes after those starting with Z. A table that is not allocated gives
// an empty set, which leaves "*" as the sole entry of its box.
std::set<std::string> ResourceNames(const ResourceTable& t)
{
    std::set<std::string> names;
    if (!t.Allocated())
        return names;
    // Count is clamped to the table's limit, so a negative or oversized count cannot lead the loop
    // outside the table.
    for (int32_t i = 0; i < std::clamp<int32_t>(t.Count, 0, t.Limit()); ++i) {
        const Resource& r = t[static_cast<size_t>(i)];
        // Rows without an id or with an empty abbreviation offer nothing to choose and are left
        // out.
        if (r.id != kNone && r.ABREV[0])
            names.emplace(TextOf(r.ABREV));
    }
    return names;
}

} // namespace

PreferenceSummaryTab::PreferenceSummaryTab(Model& m, QWidget* parent) : QWidget(parent), m_(m)
{
    setObjectName("PreferenceSummary");
    Draw3D6 = new QFrame(this);
    Draw3D6->setObjectName("Draw3D6");
    Draw3D6->setFrameShape(QFrame::StyledPanel);
    LPreferde = NamedLabel(Draw3D6, "LPreferde", QString::fromUtf8("Preferencias de:"));
    fcButtonGroup6 = new QButtonGroup(this);
    fcButtonGroup6->setObjectName("fcButtonGroup6");
    fcButtonGroup6->setExclusive(true);
    // The tag becomes the button's id in the group, and idClicked hands that id to BResPrefClick.
    auto kind = [&](const char* name, const char* caption, int tag) {
        QPushButton* b = NamedButton(Draw3D6, name, QString::fromUtf8(caption));
        b->setCheckable(true);
        fcButtonGroup6->addButton(b, tag);
        return b;
    };
    BPrefAsig = kind("BPrefAsig", "Asignaturas", 1);
    BPrefGrup = kind("BPrefGrup", "Grupos", 2);
    BPrefProf = kind("BPrefProf", "Profesores", 3);
    BPrefAula = kind("BPrefAula", "Aulas", 4);
    LPrefAsig = NamedLabel(Draw3D6, "LPrefAsig", QString::fromUtf8("Asig:"));
    LPrefGrup = NamedLabel(Draw3D6, "LPrefGrup", QString::fromUtf8("Grupo:"));
    LPrefProf = NamedLabel(Draw3D6, "LPrefProf", QString::fromUtf8("Profesor:"));
    LPrefAula = NamedLabel(Draw3D6, "LPrefAula", QString::fromUtf8("Aula:"));
    wwDBLookupComboDlgNomAsg1 = PatternBox(Draw3D6, "wwDBLookupComboDlgNomAsg1");
    wwDBLookupComboDlgGrupos1 = PatternBox(Draw3D6, "wwDBLookupComboDlgGrupos1");
    wwDBLookupComboDlgProfes1 = PatternBox(Draw3D6, "wwDBLookupComboDlgProfes1");
    wwDBLookupComboDlgAulas1 = PatternBox(Draw3D6, "wwDBLookupComboDlgAulas1");
    LPrefAsig->setBuddy(wwDBLookupComboDlgNomAsg1);
    LPrefGrup->setBuddy(wwDBLookupComboDlgGrupos1);
    LPrefProf->setBuddy(wwDBLookupComboDlgProfes1);
    LPrefAula->setBuddy(wwDBLookupComboDlgAulas1);

    SGResPref = new QTableWidget(this);
    SGResPref->setObjectName("SGResPref");
    SGResPref->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGResPref->horizontalHeader()->hide();
    SGResPref->verticalHeader()->hide();
    SGResPref->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    SGResPref->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    auto* kinds = new QHBoxLayout;
    kinds->addWidget(LPreferde);
    for (QPushButton* b : {BPrefAsig, BPrefGrup, BPrefProf, BPrefAula})
        kinds->addWidget(b);
    kinds->addStretch(1);
    auto* patterns = new QHBoxLayout;
    for (auto [label, box] : {std::pair{LPrefAsig, wwDBLookupComboDlgNomAsg1}, std::pair{LPrefGrup, wwDBLookupComboDlgGrupos1},
                              std::pair{LPrefProf, wwDBLookupComboDlgProfes1}, std::pair{LPrefAula, wwDBLookupComboDlgAulas1}}) {
        patterns->addWidget(label);
        patterns->addWidget(box);
        patterns->addSpacing(8);
    }
    patterns->addStretch(1);
    auto* panel = new QVBoxLayout(Draw3D6);
    panel->addLayout(kinds);
    panel->addLayout(patterns);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(Draw3D6);
    column->addWidget(SGResPref, 1);

    // idClicked follows a user's click and not setChecked, so BResPrefClick can check a button
    // without calling itself again.
    connect(fcButtonGroup6, &QButtonGroup::idClicked, this, &PreferenceSummaryTab::BResPrefClick);
}

void PreferenceSummaryTab::TabResPrefShow()
{
    // Subject names live in a table of their own type, so their set is collected here with the
    // same tests ResourceNames applies.
    std::set<std::string> subjects;
    for (int32_t i = 0; i < SubjectNamesInUse(m_); ++i) {
        const SubjectName& s = m_.SubjectNames[static_cast<size_t>(i)];
        if (s.id != kNone && s.ABREV[0])
            subjects.emplace(TextOf(s.ABREV));
    }
    FillNames(wwDBLookupComboDlgNomAsg1, subjects);
    FillNames(wwDBLookupComboDlgProfes1, ResourceNames(m_.Teachers));
    FillNames(wwDBLookupComboDlgGrupos1, ResourceNames(m_.Groups));
    FillNames(wwDBLookupComboDlgAulas1, ResourceNames(m_.Rooms));
    for (QComboBox* box : {wwDBLookupComboDlgNomAsg1, wwDBLookupComboDlgProfes1, wwDBLookupComboDlgGrupos1,
                           wwDBLookupComboDlgAulas1})
        box->setEditText("*");
}

// Rebuilds the whole grid for one kind with the patterns as they stand now. Editing a pattern does
// not refresh the grid; another click does. A tag outside 1 to 4 leaves the grid as it is.
void PreferenceSummaryTab::BResPrefClick(int tag)
{
    if (tag < 1 || tag > 4)
        return;
    // After a click the button is already checked; this matters when the method is called
    // directly.
    if (QAbstractButton* b = fcButtonGroup6->button(tag))
        b->setChecked(true);
    // The patterns go back to Windows-1252 so that they are in the same encoding as the model's
    // names.
    auto pattern = [](QComboBox* box) { return SummaryPattern(Utf8ToCp1252(box->currentText().toStdString())); };
    SummaryPatterns patterns;
    patterns.subject = pattern(wwDBLookupComboDlgNomAsg1);
    patterns.teacher = pattern(wwDBLookupComboDlgProfes1);
    patterns.group = pattern(wwDBLookupComboDlgGrupos1);
    patterns.room = pattern(wwDBLookupComboDlgAulas1);
    // Tags start at 1 and the summary's kinds at 0: the teachers' button, tag 3, asks for kind 2.
    const PreferenceSummary s = BuildPreferenceSummary(m_, tag - 1, patterns);

    SGResPref->clear();
    // clear() removes the items but not the spans, so the spans of the previous summary are
    // dropped separately.
    SGResPref->clearSpans();
    SGResPref->setRowCount(s.rows);
    SGResPref->setColumnCount(s.columns);
    const int width = SGResPref->fontMetrics().horizontalAdvance("O0000000") + 6;
    const QBrush fixed = SGResPref->palette().button();
    for (int row = 0; row < s.rows; ++row) {
        for (int col = 0; col < s.columns; ++col) {
            auto* item = new QTableWidgetItem(FromModel(s.At(row, col)));
            // Leaving out the editable flag keeps the cell read-only, while it can still be
            // selected.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Three fixed rows and one fixed column, as titles.
            if (row < 3 || col == 0)
                item->setBackground(fixed);
            item->setTextAlignment(col == 0 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
            SGResPref->setItem(row, col, item);
        }
    }
    for (int col = 0; col < s.columns; ++col) {
        SGResPref->setColumnWidth(col, width);
        // The hidden state is set both ways, because a column hidden by an earlier summary would
        // otherwise stay hidden.
        SGResPref->setColumnHidden(col, s.hiddenColumns[static_cast<size_t>(col)]);
    }
    // A day's name spans both of its columns.
    for (int col = 1; col + 1 < s.columns; col += 2)
        SGResPref->setSpan(0, col, 1, 2);
}

} // namespace zw
