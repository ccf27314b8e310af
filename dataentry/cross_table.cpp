/*
 * Crosses two of the three kinds (teacher, group, subject) in a grid whose cells each show one
 * subject line, and edits those lines through a panel, drags and a one-line clipboard. Show reads
 * the axis orders from the record tables and Build fills matrix_, which holds a single line number
 * per cell even when several lines share it. Fill places lines by their resolved indices, while
 * cycling and counting compare their texts, so an edit that writes texts must call
 * ResolveReferences before StoreLine. StoreLine and FreeLine change only the model; their callers
 * then update the cell, and the changed callback tells the owner to redraw.
 */
#include "dataentry/cross_table.h"

#include <algorithm>
#include <unordered_set>

#include "dataentry/line_commands.h"
#include "model/host.h"
#include "model/line_sessions.h"
#include "model/lookup.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// ThirdKind walks this list and takes the first kind that is on neither axis, so the list has to
// name all three.
constexpr CrossKind kKinds[] = {CrossKind::Teacher, CrossKind::Group, CrossKind::Subject};

// The limit of a kind's model slots.
int32_t SlotLimit(const Model& m, CrossKind k)
{
    // The smaller of the fixed maximum and the table's own limit is used, so an id below the
    // result can index the table.
    switch (k) {
    case CrossKind::Teacher: return std::min<int32_t>(MaxTeachers, m.Teachers.Limit());
    case CrossKind::Group: return std::min<int32_t>(MaxGroups, m.Groups.Limit());
    case CrossKind::Subject: return SubjectNameSlots(m);
    }
    return 0;
}

// The abbreviation of an entity of a kind ("" for one that is not in use).
std::string_view EntityAbbreviation(const Model& m, CrossKind k, int32_t id)
{
    // The range test comes before the table is indexed, so an id such as kNone or a stale one
    // yields an empty text instead of a read past the end.
    if (id < 0 || id >= SlotLimit(m, k))
        return {};
    switch (k) {
    case CrossKind::Teacher: {
        const Resource& r = m.Teachers[static_cast<size_t>(id)];
        return r.id == id ? TextOf(r.ABREV) : std::string_view();
    }
    case CrossKind::Group: {
        const Resource& r = m.Groups[static_cast<size_t>(id)];
        return r.id == id ? TextOf(r.ABREV) : std::string_view();
    }
    case CrossKind::Subject: {
        const SubjectName& s = m.SubjectNames[static_cast<size_t>(id)];
        return s.id == id ? TextOf(s.ABREV) : std::string_view();
    }
    }
    return {};
}

// A slot counts as in use when its id field equals its own index, the same test InUse applies to
// subject lines.
bool EntityInUse(const Model& m, CrossKind k, int32_t id)
{
    if (id < 0 || id >= SlotLimit(m, k))
        return false;
    switch (k) {
    case CrossKind::Teacher: return m.Teachers[static_cast<size_t>(id)].id == id;
    case CrossKind::Group: return m.Groups[static_cast<size_t>(id)].id == id;
    case CrossKind::Subject: return m.SubjectNames[static_cast<size_t>(id)].id == id;
    }
    return false;
}

std::string Trimmed(std::string_view text)
{
    std::string s(text);
    TrimLeft(s);
    TrimRight(s);
    return s;
}

// Values from kSeveral upwards are markers, not numbers, and show as an empty field, which keeps
// them from being read back as a connection or level.
std::string NumberText(int32_t value) { return value >= kSeveral ? std::string() : std::to_string(value); }

// Both a zero byte and a blank mean that no character is set.
std::string Character(uint8_t c) { return c && c != ' ' ? std::string(1, static_cast<char>(c)) : std::string(); }

// A connection number or level from a panel field: kNone below 1, nothing
// above `largest`.
std::optional<int16_t> NumberOrNone(std::string_view text, int32_t largest)
{
    // The two failures differ on purpose for Commit: below 1 means no connection and is stored as
    // kNone, while too large a number gives nullopt and refuses the edit. With a largest of 20, 0
    // gives kNone, 20 gives 20 and 21 gives nullopt.
    const int32_t n = LeadingNumber(text);
    if (n < 1)
        return static_cast<int16_t>(kNone);
    if (n > largest)
        return std::nullopt;
    return static_cast<int16_t>(n);
}

} // namespace

// Tags run from 1 to 3 and CrossTagOf is the inverse; another tag gives nullopt, so the caller
// must test the result.
std::optional<CrossKind> CrossKindOfTag(int tag)
{
    switch (tag) {
    case 1: return CrossKind::Teacher;
    case 2: return CrossKind::Group;
    case 3: return CrossKind::Subject;
    default: return std::nullopt;
    }
}

int CrossTagOf(CrossKind k)
{
    switch (k) {
    case CrossKind::Teacher: return 1;
    case CrossKind::Group: return 2;
    case CrossKind::Subject: return 3;
    }
    return 0;
}

std::string& CrossPanel::Lookup(CrossKind k)
{
    switch (k) {
    case CrossKind::Teacher: return teacher;
    case CrossKind::Group: return group;
    case CrossKind::Subject: break;
    }
    return subject;
}

// The cast lets both overloads share one switch; nothing is written, and the reference goes back
// to the caller as const.
const std::string& CrossPanel::Lookup(CrossKind k) const { return const_cast<CrossPanel*>(this)->Lookup(k); }

CrossTable::CrossTable(Model& m, DataMod& dm) : m_(m), dm_(dm) {}

// The result is the kind's place in orders_ and in Fill's position maps; it is independent of the
// tag numbers, which start at 1.
size_t CrossTable::Index(CrossKind k)
{
    switch (k) {
    case CrossKind::Teacher: return 0;
    case CrossKind::Group: return 1;
    case CrossKind::Subject: return 2;
    }
    return 0;
}

// ---- The page and its axes -------------------------------------------------------------------

void CrossTable::Show()
{
    // Both axes are set directly here, so they have to differ: ChooseRows and ChooseColumns keep
    // that rule afterwards, and ThirdKind relies on it.
    rowKind_ = CrossKind::Teacher;
    columnKind_ = CrossKind::Group;
    ReadAxes();
    Build();
    // Until the next Release arrives and clears this flag, Press does nothing, and that Release
    // itself moves no line.
    ignoreRelease_ = true;
}

void CrossTable::ReadAxes()
{
    const std::pair<CrossKind, dbf::Cursor*> tables[] = {{CrossKind::Subject, &dm_.TablaNomAsg},
                                                         {CrossKind::Teacher, &dm_.TablaProf},
                                                         {CrossKind::Group, &dm_.TablaGrup}};
    for (const auto& [kind, table] : tables) {
        // A table that is not active leaves the list empty, so its kind gets an empty order and a
        // matrix using it has no cells.
        std::vector<int32_t> ids;
        if (table->Active())
            ReadRecordRowsInPlace(*table, SlotLimit(m_, kind), [&ids](int32_t id) { ids.push_back(id); });
        SetOrder(kind, ids);
    }
}

// The order keeps the sequence of the ids but drops those not in use and later repeats: 4, 7, 4
// becomes 4, 7. Fill indexes its position maps with these ids, so the range check made here
// through EntityInUse matters there as well. The matrix is not refilled; the caller does that with
// Build.
void CrossTable::SetOrder(CrossKind k, const std::vector<int32_t>& ids)
{
    std::vector<int32_t>& order = orders_[Index(k)];
    order.clear();
    std::unordered_set<int32_t> seen;
    for (int32_t id : ids)
        if (EntityInUse(m_, k, id) && seen.insert(id).second)
            order.push_back(id);
}

CrossKind CrossTable::ThirdKind() const
{
    for (CrossKind k : kKinds)
        if (k != rowKind_ && k != columnKind_)
            return k;
    return CrossKind::Subject;
}

bool CrossTable::ChooseRows(CrossKind k)
{
    // A kind already on the columns is refused, since a grid of one kind against itself would
    // leave two third kinds. Build runs either way, so the changed callback also fires after a
    // refusal.
    const bool accepted = k != columnKind_;
    if (accepted)
        rowKind_ = k;
    Build();
    return accepted;
}

bool CrossTable::ChooseColumns(CrossKind k)
{
    const bool accepted = k != rowKind_;
    if (accepted)
        columnKind_ = k;
    Build();
    return accepted;
}

// Positions count from 1, as grid rows and columns do with their headings at 0; position 1 is
// order[0], and one outside the order gives kNone.
int32_t CrossTable::EntityAt(CrossKind k, int32_t position) const
{
    const std::vector<int32_t>& order = Order(k);
    if (position < 1 || position > static_cast<int32_t>(order.size()))
        return kNone;
    return order[static_cast<size_t>(position - 1)];
}

std::string CrossTable::Abbreviation(CrossKind k, int32_t position) const
{
    return std::string(EntityAbbreviation(m_, k, EntityAt(k, position)));
}

// The inverse of EntityAt, by linear search; 0 means that the entity is not on the axis, which no
// data cell uses.
int32_t CrossTable::PositionOf(CrossKind k, int32_t entity) const
{
    if (!IsRealIndex(entity))
        return 0;
    const std::vector<int32_t>& order = Order(k);
    const auto at = std::find(order.begin(), order.end(), entity);
    return at == order.end() ? 0 : static_cast<int32_t>(at - order.begin()) + 1;
}

// ---- The matrix ----------------------------------------------------------------------------

void CrossTable::Build()
{
    Fill();
    // The current cell is kept when it still lies inside the new grid; otherwise it goes to the
    // first cell, or to 0,0, which is no data cell and makes the edits do nothing. A drag is
    // dropped because its origin refers to the old layout.
    if (!IsDataCell(current_))
        current_ = Rows() > 0 && Columns() > 0 ? CrossCell{1, 1} : CrossCell{0, 0};
    dragging_ = false;
    Notify();
}

void CrossTable::Fill()
{
    // The matrix takes its size from the axis orders and starts with every cell empty, so choices
    // made earlier by cycling or NewLine are lost here.
    matrix_.assign(static_cast<size_t>(Rows()) * static_cast<size_t>(Columns()), static_cast<uint16_t>(kNone));
    if (matrix_.empty())
        return;
    // A position map per kind, so that placing every line costs no search.
    std::array<std::vector<int32_t>, 3> positions;
    for (CrossKind k : {rowKind_, columnKind_}) {
        std::vector<int32_t>& p = positions[Index(k)];
        // Position 0 stands for an entity that is not on the axis. The map turns the order round:
        // with the order 4, 7, p[4] is 1 and p[7] is 2.
        p.assign(static_cast<size_t>(SlotLimit(m_, k)), 0);
        const std::vector<int32_t>& order = Order(k);
        for (size_t i = 0; i < order.size(); ++i)
            p[static_cast<size_t>(order[i])] = static_cast<int32_t>(i) + 1;
    }
    const auto position = [&positions](CrossKind k, int32_t entity) {
        const std::vector<int32_t>& p = positions[Index(k)];
        return entity >= 0 && static_cast<size_t>(entity) < p.size() ? p[static_cast<size_t>(entity)] : 0;
    };
    const int32_t lines = SubjectLinesInUse(m_);
    for (int32_t i = 0; i < lines; ++i) {
        const SubjectAssignment& a = m_.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id != i)
            continue;
        const int32_t row = position(rowKind_, Reference(a, rowKind_));
        const int32_t column = position(columnKind_, Reference(a, columnKind_));
        if (row > 0 && column > 0)
            CrossCellSet(i, row, column);
    }
}

bool CrossTable::IsDataCell(CrossCell c) const
{
    return c.row >= 1 && c.row <= Rows() && c.column >= 1 && c.column <= Columns();
}

size_t CrossTable::Entry(int32_t row, int32_t column) const
{
    // Cells lie row by row and both coordinates start at 1: with 10 columns, row 3 and column 4
    // give 2 * 10 + 3 = 23. The caller must have checked IsDataCell, as row or column 0 would wrap
    // round.
    return static_cast<size_t>(row - 1) * static_cast<size_t>(Columns()) + static_cast<size_t>(column - 1);
}

int32_t CrossTable::CrossCellGet(int32_t row, int32_t column) const
{
    if (!IsDataCell({row, column}))
        return kNone;
    // The size is checked as well because SetOrder can lengthen an axis before the matrix has been
    // refilled; such a cell reads as empty.
    const size_t e = Entry(row, column);
    return e < matrix_.size() ? matrix_[e] : kNone;
}

void CrossTable::CrossCellSet(int32_t line, int32_t row, int32_t column)
{
    // A cell outside the grid or a line outside the slots is ignored without notice. kNone is let
    // through, as it is how a cell is emptied.
    if (!IsDataCell({row, column}) || (line != kNone && (line < 0 || line >= SubjectLineSlots(m_))))
        return;
    const size_t e = Entry(row, column);
    if (e < matrix_.size())
        matrix_[e] = static_cast<uint16_t>(line);
}

int32_t CrossTable::Reference(const SubjectAssignment& a, CrossKind k)
{
    switch (k) {
    case CrossKind::Teacher: return a.teacher;
    case CrossKind::Group: return a.group;
    case CrossKind::Subject: return a.subjectName;
    }
    return kNone;
}

std::string_view CrossTable::Text(const SubjectAssignment& a, CrossKind k)
{
    switch (k) {
    case CrossKind::Teacher: return TextOf(a.PROF);
    case CrossKind::Group: return TextOf(a.GRUP);
    case CrossKind::Subject: return TextOf(a.ASIG);
    }
    return {};
}

void CrossTable::SetText(SubjectAssignment& a, CrossKind k, std::string_view text)
{
    switch (k) {
    case CrossKind::Teacher: CopyText(a.PROF, text); break;
    case CrossKind::Group: CopyText(a.GRUP, text); break;
    case CrossKind::Subject: CopyText(a.ASIG, text); break;
    }
}

// Texts must be equal as stored, with no look-up, so a line can match a cell here even when its
// resolved indices would place it elsewhere or nowhere.
bool CrossTable::AxisTextsAre(const SubjectAssignment& a, std::string_view rowText, std::string_view columnText) const
{
    return Text(a, rowKind_) == rowText && Text(a, columnKind_) == columnText;
}

SubjectAssignment* CrossTable::Line(int32_t line)
{
    return line >= 0 && line < SubjectLineSlots(m_) ? &m_.SubjectAssignments[static_cast<size_t>(line)] : nullptr;
}

const SubjectAssignment* CrossTable::Line(int32_t line) const
{
    return line >= 0 && line < SubjectLineSlots(m_) ? &m_.SubjectAssignments[static_cast<size_t>(line)] : nullptr;
}

bool CrossTable::InUse(int32_t line) const
{
    const SubjectAssignment* a = Line(line);
    return a && a->id == line;
}

// Replaces the cell's line by the next one with the same row and column texts. When no other line
// matches, the cell becomes empty, and a further call brings the only line back. Only the matrix
// changes, never the lines, and the changed callback fires for a data cell in either case.
void CrossTable::CycleCrossCellLine(int32_t row, int32_t column)
{
    if (!IsDataCell({row, column}))
        return;
    const int32_t shown = CrossCellGet(row, column);
    std::string rowText, columnText;
    // A line in use supplies its own texts; an empty cell, or one whose line has been freed, falls
    // back on the abbreviations of its headings.
    if (const SubjectAssignment* a = InUse(shown) ? Line(shown) : nullptr) {
        rowText = Text(*a, rowKind_);
        columnText = Text(*a, columnKind_);
    } else {
        rowText = Abbreviation(rowKind_, row);
        columnText = Abbreviation(columnKind_, column);
    }
    // The candidates follow the line shown round the end of the lines; an
    // empty cell starts where slot 29999 would stand. No lines: none.
    int32_t found = kNone;
    const int32_t n = SubjectLinesInUse(m_);
    if (n > 0) {
        const int64_t from = shown == kNone ? static_cast<int64_t>(kNone) : shown;
        for (int64_t j = from + 1; j <= from + n; ++j) {
            const int32_t candidate = static_cast<int32_t>(j % n);
            if (candidate == shown || !InUse(candidate))
                continue;
            if (AxisTextsAre(*Line(candidate), rowText, columnText)) {
                found = candidate;
                break;
            }
        }
    }
    CrossCellSet(found, row, column);
    Notify();
}

// ---- What a cell shows ------------------------------------------------------------------------

std::string CrossTable::CellText(int32_t row, int32_t column) const
{
    const int32_t line = CrossCellGet(row, column);
    const SubjectAssignment* a = InUse(line) ? Line(line) : nullptr;
    return a ? std::string(Text(*a, ThirdKind())) : std::string();
}

int32_t CrossTable::LinesOfCell(int32_t row, int32_t column) const
{
    const std::string rowText = Abbreviation(rowKind_, row), columnText = Abbreviation(columnKind_, column);
    // Without this test, lines whose teacher or group field is blank would be counted for a cell
    // that has no heading text.
    if (rowText.empty() || columnText.empty())
        return 0;
    int32_t count = 0;
    const int32_t n = SubjectLinesInUse(m_);
    for (int32_t i = 0; i < n; ++i)
        if (InUse(i) && AxisTextsAre(*Line(i), rowText, columnText))
            ++count;
    return count;
}

CrossColours CrossTable::Colours(int32_t row, int32_t column) const
{
    CrossColours colours;
    if (!IsDataCell({row, column}))
        return colours;
    const int32_t line = CrossCellGet(row, column);
    if (const SubjectAssignment* a = InUse(line) ? Line(line) : nullptr) {
        const int32_t active = CurrentLine();
        const SubjectAssignment* current = InUse(active) ? Line(active) : nullptr;
        // Only 1 to 999 is a real connection. Without the range test, two unconnected lines would
        // share the same NCON marker and be coloured as linked.
        const bool connected = a->NCON >= 1 && a->NCON <= 999;
        // The first match wins: the active line and those of its connection, then the connection's
        // own colours, then those of the subject. Cells that hold no line keep the default
        // colours.
        if (line == active || (connected && current && current->NCON == a->NCON)) {
            colours = kCrossLinked;
        } else if (connected && static_cast<size_t>(a->NCON) < m_.Connections.size()) {
            const Connection& c = m_.Connections[static_cast<size_t>(a->NCON)];
            colours = {c.backgroundColour, c.fontColour};
        } else {
            const int32_t s = FindSubjectName(m_, TextOf(a->ASIG), -1);
            if (const SubjectName* name = IsRealIndex(s) ? SubjectNameAt(m_, s) : nullptr)
                colours = {name->COLORFONDO, name->COLORFUENT};
        }
    }
    if (CrossCell{row, column} == current_) {
        // This overrides the colours chosen above, but only in the current cell, which also limits
        // the scan of all lines to one cell per redraw. A single matching line counts as hidden
        // only when the cell is empty, as after NewLine.
        const int32_t lines = LinesOfCell(row, column);
        if (lines >= 2 || (lines == 1 && line == kNone))
            colours = kCrossHiddenLines;
    }
    return colours;
}

// ---- The panel ---------------------------------------------------------------------------------

CrossPanel CrossTable::Panel() const
{
    CrossPanel p;
    if (!IsDataCell(current_))
        return p;
    const int32_t line = CurrentLine();
    const SubjectAssignment* a = InUse(line) ? Line(line) : nullptr;
    // An empty cell offers its two axis entities and leaves the third blank; Commit creates
    // nothing while that name stays blank.
    if (!a) {
        p.Lookup(columnKind_) = Abbreviation(columnKind_, current_.column);
        p.Lookup(rowKind_) = Abbreviation(rowKind_, current_.row);
        return p;
    }
    p.subject = TextOf(a->ASIG);
    p.teacher = TextOf(a->PROF);
    p.group = TextOf(a->GRUP);
    p.room = TextOf(a->AULA[0]);
    p.activity = TextOf(a->ACTIV);
    p.pupils = std::to_string(a->NALUM);
    p.hours = TextOf(a->NHORAS);
    p.sessions = TextOf(a->SESI);
    p.building = Character(a->EDIFICIO);
    p.type = Character(a->TIPO);
    p.connection = NumberText(a->NCON);
    p.flexible = NumberText(a->NCONFLEX);
    p.level = NumberText(a->NIVELCON);
    p.connectedSessions = TextOf(a->SESICON);
    return p;
}

// ---- Edits ----------------------------------------------------------------------------------------

void CrossTable::Refuse(std::string_view text) { m_.host->ShowStatus(text); }

void CrossTable::Notify()
{
    if (changed)
        changed();
}

// Sets the flags in both the model and the data module; StoreLine and FreeLine call it, so their
// callers need not.
void CrossTable::LinesChanged()
{
    m_.DataModified = 1;
    m_.DataChanged = 1;
    dm_.EditsPendingCheck = 1;
    dm_.EditsPendingRebuild = 1;
}

// Derives the line's indices from its texts, which are the master copy. It must run after a text
// is changed and before the line is stored, or Fill would place the line by its old entities.
void CrossTable::ResolveReferences(SubjectAssignment& a)
{
    a.subjectName = FindSubjectName(m_, TextOf(a.ASIG), -1);
    a.group = FindResourceByName(m_, m_.Groups, TextOf(a.GRUP), -1);
    if (a.group == kSeveral)
        a.group = kNone;
    // An asterisk at the start is the only way to get kSeveral as teacher; the same value coming
    // from the look-up is turned into kNone, as it is for groups.
    if (TextOf(a.PROF).starts_with('*')) {
        a.teacher = kSeveral;
    } else {
        a.teacher = FindResourceByName(m_, m_.Teachers, TextOf(a.PROF), -1);
        if (a.teacher == kSeveral)
            a.teacher = kNone;
    }
    a.room = RoomFromNames(m_, a);
    a.activity = FindSubjectName(m_, TextOf(a.ACTIV), -1);
}

// Gives the line the row and column of a cell by writing their abbreviations, and leaves the text
// of the third kind alone.
void CrossTable::SetAxisEntities(SubjectAssignment& a, CrossCell cell)
{
    SetText(a, columnKind_, Abbreviation(columnKind_, cell.column));
    SetText(a, rowKind_, Abbreviation(rowKind_, cell.row));
    ResolveReferences(a);
}

std::optional<int32_t> CrossTable::TakeFreeSlot()
{
    // The slot is found but not reserved: it stays free until StoreLine writes to it, so a second
    // call in between may return the same one.
    const std::vector<int32_t> free = FreeSlots(m_, SlotTable::SubjectLines, 1, {});
    if (!free.empty())
        return free.front();
    Refuse(FormattedMessage(*m_.host, "SCruceSinSitio",
                            "No caben más asignaturas: las %d líneas de asignatura están ocupadas.",
                            static_cast<int>(SlotCapacity(m_, SlotTable::SubjectLines))));
    return std::nullopt;
}

void CrossTable::StoreLine(int32_t slot, SubjectAssignment a)
{
    // The id equal to the slot is what marks the line as in use, and it replaces the id that a cut
    // or dragged copy brings along.
    a.id = slot;
    m_.SubjectAssignments[static_cast<size_t>(slot)] = a;
    // The count must reach past the highest slot used: storing in slot 12 with a count of 10
    // raises it to 13.
    if (slot >= m_.SubjectAssignmentCount)
        m_.SubjectAssignmentCount = slot + 1;
    // A line cut and put back takes its sessions with it.
    FollowMovedLines(m_);
    LinesChanged();
}

// Overwrites the whole line with an empty one, so a caller that needs its contents copies them
// first. The other lines keep their slots, and the cell that showed this one must be cleared by
// the caller.
void CrossTable::FreeLine(int32_t line)
{
    if (SubjectAssignment* a = Line(line)) {
        *a = EmptySubjectAssignment();
        LinesChanged();
    }
}

// Writes the panel to the current cell's line, or to a new line when the cell is empty. All checks
// come before the first write, so a refusal leaves the lines as they were. Only the third kind's
// name is taken from the look-ups; the row and column entities in the panel are not read.
CrossEdit CrossTable::Commit(const CrossPanel& values)
{
    if (!IsDataCell(current_))
        return CrossEdit::None;
    const int32_t line = CurrentLine();
    SubjectAssignment* existing = InUse(line) ? Line(line) : nullptr;
    const CrossKind third = ThirdKind();
    const std::string name = Trimmed(values.Lookup(third));
    if (!existing && name.empty())
        return CrossEdit::None;

    // The third entity must be one the look-up offers: a record of its kind
    // (or the undetermined teacher "*").
    if (!existing || name != Text(*existing, third)) {
        bool known = false;
        switch (third) {
        case CrossKind::Teacher:
            known = name == "*" || IsRealIndex(FindResourceByName(m_, m_.Teachers, name, -1));
            break;
        case CrossKind::Group: known = IsRealIndex(FindResourceByName(m_, m_.Groups, name, -1)); break;
        case CrossKind::Subject: known = IsRealIndex(FindSubjectName(m_, name, -1)); break;
        }
        if (!known) {
            Host& h = *m_.host;
            const std::string text =
                third == CrossKind::Teacher ? FormattedMessage(h, "SCruceNoProf", "No hay ningún profesor «%s».", name.c_str())
                : third == CrossKind::Group ? FormattedMessage(h, "SCruceNoGrupo", "No hay ningún grupo «%s».", name.c_str())
                                            : FormattedMessage(h, "SCruceNoAsig", "No hay ninguna asignatura «%s».",
                                                               name.c_str());
            Refuse(text);
            return CrossEdit::Refused;
        }
    }

    // The numbers of the panel.
    const int32_t pupils = LeadingNumber(values.pupils);
    const std::optional<int16_t> connection = NumberOrNone(values.connection, 999);
    const std::optional<int16_t> flexible = NumberOrNone(values.flexible, 999);
    const std::optional<int16_t> level = NumberOrNone(values.level, 20);
    if (pupils < 0 || pupils > 9999 || !connection || !flexible || !level) {
        Refuse(MessageText(*m_.host, "SCruceNumero",
                           "Número fuera de límites: alumnos de 0 a 9999, conexiones de 1 a 999, nivel de 1 a 20."));
        return CrossEdit::Refused;
    }

    // The edit is made on a copy, which allows the comparison with the stored line further down.
    SubjectAssignment a = existing ? *existing : EmptySubjectAssignment();
    int32_t slot = line;
    if (!existing) {
        const std::optional<int32_t> free = TakeFreeSlot();
        if (!free)
            return CrossEdit::Refused;
        slot = *free;
        SetAxisEntities(a, current_);
    }
    SetText(a, third, name);
    CopyText(a.AULA[0], Trimmed(values.room));
    CopyText(a.ACTIV, Trimmed(values.activity));
    a.NALUM = static_cast<int16_t>(pupils);
    CopyText(a.NHORAS, Trimmed(values.hours));
    CopyText(a.SESI, Trimmed(values.sessions));
    const std::string type = Trimmed(values.type), building = Trimmed(values.building);
    // Only the first character counts, so "BX" stores B; an empty field stores 0, which the panel
    // shows as empty again.
    a.TIPO = type.empty() ? 0 : static_cast<uint8_t>(type[0]);
    a.EDIFICIO = building.empty() ? 0 : static_cast<uint8_t>(building[0]);
    a.NCON = *connection;
    a.NCONFLEX = *flexible;
    a.NIVELCON = *level;
    CopyText(a.SESICON, Trimmed(values.connectedSessions));
    // A new line was resolved once when its axis entities were set, but the third name, the room
    // and the activity have been written since then.
    ResolveReferences(a);
    a.id = slot;
    // The comparison includes the resolved indices, so a line with unchanged texts still counts as
    // changed when one of its names now resolves differently.
    if (existing && a == *existing)
        return CrossEdit::None;
    StoreLine(slot, a);
    CrossCellSet(slot, current_.row, current_.column);
    Notify();
    return CrossEdit::Changed;
}

void CrossTable::OtherLine() { CycleCrossCellLine(current_.row, current_.column); }

void CrossTable::NewLine()
{
    if (!IsDataCell(current_))
        return;
    // Only the matrix cell is emptied. The line it showed stays in the model, and the next Commit
    // finds no existing line and takes a free slot.
    CrossCellSet(kNone, current_.row, current_.column);
    Notify();
}

// ---- Dragging -------------------------------------------------------------------------------------

void CrossTable::Press(std::optional<CrossCell> cell, bool wholeCellInView)
{
    if (ignoreRelease_ || !cell || !IsDataCell(*cell))
        return;
    current_ = dragOrigin_ = *cell;
    // The cell becomes current even when no drag starts; a drag needs a line in the cell and the
    // cell wholly in view.
    dragging_ = wholeCellInView && CurrentLine() != kNone;
    Notify();
}

CrossEdit CrossTable::Release(std::optional<CrossCell> cell)
{
    dm_.EditsPendingCheck = 1;
    if (ignoreRelease_) {
        ignoreRelease_ = false;
        return CrossEdit::None;
    }
    if (!dragging_)
        return CrossEdit::None;
    // The drag ends before the target is examined, so none of the outcomes below leaves it
    // pending.
    dragging_ = false;
    if (!cell || !IsDataCell(*cell)) {
        Refuse(MessageText(*m_.host, "SCruceSoltarFuera",
                           "La asignatura no se ha movido: suéltela sobre otra celda de la tabla."));
        Notify();
        return CrossEdit::Refused;
    }
    if (*cell == dragOrigin_)
        return CrossEdit::None;
    const int32_t origin = CrossCellGet(dragOrigin_.row, dragOrigin_.column);
    current_ = *cell;
    if (!InUse(origin)) {
        Notify();
        return CrossEdit::None;
    }
    // The copy has to be taken before FreeLine wipes the slot.
    SubjectAssignment moved = *Line(origin);
    FreeLine(origin);
    CrossCellSet(kNone, dragOrigin_.row, dragOrigin_.column);
    // Another line with the same row and column texts, if there is one, comes up in the origin
    // cell. This call fires the changed callback while the moved line is in no slot, so a listener
    // must cope with its absence.
    CycleCrossCellLine(dragOrigin_.row, dragOrigin_.column);
    // The slot just freed guarantees one.
    const std::optional<int32_t> slot = TakeFreeSlot();
    if (!slot)
        return CrossEdit::Refused;
    // The line takes the target's row and column and keeps its third entity. A line already shown
    // in the target is not removed, only covered, and can be cycled back.
    SetAxisEntities(moved, *cell);
    StoreLine(*slot, moved);
    CrossCellSet(*slot, cell->row, cell->column);
    Notify();
    return CrossEdit::Changed;
}

// ---- The cell clipboard -------------------------------------------------------------------------

CrossEdit CrossTable::CutCell()
{
    if (!IsDataCell(current_))
        return CrossEdit::None;
    const int32_t line = CurrentLine();
    // The clipboard is emptied before the line is tested, so cutting or copying an empty cell
    // discards what was held.
    clipboard_.reset();
    if (!InUse(line)) {
        Notify();
        return CrossEdit::None;
    }
    clipboard_ = *Line(line);
    FreeLine(line);
    CrossCellSet(kNone, current_.row, current_.column);
    // Shows the next line of the same row and column, if any, and also fires the changed callback,
    // which is why no Notify follows.
    CycleCrossCellLine(current_.row, current_.column);
    return CrossEdit::Changed;
}

void CrossTable::CopyCell()
{
    if (!IsDataCell(current_))
        return;
    const int32_t line = CurrentLine();
    clipboard_.reset();
    if (InUse(line))
        clipboard_ = *Line(line);
    Notify();
}

CrossEdit CrossTable::PasteCell()
{
    if (!clipboard_ || !IsDataCell(current_))
        return CrossEdit::None;
    const std::optional<int32_t> slot = TakeFreeSlot();
    if (!slot)
        return CrossEdit::Refused;
    // The clipboard keeps its line, so one cut or copy can be pasted into several cells. Each
    // paste takes a new slot and covers, without deleting it, the line the cell showed.
    SubjectAssignment a = *clipboard_;
    SetAxisEntities(a, current_);
    StoreLine(*slot, a);
    CrossCellSet(*slot, current_.row, current_.column);
    Notify();
    return CrossEdit::Changed;
}

CrossEdit CrossTable::DeleteCell()
{
    if (!IsDataCell(current_))
        return CrossEdit::None;
    clipboard_.reset();
    const int32_t line = CurrentLine();
    CrossEdit result = CrossEdit::None;
    if (InUse(line)) {
        FreeLine(line);
        // Unlike CutCell, this does not cycle: the cell stays empty even if other lines share it,
        // and Colours then marks it as having hidden ones.
        CrossCellSet(kNone, current_.row, current_.column);
        result = CrossEdit::Changed;
    }
    m_.DataModified = 1;
    Notify();
    return result;
}

} // namespace zw
