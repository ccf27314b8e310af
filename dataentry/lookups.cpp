/*
 * Decides which list a grid field is filled from and runs that list while it is open. LookupOf
 * maps a grid and field to a request; a Lookup built from it opens a cursor of its own, and Enter
 * narrows that by the frame's page and current row. Rows reads whatever cursor and filter stand at
 * that moment, so it must be called again after Enter, ShowAll or ToggleLevelCourse. CloseUp
 * writes only for level and course lists. When the cursor is swapped for one on MatIB.dbf,
 * fromMatIB_ has to change with it.
 */
#include "dataentry/lookups.h"

#include "dataentry/data_frame.h"
#include "dataentry/depart_lines.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/text.h"
#include "platform/files.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

using dbf::Predicate;

// The list fields of each kind, in the order the dialog shows them.
std::vector<std::string> FieldsOf(LookupKind kind, bool matib)
{
    // Rows taken from MatIB.dbf have their own columns, whatever the kind asked for.
    if (matib)
        return {"ABREV", "NIVEL", "CURSO"};
    switch (kind) {
    case LookupKind::Subject:
    case LookupKind::DepartSubject: return {"ABREV", "ABREV8", "NOMBRE"};
    case LookupKind::Activity:
    case LookupKind::Teacher:
    case LookupKind::Room: return {"ABREV", "NOMBRE"};
    case LookupKind::Group: return {"ABREV", "NIVEL", "CURSO", "DESCRIP"};
    case LookupKind::LevelCourse: return {"NIVEL", "CURSO"};
    }
    return {"ABREV"};
}

const char* ListTableOf(LookupKind kind)
{
    switch (kind) {
    case LookupKind::Teacher: return "TablaProfList";
    case LookupKind::Group: return "TablaGrupList";
    case LookupKind::Room: return "TablaAulaList";
    case LookupKind::LevelCourse: return "TablaNivCur";
    // Both subject kinds and the activities share the subject names; Enter narrows the activities
    // to the rows with ACTIV 1.
    default: return "TablaNomAsgList";
    }
}

std::string CurrentText(dbf::Cursor& c, const char* field)
{
    // A row being inserted may have no record number yet but already holds typed values, so it is
    // read too. In other cases without a current row the result is empty, which Enter takes as
    // "not known".
    return c.Active() && (c.RecNo() >= 0 || c.State() == dbf::CursorState::Insert) ? FieldText(c, field)
                                                                                   : std::string();
}

} // namespace

std::optional<LookupRequest> LookupOf(DataGrid grid, const std::string& field)
{
    auto request = [](const std::string& dialog, LookupKind kind) { return LookupRequest{dialog, kind}; };
    // The level and course of the subject names and of the subject-teacher
    // rows: only a row of nivcur.dbf, which fills both halves of the pair.
    auto levelCourse = [](const std::string& dialog, const char* listField) {
        return LookupRequest{dialog, LookupKind::LevelCourse, listField, true};
    };
    if (grid == DataGrid::NomAsg) {
        if (field == "DENIVEL")
            return levelCourse("wwDBLookupComboDlgNivCurNiv", "NIVEL");
        if (field == "DECURSO")
            return levelCourse("wwDBLookupComboDlgNivCurCur", "CURSO");
        return std::nullopt;
    }
    if (IsLinesGrid(grid)) {
        if (field == "ASIG")
            return request("wwDBLookupComboDlgNomAsg", LookupKind::Subject);
        if (field == "ACTIV")
            return request("wwDBLookupComboDlgNomActiv", LookupKind::Activity);
        if (field == "GRUP")
            return request("wwDBLookupComboDlgGrupos", LookupKind::Group);
        if (field == "PROF")
            return request("wwDBLookupComboDlgProfes", LookupKind::Teacher);
        // The digit goes into the dialog's name as well: AULA3 gives wwDBLookupComboDlgAulas03, so
        // each room column has a dialog of its own.
        for (int i = 0; i < 5; ++i)
            if (field == "AULA" + std::to_string(i))
                return request("wwDBLookupComboDlgAulas0" + std::to_string(i), LookupKind::Room);
        return std::nullopt;
    }
    if (grid == DataGrid::AsigDeProf) {
        if (field == "ASIG")
            return request("wwDBLookupComboDlgNomAsg", LookupKind::Subject);
        if (field == "NIVEL")
            return levelCourse("wwDBLookupComboDlgNivCurNiv2", "NIVEL");
        if (field == "CURSO")
            return levelCourse("wwDBLookupComboDlgNivCurCur2", "CURSO");
        for (int i = 1; i <= 10; ++i)
            if (field == "PR" + std::to_string(i))
                return request("wwDBLookupComboDlgProfes2", LookupKind::Teacher);
        return std::nullopt;
    }
    if (grid == DataGrid::AsigDepart && field == "ASIG")
        return request("wwDBLookupComboDlgNomAsg2", LookupKind::DepartSubject);
    // One look-up serves the ten teacher columns of a department line.
    if (grid == DataGrid::AsigDepart)
        for (int i = 1; i <= 10; ++i)
            if (field == "PR" + std::to_string(i))
                return request("wwDBLookupComboDlgProfes3", LookupKind::Teacher);
    return std::nullopt;
}

Lookup::Lookup(DataFrameCore& core, LookupRequest request) : core_(core), request_(std::move(request))
{
    OpenList(ListTableOf(request_.kind));
}

Lookup::~Lookup() = default;

void Lookup::OpenList(const char* table)
{
    // The old list is dropped before anything can fail, so after a failure there is no list at all
    // and Rows returns nothing, rather than rows of the previous table.
    fromMatIB_ = false;
    list_.reset();
    dbf::Cursor* shown = core_.dataMod().TableByName(table);
    if (!shown)
        return;
    // Only the database, table and index names are taken from the frame's cursor. Its filter is
    // not carried over, so the new list starts with all its rows.
    auto c = std::make_unique<dbf::Cursor>(core_.dataMod().Engine(), shown->DatabaseName(), shown->TableName());
    c->SetIndexName(shown->IndexName());
    if (!c->Open())
        return;
    list_ = std::move(c);
}

dbf::Cursor* Lookup::List() { return list_ && list_->Active() ? list_.get() : nullptr; }

void Lookup::Filter(const Predicate& p)
{
    if (dbf::Cursor* l = List()) {
        core_.Report(l->SetFilter(p));
        l->SetFiltered(true);
        l->First();
    }
}

// Takes the pair from the group's record in the model. A group not found there leaves level_ and
// course_ as they were, so callers test them again or go on with empty texts.
void Lookup::LevelCourseFromGroup()
{
    Model& m = core_.model();
    const int32_t g = FindResourceByName(m, m.Groups, group_, -1);
    const Resource* r = IsRealIndex(g) ? m.Groups.At(g) : nullptr;
    if (!r)
        return;
    level_ = std::string(TextOf(r->NIVEL(), 6));
    course_ = std::string(TextOf(r->CURSO(), 4));
}

void Lookup::Enter()
{
    DataMod& dm = core_.dataMod();
    Host& h = *core_.model().host;
    // The first press of the level and course button after entering must give the wider of its two
    // filters.
    tag_ = 0;
    if (request_.kind == LookupKind::Activity) {
        Filter(Predicate::Equals("ACTIV", "1"));
        return;
    }
    // The departments tab offers the teachers of the department shown.
    if (request_.kind == LookupKind::Teacher && core_.ActivePage() == DataPage::Depart) {
        Filter(Predicate::Equals("DEPART", CurrentDepartment(dm)));
        return;
    }
    if (request_.kind != LookupKind::Subject && request_.kind != LookupKind::DepartSubject)
        return;
    // Entering again starts from the full subject names, dropping a MatIB.dbf list or a filter
    // left by an earlier entry.
    OpenList("TablaNomAsgList");
    group_.clear();
    level_.clear();
    course_.clear();
    if (request_.kind == LookupKind::Subject) {
        button1_ = h.Translate("STodo", "Todo");
        button2_ = h.Translate("SNivCur", "Niv<-->NivCur");
        // The page decides which table's current row tells the group: the group itself on its own
        // page, the subject line on the others. The subject-teacher rows name a level and course
        // directly.
        switch (core_.ActivePage()) {
        case DataPage::Grupos: group_ = CurrentText(dm.TablaGrup, "ABREV"); break;
        case DataPage::Profes:
        case DataPage::Aulas: group_ = CurrentText(dm.TablaAsigEstruct, "GRUP"); break;
        case DataPage::Asig: group_ = CurrentText(dm.TablaAsig, "GRUP"); break;
        case DataPage::AsigProf:
            level_ = CurrentText(dm.TablaAsigProf, "NIVEL");
            course_ = CurrentText(dm.TablaAsigProf, "CURSO");
            break;
        default: break;
        }
        // Without a group the look-up goes no further: both buttons stay hidden and the list
        // whole.
        if (group_.empty()) {
            button1_.clear();
            button2_.clear();
            return;
        }
    } else {
        level_ = CurrentText(dm.TablaAsigDepart, "NIVEL");
        course_ = CurrentText(dm.TablaAsigDepart, "CURSO");
    }
    // The level and course table a converter left, when there is one.
    if (FindPathNoCase(dm.ExchangeFolder + "/MatIB.dbf").empty())
        return;
    // From here on each early return leaves the full list of subject names open, because list_ is
    // replaced only once the new cursor is open, has rows and the level and course are known.
    dbf::Cursor* source = core_.MatIBTable();
    if (!source || !source->Active())
        return;
    auto matib = std::make_unique<dbf::Cursor>(dm.Engine(), source->DatabaseName(), source->TableName());
    matib->SetIndexName(source->IndexName());
    if (!matib->Open() || matib->IsEmpty())
        return;
    // Only a subject line has to go through its group; a department line has already given its own
    // level and course.
    if (request_.kind == LookupKind::Subject && (level_.empty() || course_.empty()))
        LevelCourseFromGroup();
    // Without a level and course every subject name stays in the list.
    if (level_.empty() || course_.empty())
        return;
    // The swap comes before the filter, since Filter acts on whatever list_ holds. The flag makes
    // Rows use the MatIB.dbf columns and tells ToggleLevelCourse to reopen the subject names.
    list_ = std::move(matib);
    fromMatIB_ = true;
    Filter(Predicate::AllOf({Predicate::Equals("NIVEL", level_), Predicate::Equals("CURSO", course_)}));
}

void Lookup::ShowAll()
{
    if (dbf::Cursor* l = List()) {
        // The filter is switched off but the table stays the same: a list that came from MatIB.dbf
        // then shows all of that table, not the subject names.
        l->SetFiltered(false);
        l->First();
    }
    tag_ = 0;
}

void Lookup::ToggleLevelCourse()
{
    if (level_.empty() || course_.empty())
        LevelCourseFromGroup();
    // DENIVEL and DECURSO are the subject names' own.
    if (fromMatIB_)
        OpenList("TablaNomAsgList");
    const Predicate level = Predicate::Equals("DENIVEL", level_);
    const Predicate course = Predicate::Equals("DECURSO", course_);
    // With level "ESO" and course "1", the first press shows the ESO subjects whose course is
    // empty or "1", the second only those of course "1", the third the first set again. A subject
    // of ESO course "2" appears in neither.
    if (tag_ == 0) {
        Filter(Predicate::AllOf({level, Predicate::AnyOf({Predicate::Equals("DECURSO", ""), course})}));
        tag_ = 1;
    } else {
        Filter(Predicate::AllOf({level, course}));
        tag_ = 0;
    }
}

LookupRows Lookup::Rows()
{
    LookupRows out;
    dbf::Cursor* l = List();
    if (!l)
        return out;
    std::vector<int> indices;
    // A field the table lacks is left out of both lists, so the values of each row line up with
    // out.fields and not with the full FieldsOf list.
    for (const std::string& f : FieldsOf(request_.kind, fromMatIB_))
        if (const dbf::Field field = l->FieldByName(f)) {
            out.fields.push_back(f);
            indices.push_back(field.Index());
        }
    // Records and rows are filled in step: the record at index k is the one to hand to CloseUp
    // when row k is chosen.
    for (uint32_t rec : l->VisibleRecords()) {
        out.records.push_back(rec);
        std::vector<std::string> row;
        for (int i : indices) {
            std::string v = l->ValueAt(rec, i);
            while (!v.empty() && v.back() == ' ')
                v.pop_back();
            row.push_back(std::move(v));
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

void Lookup::CloseUp(std::optional<uint32_t> record)
{
    dbf::Cursor* l = List();
    if (request_.kind != LookupKind::LevelCourse || !l)
        return;
    // The list must stand on the chosen record before the close-ups run, as they copy from its
    // current row. A record that cannot be reached counts as none chosen, and nothing is written.
    const bool chosen = record && l->GotoRecNo(*record);
    DataMod& dm = core_.dataMod();
    const std::string& d = request_.dialog;
    // The dialog's name tells which pair is filled: the first two write to the subject names, the
    // two ending in 2 to the subject-teacher rows.
    if (d == "wwDBLookupComboDlgNivCurNiv")
        core_.wwDBLookupComboDlgNivCurNivCloseUp(*l, dm.TablaNomAsg, chosen);
    else if (d == "wwDBLookupComboDlgNivCurCur")
        core_.wwDBLookupComboDlgNivCurCurCloseUp(*l, dm.TablaNomAsg, chosen);
    else if (d == "wwDBLookupComboDlgNivCurNiv2")
        core_.wwDBLookupComboDlgNivCurNiv2CloseUp(*l, dm.TablaAsigProf, chosen);
    else if (d == "wwDBLookupComboDlgNivCurCur2")
        core_.wwDBLookupComboDlgNivCurCur2CloseUp(*l, dm.TablaAsigProf, chosen);
}

std::vector<std::string> Lookup::Titles(const std::vector<std::string>& fields) const
{
    Host& h = *core_.model().host;
    std::vector<std::string> titles;
    for (const std::string& f : fields) {
        // A title is looked for under table and field, such as "TablaProfList.NOMBRE"; failing
        // that, a general word for the field is used, and at last the field's own name.
        std::string t = core_.TranslatedText(std::string(ListTableOf(request_.kind)) + "." + f);
        if (t.empty()) {
            if (f == "ABREV")
                t = h.Translate("SAbrev", "Abrev");
            else if (f == "ABREV8")
                t = h.Translate("SAbrevLarga", "Abrev. larga");
            else if (f == "NOMBRE")
                t = h.Translate("SNombre", "Nombre");
            else if (f == "NIVEL")
                t = h.Translate("SNivel", "Nivel");
            else if (f == "CURSO")
                t = h.Translate("SCurso", "Curso");
            else if (f == "DESCRIP")
                t = h.Translate("SDescripcion", "Descripción");
            else
                t = f;
        }
        titles.push_back(std::move(t));
    }
    return titles;
}

} // namespace zw
