// Find and replace, the filter dialog's conditions and command, the combo
// filter, and the look-up lists of the grids, over the example school and
// over small tables of their own.

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "dataentry/asig_filter.h"
#include "dataentry/find_replace.h"
#include "dataentry/line_filters.h"
#include "dataentry/lookups.h"
#include "dataentry/row_changes.h"
#include "frame_fixture.h"
#include "model/lookup.h"

namespace zw::test {
namespace {

// Records every column the code under test selects, and keeps its own idea of the selected one, so
// the tests need no real grid. A test picks the column to search by writing to field directly,
// which leaves no entry in moves.
class FakeGrid : public GridAccess {
public:
    void SetSelectedField(const std::string& f) override
    {
        // EDIFICIO is logged but never becomes the selected field. A found match goes to EDIFICIO
        // and then to the searched column, so moves shows both steps while SelectedField still
        // answers with the column being searched.
        if (f != "EDIFICIO")
            field = f;
        moves.push_back(f);
    }
    std::string SelectedField() override { return field; }
    std::string field = "ASIG";
    // Kept in call order and never cleared here, so a test that compares the whole list must do so
    // after a known number of searches.
    std::vector<std::string> moves;
};

// ---- Find and replace -------------------------------------------------------------------------------

TEST(TextMatches, CaseWholeValueAndAccents)
{
    struct Case {
        const char* value;
        const char* searched;
        bool whole, ignoreCase, matches;
    };
    // With whole set, "MAT1" fails against "MAT" because of its last character; without it, "mat"
    // is found at the start of "MAT1" and inside "AMAT". The accented pair differs only in case,
    // in single-byte characters, so it shows that ignoring case covers more than the plain
    // letters. An empty text matches an empty value when the whole value is compared.
    const Case cases[] = {
        {"MAT1", "mat", false, true, true},
        {"AMAT", "mat", false, true, true},
        {"MAT1", "MAT", true, true, false},
        {"MAT", "mat", true, true, true},
        {"MAT", "mat", false, false, false},
        {"Educaci\xF3n", "EDUCACI\xD3N", true, true, true},
        {"Educaci\xF3n", "EDUCACI\xD3N", true, false, false},
        {"", "", true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextMatches(c.value, c.searched, c.whole, c.ignoreCase), c.matches)
            << c.value << " / " << c.searched;
}

// Starts the frame on the example data with the Asig page shown, then builds the search over that
// core and the recording grid. The order matters: the search is constructed from *core, so the
// frame has to be started first.
struct FindTest : FrameTest {
    FakeGrid grid;
    std::unique_ptr<FindReplace> find;
    void SetUp() override
    {
        FrameTest::SetUp();
        StartWithExample();
        core->ChangePage(DataPage::Asig);
        find = std::make_unique<FindReplace>(*core, grid);
    }
    void TearDown() override
    {
        // The search is built over core and goes before the base class takes the frame down.
        find.reset();
        FrameTest::TearDown();
    }
    dbf::Cursor& Lines() { return dm->TablaAsig; }
    // Record numbers in the order the table shows them, as they stand at the moment of the call. A
    // test that changes rows keeps an earlier copy when it needs the old positions.
    std::vector<uint32_t> Order() { return RowSnapshot(Lines()); }
};

TEST_F(FindTest, TheSearchWalksFromTheRowAfterTheCurrentOneAndStopsAtTheEnd)
{
    dbf::Cursor& t = Lines();
    const std::vector<uint32_t> order = Order();
    // The first value of ASIG, searched from the first row, is found on a
    // later row, never on the row the walk starts from.
    t.First();
    const std::string first = FieldText(t, "ASIG");
    find->options.searched = first;
    find->options.wholeValue = true;
    // Counts from 1 because position 0 is the row the search starts on. The loop stops at the
    // first later row whose value begins with the searched text, or at order.size() when there is
    // none, which the assertion below rules out before order[expected] is read.
    size_t expected = 1;
    while (expected < order.size() &&
           Lines().ValueAt(order[expected], Lines().FieldByName("ASIG").Index()).rfind(first, 0) != 0)
        ++expected;
    ASSERT_LT(expected, order.size());
    EXPECT_TRUE(find->FindNextMatch());
    EXPECT_EQ(t.RecNo(), order[expected]);
    // The grid shows the found column again.
    EXPECT_EQ(grid.moves, (std::vector<std::string>{"EDIFICIO", "ASIG"}));

    // Down from the last row: the end of the list is said and the table
    // stays on the last row; up from the first, on the first.
    t.Last();
    // Earlier messages are dropped so that the count of one below belongs to this search alone.
    host.shown.clear();
    EXPECT_FALSE(find->Find());
    EXPECT_EQ(t.RecNo(), order.back());
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], "Se ha llegado al final de la lista");
    // The searched text is in no row, so the upward walk from position 5 passes 4, 3, 2, 1 and 0
    // and finds nothing. The table must then be on position 0: a failed search does not return to
    // the row it began on.
    find->options.up = true;
    find->options.searched = "no hay tal asignatura";
    t.GotoRecNo(order[5]);
    EXPECT_FALSE(find->FindNextMatch());
    EXPECT_EQ(t.RecNo(), order.front());
}

TEST_F(FindTest, ReplaceAllReplacesEachMatchOnceAndSaysHowMany)
{
    dbf::Cursor& t = Lines();
    t.First();
    const std::string searched = FieldText(t, "ASIG");
    const int asig = t.FieldByName("ASIG").Index();
    int expected = 0;
    const std::vector<uint32_t> order = Order();
    // Position 0 holds the searched value too, but the walk starts there and does not search it,
    // so it is left out of the expected count. The flags passed to TextMatches, part of the value
    // and case ignored, are those the untouched options are expected to have.
    for (size_t i = 1; i < order.size(); ++i)
        expected += TextMatches(t.ValueAt(order[i], asig), searched, false, true);
    // One match would not tell a full run from a single replacement, so at least two are required.
    ASSERT_GT(expected, 1);
    // The replacement holds the text searched: every row is changed once.
    find->options.searched = searched;
    // If the searched text is "MAT", a changed row holds "MATX" and still matches. A walk that met
    // it again would raise the count, and one that replaced only the matched part would leave
    // "MATXX"; the checks below catch both.
    find->options.replacement = searched + "X";
    host.shown.clear();
    EXPECT_EQ(find->ReplaceAll(), expected);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], "Se han reemplazado " + std::to_string(expected) + " valores.");
    int replaced = 0;
    for (uint32_t rec : Order()) {
        const std::string v = t.ValueAt(rec, asig);
        // Adds one for a value that starts with the replacement and has no second X. The next
        // check repeats the second condition for each row, so a failure there points at a doubled
        // replacement and not at a missing one.
        replaced += v.rfind(searched + "X", 0) == 0 && v.find(searched + "XX") == std::string::npos;
        EXPECT_EQ(v.find(searched + "XX"), std::string::npos);
    }
    EXPECT_EQ(replaced, expected);
    // The model follows the rows.
    int inModel = 0;
    // Read from the array and not from the table, to show that each posted row was carried over as
    // well.
    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i)
        inModel += TextOf(m.SubjectAssignments[static_cast<size_t>(i)].ASIG) == searched + "X";
    EXPECT_EQ(inModel, expected);
}

TEST_F(FindTest, ReplaceAllOnAFilteredGridReplacesEveryMatchOnceAndEachReachesItsLine)
{
    dbf::Cursor& t = Lines();
    const int asig = t.FieldByName("ASIG").Index(), idField = t.FieldByName("ID").Index();
    // The two subjects of the most lines, each shown alone by the combo
    // filter: every replaced line leaves the grid.
    std::map<std::string, int> counts;
    for (uint32_t rec : Order())
        ++counts[t.ValueAt(rec, asig)];
    // The count comes first in the pair, so the descending sort puts the subject with the most
    // lines at index 0. Equal counts fall back on the subject text, which keeps the choice the
    // same on every run.
    std::vector<std::pair<int, std::string>> subjects;
    for (const auto& [subject, n] : counts)
        subjects.emplace_back(n, subject);
    std::ranges::sort(subjects, std::greater<>());
    ASSERT_GE(subjects.size(), 2u);
    // One line of the subject is the starting row and is not replaced, so three lines leave at
    // least two replacements even for the smaller subject.
    ASSERT_GE(subjects[1].first, 3);

    // Each direction has its own subject, because the first pass has already renamed nearly all
    // the lines of the one it used.
    for (const bool up : {false, true}) {
        const std::string subject = subjects[up ? 1 : 0].second;
        SCOPED_TRACE(subject);
        view.filters[static_cast<size_t>(LineFilter::Asig)] = subject;
        core->ApplyAsigFilter();
        ASSERT_EQ(t.RecordCount(), subjects[up ? 1 : 0].first);
        // Down from the first row, up from the last; the row the walk
        // starts on is not searched.
        ASSERT_TRUE(up ? t.Last() : t.First());
        // The ID of the starting row is noted before anything is replaced, since it has to be
        // taken out of the expected set and checked on its own afterwards.
        const int32_t start = FieldInteger(t, "ID");
        // The expected lines are collected by ID now, while the filter still shows them; once
        // replaced they no longer pass it and could not be listed this way.
        std::set<int32_t> matching;
        for (uint32_t rec : RowSnapshot(t))
            matching.insert(LeadingNumber(t.ValueAt(rec, idField)));
        matching.erase(start);
        find->options.up = up;
        find->options.wholeValue = true;
        find->options.searched = subject;
        find->options.replacement = subject + "2";
        host.shown.clear();

        EXPECT_EQ(find->ReplaceAll(), static_cast<int>(matching.size()));
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0], "Se han reemplazado " + std::to_string(matching.size()) + " valores.");
        // Only the starting row still has the subject. With five lines shown, four are replaced
        // and leave the grid, and this one remains.
        EXPECT_EQ(t.RecordCount(), 1);
        // Each replaced line reaches its own model line, and no other does.
        std::set<int32_t> inModel;
        // The ID of a row is also the index of its line in the array. Slots whose id is kNone are
        // unused and are passed over, so leftover text in them cannot count. Comparing sets of IDs
        // catches a value written to the wrong line even when the total is right.
        for (int32_t id = 0; id < m.SubjectAssignmentCount; ++id)
            if (m.SubjectAssignments[static_cast<size_t>(id)].id != kNone &&
                TextOf(m.SubjectAssignments[static_cast<size_t>(id)].ASIG) == subject + "2")
                inModel.insert(id);
        EXPECT_EQ(inModel, matching);
        EXPECT_EQ(TextOf(m.SubjectAssignments[static_cast<size_t>(start)].ASIG), subject);
        // The filter has to go before the table is counted, because it hides exactly the rows that
        // were replaced.
        t.SetFiltered(false);
        int inTable = 0;
        for (uint32_t rec : Order())
            inTable += t.ValueAt(rec, asig) == subject + "2";
        EXPECT_EQ(inTable, static_cast<int>(matching.size()));
    }
}

TEST_F(FindTest, AfterAReplacementTakesItsRowOutOfAFilteredGridTheSearchGoesOnFromItsPlace)
{
    dbf::Cursor& t = Lines();
    // A subject of five lines or more, shown alone: every line matches, and
    // the one replaced by another subject leaves the grid.
    const int asig = t.FieldByName("ASIG").Index();
    std::map<std::string, int> counts;
    for (uint32_t rec : Order())
        ++counts[t.ValueAt(rec, asig)];
    const auto most = std::ranges::max_element(counts, {}, [](const auto& c) { return c.second; });
    // With five rows or more, position 2 has neighbours on both sides and is neither the first,
    // the last nor the last but one, so the cases below test different places.
    ASSERT_GE(most->second, 5);
    const std::string subject = most->first;
    // The first subject in the map that is not the one shown. Any different value will do, as its
    // only purpose is to make the row fail the filter.
    const std::string other = counts.begin()->first == subject ? std::next(counts.begin())->first : counts.begin()->first;
    struct Case {
        int replaced; // the position of the row replaced (-1 the last)
        bool up;
        int found;    // the position, before the replacement, of the row found (-1 none)
    };
    // Take rows r0 to r4 and replace r2: r0, r1, r3 and r4 stay. Searching down must land on r3,
    // although r3 has moved into the place of the replaced row; a walk that took r3 as its
    // starting row would skip it and land on r4. Searching up must land on r1. Replacing r4 going
    // down, or r0 going up, leaves nothing to find.
    const Case cases[] = {
        {0, false, 1}, {2, false, 3}, {-1, false, -1}, // down: the row shown next
        {0, true, -1}, {2, true, 1}, {-1, true, -2},   // up: the row shown before (-2: the last but one)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.replaced << (c.up ? " up" : " down"));
        view.filters[static_cast<size_t>(LineFilter::Asig)] = subject;
        core->LineFilterChanged();
        // Taken before the replacement, so the positions in the case table keep naming the same
        // records after a row has left the grid.
        const std::vector<uint32_t> shown = RowSnapshot(t);
        // Negative positions count from the end: with five rows, -1 gives index 4 and -2 gives
        // index 3. The checked at() throws on a position outside the list.
        const auto at = [&](int p) { return shown.at(static_cast<size_t>(p < 0 ? static_cast<int>(shown.size()) + p : p)); };
        ASSERT_TRUE(t.GotoRecNo(at(c.replaced)));
        find->options = {};
        find->options.up = c.up;
        find->options.wholeValue = true;
        find->options.searched = subject;
        find->options.replacement = other;
        ASSERT_TRUE(find->Replace());
        // Proves that the replaced row really left the grid, without which the search that follows
        // would be an ordinary one.
        ASSERT_EQ(t.RecordCount(), static_cast<int>(shown.size()) - 1);
        const bool found = find->FindNextMatch();
        EXPECT_EQ(found, c.found != -1);
        if (c.found != -1)
            EXPECT_EQ(t.RecNo(), at(c.found));
        else
            EXPECT_EQ(t.RecNo(), c.up ? t.VisibleRecords().front() : t.VisibleRecords().back());
        // Back as it was for the next case.
        view.filters = {};
        // The filter is lifted before the value is put back, because the replaced row is hidden
        // while it holds the other subject and could not be reached.
        core->LineFilterChanged();
        ASSERT_TRUE(t.GotoRecNo(at(c.replaced)));
        ASSERT_TRUE(t.Edit());
        ASSERT_TRUE(t.FieldByName("ASIG").SetAsString(subject));
        ASSERT_TRUE(t.Post());
    }
}

// "Reemplazar" changes only a value that matches what is searched: on any
// other row it goes on to the next match, or says there is none, and
// changes nothing; the next press replaces the match it went to.
TEST_F(FindTest, ReplaceChangesOnlyAValueThatMatches)
{
    dbf::Cursor& t = Lines();
    const std::vector<uint32_t> order = Order();
    grid.field = "GRUP";
    // Reads the column by the record numbers noted at the start, so the list does not depend on
    // where the table stands and two lists can be compared entry by entry.
    const auto groups = [&] {
        std::vector<std::string> out;
        for (uint32_t rec : order)
            out.push_back(t.ValueAt(rec, t.FieldByName("GRUP").Index()));
        return out;
    };
    ASSERT_TRUE(t.GotoRecNo(order[1]));
    const std::string here = FieldText(t, "GRUP");
    // Moves the table to the row as a side effect, which is why each part below goes back to
    // position 1 first. A row that cannot be reached answers with the starting group, so the loop
    // below passes over it.
    const auto groupAt = [&](size_t i) { return t.GotoRecNo(order[i]) ? FieldText(t, "GRUP") : here; };
    size_t later = 2;
    // Finds the nearest row below with another group. All rows between have the starting group, so
    // a search for the target from position 1 has to stop exactly here.
    while (later < order.size() && groupAt(later) == here)
        ++later;
    ASSERT_LT(later, order.size());
    const std::string target = groupAt(later);
    // Copies of the lines and of the column, compared after each press that must write nothing.
    const auto lines = m.SubjectAssignments;
    const std::vector<std::string> before = groups();
    find->options.wholeValue = true;

    // No match anywhere: the end of the list is said, nothing is written.
    ASSERT_TRUE(t.GotoRecNo(order[1]));
    find->options.searched = "XYZ";
    find->options.replacement = "1\xBA" "ESOA";
    host.shown.clear();
    EXPECT_FALSE(find->Replace());
    EXPECT_EQ(groups(), before);
    EXPECT_EQ(m.SubjectAssignments, lines);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], "Se ha llegado al final de la lista");

    // A match further on: the first press goes there and writes nothing,
    // the second replaces that value and no other.
    ASSERT_TRUE(t.GotoRecNo(order[1]));
    find->options.searched = target;
    find->options.replacement = here;
    host.shown.clear();
    // The result tells whether a value was written, not whether a match was found: this press
    // finds one and still returns false.
    EXPECT_FALSE(find->Replace());
    EXPECT_EQ(t.RecNo(), order[later]);
    EXPECT_EQ(groups(), before);
    EXPECT_EQ(m.SubjectAssignments, lines);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(find->Replace());
    std::vector<std::string> after = before;
    // The expected entry is read back in the form the column stores, and the check below proves
    // that it holds the new group. Comparing the full lists then shows that no other row changed.
    after[later] = t.ValueAt(order[later], t.FieldByName("GRUP").Index());
    EXPECT_EQ(FieldText(t, "GRUP"), here);
    EXPECT_EQ(groups(), after);
    const int32_t id = FieldInteger(t, "ID");
    EXPECT_EQ(TextOf(m.SubjectAssignments[static_cast<size_t>(id)].GRUP), here);
}

TEST_F(FindTest, ReplaceSetsTheWholeValueButNeverTheRowNumber)
{
    dbf::Cursor& t = Lines();
    t.First();
    t.Next();
    // No text to search is set, and Replace then writes to the current row without asking for a
    // match. The replacement becomes the whole value and is not merged with the old one.
    find->options.replacement = "NUEVA";
    EXPECT_TRUE(find->Replace());
    EXPECT_EQ(FieldText(t, "ASIG"), "NUEVA");
    const int32_t id = FieldInteger(t, "ID");
    EXPECT_EQ(TextOf(m.SubjectAssignments[static_cast<size_t>(id)].ASIG), "NUEVA");
    // A replacement that fills the column exactly is taken; one character
    // more is refused with a message and changes nothing.
    const int width = t.FieldByName("ASIG").Size();
    const std::string full(static_cast<size_t>(width), 'W');
    // The searched text is set to what the row now holds; otherwise Replace would leave this row
    // and go looking for a match elsewhere.
    find->options.searched = "NUEVA";
    find->options.replacement = full;
    EXPECT_TRUE(find->Replace());
    EXPECT_EQ(FieldText(t, "ASIG"), full);
    EXPECT_EQ(TextOf(m.SubjectAssignments[static_cast<size_t>(id)].ASIG), full);
    find->options.searched = full;
    find->options.replacement = full + "W";
    host.shown.clear();
    EXPECT_FALSE(find->Replace());
    EXPECT_EQ(FieldText(t, "ASIG"), full);
    EXPECT_EQ(TextOf(m.SubjectAssignments[static_cast<size_t>(id)].ASIG), full);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], "Caben como mucho " + std::to_string(width) + " caracteres.");
    // Emptied again, because the values of the next columns would not match the long text and
    // Replace would move on and write nothing.
    find->options.searched = "";
    // Typed as the grid would take it: digits only in a count.
    grid.field = "NALUM";
    // The x is dropped as if typed into the grid, so "2x5" is stored as 25 and is not refused.
    find->options.replacement = "2x5";
    EXPECT_TRUE(find->Replace());
    EXPECT_EQ(FieldText(t, "NALUM"), "25");
    const std::string n = FieldText(t, "N");
    // The row number cannot be replaced even when the new value is a proper number: the call
    // returns false and the field keeps its value.
    grid.field = "N";
    find->options.replacement = "999";
    EXPECT_FALSE(find->Replace());
    EXPECT_EQ(FieldText(t, "N"), n);
    // The caption follows the selected column.
    grid.field = "ASIG";
    // The caption uses the column's title as shown to the user, not its field name: ASIG appears
    // as "Asig.".
    EXPECT_EQ(find->Caption(), "Buscar Asig.");
    grid.field = "NHORAS";
    EXPECT_EQ(find->Caption(), "Buscar N\xBA Hor");
}

TEST_F(FrameTest, ReplacingAnAbbreviationFollowsTheRenameRules)
{
    StartWithExample();
    RowChangeView rowView;
    RowChangeHandlers rows(*core, rowView);
    core->ChangePage(DataPage::NomAsg);
    FakeGrid grid;
    grid.field = "ABREV";
    FindReplace find(*core, grid);
    dbf::Cursor& names = dm->TablaNomAsg;
    // A name some line uses, after the first row, and another name.
    const std::string used(TextOf(m.SubjectAssignments[0].ASIG));
    // The line refers to its subject name by index as well as by text. The index still leads to
    // the same name after its abbreviation has changed.
    const int32_t id = m.SubjectAssignments[0].subjectName;
    names.First();
    const std::string other = FieldText(names, "ABREV");
    // The name searched must not be on the first row, since ReplaceAll starts there and does not
    // search it. The first row's abbreviation then serves as the one already taken.
    ASSERT_NE(other, used);
    find.options.searched = used;
    find.options.wholeValue = true;

    // To another name's abbreviation: refused, nothing changes.
    find.options.replacement = other;
    const auto before = m.SubjectNames;
    const auto lines = m.SubjectAssignments;
    host.shown.clear();
    // The one match is refused, so it is not counted. Two messages follow in order: the reason for
    // the refusal, then the total of 0.
    EXPECT_EQ(find.ReplaceAll(), 0);
    EXPECT_EQ(m.SubjectNames, before);
    EXPECT_EQ(m.SubjectAssignments, lines);
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[0], "Ya hay otro con esa abreviatura.");
    EXPECT_EQ(host.shown[1], "Se han reemplazado 0 valores.");

    // To a new one: every line that names it follows.
    names.First();
    find.options.replacement = "NUEVA";
    // One row of the names table changes, however many lines use the name. The lines that follow
    // it are not part of the count.
    EXPECT_EQ(find.ReplaceAll(), 1);
    EXPECT_EQ(TextOf(m.SubjectNames[static_cast<size_t>(id)].ABREV), "NUEVA");
    int renamed = 0;
    for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        // The lines are picked by the index of their name and not by text, so a line left with the
        // old abbreviation would be caught here.
        if (a.id != kNone && a.subjectName == id) {
            EXPECT_EQ(TextOf(a.ASIG), "NUEVA");
            ++renamed;
        }
    }
    // Without a single line using the name, the loop above would have checked nothing.
    EXPECT_GT(renamed, 0);
    // The line table is opened again and searched for the old abbreviation, so the rename is
    // checked in the stored rows as well as in the array.
    dm->TablaAsig.Open();
    EXPECT_FALSE(GoTo(dm->TablaAsig, "ASIG", used));
}

// ---- The filter dialog ---------------------------------------------------------------------------------

struct ConditionTest : FrameTest {
    // Works on a small table with one text and one number column, so the outcome of each condition
    // can be read straight from the six rows below.
    std::unique_ptr<dbf::Cursor> t;
    void SetUp() override
    {
        FrameTest::SetUp();
        dbf::TableDef def;
        def.fields = {dbf::CharField("ASIG", 10), dbf::ShortIntField("NALUM")};
        ASSERT_TRUE(dm->Engine().CreateTable(dm->Database.name, "cond", def));
        t = std::make_unique<dbf::Cursor>(dm->Engine(), dm->Database.name, "cond");
        ASSERT_TRUE(t->Open());
        // "MAT" and "mat" differ only in case, "MATES" begins with both when case is ignored, and
        // the remaining rows supply an empty text and a text with a quote in it.
        const std::pair<const char*, int> rows[] = {{"MAT", 20}, {"MATES", 25}, {"FIS", 30}, {"", 0}, {"O'NEIL", 12},
                                                    {"mat", 20}};
        for (const auto& [asig, n] : rows) {
            t->Append();
            t->FieldByName("ASIG").SetAsString(asig);
            // A zero here means that the number is left unset in that row, not that 0 is stored.
            if (n)
                t->FieldByName("NALUM").SetAsInteger(n);
            ASSERT_TRUE(t->Post());
        }
    }
    // Gives the text column of each row that passes the condition, in table order. The filter is
    // switched off before returning, so one call does not affect the next.
    std::vector<std::string> Through(const FilterCondition& c)
    {
        FilterConditions all;
        all.Set(c);
        EXPECT_TRUE(t->SetFilter(all.Predicate(t.get())));
        t->SetFiltered(true);
        std::vector<std::string> out;
        for (uint32_t rec : RowSnapshot(*t))
            out.push_back(t->ValueAt(rec, 0));
        t->SetFiltered(false);
        // Trailing blanks are taken off so that the values compare equal to the plain texts in the
        // expectations.
        for (std::string& v : out)
            while (!v.empty() && v.back() == ' ')
                v.pop_back();
        return out;
    }
};

TEST_F(ConditionTest, EveryKindOfConditionIsAPredicateOfTheValuesTyped)
{
    using V = std::vector<std::string>;
    // By default a value is matched at the start of the field with case ignored.
    auto value = [](const char* v, FilterMatch match = FilterMatch::Start, bool caseSensitive = false) {
        FilterCondition c;
        c.field = "ASIG";
        c.value = v;
        c.match = match;
        c.caseSensitive = caseSensitive;
        return c;
    };
    EXPECT_EQ(Through(value("ma")), (V{"MAT", "MATES", "mat"}));
    EXPECT_EQ(Through(value("ma", FilterMatch::Start, true)), (V{"mat"}));
    EXPECT_EQ(Through(value("mat", FilterMatch::Exact)), (V{"MAT", "mat"}));
    EXPECT_EQ(Through(value("te", FilterMatch::Anywhere)), (V{"MATES"}));
    // The joining words are recognised in either case: OR here, and in small letters further down.
    // Each side is matched separately with the same kind of match.
    EXPECT_EQ(Through(value("mat OR fis", FilterMatch::Exact)), (V{"MAT", "FIS", "mat"}));
    // Both sides must hold. MAT, MATES and mat all begin with "ma", but only MATES has an S
    // further on, which the % sign allows at any place.
    EXPECT_EQ(Through(value("ma and %s", FilterMatch::Start)), (V{"MATES"}));
    // The word null finds the row whose text is empty.
    EXPECT_EQ(Through(value("null")), (V{""}));
    // A quote is a character of the value, and the words alone are values.
    EXPECT_EQ(Through(value("O'N")), (V{"O'NEIL"}));
    // With nothing on either side, "or" is an ordinary text, and no row begins with it.
    EXPECT_EQ(Through(value("or")), V{});
    FilterCondition range;
    range.field = "ASIG";
    range.byRange = true;
    range.low = "F";
    range.high = "MAT";
    // Both ends belong to the range and case is ignored: FIS lies after F, MAT and mat equal the
    // upper end, and MATES comes after MAT and is left out.
    EXPECT_EQ(Through(range), (V{"MAT", "FIS", "mat"}));
    // A number compares as a number, whatever the match.
    FilterCondition number;
    number.field = "NALUM";
    number.value = "2";
    // 20 and 25 begin with the digit 2, but neither equals the number 2.
    EXPECT_EQ(Through(number), V{});
    number.value = "20 or 12";
    EXPECT_EQ(Through(number), (V{"MAT", "O'NEIL", "mat"}));
    number.byRange = true;
    // No upper end is given, so the range is open above and takes 25 and 30. The value "20 or 12"
    // is still set in the condition and plays no part once it is a range.
    number.low = "21";
    EXPECT_EQ(Through(number), (V{"MATES", "FIS"}));

    // An empty condition is none.
    FilterConditions all;
    all.Set(value("ma"));
    // The second condition is for the same field and replaces the first. As its value is only
    // blanks, the field ends up with no condition at all.
    all.Set(value("  "));
    EXPECT_FALSE(all.Any());
}

TEST_F(FrameTest, TheComboFilterAndTheDialogExcludeEachOther)
{
    StartWithExample();
    AsigFilterDialog dialog(*core);
    core->ChangePage(DataPage::Asig);
    dbf::Cursor& lines = dm->TablaAsig;
    const size_t all = RowSnapshot(lines).size();

    // The combo filter, built from the values.
    m.Connections[7].kind = 1;
    // Empty entries add nothing to the filter, so three of the five values become terms joined by
    // AND. The last one is padded to three digits, from 7 to 007.
    EXPECT_EQ(BuildComboFilter(m, {"MAT", "", "1A", "", "7"}).predicate.ToString(),
              "(ASIG='MAT' AND GRUP='1A' AND NCONFLEX='007')");
    lines.First();
    const std::string asig = FieldText(lines, "ASIG");
    view.filters[0] = asig;
    core->LineFilterChanged();
    EXPECT_TRUE(lines.Filtered());
    // Kept for later: applying the same combo after the dialog has been used must show this same
    // number of lines.
    const size_t some = RowSnapshot(lines).size();
    EXPECT_LT(some, all);
    EXPECT_FALSE(core->Commands().Wanted(EditCommand::Filter));

    // The dialog with a condition: the combos go, the panel hides, its
    // filter is the lines'.
    host.shown.clear();
    // The function passed in plays the user: it fills in the conditions and returns true to accept
    // them or false to cancel. The group is read from the current line, so at least that line
    // passes the filter.
    dialog.RunFilterDialog([&](FilterConditions& c) {
        FilterCondition cond;
        cond.field = "GRUP";
        cond.value = FieldText(lines, "GRUP");
        cond.match = FilterMatch::Exact;
        c.Set(cond);
        return true;
    });
    EXPECT_TRUE(core->FilterDialogActive());
    EXPECT_FALSE(core->Flags().filterPanelVisible);
    EXPECT_TRUE(core->Flags().filterButtonEnabled);
    EXPECT_EQ(view.filters[0], "");
    EXPECT_TRUE(lines.Filtered());
    EXPECT_FALSE(core->ComboFilterApplied());
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Filtro activado"}));
    const std::vector<uint32_t> byGroup = RowSnapshot(lines);
    EXPECT_LT(byGroup.size(), all);
    // A page show keeps the dialog's filter.
    core->ChangePage(DataPage::NomAsg);
    core->ChangePage(DataPage::Asig);
    // The same number of lines after leaving the page and returning shows that the dialog's filter
    // was still in force.
    EXPECT_EQ(RowSnapshot(lines).size(), byGroup.size());

    // Cancelled: nothing changes.
    dialog.RunFilterDialog([](FilterConditions& c) {
        // The conditions are emptied and the dialog is then cancelled, so the emptying must not
        // reach the ones in force.
        c.Clear();
        return false;
    });
    EXPECT_TRUE(dialog.Conditions().Any());

    // A combo typed into clears the dialog.
    view.filters[0] = asig;
    core->LineFilterChanged();
    EXPECT_FALSE(core->FilterDialogActive());
    EXPECT_FALSE(dialog.Conditions().Any());
    // The count equals the one from the first use of the combo, so nothing of the dialog's group
    // condition is left in the filter.
    EXPECT_EQ(RowSnapshot(lines).size(), some);

    // The dialog closed without conditions shows the panel again.
    view.filters[0].clear();
    core->LineFilterChanged();
    host.shown.clear();
    dialog.RunFilterDialog([](FilterConditions&) { return true; });
    // Accepting with no conditions counts as switching the filter off: one message says so, the
    // panel returns and all the lines are shown.
    EXPECT_EQ(host.shown, (std::vector<std::string>{"Filtro desactivado"}));
    EXPECT_TRUE(core->Flags().filterPanelVisible);
    EXPECT_FALSE(lines.Filtered());
    EXPECT_EQ(RowSnapshot(lines).size(), all);
}

// ---- Look-ups ----------------------------------------------------------------------------------------

struct LookupTest : FrameTest {
    void SetUp() override
    {
        FrameTest::SetUp();
        StartWithExample();
    }
    // The group of the current line of the line tab, with a level and course.
    std::string LineWithGroup()
    {
        core->ChangePage(DataPage::Asig);
        // Stops at the first line whose group is known and has a level, and leaves the table on
        // it. The look-up tests rely on that position, since the look-up takes its group from the
        // current line. An empty result means that no line will do, so callers check for it.
        for (uint32_t rec : RowSnapshot(dm->TablaAsig)) {
            dm->TablaAsig.GotoRecNo(rec);
            const int32_t g = FindResourceByName(m, m.Groups, FieldText(dm->TablaAsig, "GRUP"), -1);
            if (IsRealIndex(g) && !TextOf(m.Groups[static_cast<size_t>(g)].NIVEL(), 6).empty())
                return FieldText(dm->TablaAsig, "GRUP");
        }
        return {};
    }
    // Writes a MatIB table with an abbreviation, level and course per row into the exchange
    // folder, then starts the frame again. Look-ups made over the old core must not be used
    // afterwards, and the table position is to be found again. A failed ASSERT leaves only this
    // function, not the test that called it.
    void MakeMatIB(const std::vector<std::array<const char*, 3>>& rows)
    {
        dbf::TableDef def;
        def.fields = {dbf::CharField("ABREV", 10), dbf::CharField("NIVEL", 5), dbf::CharField("CURSO", 3)};
        ASSERT_TRUE(dm->Engine().CreateTable(dm->ExchangeFolder, "MatIB.dbf", def));
        dbf::Cursor c(dm->Engine(), dm->ExchangeFolder, "MatIB.dbf");
        ASSERT_TRUE(c.Open());
        for (const auto& r : rows) {
            c.Append();
            c.FieldByName("ABREV").SetAsString(r[0]);
            c.FieldByName("NIVEL").SetAsString(r[1]);
            c.FieldByName("CURSO").SetAsString(r[2]);
            ASSERT_TRUE(c.Post());
        }
        // The table is closed before the frame is started again, so the new one finds the file
        // complete and not held open here.
        c.Close();
        core.reset();
        Start(0);
    }
    static std::vector<std::string> Abbreviations(Lookup& l)
    {
        std::vector<std::string> out;
        // The abbreviation is the first column of the rows listed.
        for (const auto& row : l.Rows().rows)
            out.push_back(row.front());
        return out;
    }
};

TEST_F(LookupTest, TheGridsOfferTheirLists)
{
    EXPECT_EQ(LookupOf(DataGrid::Asig, "ASIG")->dialog, "wwDBLookupComboDlgNomAsg");
    EXPECT_EQ(LookupOf(DataGrid::AsigProf, "ACTIV")->kind, LookupKind::Activity);
    EXPECT_EQ(LookupOf(DataGrid::Conex, "AULA3")->dialog, "wwDBLookupComboDlgAulas03");
    EXPECT_EQ(LookupOf(DataGrid::AsigDeProf, "PR10")->kind, LookupKind::Teacher);
    EXPECT_EQ(LookupOf(DataGrid::AsigDepart, "ASIG")->kind, LookupKind::DepartSubject);
    // Columns without a list give an empty result, so callers test it before using it.
    EXPECT_FALSE(LookupOf(DataGrid::Asig, "NHORAS"));
    EXPECT_FALSE(LookupOf(DataGrid::NomAsg, "ABREV"));

    // The activity look-up lists the activities only.
    core->ChangePage(DataPage::Asig);
    Lookup activity(*core, *LookupOf(DataGrid::Asig, "ACTIV"));
    activity.Enter();
    std::set<std::string> activities;
    // The expected set is built from the names in use that are marked as activities, independently
    // of the table the look-up reads.
    for (int32_t i = 0; i < m.SubjectNameCount; ++i)
        if (m.SubjectNames[static_cast<size_t>(i)].id != kNone && m.SubjectNames[static_cast<size_t>(i)].ACTIV)
            activities.insert(std::string(TextOf(m.SubjectNames[static_cast<size_t>(i)].ABREV)));
    const std::vector<std::string> listed = Abbreviations(activity);
    // Compared as sets, so neither the order of the list nor a repeated entry matters here.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), activities);
    // The frame's own list table is not filtered by it.
    EXPECT_FALSE(dm->TablaNomAsgList.Filtered());
}

TEST_F(LookupTest, ALevelAndCourseRowFillsThePairOfANewRowWhenItIsPosted)
{
    const struct {
        DataGrid grid;
        const char* field;
        const char* dialog;
        const char* listField;
    } lists[] = {
        {DataGrid::NomAsg, "DENIVEL", "wwDBLookupComboDlgNivCurNiv", "NIVEL"},
        {DataGrid::NomAsg, "DECURSO", "wwDBLookupComboDlgNivCurCur", "CURSO"},
        {DataGrid::AsigDeProf, "NIVEL", "wwDBLookupComboDlgNivCurNiv2", "NIVEL"},
        {DataGrid::AsigDeProf, "CURSO", "wwDBLookupComboDlgNivCurCur2", "CURSO"},
    };
    // Both columns of a pair open the same kind of list and differ only in the dialog and in the
    // list column that belongs to them.
    for (const auto& l : lists) {
        const std::optional<LookupRequest> r = LookupOf(l.grid, l.field);
        ASSERT_TRUE(r) << l.field;
        EXPECT_EQ(r->dialog, l.dialog);
        EXPECT_EQ(r->kind, LookupKind::LevelCourse);
        EXPECT_EQ(r->listField, l.listField);
        EXPECT_TRUE(r->listOnly);
    }

    // A new subject-teacher row keeps the pair in its buffer until its post.
    core->ChangePage(DataPage::AsigProf);
    ASSERT_EQ(core->ActivePage(), DataPage::AsigProf);
    dbf::Cursor& rows = dm->TablaAsigProf;
    ASSERT_TRUE(rows.Append());
    Lookup course(*core, *LookupOf(DataGrid::AsigDeProf, "CURSO"));
    course.Enter();
    const LookupRows list = course.Rows();
    ASSERT_EQ(list.fields, (std::vector<std::string>{"NIVEL", "CURSO"}));
    ASSERT_GT(list.rows.size(), 1u);
    // The list begins with an empty pair, which lets the user clear the level and course. The
    // check for more than one row ensures that the last row is a different entry from this one.
    EXPECT_EQ(list.rows.front(), (std::vector<std::string>{"", ""}));
    const std::vector<std::string>& last = list.rows.back();
    course.CloseUp(std::nullopt); // closed without a choice
    EXPECT_EQ(FieldText(rows, "NIVEL") + "/" + FieldText(rows, "CURSO"), "/");
    // The look-up was opened for the course, yet choosing a row fills the level as well. The row
    // is named by its record number.
    course.CloseUp(list.records.back());
    // The new row is still being inserted, so the choice went into its buffer and nothing has been
    // posted.
    EXPECT_EQ(rows.State(), dbf::CursorState::Insert);
    EXPECT_EQ(FieldText(rows, "NIVEL"), last[0]);
    EXPECT_EQ(FieldText(rows, "CURSO"), last[1]);
    EXPECT_TRUE(host.shown.empty());
    rows.Cancel();
}

TEST_F(LookupTest, WithoutAGroupOrWithoutMatIBEverySubjectNameIsOffered)
{
    const size_t names = static_cast<size_t>(SubjectNamesInUse(m));
    // A line without a group: no buttons, every name.
    core->ChangePage(DataPage::Asig);
    // A row just appended has no group yet, which leaves the look-up no level or course to narrow
    // by.
    dm->TablaAsig.Append();
    Lookup none(*core, *LookupOf(DataGrid::Asig, "ASIG"));
    none.Enter();
    EXPECT_EQ(none.Button1(), "");
    EXPECT_EQ(none.Button2(), "");
    EXPECT_EQ(none.Rows().rows.size(), names);
    dm->TablaAsig.Cancel();

    ASSERT_FALSE(LineWithGroup().empty());
    Lookup subject(*core, *LookupOf(DataGrid::Asig, "ASIG"));
    subject.Enter();
    // The line now has a group, so both buttons get their captions. There is still no MatIB table
    // to read, and the list stays complete.
    EXPECT_EQ(subject.Button1(), "Todo");
    EXPECT_EQ(subject.Button2(), "Niv<-->NivCur");
    EXPECT_FALSE(subject.FromLevelCourseTable());
    EXPECT_EQ(subject.Rows().rows.size(), names);
}

TEST_F(LookupTest, MatIBNarrowsToTheLevelAndCourseOfTheLinesGroup)
{
    const std::string group = LineWithGroup();
    ASSERT_FALSE(group.empty());
    const Resource& g = m.Groups[static_cast<size_t>(FindResourceByName(m, m.Groups, group, -1))];
    // Copied into strings of their own, because the pointers passed on below must stay valid while
    // the table is written.
    const std::string level(TextOf(g.NIVEL(), 6)), course(TextOf(g.CURSO(), 4));
    // Two rows agree with the group in both level and course, one differs in the course and one in
    // the level. Only the first two may be offered.
    MakeMatIB({{"MATA", level.c_str(), course.c_str()},
               {"FISA", level.c_str(), course.c_str()},
               {"OTRA", level.c_str(), "X"},
               {"LEJ", "OTRO", course.c_str()}});
    // The frame has been started again, so the table must be brought back to the line with the
    // group before the look-up is opened.
    ASSERT_EQ(LineWithGroup(), group);
    Lookup subject(*core, *LookupOf(DataGrid::Asig, "ASIG"));
    subject.Enter();
    EXPECT_TRUE(subject.FromLevelCourseTable());
    EXPECT_EQ(subject.Group(), group);
    // Listed by abbreviation, FISA before MATA, although they were written the other way round.
    EXPECT_EQ(Abbreviations(subject), (std::vector<std::string>{"FISA", "MATA"}));
    subject.ShowAll();
    EXPECT_EQ(Abbreviations(subject).size(), 4u);

    // The second button: the names of the level, of its course or of none,
    // then of the course alone, in turns.
    dbf::Cursor& names = dm->TablaNomAsg;
    // The four marks are the right level with no course, with the right course and with another
    // course, and another level with the right course. The first list takes the first two marks;
    // the second takes only the second mark.
    const std::pair<std::string, std::string> marks[] = {{level, ""}, {level, course}, {level, "Z"}, {"OTRO", course}};
    std::vector<std::string> marked;
    names.First();
    for (const auto& [l, c] : marks) {
        marked.push_back(FieldText(names, "ABREV"));
        RowWriter w(names);
        w.Edit();
        w.Text("DENIVEL", l);
        w.Text("DECURSO", c);
        w.Post();
        // The writer is asked once, after the post, whether all its steps went through.
        ASSERT_TRUE(w.ok());
        names.Next();
    }
    subject.ToggleLevelCourse();
    EXPECT_EQ(subject.Tag(), 1);
    EXPECT_FALSE(subject.FromLevelCourseTable());
    std::vector<std::string> listed = Abbreviations(subject);
    // Only the set matters here: the name with another course and the one with another level must
    // both be missing.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), (std::set<std::string>{marked[0], marked[1]}));
    subject.ToggleLevelCourse();
    EXPECT_EQ(subject.Tag(), 0);
    // The second press goes back to tag 0 and drops the name without a course, leaving the one
    // that has both the level and the course of the group.
    EXPECT_EQ(Abbreviations(subject), (std::vector<std::string>{marked[1]}));
}

} // namespace
} // namespace zw::test
