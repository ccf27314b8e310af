// The connections list and the structure lists read from the working
// tables: which lines each entity lists and in what order, the texts of
// their bands, and the page they give.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "platform/dbf_test_util.h"
#include "printing/printing_fixture.h"
#include "printing/structure_lists.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"

namespace zw {
namespace {

using test::FixedMeasure;
using test::TableHost;
using Fields = std::initializer_list<std::pair<const char*, const char*>>;

// Writes rows into work tables rebuilt in a temporary folder, reads them back as entities with
// their lines, and checks both the entries and the column layouts made to print them. A test fills
// tables through Add, calls ReadConnectionList or ReadStructureList, then compares the texts and
// lines of the entries. The tables must be rebuilt before the first Add, and dir must stay
// declared before dm, which is built on its path. Rows pile up within a test, so a later read also
// sees what earlier steps added.
struct StructureListsTest : ::testing::Test {
    dbf::testing::TempDir dir;
    DataMod dm{dir.path()};
    test::PrintingSchool school;
    TableHost host;

    void SetUp() override { ASSERT_TRUE(RebuildWorkTables(dm)); }

    // Appends one row, opening the table at its first use and leaving it open. The ASSERTs return
    // from Add alone: after a failure the calling test still runs on, with the row missing or
    // unposted.
    void Add(dbf::Cursor& table, Fields fields)
    {
        if (!table.Active()) {
            ASSERT_TRUE(table.Open());
        }
        ASSERT_TRUE(table.Append());
        for (auto [name, value] : fields)
            ASSERT_TRUE(table.FieldByName(name).SetAsString(value)) << name;
        ASSERT_TRUE(table.Post());
    }
    // The N and ASIG of each line.
    static std::vector<std::string> Numbers(const EntityListEntry& e)
    {
        // Joins the first two columns without a separator, so N "2" and ASIG "LEN" give "2LEN".
        // This suits the connections list only; a structure list has the subject's name in column
        // 0.
        std::vector<std::string> n;
        for (const auto& line : e.lines)
            n.push_back(line[0] + line[1]);
        return n;
    }
};

TEST_F(StructureListsTest, AFlexibleConnectionListsTheLinesOfItsFlexibleNumber)
{
    Model& m = school.m;
    // The index is the connection's number, the same as ABREV in TablaConex. Kinds 1 and 2 must
    // both come out as flexible, while 3 and 9 keep the kind the fixture gave them.
    m.Connections[7].kind = 1;
    m.Connections[8].kind = 2;
    for (const char* n : {"3", "7", "8", "9"})
        Add(dm.TablaConex, {{"ABREV", n}});
    // Connection 7 is flexible and so matches on NCONFLEX; this line has 7 only in NCON and ends
    // up under no entry at all.
    Add(dm.TablaAsig, {{"N", "1"}, {"ASIG", "MAT"}, {"NCON", "7"}, {"AULA0", "A1"}, {"AULA1", "A2"}});
    Add(dm.TablaAsig, {{"N", "2"}, {"ASIG", "LEN"}, {"NCON", "3"}, {"NCONFLEX", "7"}});
    Add(dm.TablaAsig, {{"N", "3"}, {"ASIG", "ING"}, {"NCONFLEX", "7"}, {"NIVELCON", "2"}});
    Add(dm.TablaAsig, {{"N", "4"}, {"ASIG", "FIS"}, {"NCON", "3"}});
    Add(dm.TablaAsig, {{"N", "5"}, {"ASIG", "QUI"}, {"NCONFLEX", "8"}});

    std::vector<EntityListEntry> list;
    ASSERT_TRUE(ReadConnectionList(dm, m, host, list));
    ASSERT_EQ(list.size(), 4u);
    // The escapes are Windows-1252 bytes. A hex escape takes in every hex digit after it, so a
    // text with a letter from a to f next would have to be split into two literals.
    EXPECT_EQ(list[0].texts, (std::vector<std::string>{"Conexi\xF3n n\xBA:", "3"}));
    EXPECT_EQ(Numbers(list[0]), (std::vector<std::string>{"2LEN", "4FIS"}));
    // Flexible: the lines of NCONFLEX 7, not the one of NCON 7; the line of
    // ordinary 3 and flexible 7 is under both.
    EXPECT_EQ(list[1].texts, (std::vector<std::string>{"Conexi\xF3n flexible n\xBA:", "7"}));
    EXPECT_EQ(Numbers(list[1]), (std::vector<std::string>{"2LEN", "3ING"}));
    EXPECT_EQ(list[2].texts[0], "Conexi\xF3n flexible n\xBA:");   // kept from the former grid
    EXPECT_EQ(Numbers(list[2]), (std::vector<std::string>{"5QUI"}));
    EXPECT_TRUE(list[3].lines.empty());      // no line: its band only

    // The columns: N .. SESICON, the first room only.
    FixedMeasure measure;
    const EntityListLayout layout = ConnectionListLayout(MakeFont("Arial", 10), measure, host);
    ASSERT_EQ(layout.columns.size(), 13u);
    EXPECT_EQ(layout.title, "Conexiones");
    EXPECT_TRUE(layout.dateOnly);
    EXPECT_TRUE(layout.columns[0].title.rightAligned);
    EXPECT_TRUE(layout.columns[0].data.rightAligned);
    EXPECT_EQ(layout.columns[4].field, "AULA0");
    EXPECT_EQ(layout.columns[10].title.text, "ConFlex");
    EXPECT_EQ(layout.columns[11].title.text, "NivCon");
    EXPECT_EQ(layout.columns[6].title.text, "N\xBAH");
    EXPECT_EQ(layout.columns[0].title.font.size, 8);
    EXPECT_EQ(layout.entityLabels[0].font.size, 9);
    EXPECT_TRUE(layout.entityLabels[0].font.style & FontBold);
    ASSERT_EQ(list[1].lines[1].size(), 13u);
    // Connection 5 is added after 9 and is expected last, so the entries are not sorted by number.
    // Were 9 still last, its empty lines would make at(0) throw.
    Add(dm.TablaConex, {{"ABREV", "5"}});
    Add(dm.TablaAsig, {{"N", "6"}, {"NCON", "5"}, {"AULA0", "A1"}, {"AULA1", "A2"}});
    ASSERT_TRUE(ReadConnectionList(dm, m, host, list));
    EXPECT_EQ(list.back().lines.at(0)[4], "A1");
    // Every column stands right of the one before.
    for (size_t c = 1; c < layout.columns.size(); ++c)
        EXPECT_GE(layout.columns[c].title.left, layout.columns[c - 1].title.left + layout.columns[c - 1].title.width);
}

TEST_F(StructureListsTest, RoomsListTheLinesOfTheirFirstRoomWithEveryRoomApart)
{
    for (const char* room : {"A1", "A2"})
        Add(dm.TablaAula, {{"ABREV", room}, {"NOMBRE", room == std::string("A1") ? "Aula 1" : "Aula 2"}});
    Add(dm.TablaNomAsg, {{"ABREV", "MAT"}, {"NOMBRE", "Matem\xE1ticas"}});
    // A3, A4 and A5 have no row in TablaAula, yet they must print: the room text joins the line's
    // own five fields, and only AULA0 decides which room lists the line.
    Add(dm.TablaAsig, {{"N", "1"}, {"ASIG", "MAT"}, {"AULA0", "A1"}, {"AULA1", "A2"}, {"AULA2", "A3"},
                       {"AULA3", "A4"}, {"AULA4", "A5"}});
    Add(dm.TablaAsig, {{"N", "2"}, {"ASIG", "XYZ"}, {"AULA0", "A2"}});

    std::vector<EntityListEntry> list;
    ASSERT_TRUE(ReadStructureList(dm, StructureKind::Rooms, "N", list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].texts, (std::vector<std::string>{"A1", "Aula 1"}));
    ASSERT_EQ(list[0].lines.size(), 1u);
    EXPECT_EQ(list[0].lines[0][0], "Matem\xE1ticas");
    EXPECT_EQ(list[0].lines[0][4], "A1 A2 A3 A4 A5");
    // A2 is the second room of the first line: only its own line; a subject
    // not among the subject names prints an empty name.
    ASSERT_EQ(list[1].lines.size(), 1u);
    EXPECT_EQ(list[1].lines[0][0], "");

    FixedMeasure measure;
    const EntityListLayout layout = StructureListLayout(StructureKind::Rooms, MakeFont("Arial", 10), measure, host);
    EXPECT_EQ(layout.title, "Lista de aulas");
    ASSERT_EQ(layout.columns.size(), 13u);
    // The subject's name runs on under "Nº" and "Asig.".
    EXPECT_EQ(layout.columns[0].title.text, "N\xBA");
    EXPECT_EQ(layout.columns[1].title.text, "Asig.");
    EXPECT_EQ(layout.columns[0].data.left + layout.columns[0].data.width,
              layout.columns[1].data.left + layout.columns[1].data.width);
    // Laid out for a wide page: past an A4 upright band, within a landscape one.
    const double right = layout.columns.back().title.left + layout.columns.back().title.width;
    EXPECT_GT(right, ListBandWidth({}));
    EXPECT_LE(right, ListBandWidth({0, 1}));
}

TEST_F(StructureListsTest, TeachersFollowTheGridsOrderAndGroupsPrintTheirFourFields)
{
    // N follows the order of insertion and NOMBRE reverses part of it: by name the list runs ANA,
    // LUIS, ZOE, by N it starts with ZOE. The two reads can thus tell the sort fields apart.
    Add(dm.TablaProf, {{"N", "1"}, {"ABREV", "ZOE"}, {"NOMBRE", "Zoe"}});
    Add(dm.TablaProf, {{"N", "2"}, {"ABREV", "ANA"}, {"NOMBRE", "Ana"}});
    Add(dm.TablaProf, {{"N", "3"}, {"ABREV", "LUIS"}, {"NOMBRE", "Luis"}});
    Add(dm.TablaAsig, {{"N", "1"}, {"ASIG", "MAT"}, {"PROF", "ANA"}, {"GRUP", "1A"}});
    Add(dm.TablaAsig, {{"N", "2"}, {"ASIG", "LEN"}, {"PROF", "ZOE"}});
    Add(dm.TablaAsig, {{"N", "3"}, {"ASIG", "FIS"}, {"PROF", "ANA"}, {"GRUP", "1B"}});
    std::vector<EntityListEntry> list;
    ASSERT_TRUE(ReadStructureList(dm, StructureKind::Teachers, "NOMBRE", list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].texts[0], "ANA");
    EXPECT_EQ(list[1].texts[0], "LUIS");
    EXPECT_EQ(list[2].texts[0], "ZOE");
    ASSERT_EQ(list[0].lines.size(), 2u);
    EXPECT_EQ(list[0].lines[0][2], "1A");
    EXPECT_EQ(list[0].lines[1][2], "1B");
    // A teacher without lines keeps an entry, as a connection does.
    EXPECT_TRUE(list[1].lines.empty());
    ASSERT_TRUE(ReadStructureList(dm, StructureKind::Teachers, "N", list));
    EXPECT_EQ(list[0].texts[0], "ZOE");

    Add(dm.TablaGrup, {{"ABREV", "1A"}, {"TURNO", "M"}, {"NIVEL", "ESO"}, {"CURSO", "1"}, {"GRUPO", "A"}});
    ASSERT_TRUE(ReadStructureList(dm, StructureKind::Groups, "N", list));
    // The vector still held three teachers, so a size of one also shows that a read replaces the
    // old entries. Group 1B, named only in TablaAsig, gets no entry.
    ASSERT_EQ(list.size(), 1u);
    // TURNO, NIVEL, CURSO and GRUPO are joined by two blanks each.
    EXPECT_EQ(list[0].texts, (std::vector<std::string>{"1A", "M  ESO  1  A"}));
    EXPECT_EQ(list[0].lines.size(), 1u);

    // Left unset because StructureKindOfPage fills it; its value is compared only after the call
    // expected to succeed, not after the one for a page without a structure list.
    StructureKind kind;
    EXPECT_TRUE(StructureKindOfPage("TabGrupos", kind));
    EXPECT_EQ(kind, StructureKind::Groups);
    EXPECT_FALSE(StructureKindOfPage("TabAsig", kind));
}

} // namespace
} // namespace zw
