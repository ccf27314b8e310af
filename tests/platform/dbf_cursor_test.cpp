// Cursors over shared in-memory tables: orders, searches, ranges, filters,
// bookmarks, the edit cycle and its events, several cursors on one file.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dbf_test_util.h"

using namespace zw::dbf;
using namespace zw::dbf::testing;

namespace {

// Groups: N, ABREV, TURNO, NIVEL, CURSO, GRUPO, MAXALUM.
const std::vector<std::vector<std::string>> kGroups = {
    {"1", "1A", "M", "ESO", "1", "A", "30"},   {"2", "2B", "M", "ESO", "2", "B", "25"},
    {"3", "1B", "M", "ESO", "1", "B", "28"},   {"4", "BAC1", "T", "BACH", "1", "A", "35"},
    {"5", "O'K", "M", "ESO", "3", "A", "20"},  {"6", "1C", "M", "ESO", "1", "C", "28"},
};

// Gives each test a fresh table of six groups in its own folder, written through a cursor as the
// program would. The rows are posted in the order of kGroups, so that order is the file order
// which the untagged walks and the ties between equal keys rely on.
class DbfGroupTable : public ::testing::Test {
protected:
    // Also called by hand by a test that needs the table anew for several cases; the table must be
    // closed by then, because creating it is refused while a cursor of the same engine has it
    // open.
    void SetUp() override
    {
        engine.SetAlias("Zentas", dir.path());
        TableDef def;
        def.fields = {ShortIntField("N"),    CharField("ABREV", 10), CharField("TURNO", 1),
                      CharField("NIVEL", 5), CharField("CURSO", 3),  CharField("GRUPO", 1),
                      ShortIntField("MAXALUM")};
        // Each index is a tag name, its key expression and whether it runs downwards. TNCG joins
        // four character fields at their full widths, so the key of 1B is "MESO  1  B": NIVEL
        // padded to five characters and CURSO to three.
        def.indexes = {{"N", "N", false},
                       {"ABREV", "ABREV", false},
                       {"TNCG", "TURNO+NIVEL+CURSO+GRUPO", false},
                       {"MAXALUM", "MAXALUM", true}};
        ASSERT_TRUE(engine.CreateTable("Zentas", "Grup", def));
        // The table was created as "Grup" and is opened as "grup.dbf": neither capitals nor the
        // extension matter.
        Cursor c(engine, "Zentas", "grup.dbf");
        ASSERT_TRUE(c.Open());
        const char* names[] = {"N", "ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO", "MAXALUM"};
        for (const auto& row : kGroups) {
            ASSERT_TRUE(c.Append());
            for (std::size_t i = 0; i < row.size(); ++i)
                ASSERT_TRUE(c.FieldByName(names[i]).SetAsString(row[i]));
            ASSERT_TRUE(c.Post()) << c.LastError();
        }
    }

    // Reads the field of each row from First on, stopping when a move fails or the end is reached,
    // so an empty table or range gives an empty list. The cursor is left at the end, not where it
    // was.
    static std::vector<std::string> Walk(Cursor& c, const char* field = "ABREV")
    {
        std::vector<std::string> out;
        for (bool more = c.First(); more && !c.Eof(); more = c.Next())
            out.push_back(c.FieldByName(field).AsString());
        return out;
    }

    // The mirror of Walk, from Last down to the beginning. Comparing it with the reversed forward
    // order shows that both directions agree, rows with equal keys included.
    static std::vector<std::string> WalkBack(Cursor& c)
    {
        std::vector<std::string> out;
        for (bool more = c.Last(); more && !c.Bof(); more = c.Prior())
            out.push_back(c.FieldByName("ABREV").AsString());
        return out;
    }

    // Declared before the engine, so the engine is destroyed first and its folder is still there
    // while it goes.
    TempDir dir;
    Engine engine;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(DbfGroupTable, WalksInTheOrderOfEachTag)
{
    struct Case {
        const char* index;
        Names order;
    };
    // The same six rows under each order. TNCG puts BAC1 last, its TURNO being T, while ordering
    // by NIVEL alone puts it first, BACH coming before ESO. In MAXALUM the two rows with 28 keep
    // their file order, 1B before 1C.
    const Case cases[] = {
        {"", {"1A", "2B", "1B", "BAC1", "O'K", "1C"}},
        {"N", {"1A", "2B", "1B", "BAC1", "O'K", "1C"}},
        {"ABREV", {"1A", "1B", "1C", "2B", "BAC1", "O'K"}},
        {"TNCG", {"1A", "1B", "1C", "2B", "O'K", "BAC1"}},
        {"TURNO+NIVEL+CURSO+GRUPO", {"1A", "1B", "1C", "2B", "O'K", "BAC1"}},
        {"MAXALUM", {"BAC1", "1A", "1B", "1C", "2B", "O'K"}}, // descending; ties in file order
        {"nivel", {"BAC1", "1A", "2B", "1B", "O'K", "1C"}},   // no such tag: the field orders
    };
    Cursor c(engine, "Zentas", "Grup");
    ASSERT_TRUE(c.Open());
    for (const Case& k : cases) {
        ASSERT_TRUE(c.SetIndex(k.index)) << k.index;
        EXPECT_EQ(Walk(c), k.order) << k.index;
        Names back = k.order;
        // Going backwards, ties must be reversed too: under MAXALUM 1C now comes before 1B.
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(WalkBack(c), back) << k.index;
    }
    // An index that is neither a tag nor a field is refused and the last one set stays in force,
    // under the name it was given.
    EXPECT_FALSE(c.SetIndex("NOSUCH"));
    EXPECT_EQ(c.IndexName(), "nivel");
}

// The row stays the same while its place in the order changes with the tag, so a later move starts
// from the new place.
TEST_F(DbfGroupTable, ChangingTheIndexKeepsTheCurrentRow)
{
    Cursor c(engine, "Zentas", "Grup", "N");
    ASSERT_TRUE(c.Open());
    ASSERT_TRUE(c.FindKey("2"));
    for (const char* index : {"ABREV", "TNCG", "MAXALUM", ""}) {
        ASSERT_TRUE(c.SetIndex(index));
        EXPECT_EQ(c.FieldByName("ABREV").AsString(), "2B") << index;
    }
    ASSERT_TRUE(c.SetIndex("ABREV"));
    // Tells a recomputed place from a stale one: after 2B comes BAC1 by ABREV, but 1B by N.
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.FieldByName("ABREV").AsString(), "BAC1");
}

// Exact searches must match the key and leave the cursor alone when they fail; nearest ones go to
// the first key at or after the one asked for, in the direction of the tag.
TEST_F(DbfGroupTable, SeeksExactAndNearestKeys)
{
    struct Case {
        const char* index;
        std::vector<std::string> key;
        bool exact;
        bool found;
        const char* at; // ABREV of the row reached ("" = not moved from 1C)
    };
    // On ABREV the key "1" is no exact match for 1A, but the nearest search stops there. "4.0"
    // finds 4 because numeric keys compare as numbers. On MAXALUM 29 lies between 30 and 28 going
    // down, so the first row with 28 is reached, which is 1B. A TNCG key may be given joined and
    // padded, or as one value per field.
    const Case cases[] = {
        {"ABREV", {"1B"}, true, true, "1B"},
        {"ABREV", {"1"}, true, false, "1C"},
        {"ABREV", {"1"}, false, true, "1A"},
        {"ABREV", {"C"}, false, true, "O'K"},
        {"ABREV", {"Z"}, false, true, "O'K"}, // past the end: the last row
        {"ABREV", {"O'K"}, true, true, "O'K"},
        {"N", {"4"}, true, true, "BAC1"},
        {"N", {"4.0"}, true, true, "BAC1"},
        {"TNCG", {"MESO  1  B"}, true, true, "1B"},
        {"TNCG", {"M", "ESO", "1", "C"}, true, true, "1C"},
        {"TNCG", {"M", "ESO", "2"}, true, true, "2B"}, // leading fields only
        {"TNCG", {"MESO  2"}, false, true, "2B"},
        {"MAXALUM", {"28"}, true, true, "1B"},
        {"MAXALUM", {"29"}, false, true, "1B"}, // descending: the next key down
        {"MAXALUM", {"31"}, true, false, "1C"},
    };
    Cursor c(engine, "Zentas", "Grup");
    ASSERT_TRUE(c.Open());
    for (const Case& k : cases) {
        ASSERT_TRUE(c.SetIndex(k.index));
        // Parks the cursor on 1C before each search. It relies on a change of index keeping the
        // row, so that a failed search is seen to have left the cursor on 1C.
        ASSERT_TRUE(c.SetIndex("ABREV"));
        ASSERT_TRUE(c.FindKey("1C"));
        ASSERT_TRUE(c.SetIndex(k.index));
        const bool found = k.exact ? c.FindKey(k.key) : c.FindNearest(k.key);
        EXPECT_EQ(found, k.found) << k.index << " " << k.key[0];
        EXPECT_EQ(c.FieldByName("ABREV").AsString(), k.at) << k.index << " " << k.key[0];
    }
    ASSERT_TRUE(c.SetIndex(""));
    EXPECT_FALSE(c.FindKey("1A")); // no index, no key search
    EXPECT_FALSE(c.LastError().empty());
}

// Ranges are set on the current tag and include both ends. They narrow the walk and the record
// count alike.
TEST_F(DbfGroupTable, RangesLimitTheRowsOfTheCurrentTag)
{
    struct Case {
        const char* index;
        std::vector<std::string> low, high;
        Names rows;
    };
    // The same leading fields as low and high take every row that begins with them: M, ESO, 1
    // gives 1A, 1B and 1C. On the descending tag the limits are still given as lower and higher
    // value, 25 to 30, and the rows come out downwards.
    const Case cases[] = {
        {"ABREV", {"1A"}, {"1C"}, {"1A", "1B", "1C"}},
        {"ABREV", {"2B"}, {"2B"}, {"2B"}},
        {"ABREV", {"X"}, {"Z"}, {}},
        {"N", {"2"}, {"4"}, {"2B", "1B", "BAC1"}},
        {"TNCG", {"M", "ESO", "1"}, {"M", "ESO", "1"}, {"1A", "1B", "1C"}},
        {"MAXALUM", {"25"}, {"30"}, {"1A", "1B", "1C", "2B"}},
    };
    Cursor c(engine, "Zentas", "Grup");
    ASSERT_TRUE(c.Open());
    // The cursor was opened without an index, so there is no key to limit and the range is
    // refused.
    EXPECT_FALSE(c.SetRange({"1"}, {"2"})); // no tag
    for (const Case& k : cases) {
        ASSERT_TRUE(c.SetIndex(k.index));
        ASSERT_TRUE(c.SetRange(k.low, k.high)) << k.index;
        EXPECT_EQ(Walk(c), k.rows) << k.index << " " << k.low[0];
        EXPECT_EQ(c.RecordCount(), static_cast<int>(k.rows.size())) << k.index;
        // Must undo the range before the next case; the full count of 6 shows that nothing of it
        // remains.
        c.CancelRange();
        EXPECT_EQ(c.RecordCount(), 6);
    }
}

// A bookmark stands for a record of the table, not for a key or a place in an order. It therefore
// serves any cursor on that table, under any tag, until the record is deleted or the table
// emptied.
TEST_F(DbfGroupTable, BookmarksFollowTheirRowAndDieWithIt)
{
    Cursor c(engine, "Zentas", "Grup", "ABREV");
    Cursor other(engine, "Zentas", "GRUP.DBF", "N");
    ASSERT_TRUE(c.Open());
    ASSERT_TRUE(other.Open());
    ASSERT_TRUE(c.FindKey("1B"));
    const Bookmark b = c.GetBookmark();
    EXPECT_TRUE(c.BookmarkValid(b));
    EXPECT_TRUE(other.BookmarkValid(b)); // same table
    // Another tag and another row are chosen first, so going back to the bookmark needs a real
    // move.
    ASSERT_TRUE(c.SetIndex("MAXALUM"));
    ASSERT_TRUE(c.Last());
    ASSERT_TRUE(c.GotoBookmark(b));
    EXPECT_EQ(c.FieldByName("ABREV").AsString(), "1B");

    // Edited rows keep their bookmarks.
    ASSERT_TRUE(c.Edit());
    // Moves the row from the middle of the ABREV order to its end. A bookmark that held the key
    // would now miss it.
    ASSERT_TRUE(c.FieldByName("ABREV").SetAsString("ZZ"));
    ASSERT_TRUE(c.Post());
    ASSERT_TRUE(c.First());
    ASSERT_TRUE(other.GotoBookmark(b));
    EXPECT_EQ(other.FieldByName("ABREV").AsString(), "ZZ");

    // A filtered-out row cannot be reached, but the bookmark stays valid.
    ASSERT_TRUE(c.SetFilterText("GRUPO='A'"));
    c.SetFiltered(true);
    EXPECT_TRUE(c.BookmarkValid(b));
    EXPECT_FALSE(c.GotoBookmark(b));
    c.SetFiltered(false);

    // The other cursor still stands on the bookmarked row from its own GotoBookmark, so that is
    // the row deleted, and the first cursor sees its bookmark die.
    ASSERT_TRUE(other.Delete());
    EXPECT_FALSE(c.BookmarkValid(b));
    EXPECT_FALSE(c.GotoBookmark(b));
    EXPECT_FALSE(c.BookmarkValid(Bookmark{}));

    // Emptying the table must end the bookmarks taken before it, also for a cursor that was closed
    // meanwhile and opens the table again.
    ASSERT_TRUE(c.First());
    const Bookmark first = c.GetBookmark();
    c.Close();
    other.Close();
    ASSERT_TRUE(engine.EmptyTable("Zentas", "grup"));
    ASSERT_TRUE(c.Open());
    EXPECT_FALSE(c.BookmarkValid(first));
}

// Both cursors work on one table in memory, whatever spelling they opened it by: a post through
// one is at once seen, counted and announced by the other, and is in the file without a close.
TEST_F(DbfGroupTable, TwoCursorsShareOneTableAndTheFileKeepsEveryPost)
{
    Cursor a(engine, "Zentas", "Grup", "ABREV");
    Cursor b(engine, "zentas", "GRUP", "N");
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(b.Open());
    int bNotices = 0;
    // Counts what b hears of the writes made through a. One insert and one change are expected,
    // two notices in all; the moves and edit states do not count here.
    b.AddListener([&](const Notification& n) {
        if (n.kind == Notification::Kind::RowInserted || n.kind == Notification::Kind::RowChanged)
            ++bNotices;
    });

    ASSERT_TRUE(a.Append());
    a.FieldByName("N").SetAsInteger(7);
    a.FieldByName("ABREV").SetAsString("0Z");
    ASSERT_TRUE(a.Post());
    EXPECT_EQ(a.FieldByName("ABREV").AsString(), "0Z"); // the new row is current
    EXPECT_EQ(b.RecordCount(), 7);
    // By N the new row, with 7, is last for b, although its ABREV of 0Z puts it first for a.
    ASSERT_TRUE(b.Last());
    EXPECT_EQ(b.FieldByName("ABREV").AsString(), "0Z");

    ASSERT_TRUE(a.FindKey("2B"));
    ASSERT_TRUE(a.Edit());
    a.FieldByName("MAXALUM").SetAsInteger(99);
    ASSERT_TRUE(a.Post());
    ASSERT_TRUE(b.FindKey("2"));
    EXPECT_EQ(b.FieldByName("MAXALUM").AsInteger(), 99);
    EXPECT_EQ(bNotices, 2);

    // The file has it all, without closing anything.
    Engine later;
    later.SetAlias("Zentas", dir.path());
    Cursor c(later, "Zentas", "Grup", "N");
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(c.RecordCount(), 7);
    ASSERT_TRUE(c.FindKey("2"));
    EXPECT_EQ(c.FieldByName("MAXALUM").AsInteger(), 99);
    ASSERT_TRUE(c.FindKey("7"));
    EXPECT_EQ(c.FieldByName("ABREV").AsString(), "0Z");

    // Create and delete need the table closed; emptying does not.
    EXPECT_FALSE(engine.DeleteTable("Zentas", "grup"));
    TableDef def{{CharField("X", 1)}, {}};
    EXPECT_FALSE(engine.CreateTable("Zentas", "GRUP.dbf", def));
    ASSERT_TRUE(engine.EmptyTable("Zentas", "Grup"));
    // Neither cursor is reopened after the emptying: both must see no rows at once, and then the
    // row that b appends.
    EXPECT_EQ(a.RecordCount(), 0);
    EXPECT_TRUE(a.Eof());
    EXPECT_TRUE(b.IsEmpty());
    ASSERT_TRUE(b.Append());
    b.FieldByName("ABREV").SetAsString("NEW");
    ASSERT_TRUE(b.Post());
    EXPECT_EQ(Walk(a), Names{"NEW"});
    a.Close();
    b.Close();
    // Only the cursors of the same engine count as having the table open: the one opened through
    // the second engine has not been closed, and the deletion still succeeds.
    EXPECT_TRUE(engine.DeleteTable("Zentas", "grup"));
    EXPECT_FALSE(engine.TableExists("Zentas", "Grup"));
}

// A walk along ABREV must meet each of the six first rows exactly once, even when its steps change
// the very keys that order it. Following the live order would go wrong: a row moved to the end
// would be met again, and one moved to the start would leave others behind.
TEST_F(DbfGroupTable, WalkingWhileRowsAreEditedVisitsEachRowOnce)
{
    struct Case {
        const char* what;
        std::function<void(Cursor& walker, Cursor& other, int step)> edit;
    };
    const Case cases[] = {
        {"key moved to the end",
         [](Cursor& w, Cursor&, int) {
             ASSERT_TRUE(w.Edit());
             w.FieldByName("ABREV").SetAsString("Z" + w.FieldByName("ABREV").AsString());
             ASSERT_TRUE(w.Post());
         }},
        {"key moved to the start",
         [](Cursor& w, Cursor&, int) {
             ASSERT_TRUE(w.Edit());
             w.FieldByName("ABREV").SetAsString("0" + w.FieldByName("ABREV").AsString());
             ASSERT_TRUE(w.Post());
         }},
        {"edit left pending, posted by the move",
         [](Cursor& w, Cursor&, int) {
             // No Post here: the Next of the loop writes the row before it moves, so the key
             // changes in the middle of the move.
             ASSERT_TRUE(w.Edit());
             w.FieldByName("ABREV").SetAsString("Z" + w.FieldByName("ABREV").AsString());
         }},
        {"another cursor moves every key",
         [](Cursor&, Cursor& o, int step) {
             ASSERT_TRUE(o.First());
             for (int i = 0; i < 6; ++i, o.Next()) {
                 ASSERT_TRUE(o.Edit());
                 // Gives all six rows a new key at each step, a letter that depends on step and
                 // row followed by N. Step 0 writes a1, d2, g3 and so on, step 1 writes h1, k2,
                 // n3. The remainder by 26 keeps the letter within a to z, and N keeps the keys
                 // distinct.
                 o.FieldByName("ABREV").SetAsString(std::string(1, static_cast<char>('a' + (step * 7 + i * 3) % 26)) +
                                                    o.FieldByName("N").AsString());
                 ASSERT_TRUE(o.Post());
             }
         }},
        {"another cursor appends rows",
         [](Cursor&, Cursor& o, int step) {
             // Stops adding after six rows. The walk may reach the rows added at the end, and one
             // more row for each of those would keep it from ending.
             if (step >= 6)
                 return;
             ASSERT_TRUE(o.Append());
             o.FieldByName("N").SetAsInteger(100 + step);
             // Even steps add a row at the end of the order, odd ones at the start, so rows appear
             // both ahead of the walker and behind it.
             o.FieldByName("ABREV").SetAsString(step % 2 ? "00" : "ZZ");
             ASSERT_TRUE(o.Post());
         }},
    };
    for (const Case& k : cases) {
        // The cursors of the previous case have gone out of scope by now, which leaves the table
        // closed and lets it be created again.
        SetUp(); // a fresh table for each case
        Cursor walker(engine, "Zentas", "Grup", "ABREV");
        Cursor other(engine, "Zentas", "Grup", "N");
        ASSERT_TRUE(walker.Open());
        ASSERT_TRUE(other.Open());
        // A multiset, because a row met twice must be counted twice.
        std::multiset<std::int64_t> seen;
        int step = 0;
        for (walker.First(); !walker.Eof(); walker.Next()) {
            const std::int64_t n = walker.FieldByName("N").AsInteger();
            seen.insert(n);
            // Ends a walk that would go round for ever, with a failure instead of a hang.
            ASSERT_LT(seen.size(), 50u) << k.what;
            k.edit(walker, other, step++);
        }
        std::set<std::int64_t> originals;
        // Rows added during the walk have N from 100 up and are left out: whether the walk meets
        // them is not fixed, only that each original is met once.
        for (std::int64_t n : seen)
            if (n <= 6)
                originals.insert(n);
        EXPECT_EQ(originals.size(), 6u) << k.what;
        for (std::int64_t n = 1; n <= 6; ++n)
            EXPECT_EQ(seen.count(n), 1u) << k.what << " row " << n;
        // A new walk sees the rows where their keys now put them.
        const Names order = Walk(walker);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << k.what;
    }
}

// Delete makes the following row current, so the loop calls Next only for a row it keeps; calling
// it after a deletion too would pass over a row. By ABREV it deletes 1A, 1B, 1C and 2B, steps over
// BAC1 and deletes O'K.
TEST_F(DbfGroupTable, DeletingWhileWalkingReachesTheEnd)
{
    Cursor c(engine, "Zentas", "Grup", "ABREV");
    ASSERT_TRUE(c.Open());
    c.First();
    while (!c.Eof()) {
        if (c.FieldByName("NIVEL").AsString() == "ESO")
            ASSERT_TRUE(c.Delete());
        else
            c.Next();
    }
    EXPECT_EQ(Walk(c), Names{"BAC1"});
    // The walk above ended at Eof, yet its last row is still the current one and can be deleted.
    // With no rows left, the cursor is at both ends at once.
    ASSERT_TRUE(c.Delete());
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_TRUE(c.Eof() && c.Bof());
}

// Handlers that return false stop the operation they precede. The call then returns false and
// neither the table nor its file changes.
TEST_F(DbfGroupTable, EventHandlersMayAbortSilently)
{
    Cursor c(engine, "Zentas", "Grup", "N");
    ASSERT_TRUE(c.Open());
    // The bytes of the file before any attempt, to compare after a refused insert: not even its
    // header may have been touched.
    const std::string before = ReadAll(dir.File("Grup.dbf"));

    // A new-record handler fills the new row, or refuses it.
    bool refuse = true;
    c.OnNewRecord = [&](Cursor& cur) {
        if (refuse)
            return false;
        // The row being inserted is not counted until it is posted: with 6 rows this gives 7, the
        // number found after the post.
        cur.FieldByName("N").SetAsInteger(cur.RecordCount() + 1);
        cur.FieldByName("ABREV").SetAsString("NEW");
        return true;
    };
    EXPECT_FALSE(c.Append());
    EXPECT_EQ(c.State(), CursorState::Browse);
    EXPECT_EQ(c.RecordCount(), 6);
    EXPECT_EQ(ReadAll(dir.File("Grup.dbf")), before);
    refuse = false;
    ASSERT_TRUE(c.Insert());
    // Modified stays false, but an explicit Post still writes the row. Only a move treats an
    // untouched insert as one to drop.
    EXPECT_FALSE(c.Modified()); // the handler's values are not the user's edit
    ASSERT_TRUE(c.Post());
    EXPECT_EQ(c.FieldByName("N").AsInteger(), 7);
    EXPECT_EQ(c.FieldByName("ABREV").AsString(), "NEW");

    // An insert the user did not touch is dropped on a move, as in the grids.
    ASSERT_TRUE(c.Append());
    // The handler has filled N and ABREV of the new row, but nobody edited it, so the move
    // discards it and the count stays at 7.
    ASSERT_TRUE(c.First());
    EXPECT_EQ(c.RecordCount(), 7);

    // A before-post handler keeps the row as it was.
    c.BeforePost = [](Cursor& cur) { return cur.FieldByName("ABREV").AsString() != "BAD"; };
    ASSERT_TRUE(c.FindKey("2"));
    ASSERT_TRUE(c.Edit());
    c.FieldByName("ABREV").SetAsString("BAD");
    EXPECT_FALSE(c.Post());
    EXPECT_EQ(c.State(), CursorState::Edit);
    EXPECT_FALSE(c.Next()); // the move posts first, and the post is refused
    c.Cancel();
    EXPECT_EQ(c.FieldByName("ABREV").AsString(), "2B");
    {
        // Reads the file through another engine, with the folder's path in place of an alias, to
        // see that the refused value never got there.
        Engine later;
        Cursor check(later, dir.path(), "grup", "N");
        ASSERT_TRUE(check.Open());
        ASSERT_TRUE(check.FindKey("2"));
        EXPECT_EQ(check.FieldByName("ABREV").AsString(), "2B");
    }

    // A before-delete handler keeps the row.
    c.BeforeDelete = [](Cursor& cur) { return cur.FieldByName("N").AsInteger() != 3; };
    ASSERT_TRUE(c.FindKey("3"));
    EXPECT_FALSE(c.Delete());
    EXPECT_EQ(c.RecordCount(), 7);
    ASSERT_TRUE(c.FindKey("4"));
    EXPECT_TRUE(c.Delete());
    EXPECT_EQ(c.RecordCount(), 6);
    EXPECT_EQ(c.FieldByName("N").AsInteger(), 5); // the next row is current

    // A before-insert handler stops the insert before it starts.
    c.BeforeInsert = [](Cursor&) { return false; };
    EXPECT_FALSE(c.Append());
    EXPECT_EQ(c.State(), CursorState::Browse);
}

// A text that is too long is cut and accepted, while a number that does not fit or does not parse
// is refused and leaves the old value. Writing needs the edit state.
TEST_F(DbfGroupTable, FieldValuesAreCutAndCheckedOnWrite)
{
    Cursor c(engine, "Zentas", "Grup", "N");
    ASSERT_TRUE(c.Open());
    ASSERT_TRUE(c.First());
    EXPECT_FALSE(c.FieldByName("ABREV").SetAsString("X")); // not editing
    // Asking for an unknown field is no error in itself: it gives a field that reports itself as
    // not valid.
    EXPECT_FALSE(c.FieldByName("NOSUCH").Valid());
    ASSERT_TRUE(c.Edit());
    EXPECT_TRUE(c.FieldByName("ABREV").SetAsString("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(c.FieldByName("ABREV").AsString(), "ABCDEFGHIJ"); // the field's width
    // Narrows the field for this cursor below its width in the file, 4 against 10; the field's
    // name is matched whatever its capitals.
    c.SetDeclaredWidth("abrev", 4);
    EXPECT_TRUE(c.FieldByName("ABREV").SetAsString("ABCDEFG"));
    EXPECT_EQ(c.FieldByName("ABREV").AsString(), "ABCD"); // the declared width
    EXPECT_FALSE(c.FieldByName("MAXALUM").SetAsInteger(1234567)); // six characters at most
    EXPECT_FALSE(c.FieldByName("MAXALUM").SetAsString("doce"));
    // Both refused writes left the 30 that row 1 was created with.
    EXPECT_EQ(c.FieldByName("MAXALUM").AsInteger(), 30);
    // Rounded to the nearest whole number, -13, not cut to -12.
    EXPECT_TRUE(c.FieldByName("MAXALUM").SetAsFloat(-12.6));
    EXPECT_EQ(c.FieldByName("MAXALUM").AsInteger(), -13);
    EXPECT_TRUE(c.FieldByName("MAXALUM").Clear());
    EXPECT_TRUE(c.FieldByName("MAXALUM").IsNull());
    EXPECT_EQ(c.FieldByName("MAXALUM").AsString(), "");
    EXPECT_TRUE(c.FieldByName("CURSO").SetAsInteger(12));
    EXPECT_EQ(c.FieldByName("CURSO").AsInteger(), 12); // a text holding digits reads as a number
    ASSERT_TRUE(c.Post());

    // Fields outside the list then count as missing, although the table still has them.
    c.LimitFields({"N", "ABREV"});
    EXPECT_TRUE(c.FieldByName("abrev").Valid());
    EXPECT_FALSE(c.FieldByName("NIVEL").Valid());
}

// A move posts a pending row first, so a listener that calls First in the middle of a post could
// have the row written twice. The count shows it is written once, and afterwards the written row
// is current, not the one the listener moved to.
TEST_F(DbfGroupTable, AListenerThatMovesTheCursorWhileARowIsWrittenGetsItOnce)
{
    Cursor c(engine, "Zentas", "Grup", "N");
    ASSERT_TRUE(c.Open());
    const int before = c.RecordCount();
    // A view that follows the written row moves the cursor as it hears of it.
    c.AddListener([&](const Notification& n) {
        if (n.kind == Notification::Kind::RowInserted || n.kind == Notification::Kind::RowChanged)
            c.First();
    });
    ASSERT_TRUE(c.Append());
    c.FieldByName("N").SetAsInteger(7);
    c.FieldByName("ABREV").SetAsString("0Z");
    ASSERT_TRUE(c.Post());
    EXPECT_EQ(c.RecordCount(), before + 1);
    EXPECT_EQ(c.State(), CursorState::Browse);
    EXPECT_EQ(c.FieldByName("ABREV").AsString(), "0Z");
    // Edits the row just inserted, so the same listener is tried on a change as well as on an
    // insert.
    ASSERT_TRUE(c.Edit());
    c.FieldByName("ABREV").SetAsString("0Y");
    ASSERT_TRUE(c.Post());
    EXPECT_EQ(c.RecordCount(), before + 1);
    EXPECT_EQ(c.FieldByName("ABREV").AsString(), "0Y");
}

// A post that takes its row out of the filter goes in a fixed order: the state change is heard,
// AfterPost runs, and only then does the cursor move to a row that still passes. ReadPosted can go
// back to the posted row later without moving the cursor.
TEST_F(DbfGroupTable, APostedRowThatLeavesTheFilterStaysCurrentUntilItsPostIsHeardAndIsReadAfterwards)
{
    struct Case {
        const char* filter;
        const char* row;
        const char* after; // the row current once the post was heard ("" none)
    };
    // By N the ESO rows are 1A, 2B, 1B, O'K and 1C. The row after the posted one is taken, or the
    // one before it when there is none after: 1C gives O'K. Each case deletes its posted row at
    // the end, which does not alter the neighbours the later cases expect.
    const Case cases[] = {
        {"NIVEL='ESO'", "1A", "2B"},   // the first row shown: the next one follows
        {"NIVEL='ESO'", "1B", "O'K"},  // a later one
        {"NIVEL='ESO'", "1C", "O'K"},  // the last one: the row before it
        {"NIVEL='BACH'", "BAC1", ""},  // the only one: none
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row);
        Cursor c(engine, "Zentas", "Grup", "N");
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.SetFilterText(k.filter));
        c.SetFiltered(true);
        for (c.First(); !c.Eof() && c.FieldByName("ABREV").AsString() != k.row;)
            c.Next();
        ASSERT_EQ(c.FieldByName("ABREV").AsString(), k.row);
        // The record number identifies the row for the rest of the case, whatever the filter
        // hides.
        const std::int64_t posted = c.RecNo();
        // A negative record number means that no row is current; it is shown as a dash instead of
        // reading a field.
        auto at = [&] { return c.RecNo() < 0 ? std::string("-") : c.FieldByName("ABREV").AsString(); };
        std::vector<std::string> heard;
        // Notes the row that is current at each moment a listener is told something. Entering the
        // edit state is passed over, since only a return to Browse marks a finished post.
        c.AddListener([&](const Notification& n) {
            if (n.kind == Notification::Kind::StateChanged && c.State() == CursorState::Browse)
                heard.push_back("posted " + at() + (n.recno == posted ? "" : " (another record)"));
            else if (n.kind == Notification::Kind::RowMoved)
                heard.push_back("moved " + at());
        });
        // A handler reads the posted row and writes it again: both are done
        // on that row, and the cursor moves on only once they are.
        bool writing = false;
        c.AfterPost = [&](Cursor& self) {
            heard.push_back("after " + at());
            if (writing)
                return;
            writing = true;
            ASSERT_TRUE(self.Edit());
            self.FieldByName("MAXALUM").SetAsInteger(99);
            ASSERT_TRUE(self.Post());
            heard.push_back("written " + at());
        };
        ASSERT_TRUE(c.Edit());
        c.FieldByName("NIVEL").SetAsString("FP");
        ASSERT_TRUE(c.Post());
        const std::string row = k.row, after = *k.after ? k.after : "-";
        // The second "posted" and "after" come from the inner post, made inside the first
        // AfterPost. "moved" appears once, at the very end: a move after the inner post would have
        // left the outer handler on another row.
        EXPECT_EQ(heard, (Names{"posted " + row, "after " + row, "posted " + row, "after " + row, "written " + row,
                                "moved " + after}));
        EXPECT_EQ(at(), after);
        EXPECT_EQ(c.State(), CursorState::Browse);
        // Reads the values by record number, since the row can no longer be reached through the
        // filter.
        const std::uint32_t rec = static_cast<std::uint32_t>(posted);
        EXPECT_EQ(c.ValueAt(rec, c.FieldByName("NIVEL").Index()), "FP");
        EXPECT_EQ(c.ValueAt(rec, c.FieldByName("MAXALUM").Index()), "99");

        // Read after the post, the posted row is the one read; the cursor
        // stays where it went, and nobody hears of the read.
        const std::size_t told = heard.size();
        std::string read;
        EXPECT_EQ(c.PostedRecNo(), posted);
        ASSERT_TRUE(c.ReadPosted([&] { read = c.FieldByName("ABREV").AsString() + c.FieldByName("NIVEL").AsString(); }));
        EXPECT_EQ(read, row + "FP");
        EXPECT_EQ(at(), after);
        EXPECT_EQ(heard.size(), told);
        // A deleted posted row is read no more.
        Cursor all(engine, "Zentas", "Grup", "N");
        ASSERT_TRUE(all.Open());
        ASSERT_TRUE(all.GotoRecNo(rec));
        ASSERT_TRUE(all.Delete());
        EXPECT_EQ(c.PostedRecNo(), -1);
        // The callback is not run when there is no posted row left: the text read before is still
        // there.
        EXPECT_FALSE(c.ReadPosted([&] { read.clear(); }));
        EXPECT_EQ(read, row + "FP");
    }
}

// Counts the notices by kind, first for a plain sequence of calls and then with the controls
// disabled.
TEST_F(DbfGroupTable, ListenersHearEveryChangeUnlessControlsAreDisabled)
{
    Cursor c(engine, "Zentas", "Grup", "N");
    ASSERT_TRUE(c.Open());
    std::map<Notification::Kind, int> heard;
    const int id = c.AddListener([&](const Notification& n) { ++heard[n.kind]; });
    ASSERT_TRUE(c.First());
    ASSERT_TRUE(c.Next());
    ASSERT_TRUE(c.Edit());
    c.FieldByName("ABREV").SetAsString("X");
    c.FieldByName("GRUPO").SetAsString("Z");
    ASSERT_TRUE(c.Post());
    // First and Next make two moves, the two fields set make two field changes, and the single
    // Post makes one row change.
    EXPECT_EQ(heard[Notification::Kind::RowMoved], 2);
    EXPECT_EQ(heard[Notification::Kind::FieldChanged], 2);
    EXPECT_EQ(heard[Notification::Kind::RowChanged], 1);
    EXPECT_GE(heard[Notification::Kind::StateChanged], 2);

    heard.clear();
    // Everything done to all six rows until EnableControls goes unheard, and is then made known by
    // a single DataSetChanged.
    c.DisableControls();
    for (c.First(); !c.Eof(); c.Next()) {
        ASSERT_TRUE(c.Edit());
        c.FieldByName("MAXALUM").SetAsInteger(1);
        ASSERT_TRUE(c.Post());
    }
    EXPECT_TRUE(heard.empty());
    c.EnableControls();
    EXPECT_EQ(heard[Notification::Kind::DataSetChanged], 1);
    c.RemoveListener(id);
    heard.clear();
    c.First();
    EXPECT_TRUE(heard.empty());
}

// Aliases, folders and file names are found whatever their capitals, and all spellings of one
// table lead to the same table in memory.
TEST(DbfCursor, AliasesAndFileNamesIgnoreCase)
{
    TempDir dir, other;
    std::filesystem::create_directories(dir.path() + "/Plantillas/General");
    Engine engine;
    // The folder exists as Plantillas/General but the alias names it in small letters. The table
    // must land in the existing folder, keeping the capitals of the file name it was created with.
    engine.SetAlias("ZentasPl", dir.path() + "/plantillas/general");
    TableDef def{{CharField("ABREV", 10)}, {{"ABREV", "ABREV", false}}};
    ASSERT_TRUE(engine.CreateTable("zentaspl", "NomAsgPl.dbf", def));
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/Plantillas/General/NomAsgPl.dbf"));

    Cursor a(engine, "ZENTASPL", "nomasgpl");
    Cursor b(engine, "ZentasPl", "NOMASGPL.DBF", "ABREV");
    ASSERT_TRUE(a.Open()) << a.Path();
    ASSERT_TRUE(b.Open());
    ASSERT_TRUE(a.Append());
    a.FieldByName("ABREV").SetAsString("MAT");
    ASSERT_TRUE(a.Post());
    EXPECT_EQ(b.RecordCount(), 1); // one table in memory for both spellings

    // Re-pointing the alias sends later opens to the new folder.
    engine.SetAlias("ZentasPl", other.path());
    EXPECT_FALSE(engine.TableExists("ZentasPl", "NomAsgPl"));
    Cursor c(engine, "ZentasPl", "NomAsgPl");
    EXPECT_FALSE(c.Open());
    EXPECT_EQ(b.RecordCount(), 1); // open cursors keep their file

    // Byte copies, as the exports make them.
    const std::string copy = other.File("export.dbf");
    // The destination comes first, the source second. The source is still open here, and its copy
    // already holds the posted row.
    ASSERT_TRUE(CopyFileBytes(copy, b.Path()));
    EXPECT_EQ(ReadAll(copy), ReadAll(b.Path()));
    Cursor e(engine, other.path(), "EXPORT");
    ASSERT_TRUE(e.Open());
    EXPECT_EQ(e.RecordCount(), 1);
    // A missing source fails and leaves the existing destination as it was.
    EXPECT_FALSE(CopyFileBytes(copy, other.File("missing.dbf")));
    EXPECT_EQ(ReadAll(copy), ReadAll(b.Path()));
}

// Filters are tried as text and as predicates on six lines, each case giving the N of the rows
// that must pass.
TEST(DbfCursor, FiltersOfTheFormsTheProgramBuilds)
{
    TempDir dir;
    Engine engine;
    TableDef def;
    def.fields = {ShortIntField("N"),     CharField("ASIG", 10),  CharField("PROF", 10),  CharField("GRUP", 10),
                  CharField("AULA0", 10), CharField("AULA1", 10), CharField("AULA2", 10), CharField("AULA3", 10),
                  CharField("AULA4", 10), CharField("NCON", 3),   ShortIntField("AULAN"), LogicalField("MARCA")};
    // Only PROF has a tag, so setting the index to N below orders by the field itself and makes
    // the expected lists run by N.
    def.indexes = {{"PROF", "PROF", false}};
    ASSERT_TRUE(engine.CreateTable(dir.path(), "asig", def));
    Cursor c(engine, dir.path(), "asig", "PROF");
    ASSERT_TRUE(c.Open());
    struct Line {
        int n;
        const char *asig, *prof, *grup;
        std::vector<std::pair<int, const char*>> rooms;
        const char* ncon;
        int aulan;
        bool marca;
    };
    const Line lines[] = {
        {1, "MAT", "P1", "1A", {{0, "A1"}}, "7", 1, false},
        {2, "LEN", "P2", "1B", {{1, "A1"}}, "", 1, false},
        {3, "MAT", "*", "1A", {{0, "A1"}, {1, "A2"}}, "", 29998, false},
        {4, "FIS", "P1", "2B", {{3, "A1"}}, "12", 1, false},
        {5, "MAT", "O'N", "1B", {{0, "A2"}}, "", 2, true},
        {6, "MATE", "P3", "1A", {}, "", 29999, false},
    };
    for (const Line& l : lines) {
        ASSERT_TRUE(c.Append());
        c.FieldByName("N").SetAsInteger(l.n);
        c.FieldByName("ASIG").SetAsString(l.asig);
        c.FieldByName("PROF").SetAsString(l.prof);
        c.FieldByName("GRUP").SetAsString(l.grup);
        // Rooms that a line does not name stay blank, which the tests for empty rooms depend on.
        for (const auto& [slot, room] : l.rooms)
            c.FieldByName("AULA" + std::to_string(slot)).SetAsString(room);
        c.FieldByName("NCON").SetAsString(l.ncon);
        c.FieldByName("AULAN").SetAsInteger(l.aulan);
        c.FieldByName("MARCA").SetAsBoolean(l.marca);
        ASSERT_TRUE(c.Post());
    }
    ASSERT_TRUE(c.SetIndex("N"));
    // Walks the filtered rows from the first and returns their N, so every check sees the filter
    // in force at that moment.
    auto rows = [&]() {
        std::vector<int> out;
        for (c.First(); !c.Eof(); c.Next())
            out.push_back(static_cast<int>(c.FieldByName("N").AsInteger()));
        return out;
    };
    const std::string x = "A1";
    const std::string roomFilter =
        "((AULA0='" + x + "') AND (AULA1='')  AND (AULA2='') AND (AULA3='')  AND (AULA4='')) OR " +
        "((AULA0='') AND (AULA1='" + x + "')  AND (AULA2='') AND (AULA3='')  AND (AULA4='')) OR " +
        "((AULA0='') AND (AULA1='')  AND (AULA2='" + x + "') AND (AULA3='')  AND (AULA4='')) OR " +
        "((AULA0='') AND (AULA1='')  AND (AULA2='') AND (AULA3='" + x + "')  AND (AULA4='')) OR " +
        "((AULA0='') AND (AULA1='')  AND (AULA2='') AND (AULA3='')  AND (AULA4='" + x + "'))";
    struct Case {
        std::string filter;
        std::vector<int> rows;
    };
    // A star alone is plain text, but one after other text matches any ending, so 'MA*' takes MATE
    // too. LIKE 'MAT_' wants exactly one more character, and the padding of MAT does not count as
    // one. Quoted numbers compare as numbers, trailing blanks are ignored, and a blank text equals
    // '' and is null. NOT covers only its bracket: the rows are 4 and 6.
    const Case cases[] = {
        {"PROF='P1'", {1, 4}},
        {"PROF='*'", {3}},
        {"PROF='####'", {}},
        {"GRUP='1A'", {1, 3, 6}},
        {roomFilter, {1, 2, 4}},
        {"AULAN='29998'", {3}},
        {"AULAN = 1", {1, 2, 4}},
        {"AULAN='x'", {}},
        {"NCON='7'", {1}},
        {"NCON = '12 '", {4}},
        {"ASIG='MAT' AND GRUP='1B'", {5}},
        {"asig = 'MA*'", {1, 3, 5, 6}},
        {"ASIG LIKE '%AT%'", {1, 3, 5, 6}},
        {"ASIG LIKE 'MAT_'", {6}},
        {"PROF='O''N'", {5}},
        {"AULA0=''", {2, 4, 6}},
        {"AULA0 IS NULL", {2, 4, 6}},
        {"NOT (ASIG='MAT') AND N > 3", {4, 6}},
        {"'1A' = GRUP OR MARCA='T'", {1, 3, 5, 6}},
        {"N >= 2 AND N <= 3 OR N < 0", {2, 3}},
        {"", {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(c.SetFilterText(k.filter)) << k.filter;
        c.SetFiltered(true);
        EXPECT_EQ(rows(), k.rows) << k.filter;
        // The record count has to follow the filter as well, not the size of the table.
        EXPECT_EQ(c.RecordCount(), static_cast<int>(k.rows.size())) << k.filter;
    }

    // Values reach the filter as values: a quote cannot change it.
    struct ValueCase {
        Predicate p;
        std::vector<int> rows;
    };
    // The second value would let rows through if it were pasted into filter text; as a value it is
    // compared whole and matches none. Ignoring case, "mat" still has to match the whole field, so
    // MATE stays out, unlike with StartsWith.
    const ValueCase values[] = {
        {Predicate::Equals("PROF", "O'N"), {5}},
        {Predicate::Equals("PROF", "x' OR PROF<>'x"), {}},
        {Predicate::Equals("PROF", "*"), {3}},
        {Predicate::Equals("ASIG", "mat").IgnoringCase(), {1, 3, 5}},
        {Predicate::StartsWith("ASIG", "MAT"), {1, 3, 5, 6}},
        {Predicate::Or(Predicate::Equals("PROF", "P1"), Predicate::IsNull("AULA0")), {1, 2, 4, 6}},
    };
    for (const ValueCase& v : values) {
        ASSERT_TRUE(c.SetFilter(v.p));
        EXPECT_EQ(rows(), v.rows) << v.p.ToString();
    }

    // A filter that names no field of the table, or that does not parse,
    // leaves the filter as it was.
    ASSERT_TRUE(c.SetFilterText("PROF='P1'"));
    EXPECT_FALSE(c.SetFilterText("NOSUCH='1'"));
    EXPECT_FALSE(c.SetFilterText("PROF='P1"));
    EXPECT_FALSE(c.SetFilterText("PROF='P1' AND"));
    EXPECT_EQ(rows(), (std::vector<int>{1, 4}));
    c.SetFiltered(false);
    EXPECT_EQ(c.RecordCount(), 6);

    // An edited row that leaves the filter is passed over.
    c.SetFiltered(true);
    ASSERT_TRUE(c.First());
    ASSERT_TRUE(c.Edit());
    c.FieldByName("PROF").SetAsString("P9");
    ASSERT_TRUE(c.Post());
    EXPECT_EQ(c.FieldByName("N").AsInteger(), 4);
    EXPECT_EQ(rows(), (std::vector<int>{4}));
}
