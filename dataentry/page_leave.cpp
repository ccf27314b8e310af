// Leaving a page of the data-entry frame, the read-back of every table,
// the checks of all data, and committing what is on screen before a save.

#include <algorithm>
#include <cstring>

#include "dataentry/data_frame.h"
#include "generation/validation.h"
#include "model/host.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "tables/copy_common.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_teachers.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The data comment keeps at most this many characters.
constexpr size_t kCommentCharacters = 1190;

} // namespace

// Commits the edits of a page that works on subject lines, then renumbers TablaAsig and repeats
// the checks on the model. A null kind leaves out the check of groups, teachers and rooms.
// postEstruct is false just for the Asig page, whose grid edits TablaAsig itself, so that cursor
// stays open and its unposted row can still be noted.
void DataFrameCore::LeaveLinesPage(const char* kind, SortSlot slot, bool writeConex, bool postEstruct)
{
    dbf::Cursor& lines = dm_.TablaAsig;
    dbf::Cursor& estruct = dm_.TablaAsigEstruct;
    // A failed flush is reported, but the leave goes on with the rows as the table has them.
    if (postEstruct && estruct.Active() && !estruct.FlushBuffers())
        Report(estruct.LastResult());
    if (postEstruct) {
        lines.Close();
        EnsureOpen(lines);
    }
    estruct.Close();
    // Must come before the renumbering: it looks at the state of the row in edit.
    NotePendingEdit(lines);
    // What follows rewrites the tables from what they hold: no change of its own.
    ScopedFlag derived(derivedWrites_);
    {
        // current_ points at the lines just for the renumbering. The table of the visible grid is
        // put back afterwards, because the page may have another one as current.
        dbf::Cursor* saved = current_;
        current_ = &lines;
        RenumberTable(lines, SortOrder(slot));
        current_ = saved;
    }
    // The structures cursor was closed while TablaAsig was rewritten, and opens again on the
    // renumbered lines.
    EnsureOpen(estruct);
    AsignaClav(m_);
    if (kind)
        zw::CheckGroupsTeachersRooms(m_, checks_, kind, -1);
    zw::AddMissingAsigProfRows(m_);
    zw::CheckSubjectLines(m_, checks_);
    zw::CheckTeacherAssignments(m_, checks_);
    if (writeConex)
        Report(WriteConexTable(m_, dm_, *this));
}

// Works on page_, so it must run while page_ still names the page being left; ChangePage assigns
// the new page afterwards. LineFilterChanged calls it too, without any page change, to commit and
// check before filtering.
void DataFrameCore::LeaveDataPage()
{
    // Kept so that the error pane is adjusted below just when this leave changed the number of
    // errors.
    const uint8_t errorsBefore = m_.DataErrors;
    {
        BusyIndication busy(*m_.host);
        switch (page_) {
        case DataPage::NomAsg: {
            NotePendingEdit(dm_.TablaNomAsg);
            ScopedFlag derived(derivedWrites_);
            EnsureOpen(dm_.TablaNomAsg);
            RenumberTable(dm_.TablaNomAsg, SortOrder(SortSlot::NomAsg));
            AsignaClav(m_);
            zw::CheckSubjectNames(m_, checks_);
            break;
        }
        case DataPage::Profes:
            LeaveLinesPage("Prof", SortSlot::Profes, true, true);
            break;
        case DataPage::Grupos:
            LeaveLinesPage("Grup", SortSlot::Grupos, true, true);
            break;
        case DataPage::Aulas:
            LeaveLinesPage("Aula", SortSlot::Aulas, false, true);
            break;
        case DataPage::Conex:
            LeaveLinesPage(nullptr, SortSlot::Conex, false, true);
            break;
        case DataPage::Asig:
            LeaveLinesPage(nullptr, SortSlot::Asig, true, false);
            break;
        // The editors are committed before WriteAsigTable, and numbering and checks follow it. The
        // connections table is written last, after the checks.
        case DataPage::PGA: {
            view_.CommitEditors();
            ScopedFlag derived(derivedWrites_);
            Report(WriteAsigTable(m_, dm_, *this));
            RenumberTable(dm_.TablaAsig, SortOrder(SortSlot::Asig));
            AsignaClav(m_);
            zw::AddMissingAsigProfRows(m_);
            zw::CheckSubjectLines(m_, checks_);
            zw::CheckTeacherAssignments(m_, checks_);
            Report(WriteConexTable(m_, dm_, *this));
            break;
        }
        case DataPage::Depart: {
            NotePendingEdit(dm_.TablaAsigDepart);
            ScopedFlag derived(derivedWrites_);
            Call(hooks.readDepartmentLines);
            EnsureOpen(dm_.TablaAsigDepart);
            RenumberTable(dm_.TablaAsigDepart, SortOrder(SortSlot::Depart));
            break;
        }
        case DataPage::AsigProf: {
            if (dm_.TablaAsigProf.Active() && !dm_.TablaAsigProf.FlushBuffers())
                Report(dm_.TablaAsigProf.LastResult());
            ScopedFlag derived(derivedWrites_);
            RenumberTable(dm_.TablaAsigProf, SortOrder(SortSlot::AsigProf));
            AsignaClav(m_);
            zw::CheckTeacherAssignments(m_, checks_);
            break;
        }
        case DataPage::Coment:
            ReadDataComment();
            break;
        case DataPage::ResPref:
            break;
        }
    }
    // With errors left, EditsPendingCheck and tablesChanged_ both stay set, so the change is not
    // forgotten: a later leave without errors, or CommitPendingEdits, turns it into DataModified.
    if (m_.DataErrors == 0) {
        dm_.EditsPendingCheck = 0;
        MarkModifiedIfChanged();
    }
    // When there are no errors, EditsPendingCheck is already 0 here, so then just a pending
    // rebuild makes the sessions out of date.
    if (dm_.EditsPendingRebuild || dm_.EditsPendingCheck)
        m_.SessionsUpToDate = 0;
    dm_.EditsPendingRebuild = 0;
    if (m_.DataErrors != errorsBefore)
        view_.AdjustErrorPane();
    Changed();
}

void DataFrameCore::ReadDataComment()
{
    // Only a memo that was given the model's comment may replace it.
    if (!commentLoaded_)
        return;
    const std::string text = view_.CommentText();
    // The buffer starts zeroed and is compared whole, so shortening the comment also clears its
    // old tail. A text of 1500 characters is cut to 1190, or to the buffer's size if that is
    // smaller.
    std::array<char, sizeof(m_.DataComment)> comment{};
    std::memcpy(comment.data(), text.data(), std::min({text.size(), kCommentCharacters, comment.size()}));
    if (comment != m_.DataComment) {
        m_.DataComment = comment;
        tablesChanged_ = true;
    }
}

// Records the change without posting it. A new row that nobody typed into is not Modified and does
// not count.
void DataFrameCore::NotePendingEdit(dbf::Cursor& c)
{
    if (c.Active() && c.State() != dbf::CursorState::Browse && c.Modified())
        tablesChanged_ = true;
}

// Uses up tablesChanged_: a second call without new edits does nothing. DataModified is raised
// here but not lowered.
void DataFrameCore::MarkModifiedIfChanged()
{
    if (tablesChanged_)
        m_.DataModified = 1;
    tablesChanged_ = false;
}

void DataFrameCore::ReadAllTablesIntoModel()
{
    if (readAllTables)
        readAllTables();
}

void DataFrameCore::AfterReadBack()
{
    // The read opened the structures grid's table without its filter: the
    // page shows the lines of its entity again.
    switch (page_) {
    case DataPage::Profes:
    case DataPage::Grupos:
    case DataPage::Aulas:
    case DataPage::Conex:
        // A Conex page without connections does not take over grid_, so there are no entity lines
        // to filter.
        if (grid_ == PageInfo(page_).grid)
            FilterLinesToEntity();
        break;
    case DataPage::Asig:
        ApplyAsigFilter();
        break;
    default:
        break;
    }
    Changed();
}

int DataFrameCore::CheckAllData()
{
    // An installed hook replaces the whole check, including the flag handling below.
    if (checkAllData)
        return checkAllData();
    BusyIndication busy(*m_.host);
    const int errors = zw::CheckAllData(m_, checks_);
    if (errors) {
        view_.AdjustErrorPane();
    } else {
        dm_.EditsPendingCheck = 0;
        MarkModifiedIfChanged();
    }
    return errors;
}

void DataFrameCore::CommitPendingEdits()
{
    // Editors come first, so that their text is in the cursors before the loop posts them.
    view_.CommitEditors();
    for (dbf::Cursor* c : {&dm_.TablaNomAsg, &dm_.TablaProf, &dm_.TablaGrup, &dm_.TablaAula, &dm_.TablaAsig,
                           &dm_.TablaAsigEstruct, &dm_.TablaAsigProf, &dm_.TablaConex, &dm_.TablaAsigDepart,
                           &dm_.TablaDepart}) {
        if (!c->Active())
            continue;
        if (c->State() == dbf::CursorState::Insert && !c->Modified()) {
            c->Cancel(); // a new row nobody typed into is no data
            continue;
        }
        // One table that refuses its row is reported and the loop goes on, so the others are still
        // posted.
        if (c->State() != dbf::CursorState::Browse && !c->Post())
            Report(c->LastResult());
    }
    if (page_ == DataPage::Coment)
        ReadDataComment();
    if (page_ == DataPage::Depart)
        Call(hooks.readDepartmentLines);
    // A committed change is part of the data set, checked or not.
    MarkModifiedIfChanged();
}

} // namespace zw
