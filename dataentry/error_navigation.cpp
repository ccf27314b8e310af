/*
 * Takes the user from a row of the errors table to the data it speaks of. A double click reads the
 * finding's table, line and item; GoToFinding looks the table up in kTargets, enters its page,
 * opens and orders the cursor, then lets Position choose the row and FindingField the column. Time
 * frame findings have no target: they lead to the general parameters and a new check.
 * SplitPosition stands apart and only computes a position from its arguments.
 */
#include "dataentry/error_navigation.h"

#include <algorithm>
#include <array>
#include <vector>

#include "generation/validation.h"
#include "model/text.h"
#include "model/session_plans.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The field lists the checks count a finding's ITEM by (position ITEM + 1):
// the columns of the grids as the checks number them. Item 8 of a subject
// line is its connection; items 7 to 10 of a department line its groups
// and its teachers' groups.
constexpr std::array kSubjectNameFields{"N", "ABREV", "NOMBRE", "POND"};
constexpr std::array kSubjectLineFields{"N",    "ASIG",  "GRUP", "PROF",    "AULA0",    "NHORAS",  "SESI",
                                        "TIPO", "NALUM", "NCON", "SESICON", "NCONFLEX", "NIVELCON"};
constexpr std::array kDepartmentLineFields{"N",    "ASIG",    "NIVEL",  "CURSO", "MARCA", "TIPO",
                                           "NHORAS", "SESI", "NGRUPOS", "GRUPOS", "GR1",  "NGR1"};

// Leads from a finding's section to its page. The table is a pointer to member, so the rows can be
// constant and are bound to the core's DataMod only when used.
struct Target {
    std::string_view section;
    DataPage page;
    dbf::Cursor DataMod::*table;
    DataGrid grid;    // the grid whose column is set (None: the page has a record panel)
    bool numberOrder; // the table goes back to the order of N first
};

constexpr Target kTargets[] = {
    {kSectionSubjectNames, DataPage::NomAsg, &DataMod::TablaNomAsg, DataGrid::NomAsg, false},
    {kSectionSubjectLines, DataPage::Asig, &DataMod::TablaAsig, DataGrid::Asig, false},
    {kSectionSubjectTeachers, DataPage::AsigProf, &DataMod::TablaAsigProf, DataGrid::AsigDeProf, false},
    {kSectionGroups, DataPage::Grupos, &DataMod::TablaGrup, DataGrid::None, true},
    {kSectionTeachers, DataPage::Profes, &DataMod::TablaProf, DataGrid::None, true},
    {kSectionRooms, DataPage::Aulas, &DataMod::TablaAula, DataGrid::None, true},
    {"DEPART", DataPage::Depart, &DataMod::TablaAsigDepart, DataGrid::AsigDepart, false},
};

std::string Trimmed(std::string text)
{
    TrimRight(text);
    TrimLeft(text);
    return text;
}

} // namespace

ErrorNavigation::ErrorNavigation(DataFrameCore& core, ValidationTables& checks, RowChangeView& view)
    : core_(core), checks_(checks), view_(view)
{
}

// An item below 0 gives position 0, the field N; a position past the end of a list falls back to N
// as well, so an unexpected number still names a column.
std::string ErrorNavigation::FindingField(std::string_view table, int item)
{
    const size_t position = item < 0 ? 0 : static_cast<size_t>(item) + 1;
    auto pick = [position](const auto& list) { return std::string(position < list.size() ? list[position] : list[0]); };
    if (table == kSectionSubjectNames)
        return pick(kSubjectNameFields);
    if (table == kSectionSubjectLines)
        return pick(kSubjectLineFields);
    if (table == "DEPART")
        return pick(kDepartmentLineFields);
    if (table == kSectionSubjectTeachers) {
        // N, ASIG, NIVEL, CURSO, then PR1, NGR1 ... PR10, NGR10.
        if (position == 0 || position > 23)
            return "N";
        if (position <= 3) {
            static constexpr const char* kFirst[] = {"ASIG", "NIVEL", "CURSO"};
            return kFirst[position - 1];
        }
        // Item 7 is position 8: (8 - 4) / 2 + 1 is slot 3, and the remainder 0 picks PR3. Item 8
        // shares slot 3 with remainder 1 and picks NGR3.
        const size_t slot = (position - 4) / 2 + 1;
        return ((position - 4) % 2 == 0 ? "PR" : "NGR") + std::to_string(slot);
    }
    return "N";
}

// An empty result means no move. With errors and a height of 600, position 580 is beyond 550 and
// goes to 450, while 550 itself stays; a height of 100 would give -50 and is held to 0. Without
// errors the position goes to the full height, but only after a resize.
std::optional<int> ErrorNavigation::SplitPosition(int height, int position, bool dataErrors, bool frameResized)
{
    if (dataErrors) {
        if (position > height - 50)
            return std::max(height - 150, 0);
        return std::nullopt;
    }
    if (frameResized && position != height)
        return height;
    return std::nullopt;
}

void ErrorNavigation::gridErroresDblClick()
{
    dbf::Cursor& errors = core_.dataMod().TablaErrores;
    if (!errors.Active() || errors.IsEmpty() || errors.RecNo() < 0)
        return;
    const std::string table = Trimmed(FieldText(errors, "TABLA"));
    const int line = FieldInteger(errors, "LINEA");
    const int item = FieldInteger(errors, "ITEM");
    GoToFinding(table, line, item);
}

void ErrorNavigation::GoToFinding(std::string_view table, int line, int item)
{
    if (table == kSectionTimeFrames) {
        TimeFrameFinding();
        return;
    }
    DataMod& dm = core_.dataMod();
    const Target* target = nullptr;
    for (const Target& t : kTargets)
        if (t.section == table)
            target = &t;
    if (target) {
        // Filters are dropped only on the way in from another page; with the lines page already in
        // front they stay as they are.
        if (target->page == DataPage::Asig && core_.ActivePage() != DataPage::Asig)
            ShowLinesUnfiltered();
        core_.ShowPageTab(target->page);
        core_.ChangePage(target->page);
        // A page that may not be shown now was replaced by another.
        if (core_.ActivePage() == target->page) {
            dbf::Cursor& t = dm.*(target->table);
            if (!t.Active())
                core_.Report(t.Open());
            if (t.Active()) {
                if (target->numberOrder && t.IndexName() != "N")
                    core_.Report(t.SetIndex("N"));
                const Model& m = core_.model();
                const bool pseudoFirst = (target->page == DataPage::Profes && m.ProfIndet) ||
                                         (target->page == DataPage::Aulas && (m.AulaIndet || m.AulasAlter));
                Position(t, line, pseudoFirst);
            }
            if (target->grid != DataGrid::None) {
                // A subject line whose finding names no field shows its
                // building's column.
                const bool lineWithoutField = target->page == DataPage::Asig && item < 0;
                view_.SetCurrentColumn(target->grid, lineWithoutField ? "EDIFICIO" : FindingField(table, item));
            }
        }
    }
    // Runs also when the section matched no target or the page was refused; only time frame
    // findings return before it.
    if (core_.hooks.updatePreferencePanel)
        core_.hooks.updatePreferencePanel();
}

void ErrorNavigation::Position(dbf::Cursor& t, int line, bool pseudoFirst)
{
    if (t.IsEmpty())
        return;
    const dbf::Field idField = t.FieldByName("ID");
    std::vector<uint32_t> order;
    if (pseudoFirst && idField) {
        // The checks count the pseudo row of the undetermined teachers or
        // rooms as the first row, wherever it stands.
        std::vector<uint32_t> pseudo, real;
        for (uint32_t rec : t.VisibleRecords())
            (LeadingNumber(t.ValueAt(rec, idField.Index())) == kSeveral ? pseudo : real).push_back(rec);
        if (pseudo.empty())
            --line;
        order = std::move(pseudo);
        order.insert(order.end(), real.begin(), real.end());
    } else {
        order = t.VisibleRecords();
    }
    if (order.empty())
        return;
    const size_t i = line <= 0 ? 0 : std::min(static_cast<size_t>(line), order.size() - 1);
    if (t.RecNo() != static_cast<int64_t>(order[i]))
        t.GotoRecNo(order[i]);
}

void ErrorNavigation::ShowLinesUnfiltered()
{
    DataMod& dm = core_.dataMod();
    dbf::Cursor& lines = dm.TablaAsig;
    if (core_.hooks.clearFilterDialog)
        core_.hooks.clearFilterDialog();
    core_.SetFilterDialogActive(false);
    view_.ClearLineFilters();
    if (!lines.Active())
        core_.Report(lines.Open());
    if (!lines.Active())
        return;
    lines.SetFiltered(false);
    dbf::Cursor* saved = core_.CurrentTable();
    // RenumberRows is given no table, so the lines are made the current one for it; the table
    // saved above is put back at the end.
    core_.SetCurrentTable(&lines);
    if (const std::string& order = core_.SortOrder(SortSlot::Asig); !order.empty())
        core_.Report(lines.SetIndex(order));
    if (!lines.IsEmpty())
        core_.RenumberRows();
    core_.SetCurrentTable(saved);
}

void ErrorNavigation::TimeFrameFinding()
{
    Model& m = core_.model();
    view_.RunGeneralParameters();
    // Cleared after the general parameters and before the new check, so that its findings do not
    // mix with the old ones.
    core_.ClearErrorsTable();
    AsignaClav(m);
    CheckTimeFrames(m, checks_);
    view_.RepaintErrors();
    core_.AdjustErrorPane();
}

} // namespace zw
