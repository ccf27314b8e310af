/*
 * Builds a group from a course of a template: it collects subjects in a scratch list, then writes
 * the group, its subject lines and the subject names the working table lacks. Open comes first, as
 * it sizes the lists of issued slots and creates groups2_. SelectTemplate loads the courses,
 * ChooseCourse sets chosen_, and AbbreviationChanged fills the scratch table with the group's
 * subjects and optionals_ with those on offer. The Move methods shift subjects between these two,
 * and CreateGroup turns the scratch list into rows. optionalCourse_ remembers the course behind
 * the offer, so that hours and sessions can be looked up again.
 */
#include "conditions/group_from_template.h"

#include <algorithm>
#include <set>

#include "conditions/templates.h"
#include "model/host.h"
#include "model/text.h"
#include "platform/dbf/dbf_engine.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The fields of a line the group's list carries, as text.
const char* const kLineTextFields[] = {"ASIG", "GRUP", "PROF",     "AULA0",    "NALUM",    "NHORAS",   "SESI",
                                       "TIPO", "NCON", "SESICON", "NCONFLEX", "NIVELCON", "EDIFICIO", "PREF"};
// Those a created line takes from the list (GRUP is the group's).
const char* const kCreatedLineFields[] = {"PROF", "AULA0",   "NALUM",    "NHORAS",   "SESI",     "TIPO",
                                          "NCON", "SESICON", "NCONFLEX", "NIVELCON", "EDIFICIO", "PREF"};

std::string Trimmed(std::string s) { return TrimLeft(TrimRight(s)); }

std::string Text(dbf::Cursor& c, std::string_view field) { return Trimmed(FieldText(c, field)); }

// A negative index, which FieldIndex gives for a field the table lacks, reads as empty text.
std::string TextAt(const dbf::Cursor& c, uint32_t rec, int field)
{
    return field < 0 ? std::string() : Trimmed(c.ValueAt(rec, field));
}

int FieldIndex(dbf::Cursor& c, std::string_view field)
{
    const dbf::Field f = c.FieldByName(field);
    return f ? f.Index() : -1;
}

// A cursor of the dialog's own (no handler of the data module runs on it).
std::unique_ptr<dbf::Cursor> OwnCursor(DataMod& dm, std::string_view database, std::string_view table,
                                       std::string_view index, dbf::Result* opened)
{
    // The cursor comes back even when it could not be opened, so callers look at `opened` before
    // they use it.
    auto c = std::make_unique<dbf::Cursor>(dm.Engine(), std::string(database), std::string(table), std::string(index));
    *opened = c->Open();
    return c;
}

// The IDs of every row of a table, with the rows' record numbers.
std::vector<std::pair<uint32_t, int32_t>> RowIds(dbf::Cursor& c)
{
    // The walk keeps to a range set on the cursor, which CreateGroup uses to get the rows of one
    // group. A table without an ID field gives an empty list, as if no row named a slot.
    std::vector<std::pair<uint32_t, int32_t>> ids;
    const int f = FieldIndex(c, "ID");
    if (f < 0)
        return ids;
    for (uint32_t rec : RowSnapshot(c))
        ids.emplace_back(rec, LeadingNumber(c.ValueAt(rec, f)));
    return ids;
}

} // namespace

GroupFromTemplate::GroupFromTemplate(Model& m, DataMod& dm) : m_(m), dm_(dm) {}

GroupFromTemplate::~GroupFromTemplate()
{
    // groups2_ is null until Open has run.
    if (groups2_)
        groups2_->Close();
}

dbf::Cursor& GroupFromTemplate::GroupSubjects() { return dm_.TablaAsigTemp; }

// ---- Opening -------------------------------------------------------------------------

dbf::Result GroupFromTemplate::Open(const std::string& current)
{
    // Each opening starts with nothing issued. The lengths matter later: FreeForDialog takes them
    // as an upper limit for the slots it offers.
    issuedGroupSlots_.assign(std::min<size_t>(MaxGroups, m_.Groups.Records().size()), false);
    issuedLineSlots_.assign(static_cast<size_t>(SubjectLineSlots(m_)), false);
    issuedNameSlots_.assign(static_cast<size_t>(SubjectNameSlots(m_)), false);
    issuedGroups_ = issuedLines_ = issuedNames_ = 0;

    dbf::Result r;
    // A second cursor on the group table, in N order, so that it can be moved and refreshed
    // without moving TablaGrup.
    groups2_ = OwnCursor(dm_, dm_.TablaGrup.DatabaseName(), dm_.TablaGrup.TableName(), "N", &r);
    if (!r)
        return r;
    dbf::Cursor& scratch = dm_.TablaAsigTemp;
    if (!scratch.Active())
        if (dbf::Result o = scratch.Open(); !o)
            return o;

    // A new data set's lone group "10" goes (through the data module).
    dbf::Cursor& groups = dm_.TablaGrup;
    // A group table that does not open is no error at this point; the removal below is simply
    // skipped.
    if (!groups.Active())
        (void)groups.Open();
    if (groups.Active() && groups.FlushBuffers() && groups.RecordCount() == 1) {
        groups.First();
        if (Text(groups, "ABREV") == "10")
            groups.Delete();
    }

    templates_ = zw::TemplateNames(dm_.StartFolder, &unreadable_);
    template_ = ChooseTemplate(templates_, current);
    // A template that fails does not cut the opening short: the group list is still refreshed and
    // put on its first row, and the failure is returned at the end.
    dbf::Result selected = SelectTemplate(template_);
    groups2_->Refresh();
    groups2_->First();
    return selected;
}

dbf::Result GroupFromTemplate::SelectTemplate(const std::string& name)
{
    // Emptied before the template is opened, so that a failure leaves no course of the previous
    // template to choose.
    courses_.clear();
    chosen_ = {};
    dbf::Result r;
    if (!name.empty()) {
        r = OpenTemplate(dm_, name);
        if (r) {
            template_ = name;
            r = LoadCourses();
        }
    } else {
        CloseTemplate(dm_);
    }
    if (!courses_.empty())
        chosen_ = courses_.front();
    optionalCourse_.clear();
    // The lists are cleared even when the template failed, since their subjects belong to the
    // former choice. If both steps fail, the template's error is the one returned.
    if (dbf::Result cleared = ClearGroupSubjectLists(); !cleared && r)
        r = cleared;
    return r;
}

dbf::Result GroupFromTemplate::LoadCourses()
{
    // A closed course table means no courses, not an error.
    dbf::Cursor& t = dm_.TablaNivCurPl;
    if (!t.Active())
        return {};
    const int nivcur = FieldIndex(t, "NIVCUR"), level = FieldIndex(t, "NIVEL"), course = FieldIndex(t, "CURSO");
    for (uint32_t rec : RowSnapshot(t)) {
        Course c{TextAt(t, rec, nivcur), TextAt(t, rec, level), TextAt(t, rec, course)};
        // A row needs a NIVCUR or a NIVEL; one with nothing but a CURSO is left out.
        if (!c.nivcur.empty() || !c.level.empty())
            courses_.push_back(std::move(c));
    }
    // This is text order, so "10" comes before "2". Rows with the same NIVCUR keep their table
    // order, and the first of the sorted list becomes the initial choice.
    std::stable_sort(courses_.begin(), courses_.end(),
                     [](const Course& a, const Course& b) { return a.nivcur < b.nivcur; });
    return {};
}

// ---- The level and course ----------------------------------------------------------------

bool GroupFromTemplate::ChooseCourse(const std::string& nivcur)
{
    // The choice comes from courses_, and the template's table is merely moved along with it, so
    // the result of FindKey is not used. Without a match the former choice stays.
    for (const Course& c : courses_)
        if (c.nivcur == Trimmed(nivcur)) {
            chosen_ = c;
            if (dm_.TablaNivCurPl.Active())
                dm_.TablaNivCurPl.FindKey(c.nivcur);
            return true;
        }
    return false;
}

std::string GroupFromTemplate::CourseLabel() const
{
    if (chosen_.level.empty() && chosen_.course.empty())
        return "----";
    return chosen_.level + " " + chosen_.course;
}

std::string GroupFromTemplate::AbbreviationFor(const std::string& shift, const std::string& letter) const
{
    std::string a;
    // Shift "M", level "ESO", course "2" and letter "B" give "ME2B". An empty piece adds nothing,
    // so without a shift the result is "E2B".
    for (const std::string* piece : {&shift, &chosen_.level, &chosen_.course, &letter}) {
        const std::string t = Trimmed(*piece);
        if (!t.empty())
            a += t.front();
    }
    return a;
}

// ---- Template look-ups ----------------------------------------------------------------------

std::vector<GroupFromTemplate::CourseSubject> GroupFromTemplate::CourseSubjects(const std::string& nivcur) const
{
    // Each call opens the template table and reads it afresh. N is paired with the subject just
    // for the sort and dropped from the result; subjects with equal numbers keep their table
    // order.
    std::vector<std::pair<int32_t, CourseSubject>> rows;
    dbf::Result r;
    auto t = OwnCursor(dm_, dm_.DatabasePlanti.name, kAsigCurPlTable, "", &r);
    if (!r || nivcur.empty())
        return {};
    const int key = FieldIndex(*t, "NIVCUR"), n = FieldIndex(*t, "N"), abrev = FieldIndex(*t, "ABREV"),
              block = FieldIndex(*t, "BLOQUE"), hours = FieldIndex(*t, "NHORAS"),
              sessions = FieldIndex(*t, "SESIONES");
    for (uint32_t rec : RowSnapshot(*t)) {
        if (TextAt(*t, rec, key) != nivcur)
            continue;
        CourseSubject s{TextAt(*t, rec, abrev), TextAt(*t, rec, block), TextAt(*t, rec, hours),
                        TextAt(*t, rec, sessions)};
        if (!s.abbreviation.empty())
            rows.emplace_back(LeadingNumber(TextAt(*t, rec, n)), std::move(s));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CourseSubject> out;
    for (auto& [number, s] : rows)
        out.push_back(std::move(s));
    return out;
}

std::string GroupFromTemplate::TemplateSubjectName(const std::string& abbreviation) const
{
    dbf::Result r;
    auto t = OwnCursor(dm_, dm_.DatabasePlanti.name, kNomAsgPlTable, "ABREV", &r);
    // A table that did not open and an unknown abbreviation both give an empty name, which
    // MoveLeft takes as the sign to ask WorkingSubjectName.
    return r && t->FindKey(abbreviation) ? Text(*t, "NOMBRE") : std::string();
}

std::string GroupFromTemplate::WorkingSubjectName(const std::string& abbreviation) const
{
    dbf::Result r;
    auto t = OwnCursor(dm_, dm_.TablaNomAsg.DatabaseName(), dm_.TablaNomAsg.TableName(), "ABREV", &r);
    return r && t->FindKey(abbreviation) ? Text(*t, "NOMBRE") : std::string();
}

// ---- The group's lists ------------------------------------------------------------------------

dbf::Result GroupFromTemplate::AbbreviationChanged(const std::string& abbreviation)
{
    groupAbbrev_ = Trimmed(abbreviation);
    // Joined without a blank, so "ESO" and "2" give "ESO2". This key is compared with NIVCUR when
    // the group exists already; for a new group chosen_.nivcur is used instead.
    courseKey_ = chosen_.level + chosen_.course;
    return LoadGroupSubjects();
}

dbf::Result GroupFromTemplate::ClearGroupSubjectLists()
{
    optionals_.clear();
    dbf::Cursor& scratch = GroupSubjects();
    if (!scratch.Active())
        return {};
    // A row still being edited is dropped before the table is emptied.
    scratch.Cancel();
    if (dbf::Result r = dm_.EmptyTable(scratch); !r)
        return r;
    // LoadGroupSubjects switches the list to the ASIG index for an existing group, so the N order
    // is set again here.
    return scratch.SetIndex("N");
}

dbf::Result GroupFromTemplate::AppendGroupSubject(const std::string& abbreviation, const std::string& group,
                                                  const std::string& hours, const std::string& sessions)
{
    dbf::Cursor& scratch = GroupSubjects();
    ScopedFlag loading(dm_.LoadingTables);
    RowWriter w(scratch);
    w.Append();
    w.Number("N", scratch.TableRowCount() + 1);
    w.Text("ASIG", abbreviation);
    // MoveRight passes no group. Creation does not depend on it, because CreateGroup writes the
    // typed abbreviation into each line.
    if (!group.empty())
        w.Text("GRUP", group);
    w.Text("NHORAS", hours);
    w.Text("SESI", sessions);
    w.Post();
    if (!w.ok())
        scratch.Cancel();
    return w.Result("a subject could not be added to the group's list");
}

bool GroupFromTemplate::AddOptional(const std::string& abbreviation, const std::string& name)
{
    // The offer has a fixed number of rows. MoveLeft tests the same limit before it calls this, so
    // that it does not delete a line that has no place to go.
    if (static_cast<int>(optionals_.size()) >= kOptionalRows)
        return false;
    optionals_.push_back({abbreviation, name});
    return true;
}

dbf::Result GroupFromTemplate::LoadGroupSubjects()
{
    if (dbf::Result r = ClearGroupSubjectLists(); !r)
        return r;
    if (groupAbbrev_.empty())
        return {};
    dbf::Result r;
    auto groups = OwnCursor(dm_, dm_.TablaGrup.DatabaseName(), dm_.TablaGrup.TableName(), "ABREV", &r);
    if (!r)
        return r;
    // An unknown abbreviation means a new group, whose lists come from the chosen course alone.
    if (!groups->FindKey(groupAbbrev_))
        return LoadCourseSubjects();

    // An existing group: its lines, then the course's subjects it lacks.
    auto lines = OwnCursor(dm_, dm_.TablaAsig.DatabaseName(), dm_.TablaAsig.TableName(), "GRUP", &r);
    if (!r)
        return r;
    // The same value at both ends narrows the cursor to the lines of this group.
    if (dbf::Result ranged = lines->SetRange({groupAbbrev_}, {groupAbbrev_}); !ranged)
        return ranged;
    dbf::Cursor& scratch = GroupSubjects();
    {
        ScopedFlag loading(dm_.LoadingTables);
        ControlsOff off(scratch);
        for (uint32_t rec : RowSnapshot(*lines)) {
            if (!lines->GotoRecNo(rec))
                continue;
            RowWriter w(scratch);
            w.Append();
            w.Number("N", FieldInteger(*lines, "N"));
            for (const char* f : kLineTextFields)
                w.Text(f, FieldText(*lines, f));
            w.Post();
            if (!w.ok()) {
                scratch.Cancel();
                return w.Result("a line of the group could not be listed");
            }
        }
    }
    (void)scratch.SetIndex("ASIG");
    std::set<std::string> listed;
    for (uint32_t rec : RowSnapshot(scratch))
        listed.insert(TextAt(scratch, rec, FieldIndex(scratch, "ASIG")));
    // MoveRight looks up hours and sessions under the same key that filled the offer.
    optionalCourse_ = courseKey_;
    // With MAT, LEN and ING in the course and lines for MAT and LEN in the group, ING is offered.
    // The block plays no part here: a missing subject of block "C" is offered too, not added.
    for (const CourseSubject& s : CourseSubjects(courseKey_))
        if (!listed.count(s.abbreviation))
            AddOptional(s.abbreviation, TemplateSubjectName(s.abbreviation));
    scratch.First();
    return {};
}

dbf::Result GroupFromTemplate::LoadCourseSubjects()
{
    optionalCourse_ = chosen_.nivcur;
    dbf::Cursor& scratch = GroupSubjects();
    ControlsOff off(scratch);
    for (const CourseSubject& s : CourseSubjects(optionalCourse_)) {
        // Block "C" goes straight into the group's list with its hours and sessions; any other
        // value, an empty one included, puts the subject on offer.
        if (s.block == "C") {
            if (dbf::Result r = AppendGroupSubject(s.abbreviation, groupAbbrev_, s.hours, s.sessions); !r)
                return r;
        } else {
            AddOptional(s.abbreviation, TemplateSubjectName(s.abbreviation));
        }
    }
    scratch.First();
    return {};
}

// ---- Moving subjects ------------------------------------------------------------------------

bool GroupFromTemplate::MoveRight(int row)
{
    if (row < 0 || row >= static_cast<int>(optionals_.size()))
        return false;
    const std::string abbreviation = optionals_[static_cast<size_t>(row)].abbreviation;
    if (abbreviation.empty())
        return false;
    // optionals_ holds no hours or sessions, so they are read again from the course. A subject the
    // course does not have is not found and stays on offer.
    for (const CourseSubject& s : CourseSubjects(optionalCourse_)) {
        if (s.abbreviation != abbreviation)
            continue;
        if (!AppendGroupSubject(s.abbreviation, std::string(), s.hours, s.sessions))
            return false;
        // The row leaves the offer only after the append has succeeded, so a failure does not lose
        // the subject.
        optionals_.erase(optionals_.begin() + row);
        return true;
    }
    return false;
}

void GroupFromTemplate::MoveAllRight()
{
    // A successful move pulls the next row into the same index, so `row` advances only on failure.
    // With three rows of which the second cannot move, the loop ends at row 1 with one row left.
    for (int row = 0; row < static_cast<int>(optionals_.size());)
        if (!MoveRight(row))
            ++row;
}

bool GroupFromTemplate::MoveLeft()
{
    dbf::Cursor& scratch = GroupSubjects();
    if (!scratch.Active() || scratch.RecNo() < 0)
        return false;
    // A pending edit is posted, or dropped if that fails. Dropping it can leave the cursor without
    // a current row, hence the second test of RecNo.
    if (scratch.State() != dbf::CursorState::Browse && !scratch.Post())
        scratch.Cancel();
    if (scratch.RecNo() < 0)
        return false;
    const std::string abbreviation = Text(scratch, "ASIG");
    // Space is checked before anything changes: when the offer is full, the line stays in the
    // group's list.
    if (abbreviation.empty() || static_cast<int>(optionals_.size()) >= kOptionalRows)
        return false;
    std::string name = TemplateSubjectName(abbreviation);
    if (name.empty())
        name = WorkingSubjectName(abbreviation);
    AddOptional(abbreviation, name);
    ScopedFlag loading(dm_.LoadingTables);
    return scratch.Delete();
}

void GroupFromTemplate::MoveAllLeft()
{
    dbf::Cursor& scratch = GroupSubjects();
    if (!scratch.Active())
        return;
    ControlsOff off(scratch);
    // The record numbers are gathered before the first deletion, so removing rows does not disturb
    // the walk.
    for (uint32_t rec : RowSnapshot(scratch)) {
        if (!scratch.GotoRecNo(rec) || Text(scratch, "ASIG").empty())
            continue;
        // The first failure, such as a full offer, ends the walk, and the remaining lines stay
        // with the group.
        if (!MoveLeft())
            break;
    }
    scratch.First();
}

// ---- Creating -----------------------------------------------------------------------------------

template <class IsFree>
SlotAvailable GroupFromTemplate::FreeForDialog(int32_t limit, IsFree free, dbf::Cursor& table,
                                               const std::vector<bool>& issued, const std::vector<uint32_t>& ignored)
{
    // Keeps every index the predicate accepts inside `issued`.
    limit = std::min<int32_t>(limit, static_cast<int32_t>(issued.size()));
    std::vector<bool> rowNamed(static_cast<size_t>(std::max(limit, 0)), false);
    // `ignored` lists rows that are about to be deleted, so their IDs do not block a slot.
    for (const auto& [rec, id] : RowIds(table))
        if (id >= 0 && id < limit && std::find(ignored.begin(), ignored.end(), rec) == ignored.end())
            rowNamed[static_cast<size_t>(id)] = true;
    // The range test comes first because the vectors and `free` are indexed by `i`. `issued` is
    // held by reference, so it must outlive the predicate; the callers pass members of this
    // object.
    return [limit, free, rowNamed = std::move(rowNamed), &issued](int32_t i) {
        return i >= 0 && i < limit && !issued[static_cast<size_t>(i)] && !rowNamed[static_cast<size_t>(i)] && free(i);
    };
}

dbf::Result GroupFromTemplate::DeleteLinesOf(const std::string& group)
{
    dbf::Result r;
    auto lines = OwnCursor(dm_, dm_.TablaAsig.DatabaseName(), dm_.TablaAsig.TableName(), "GRUP", &r);
    if (!r)
        return r;
    if (dbf::Result ranged = lines->SetRange({group}, {group}); !ranged)
        return ranged;
    for (uint32_t rec : RowSnapshot(*lines)) {
        if (!lines->GotoRecNo(rec))
            continue;
        // The cursor is the dialog's own and runs no handler, so the data module's is called by
        // hand. A line it refuses is kept and the walk goes on.
        if (!dm_.Handlers().TablaAsigBeforeDelete(*lines))
            continue;
        if (!lines->Delete())
            return lines->LastResult();
    }
    return {};
}

dbf::Result GroupFromTemplate::CreateGroup(const std::string& shift, const std::string& letter,
                                           const std::string& abbreviationTyped)
{
    Host& host = *m_.host;
    const std::string abbreviation = Trimmed(abbreviationTyped);
    if (abbreviation.empty())
        return dbf::Result::Fail(MessageText(host, "SGrupoSinAbrev", "Escriba la abreviatura del grupo."));
    dbf::Cursor& scratch = GroupSubjects();
    // The edit under way in the grid is posted first, as the lines below are read from the table;
    // if it cannot be posted, nothing is created.
    if (scratch.Active() && scratch.State() != dbf::CursorState::Browse && !scratch.Post())
        return scratch.LastResult();

    // The lines of the list, in its order (rows without a subject aside).
    struct Line {
        std::string subject;
        std::vector<std::pair<const char*, std::string>> fields;
    };
    std::vector<Line> lines;
    if (scratch.Active())
        for (uint32_t rec : RowSnapshot(scratch)) {
            scratch.GotoRecNo(rec);
            Line l{Text(scratch, "ASIG"), {}};
            if (l.subject.empty())
                continue;
            for (const char* f : kCreatedLineFields)
                l.fields.emplace_back(f, FieldText(scratch, f));
            lines.push_back(std::move(l));
        }

    dbf::Result r;
    auto groups = OwnCursor(dm_, dm_.TablaGrup.DatabaseName(), dm_.TablaGrup.TableName(), "ABREV", &r);
    if (!r)
        return r;
    auto asig = OwnCursor(dm_, dm_.TablaAsig.DatabaseName(), dm_.TablaAsig.TableName(), "GRUP", &r);
    if (!r)
        return r;
    auto names = OwnCursor(dm_, dm_.TablaNomAsg.DatabaseName(), dm_.TablaNomAsg.TableName(), "ABREV", &r);
    if (!r)
        return r;
    // Having no template, or one whose names do not open, is not fatal: no name then counts as
    // missing, and the group is created without adding any.
    dbf::Result templateOpened;
    auto templateNames = template_.empty()
                             ? nullptr
                             : OwnCursor(dm_, dm_.DatabasePlanti.name, kNomAsgPlTable, "ABREV", &templateOpened);
    const bool exists = groups->FindKey(abbreviation);

    // The lines the group has now, whose slots the deletion frees.
    std::vector<uint32_t> oldRows;
    std::vector<int32_t> oldIds;
    if (exists && asig->SetRange({abbreviation}, {abbreviation})) {
        for (const auto& [rec, id] : RowIds(*asig)) {
            oldRows.push_back(rec);
            oldIds.push_back(id);
        }
        // The range has to go before the slots are chosen, because FreeForDialog reads the IDs of
        // the whole table through this same cursor.
        asig->CancelRange();
    }
    // The subject names the working table lacks and the template has.
    std::vector<std::string> missing;
    // With lines DIB, MAT and DIB, where the working table has MAT and the template has DIB, the
    // list holds DIB once.
    for (const Line& l : lines)
        if (!names->FindKey(l.subject) && templateNames && templateOpened && templateNames->FindKey(l.subject) &&
            std::find(missing.begin(), missing.end(), l.subject) == missing.end())
            missing.push_back(l.subject);

    // Every slot first: a creation that cannot have them writes nothing.
    // The slots of the group's own lines come back too, after every other:
    // their sessions still name them.
    const std::vector<int32_t> groupSlot =
        exists ? std::vector<int32_t>{}
               : ChooseResourceSlots(
                     m_, ResourceKind::Group, 1,
                     FreeForDialog(
                         MaxGroups, [this](int32_t i) { return m_.Groups[static_cast<size_t>(i)].id == kNone; },
                         *groups, issuedGroupSlots_, {}));
    const std::vector<int32_t> lineSlots = ChooseLineSlots(
        m_, lines.size(),
        FreeForDialog(
            MaxSubjectAssignments,
            [this, &oldIds](int32_t i) {
                // The model still has the group's old lines at this point, so their slots pass by
                // ID, while oldRows keeps their rows from blocking them.
                return m_.SubjectAssignments[static_cast<size_t>(i)].id == kNone ||
                       std::find(oldIds.begin(), oldIds.end(), i) != oldIds.end();
            },
            *asig, issuedLineSlots_, oldRows));
    const std::vector<int32_t> nameSlots = ChooseSlots(
        static_cast<int32_t>(issuedNameSlots_.size()), missing.size(), {},
        FreeForDialog(
            MaxSubjectNames, [this](int32_t i) { return m_.SubjectNames[static_cast<size_t>(i)].id == kNone; },
            *names, issuedNameSlots_, {}));
    // Fewer slots than needed may come back, so the counts are checked while the tables are still
    // unchanged. An existing group has no slot chosen, which is why `exists` is tested first.
    if (!exists && groupSlot.empty())
        return dbf::Result::Fail(FormattedMessage(host, "SNoCabenGrupos",
                                                  "No se puede crear el grupo: ya hay %d grupos.", MaxGroups));
    if (lineSlots.size() < lines.size())
        return dbf::Result::Fail(FormattedMessage(host, "SNoCabenLineas",
                                                  "No se puede crear el grupo: sus %d asignaturas no caben en el "
                                                  "máximo de %d líneas de asignaturas.",
                                                  static_cast<int>(lines.size()), MaxSubjectAssignments));
    if (nameSlots.size() < missing.size())
        return dbf::Result::Fail(FormattedMessage(host, "SNoCabenNomAsig",
                                                  "No se puede crear el grupo: los nombres de asignaturas que "
                                                  "faltan no caben en el máximo de %d.",
                                                  MaxSubjectNames));

    ScopedFlag loading(dm_.LoadingTables);
    const std::string freeCells(200, '.');
    // An existing group keeps its own row: shift, letter and course are written for a new group
    // only, while the lines are written in both cases.
    if (exists) {
        if (dbf::Result d = DeleteLinesOf(abbreviation); !d)
            return d;
    } else {
        RowWriter w(*groups);
        w.Append();
        w.Number("N", (groups->TableRowCount() + 1) * 10);
        w.Number("ID", groupSlot.front());
        w.Text("ABREV", abbreviation);
        w.Text("TURNO", Trimmed(shift));
        w.Text("NIVEL", chosen_.level);
        w.Text("CURSO", chosen_.course);
        w.Text("GRUPO", Trimmed(letter));
        w.Text("CUAD1", freeCells);
        w.Text("CUAD2", freeCells);
        w.Post();
        if (!w.ok()) {
            groups->Cancel();
            return w.Result("the group could not be written");
        }
        // The model is not changed here, so the slot still looks free in it; the mark keeps it
        // from the next group created in this dialog.
        issuedGroupSlots_[static_cast<size_t>(groupSlot.front())] = true;
        ++issuedGroups_;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        RowWriter w(*asig);
        w.Append();
        w.Number("N", asig->TableRowCount() + 1);
        // Slots and lines are paired by position; the check above made sure that there is a slot
        // for each line.
        w.Number("ID", lineSlots[i]);
        w.Text("ASIG", l.subject);
        w.Text("GRUP", abbreviation);
        for (const auto& [field, value] : l.fields)
            w.Text(field, value);
        w.Post();
        if (!w.ok()) {
            asig->Cancel();
            return w.Result("a subject line could not be written");
        }
        issuedLineSlots_[static_cast<size_t>(lineSlots[i])] = true;
        ++issuedLines_;
    }
    for (size_t i = 0; i < missing.size(); ++i) {
        // The look-up also puts the template cursor on the row from which the fields below are
        // read.
        if (!templateNames->FindKey(missing[i]))
            continue;
        RowWriter w(*names);
        w.Append();
        w.Number("N", names->TableRowCount() + 1);
        w.Number("ID", nameSlots[i]);
        w.Text("ABREV", missing[i]);
        w.Text("ABREV8", Text(*templateNames, "ABREV8"));
        w.Text("NOMBRE", Text(*templateNames, "NOMBRE"));
        w.Number("POND", LeadingNumber(FieldText(*templateNames, "POND")));
        // The colour follows the slot and not N, so the numbering below does not affect it.
        w.Text("COLORFONDO", std::to_string(PaletteColour(m_, nameSlots[i])));
        w.Number("ESTILOFOND", 4);
        w.Text("COLORFUENT", "0");
        w.Post();
        if (!w.ok()) {
            names->Cancel();
            return w.Result("a subject name could not be written");
        }
        issuedNameSlots_[static_cast<size_t>(nameSlots[i])] = true;
        ++issuedNames_;
    }
    // The subject names numbered in abbreviation order.
    int32_t n = 1;
    // This covers the whole table, not just the added names. `names` is on the ABREV index, so
    // changing N does not move a row: BIO, LEN and MAT get 1, 2 and 3.
    for (uint32_t rec : RowSnapshot(*names)) {
        if (!names->GotoRecNo(rec))
            continue;
        RowWriter w(*names);
        w.Edit();
        w.Number("N", n++);
        w.Post();
        if (!w.ok())
            return w.Result("the subject names could not be numbered");
    }
    // The two cursors differ in order, N against ABREV, but stand on the same table, so the record
    // number carries the position over and the group just written becomes current.
    groups2_->Refresh();
    if (groups->FindKey(abbreviation))
        groups2_->GotoRecNo(static_cast<uint32_t>(groups->RecNo()));
    return {};
}

dbf::Result GroupFromTemplate::DeleteCreatedGroup()
{
    dbf::Cursor& t = *groups2_;
    // With no current row there is nothing to delete, and that counts as success.
    if (!t.Active() || t.RecNo() < 0)
        return {};
    const std::string abbreviation = Text(t, "ABREV");
    ScopedFlag loading(dm_.LoadingTables);
    if (!abbreviation.empty()) {
        const int32_t id = FieldInteger(t, "ID");
        // Only a slot issued in this dialog is given back. Should a deletion below fail, the row
        // still names the slot and FreeForDialog goes on refusing it.
        if (id >= 0 && id < static_cast<int32_t>(issuedGroupSlots_.size()) &&
            issuedGroupSlots_[static_cast<size_t>(id)]) {
            issuedGroupSlots_[static_cast<size_t>(id)] = false;
        }
        // The lines go before the group's row, so if one cannot be deleted the group is still
        // there to try again. A row without an abbreviation has no lines to look for and is
        // deleted alone.
        if (dbf::Result r = DeleteLinesOf(abbreviation); !r)
            return r;
    }
    if (!t.Delete())
        return t.LastResult();
    return {};
}

} // namespace zw
