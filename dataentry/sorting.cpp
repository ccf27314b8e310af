// The order and numbering of the frame's grids: the sort orders of the
// pages, the renumbering of a table, the title-click sort with its
// read-back into the model, and the clearing of the line marks.

#include <algorithm>

#include "dataentry/data_frame.h"
#include "generation/validation.h"
#include "model/host.h"
#include "model/text.h"
#include "tables/copy_common.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/copy_subject_teachers.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The number field that goes with an abbreviation field of the lines.
const char* NumberFieldOf(const std::string& field)
{
    if (field == "PROF")
        return "PROFN";
    if (field == "GRUP")
        return "GRUPN";
    if (field == "AULA0")
        return "AULAN";
    return nullptr;
}

// The abbreviation column whose title shows an order by `order` ("" none).
std::string TitledFieldOf(const std::string& order)
{
    for (const char* f : {"PROF", "GRUP", "AULA0"})
        if (order == f || order == NumberFieldOf(f))
            return f;
    return {};
}

} // namespace

// ---- Sort orders ---------------------------------------------------------------------------

const std::string& DataFrameCore::SortOrder(SortSlot slot) const
{
    static const std::string none;
    const int i = static_cast<int>(slot);
    return i >= 0 && i < kSortSlotCount ? ProgramSortOrders()[static_cast<size_t>(i)] : none;
}

void DataFrameCore::SetSortOrder(SortSlot slot, std::string order)
{
    const int i = static_cast<int>(slot);
    if (i >= 0 && i < kSortSlotCount)
        ProgramSortOrders()[static_cast<size_t>(i)] = std::move(order);
}

std::string DataFrameCore::PageSortOrder() const { return SortOrder(PageInfo(page_).sortSlot); }

bool DataFrameCore::HasIndex(dbf::Cursor& t, const std::string& field) const
{
    if (!t.Active())
        return false;
    for (const dbf::IndexDef& d : t.IndexDefs())
        if (dbf::SameName(d.name, field))
            return true;
    return false;
}

// ---- Renumbering ---------------------------------------------------------------------------------

void DataFrameCore::RenumberRows()
{
    if (!current_ || !current_->Active())
        return;
    BusyIndication busy(*m_.host);
    // Numbering the rows in the order they show is no change of the data
    // set; a row still being typed is.
    NotePendingEdit(*current_);
    ScopedFlag derived(derivedWrites_);
    ScopedFlag loading(dm_.LoadingTables);
    ControlsOff off(*current_);
    const dbf::Bookmark mark = current_->GetBookmark();
    if (!current_->FlushBuffers())
        Report(current_->LastResult());
    const bool hasN2 = current_->FieldByName("N2").Valid();
    int32_t n = 1;
    for (uint32_t rec : RowSnapshot(*current_)) {
        if (!current_->GotoRecNo(rec))
            continue;
        RowWriter w(*current_);
        w.Edit();
        if (hasN2)
            w.Number("N2", n);
        w.Number("N", n);
        w.Post();
        Report(w.Result("a row could not be numbered"));
        ++n;
    }
    Report(current_->SetIndex("N"));
    if (!mark.empty())
        current_->GotoBookmark(mark);
    else
        current_->First();
}

void DataFrameCore::RenumberTable(dbf::Cursor& t, const std::string& order)
{
    if (!t.Active())
        return;
    if (!order.empty() && HasIndex(t, order))
        Report(t.SetIndex(order));
    dbf::Cursor* saved = current_;
    current_ = &t;
    if (!t.IsEmpty())
        RenumberRows();
    else
        Report(t.SetIndex("N"));
    current_ = saved;
}

// ---- Title clicks ----------------------------------------------------------------------------------

bool DataFrameCore::TitleIsSortField(DataGrid grid, const std::string& field) const
{
    SortSlot slot = SortSlot::None;
    for (const DataPageInfo& p : DataPages())
        if (p.grid == grid)
            slot = p.sortSlot;
    const std::string order = dbf::UpperCp1252(SortOrder(slot));
    const std::string f = dbf::UpperCp1252(field);
    if (order.empty())
        return false;
    if (IsLinesGrid(grid)) {
        const std::string titled = TitledFieldOf(order);
        if (!titled.empty())
            return f == titled;
    }
    return f == order;
}

void DataFrameCore::TitleButtonClick(DataGrid grid, const std::string& clicked)
{
    const std::string field = dbf::UpperCp1252(clicked);
    if (!current_ || !current_->Active() || field == "N" || grid != grid_)
        return;
    const SortSlot slot = PageInfo(page_).sortSlot;
    const std::string previous = SortOrder(slot);
    const bool lines = current_ == &dm_.TablaAsig || current_ == &dm_.TablaAsigEstruct;

    if (lines && field == "MARCA") {
        ResetLineTitles();
        Changed();
        ClearAllMarks();
        return;
    }
    std::string sortField = field;
    if (lines) {
        if (const char* number = NumberFieldOf(field); number && previous == field)
            sortField = number;
    }
    // A column without an index of its own gives no order.
    if (!HasIndex(*current_, sortField))
        return;

    BusyIndication busy(*m_.host);
    dbf::Cursor& t = *current_;
    Report(t.SetIndex(sortField));
    SetSortOrder(slot, sortField);
    if (lines)
        SetLineSortTitles();
    RenumberRows();
    // The rows keep the order chosen: the data set stores it.
    tablesChanged_ = true;
    ClearErrorsTable();
    view_.AdjustErrorPane();
    ReadBackSortedRows(t);
    m_.SessionsUpToDate = 0;
    view_.AdjustErrorPane();
    Changed();
}

void DataFrameCore::ReadBackSortedRows(dbf::Cursor& t)
{
    // The rows are read into their slots; a count never goes down, so that
    // the rows a filter hides keep their slots and no rewrite loses them.
    const dbf::Bookmark mark = t.GetBookmark();
    auto walk = [&](int32_t limit, auto&& read) {
        ControlsOff off(t);
        ForEachRecordRow(t, limit, read);
    };
    if (&t == &dm_.TablaAsig || &t == &dm_.TablaAsigEstruct) {
        dbf::Cursor& other = &t == &dm_.TablaAsig ? dm_.TablaAsigEstruct : dm_.TablaAsig;
        const bool otherOpen = other.Active();
        other.Close();
        dbf::Cursor* saved = current_;
        current_ = &t;
        walk(MaxSubjectAssignments, [&](int32_t id) { ReadAsigRecord(m_, dm_, *this, id); });
        current_ = saved;
        if (otherOpen)
            EnsureOpen(other);
        zw::CheckSubjectLines(m_, checks_);
        if (&t == &dm_.TablaAsig && ComboFilterApplied())
            commands_.Set(EditCommand::Filter, false);
    } else if (&t == &dm_.TablaNomAsg) {
        walk(MaxSubjectNames, [&](int32_t id) { ReadNomAsgRecord(m_, dm_, *this, id); });
        zw::CheckSubjectNames(m_, checks_);
    } else if (&t == &dm_.TablaAsigProf) {
        walk(MaxSubjectTeacherRows, [&](int32_t id) { ReadAsigProfRecord(m_, dm_, *this, id); });
        zw::CheckTeacherAssignments(m_, checks_);
    } else if (&t == &dm_.TablaAsigDepart) {
        Call(hooks.readDepartmentLines);
    }
    if (!mark.empty())
        t.GotoBookmark(mark);
    else
        t.First();
}

bool DataFrameCore::ClearAllMarks()
{
    dbf::Cursor* t = current_;
    if (!t || !t->Active())
        return false;
    const int answer = m_.host->ShowMessage(MessageText(*m_.host, "SDesactivarTodo", "DesactivarTodo"),
                                            CaptionAdvertencia(*m_.host), MessageButtons::OkCancel,
                                            MessageIcon::Question);
    if (answer != IDOK)
        return false;
    dbf::Cursor& other = t == &dm_.TablaAsig ? dm_.TablaAsigEstruct : dm_.TablaAsig;
    const bool otherOpen = other.Active();
    other.Close();
    {
        ScopedFlag loading(dm_.LoadingTables);
        ControlsOff off(*t);
        const dbf::Bookmark mark = t->GetBookmark();
        // The lines the grid shows: a line its filter hides keeps its mark
        // (the marked-lines generation acts on it).
        for (uint32_t rec : RowSnapshot(*t)) {
            if (!t->GotoRecNo(rec))
                continue;
            const int32_t id = FieldInteger(*t, "ID");
            if (id >= 0 && id < SubjectLineSlots(m_))
                m_.SubjectAssignments[static_cast<size_t>(id)].MARCA = 0;
            RowWriter w(*t);
            w.Edit();
            w.Boolean("MARCA", false);
            w.Post();
            Report(w.Result("a mark could not be cleared"));
        }
        if (!mark.empty())
            t->GotoBookmark(mark);
    }
    if (otherOpen)
        EnsureOpen(other);
    m_.DataModified = 1;
    Changed();
    return true;
}

} // namespace zw
