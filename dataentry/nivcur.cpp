// The level and course table nivcur.dbf, rebuilt from the groups for the
// look-ups of the subject names and the subject-teacher rows.

#include <set>

#include "dataentry/data_frame.h"
#include "platform/dbf/dbf_filter.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

// Deletes the table and makes it again from the groups, so rows of levels no longer in use
// disappear. Mode 1 also gives each level a row without a course; in any other mode only the pairs
// found in the groups are added.
dbf::Result DataFrameCore::BuildNivCurTable(int mode)
{
    dbf::Cursor& nivcur = dm_.TablaNivCur;
    // The cursor lets go of the old file before it is deleted and is opened again only on the new
    // one. A failure in between returns with it closed.
    nivcur.Close();
    dbf::Engine& e = dm_.Engine();
    const std::string db = dm_.Database.name;
    if (dbf::Result r = e.DeleteTable(db, "NivCur"); !r)
        return r;
    dbf::TableDef def;
    def.fields = {dbf::ShortIntField("N"), dbf::CharField("NIVEL", 5), dbf::CharField("CURSO", 3)};
    def.indexes = {dbf::IndexDef{"NIVEL", "NIVEL", false}, dbf::IndexDef{"CURSO", "CURSO", false}};
    if (dbf::Result r = e.CreateTable(db, "NivCur", def); !r)
        return r;
    if (dbf::Result r = nivcur.Open(); !r)
        return r;

    ScopedFlag loading(dm_.LoadingTables);
    RowWriter w(nivcur);
    int32_t n = 1;
    auto add = [&](const std::string& level, const std::string& course) {
        w.Append();
        w.Number("N", n++);
        w.Text("NIVEL", level);
        w.Text("CURSO", course);
        w.Post();
    };
    // The empty row comes first, with N 1. Choosing it in a look-up writes two empty texts, which
    // is how a level and course are cleared.
    add({}, {});
    dbf::Cursor& groups = dm_.TablaGrupList;
    if (!groups.Active())
        (void)groups.Open();
    if (groups.Active()) {
        const int levelField = groups.FieldByName("NIVEL").Index();
        const int courseField = groups.FieldByName("CURSO").Index();
        std::set<std::string> seen; // upper case: "eso" and "ESO" are one level
        for (uint32_t rec : RowSnapshot(groups)) {
            std::string level = levelField >= 0 ? groups.ValueAt(rec, levelField) : std::string();
            std::string course = courseField >= 0 ? groups.ValueAt(rec, courseField) : std::string();
            while (!level.empty() && level.back() == ' ')
                level.pop_back();
            while (!course.empty() && course.back() == ' ')
                course.pop_back();
            // Groups ESO 1, ESO 2 and eso 1 give in mode 1 the rows ESO, ESO 1 and ESO 2 after the
            // empty one, numbered 2 to 4. A group of level ESO without a course adds nothing more,
            // since its key equals that of the level alone.
            if (mode == 1 && seen.insert(dbf::UpperCp1252(level)).second)
                add(level, {});
            if (seen.insert(dbf::UpperCp1252(level + course)).second)
                add(level, course);
        }
    }
    nivcur.First();
    // Rows are posted without checking each one; the writer's result tells at the end whether any
    // failed.
    return w.Result("the level and course table could not be written whole");
}

namespace {

// The level and course of the look-up's row into the row being edited; a
// new row keeps them until it is posted.
dbf::Result FillLevelCourse(dbf::Cursor& lookup, dbf::Cursor& fill, const char* levelField,
                            const char* courseField)
{
    // Having no row to read from or to write to is not an error: the empty result gives the caller
    // nothing to show.
    if (!lookup.Active() || lookup.RecNo() < 0 || !fill.Active())
        return {};
    const bool inserting = fill.State() == dbf::CursorState::Insert;
    if (!inserting && fill.RecNo() < 0)
        return {};
    const std::string level = FieldText(lookup, "NIVEL");
    const std::string course = FieldText(lookup, "CURSO");
    // Only a browsed row is put into edit. One already being edited goes on as it is, and the Post
    // below saves its earlier changes along with the pair.
    if (fill.State() == dbf::CursorState::Browse && !fill.Edit())
        return fill.LastResult();
    dbf::Field l = fill.FieldByName(levelField);
    dbf::Field c = fill.FieldByName(courseField);
    if (!l || !c || !l.SetAsString(level) || !c.SetAsString(course) || (!inserting && !fill.Post())) {
        // The error is kept before Cancel, which may set a result of its own. A new row is not
        // cancelled, so what was typed into it stays.
        dbf::Result failed = fill.LastResult();
        if (!inserting)
            fill.Cancel();
        return failed;
    }
    return {};
}

} // namespace

void DataFrameCore::wwDBLookupComboDlgNivCurNivCloseUp(dbf::Cursor& lookupTable, dbf::Cursor& fillTable,
                                                       bool modified)
{
    // A list closed without a choice leaves the row untouched, not even put into edit.
    if (modified)
        Report(FillLevelCourse(lookupTable, fillTable, "DENIVEL", "DECURSO"));
}

// The course list fills the same pair as the level list.
void DataFrameCore::wwDBLookupComboDlgNivCurCurCloseUp(dbf::Cursor& lookupTable, dbf::Cursor& fillTable,
                                                       bool modified)
{
    wwDBLookupComboDlgNivCurNivCloseUp(lookupTable, fillTable, modified);
}

void DataFrameCore::wwDBLookupComboDlgNivCurNiv2CloseUp(dbf::Cursor& lookupTable, dbf::Cursor& fillTable,
                                                        bool modified)
{
    // The subject-teacher rows keep the pair under the same field names as nivcur.dbf, unlike the
    // subject names.
    if (modified)
        Report(FillLevelCourse(lookupTable, fillTable, "NIVEL", "CURSO"));
}

void DataFrameCore::wwDBLookupComboDlgNivCurCur2CloseUp(dbf::Cursor& lookupTable, dbf::Cursor& fillTable,
                                                        bool modified)
{
    wwDBLookupComboDlgNivCurNiv2CloseUp(lookupTable, fillTable, modified);
}

} // namespace zw
