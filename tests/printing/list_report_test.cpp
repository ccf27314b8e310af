#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "model/host.h"
#include "platform/dbf_test_util.h"
#include "printing/data_lists.h"
#include "printing/list_report.h"
#include "printing/print_dispatch.h"
#include "printing/printing_fixture.h"
#include "printing/solution_lists.h"
#include "printing/weekly_report.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"
#include "tables/schema.h"

namespace zw {
namespace {

using test::FixedMeasure;
using test::TableHost;

// The fields of a working table as a list reads them from its file.
std::vector<ListField> FieldsOf(const dbf::TableDef& def)
{
    std::vector<ListField> fields;
    for (const dbf::FieldDef& f : def.fields)
        fields.push_back({f.name, f.name, f.type == dbf::FieldType::Character ? f.width : 10});
    return fields;
}

std::vector<std::string> Names(const std::vector<DataListColumn>& columns)
{
    std::vector<std::string> names;
    for (const DataListColumn& c : columns)
        names.push_back(c.field);
    return names;
}

const DataListColumn& Column(const std::vector<DataListColumn>& columns, const std::string& field)
{
    for (const DataListColumn& c : columns)
        if (c.field == field)
            return c;
    static const DataListColumn none;
    return none;
}

TEST(ListFrame, SheetsAndTheirBands)
{
    EXPECT_DOUBLE_EQ(ListSheetSizeOf({0, 0}).widthMm, 210);
    EXPECT_DOUBLE_EQ(ListSheetSizeOf({0, 0}).heightMm, 297);
    EXPECT_DOUBLE_EQ(ListSheetSizeOf({1, 1}).widthMm, 420);   // A3 on its side
    EXPECT_DOUBLE_EQ(ListSheetSizeOf({1, 1}).heightMm, 297);
    EXPECT_EQ(ListBandWidth({0, 0}), 718);                    // 190 mm
    EXPECT_EQ(ListBandWidth({1, 1}), static_cast<int>(400 / 25.4 * 96));

    // A label is cut at the band's edge, or dropped past it.
    ListLabel l;
    l.left = 700;
    l.width = 40;
    EXPECT_TRUE(ClipToBand(l, 718));
    EXPECT_DOUBLE_EQ(l.width, 18);
    l.left = 718;
    EXPECT_FALSE(ClipToBand(l, 718));
}

TEST(ListFrame, ColumnListsComeFirstAndLabelsJoinAtTheTilde)
{
    std::vector<ListField> fields = {{"N", "N", 10}, {"ID", "ID", 10}, {"ABREV", "ABREV", 10}, {"NOMBRE", "NOMBRE", 80}};
    ApplyColumnList(fields, {{"NOMBRE", 40, "Nombre"}, {"NADA", 3, "x"}, {"ABREV", 0, ""}});
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].name, "NOMBRE");
    EXPECT_EQ(fields[0].width, 40);
    EXPECT_EQ(fields[0].label, "Nombre");
    EXPECT_EQ(fields[1].name, "ABREV");   // keeps its width and label
    EXPECT_EQ(fields[1].width, 10);
    EXPECT_EQ(fields[1].label, "ABREV");
    EXPECT_EQ(fields[2].name, "N");       // the others in their former order
    EXPECT_EQ(fields[3].name, "ID");

    EXPECT_EQ(JoinedLabel("Nivel~CFlex"), "NivelCFlex");
    EXPECT_EQ(JoinedLabel("Sin~Poner"), "SinPoner");
    EXPECT_EQ(JoinedLabel("a~b~c"), "ab~c");
    EXPECT_EQ(JoinedLabel("Nombre"), "Nombre");

    // Rooms stand apart, however the table pads them.
    EXPECT_EQ(JoinedRooms({"AULA1 ", "", " AULA2", "AULA3", "AULA4"}), "AULA1 AULA2 AULA3 AULA4");
    EXPECT_EQ(JoinedRooms({"  ", ""}), "");
}

TEST(ListFrame, RowsFollowTheTablesOrderAndFilterAndLeaveItWhereItWas)
{
    dbf::testing::TempDir dir;
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    dbf::Cursor& rooms = dm.TablaAula;
    ASSERT_TRUE(rooms.Open());
    for (auto [abrev, building, pupils] : {std::tuple{"LAB", "B", 20}, {"AU1", "A", 30}, {"GYM", "", 60}}) {
        ASSERT_TRUE(rooms.Append());
        rooms.FieldByName("ABREV").SetAsString(abrev);
        rooms.FieldByName("EDIFICIO").SetAsString(building);
        rooms.FieldByName("MAXALUM").SetAsInteger(pupils);
        ASSERT_TRUE(rooms.Post());
    }
    ASSERT_TRUE(rooms.SetIndex("ABREV"));
    ASSERT_TRUE(rooms.SetFilter(dbf::Predicate::Not(dbf::Predicate::IsNull("EDIFICIO"))));
    rooms.SetFiltered(true);
    ASSERT_TRUE(rooms.Last());
    const std::int64_t current = rooms.RecNo();

    const ListRows rows = ReadListRows(rooms, {"ABREV", "MAXALUM", "NOTHING"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"AU1", "30", ""}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"LAB", "20", ""}));
    EXPECT_EQ(rooms.RecNo(), current);

    // The fields as the file has them: a number is 10 wide.
    const std::vector<ListField> fields = TableListFields(rooms);
    ASSERT_GE(fields.size(), 6u);
    EXPECT_EQ(fields[2].name, "ABREV");
    EXPECT_EQ(fields[2].width, 10);
    EXPECT_EQ(fields[0].name, "N");
    EXPECT_EQ(fields[0].width, 10);
}

TEST(DataLists, ThePlaceChoosesTheList)
{
    PrintPlace p;
    p.frame = WorkingFrame::Data;
    p.dataPage = "TabProfes";
    EXPECT_EQ(DataListOf(p), DataListKind::Teachers);
    p.errorsGridFocused = true;
    EXPECT_EQ(DataListOf(p), DataListKind::Errors);
    p.incidencesActive = true;   // the incidences window wins over the focus
    EXPECT_EQ(DataListOf(p), DataListKind::Incidences);
    p = {};
    p.frame = WorkingFrame::Data;
    for (auto [page, kind] : {std::pair{"TabNomAsg", DataListKind::SubjectNames}, {"TabAsig", DataListKind::SubjectLines},
                              {"TabGrupos", DataListKind::Groups}, {"TabAulas", DataListKind::Rooms},
                              {"TabAsigProf", DataListKind::TeacherSubjects}}) {
        p.dataPage = page;
        EXPECT_EQ(DataListOf(p), kind) << page;
    }
    p.dataPage = "TabConex";
    EXPECT_FALSE(DataListOf(p));
    p.frame = WorkingFrame::Solution;
    p.dataPage = "TabProfes";
    EXPECT_FALSE(DataListOf(p));
}

TEST(DataLists, SubjectLinesShowOneRoomWithoutAlternativeRoomsAndJoinTheirTitles)
{
    TableHost host;
    std::vector<ListField> fields = FieldsOf(AsigDefinition());
    // The data-entry grid's list: widths and titles of the frame.
    ApplyColumnList(fields, {{"N", 4, "N\xBA"}, {"MARCA", 5, "Marca"}, {"NALUM", 4, "N\xBA~Alum"},
                             {"NIVELCON", 4, "Nivel~CFlex"}, {"NCONFLEX", 4, "Conex~Flex"}});
    const std::vector<DataListColumn> off = DataListColumns(DataListKind::SubjectLines, fields, false, host);
    const std::vector<std::string> names = Names(off);
    for (const char* gone : {"AULA1", "AULA2", "AULA3", "AULA4", "PREF", "ID", "N2", "PROFN", "GRUPN", "AULAN",
                             "CUAD1", "CUAD2"})
        EXPECT_EQ(std::count(names.begin(), names.end(), gone), 0) << gone;
    EXPECT_EQ(names.front(), "N");
    EXPECT_EQ(names[1], "MARCA");
    EXPECT_EQ(Column(off, "AULA0").title, "Aula1");
    EXPECT_EQ(Column(off, "NIVELCON").title, "Nivel~CFlex");  // its label, to print on two lines
    EXPECT_EQ(Column(off, "NALUM").title, "Alum");            // the list's own title
    EXPECT_EQ(Column(off, "NCONFLEX").title, "Conex~Flex");   // two words, two lines
    EXPECT_EQ(Column(off, "SESICON").title, "Sesiones~Con");
    EXPECT_EQ(Column(off, "EDIFICIO").width, 3);              // one character, at least three

    const std::vector<DataListColumn> on = DataListColumns(DataListKind::SubjectLines, fields, true, host);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Column(on, "AULA" + std::to_string(i)).title, "Aula" + std::to_string(i + 1));

    // Translated keys are taken as the language gives them.
    host.texts = {{"SConex", "Conn"}, {"SFlex", "Flx"}, {"SAula", "Room"}};
    const std::vector<DataListColumn> english = DataListColumns(DataListKind::SubjectLines, fields, false, host);
    EXPECT_EQ(Column(english, "NCONFLEX").title, "Conn~Flx");
    EXPECT_EQ(Column(english, "AULA0").title, "Room1");
}

TEST(DataLists, ResourceListsTakeTheirOwnColumnListsAndWidths)
{
    Host& host = Host::Null();
    struct Case {
        DataListKind kind;
        dbf::TableDef def;
        std::vector<std::string> columns;
    };
    const Case cases[] = {
        {DataListKind::Teachers, ProfDefinition(), {"ABREV", "NOMBRE", "MAXHDIA", "MINHDIA", "DEPART", "EMAIL"}},
        {DataListKind::Groups, GrupDefinition(),
         {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO", "MAXALUM", "DESCRIP", "TUTOR", "BANDAH"}},
        {DataListKind::Rooms, AulaDefinition(), {"ABREV", "NOMBRE", "MAXALUM", "EDIFICIO"}},
    };
    for (const Case& c : cases) {
        std::vector<ListField> fields = FieldsOf(c.def);
        ApplyColumnList(fields, DataListColumnList(c.kind));
        const std::vector<DataListColumn> columns = DataListColumns(c.kind, fields, false, host);
        EXPECT_EQ(Names(columns), c.columns);
        EXPECT_EQ(Column(columns, "ABREV").width, 12);        // whatever the column list says
        EXPECT_EQ(Column(columns, "ABREV").title, "Abrev");
    }
    std::vector<ListField> groups = FieldsOf(GrupDefinition());
    ApplyColumnList(groups, DataListColumnList(DataListKind::Groups));
    const std::vector<DataListColumn> g = DataListColumns(DataListKind::Groups, groups, false, host);
    EXPECT_EQ(Column(g, "NIVEL").width, 7);
    EXPECT_EQ(Column(g, "BANDAH").width, 3);
    EXPECT_EQ(Column(g, "TURNO").title, "Turno");
    EXPECT_EQ(Column(g, "DESCRIP").title, "DESCRIP");           // no list names it: the field's name
    std::vector<ListField> rooms = FieldsOf(AulaDefinition());
    ApplyColumnList(rooms, DataListColumnList(DataListKind::Rooms));
    EXPECT_EQ(Column(DataListColumns(DataListKind::Rooms, rooms, false, host), "EDIFICIO").width, 3);

    // The teachers' subjects keep NIVEL at its own width.
    std::vector<ListField> rows = FieldsOf(AsigProfDefinition());
    ApplyColumnList(rows, {{"N", 3, ""}, {"ASIG", 12, ""}, {"NIVEL", 5, "Nivel"}});
    const std::vector<DataListColumn> t = DataListColumns(DataListKind::TeacherSubjects, rows, false, host);
    EXPECT_EQ(Column(t, "NIVEL").width, 5);
    EXPECT_EQ(Column(t, "N").width, 3);
    EXPECT_EQ(Names(t).back(), "NGR10");
}

TEST(DataLists, ColumnsStandSideBySideFromFivePixels)
{
    FixedMeasure measure;
    const std::vector<DataListColumn> columns = {{"ABREV", "Abrev", 12}, {"NOMBRE", "Nombre", 40}};
    const ListLayout layout = DataListLayout(DataListKind::Rooms, columns, MakeFont("Arial", 8), measure, Host::Null());
    EXPECT_EQ(layout.title, "Lista de aulas");
    ASSERT_EQ(layout.columns.size(), 2u);
    // "O" is 8 wide: a character is 6.
    EXPECT_DOUBLE_EQ(layout.columns[0].title.left, 5);
    EXPECT_DOUBLE_EQ(layout.columns[0].title.width, 72);
    EXPECT_DOUBLE_EQ(layout.columns[1].title.left, 77);
    EXPECT_DOUBLE_EQ(layout.columns[1].data.left, 77);
    EXPECT_DOUBLE_EQ(layout.columns[1].data.width, 240);
    EXPECT_DOUBLE_EQ(layout.columns[0].title.top, 99 - 16 - 2);
    EXPECT_DOUBLE_EQ(layout.columns[0].data.top, 2);
}

// Titles side by side never run into one another: each ends a blank (8
// here) before the next begins, a column widening for its title when it
// must. A title as wide as its column less the blank keeps the column; one
// wider widens it.
TEST(DataLists, EachTitleEndsABlankBeforeTheNext)
{
    FixedMeasure measure;                 // "O" 8 wide: a character is 6; a blank 8
    const std::vector<DataListColumn> columns = {
        {"CURSO", "Curso", 4}, {"PR1", "Prof.1", 10}, {"NGR1", "Num~grupos", 3}, {"PR2", "Prof.2", 10},
        {"NGR2", "Num~grupos", 3}, {"A1", "AB", 4}, {"A2", "ABC", 4}, {"N2", "N2", 3}};
    const ListLayout layout =
        DataListLayout(DataListKind::TeacherSubjects, columns, MakeFont("Arial", 8), measure, Host::Null());
    ASSERT_EQ(layout.columns.size(), columns.size());
    for (size_t i = 0; i + 1 < layout.columns.size(); ++i) {
        const ListLabel& title = layout.columns[i].title;
        double widest = 0;
        for (size_t at = 0; at <= title.text.size();) {
            size_t end = title.text.find("\r\n", at);
            if (end == std::string::npos)
                end = title.text.size();
            widest = std::max(widest, measure.Width(title.font, title.text.substr(at, end - at)));
            at = end + 2;
        }
        EXPECT_GE(layout.columns[i + 1].title.left - (title.left + widest), 8) << title.text;
        EXPECT_DOUBLE_EQ(layout.columns[i].data.width, title.width) << title.text;
    }
    EXPECT_DOUBLE_EQ(layout.columns[1].title.width, 60);    // "Prof.1" in 10 characters
    EXPECT_DOUBLE_EQ(layout.columns[5].title.width, 24);    // "AB": 16 and the blank, 24
    EXPECT_DOUBLE_EQ(layout.columns[6].title.width, 32);    // "ABC": 24 and the blank
}

TEST(SessionLists, ThePageChoosesTheListAndTheTitlesFollowTheLanguage)
{
    EXPECT_EQ(SessionListPage("TabColocadas", "TabFijas"), "colocadas");
    EXPECT_EQ(SessionListPage("TabOtros", "TabFijas"), "fijas");
    EXPECT_EQ(SessionListPage("TabComent", "TabLibres"), "libres");
    EXPECT_EQ(SessionListPage("TabOtros", "TabInfHorProf"), "");
    ASSERT_TRUE(SessionListOf("libres"));
    EXPECT_EQ(SessionListOf("libres")->table, "TablaReasig");
    EXPECT_FALSE(SessionListOf("infoprof"));

    TableHost host;
    const ListLayout layout = SessionListLayout(*SessionListOf("colocadas"), MakeFont("Arial", 8), host);
    EXPECT_EQ(layout.title, "Sesiones colocadas");
    ASSERT_EQ(layout.columns.size(), 14u);
    EXPECT_EQ(layout.columns[3].field, "PROFR");
    EXPECT_EQ(layout.columns[3].title.text, "Prof. Reasig");
    EXPECT_TRUE(layout.columns[3].title.wrap);
    EXPECT_EQ(layout.columns[11].title.text, "ConFlex");
    EXPECT_EQ(layout.columns[13].field, "DIAHORA");
    EXPECT_LE(layout.columns[13].data.left + layout.columns[13].data.width, 718);
    EXPECT_GE(layout.columns[13].data.width, 71);

    host.texts = {{"SProf", "Teacher"}, {"SReasig", "reassigned"}};
    EXPECT_EQ(SessionListLayout(*SessionListOf("fijas"), MakeFont("Arial", 8), host).columns[3].title.text,
              "Teacher reassigned");
}

// The day and period is as wide as its longest text: the room comes from
// the reassigned columns, and every row stands clear of the heading's line.
TEST(SessionLists, TheDayAndPeriodTakesItsRoomFromTheReassignedColumns)
{
    TableHost host;
    const SessionListInfo list = *SessionListOf("colocadas");
    const FontRecord font = MakeFont("Arial", 8);
    struct Case {
        double band, dayHour;
        double cut;                       // what each reassigned column gives up
    };
    // A4 upright (718) and on its side (1047); a day and period of 85 pixels
    // ("MIERCOLES (10)") needs 89, 25 more than the 64 left at 654.
    for (const Case& c : {Case{718, 85, 9}, Case{718, 0, 3}, Case{1047, 85, 0}, Case{718, 400, 20}}) {
        const ListLayout layout = SessionListLayout(list, font, host, c.band, c.dayHour);
        ASSERT_EQ(layout.columns.size(), 14u);
        const ListColumn& day = layout.columns[13];
        EXPECT_LE(day.data.left + day.data.width, c.band) << c.band << " " << c.dayHour;
        EXPECT_DOUBLE_EQ(day.data.left, 654 - 3 * c.cut) << c.band << " " << c.dayHour;
        if (c.cut < 20) {                 // the whole text fits
            EXPECT_GE(day.data.width, c.dayHour + 4);
        }
        EXPECT_LE(day.title.left + day.title.width, c.band);
        for (size_t i : {3u, 5u, 7u}) {
            EXPECT_DOUBLE_EQ(layout.columns[i].data.width, 55 - c.cut) << i;
            EXPECT_GE(layout.columns[i].data.width, 35);
        }
        // Every column keeps its order and stands clear of the next.
        for (size_t i = 0; i + 1 < layout.columns.size(); ++i)
            EXPECT_LE(layout.columns[i].data.left, layout.columns[i + 1].data.left) << i;
        for (const ListColumn& col : layout.columns) {
            EXPECT_GE(col.data.top, 2) << col.field;
            EXPECT_LE(col.data.top + col.data.height, layout.detailHeight) << col.field;
        }
    }
}

TEST(ListHeadings, AHeadingBreaksOnTwoLinesAndNeverLosesAPart)
{
    FixedMeasure measure;                 // 8 pixels a character
    const FontRecord font = MakeFont("Arial", 8);
    struct Case {
        const char* text;
        double width;
        const char* heading;
        double needed;
    };
    const Case cases[] = {
        {"Abrev", 40, "Abrev", 40},                        // fits as it is
        {"Nivel~CFlex", 200, "Nivel\r\nCFlex", 40},        // the "~" breaks it whatever the room
        {"a~b~c", 200, "a\r\nb c", 24},
        {"2\xBA" "ESOA-12", 32, "2\xBA" "ESO\r\nA-12", 40},     // the narrowest two lines
        {"1\xBA BACH-A", 48, "1\xBA\r\nBACH-A", 48},      // at a mark when that is no wider
        {"Numgrupos", 24, "Numgr\r\nupos", 40},
        {"X", 2, "X", 8},
    };
    for (const Case& c : cases) {
        double needed = 0;
        EXPECT_EQ(TwoLineHeading(measure, font, c.text, c.width, needed), c.heading) << c.text;
        EXPECT_DOUBLE_EQ(needed, c.needed) << c.text;
    }
    // Between words only: a single word stays whole, however narrow its column.
    const Case betweenWords[] = {
        {"Horas", 16, "Horas", 40},
        {"Nivel~CFlex", 200, "Nivel\r\nCFlex", 40},
        {"Sesiones Con", 40, "Sesiones\r\nCon", 64},
        {"1\xBA BACH-A", 24, "1\xBA\r\nBACH-A", 48},
    };
    for (const Case& c : betweenWords) {
        double needed = 0;
        EXPECT_EQ(TwoLineHeading(measure, font, c.text, c.width, needed, HeadingBreak::BetweenWords), c.heading)
            << c.text;
        EXPECT_DOUBLE_EQ(needed, c.needed) << c.text;
    }
}

// A data list's titles are never shrunk or cut: a narrow column breaks its
// title on two lines and widens when even that is too wide; a column that
// does not fit the band is left out whole, and the list says which.
TEST(DataLists, TitlesReadWholeAndColumnsPastTheBandAreLeftOutWhole)
{
    FixedMeasure measure;                 // "O" 8 wide: a character is 6; lines 16 high
    TableHost host;
    const std::vector<DataListColumn> columns = {
        {"ABREV", "Abrev", 12}, {"NUMGRU", "Num grupos", 3}, {"NIVELCON", "Nivel~CFlex", 4}, {"EMAIL", "EMAIL", 100}};
    ListLayout layout = DataListLayout(DataListKind::Teachers, columns, MakeFont("Arial", 8), measure, host);
    ASSERT_EQ(layout.columns.size(), 4u);
    const ListColumn& abrev = layout.columns[0];
    EXPECT_EQ(abrev.title.text, "Abrev");
    EXPECT_DOUBLE_EQ(abrev.title.top, 99 - 16 - 2);
    EXPECT_DOUBLE_EQ(abrev.title.width, 72);
    const ListColumn& groups = layout.columns[1];         // 18 wide: "Num" and "grupos" need 48 and a blank
    EXPECT_EQ(groups.title.text, "Num\r\ngrupos");
    EXPECT_DOUBLE_EQ(groups.title.left, 77);
    EXPECT_DOUBLE_EQ(groups.title.width, 56);
    EXPECT_DOUBLE_EQ(groups.data.width, 56);
    EXPECT_DOUBLE_EQ(groups.title.top, 99 - 32 - 2);
    EXPECT_DOUBLE_EQ(groups.title.height, 32);
    EXPECT_DOUBLE_EQ(groups.data.height, 16);
    const ListColumn& level = layout.columns[2];          // 24 wide: "Nivel" and "CFlex" need 40 and a blank
    EXPECT_EQ(level.title.text, "Nivel\r\nCFlex");
    EXPECT_DOUBLE_EQ(level.title.left, 133);
    EXPECT_DOUBLE_EQ(level.title.width, 48);
    EXPECT_DOUBLE_EQ(layout.columns[3].title.left, 181);

    // On a band of 718 the e-mail (600 wide from 181) does not fit: it goes whole.
    ListLayout upright = layout;
    const std::vector<std::string> left = LeaveOutColumnsPastBand(upright, 718);
    EXPECT_EQ(left, std::vector<std::string>{"EMAIL"});
    ASSERT_EQ(upright.columns.size(), 3u);
    EXPECT_EQ(upright.columns.back().field, "NIVELCON");
    EXPECT_EQ(LeftOutColumnsNote(left, host), "Columnas que no caben en la hoja: EMAIL");
    EXPECT_EQ(LeftOutColumnsNote({"Nivel CFlex", "EMAIL"}, host),
              "Columnas que no caben en la hoja: Nivel CFlex, EMAIL");
    EXPECT_EQ(LeftOutColumnsNote({}, host), "");
    // Exactly at the band's edge a column stays; a pixel past it, it goes.
    ListLayout edge = layout;
    EXPECT_TRUE(LeaveOutColumnsPastBand(edge, 781).empty());
    EXPECT_EQ(LeaveOutColumnsPastBand(edge, 780), std::vector<std::string>{"EMAIL"});
    // The first column stays even when the band cannot hold it.
    ListLayout narrow = layout;
    EXPECT_EQ(LeaveOutColumnsPastBand(narrow, 50), (std::vector<std::string>{"Num grupos", "Nivel CFlex", "EMAIL"}));
    ASSERT_EQ(narrow.columns.size(), 1u);
    EXPECT_EQ(narrow.columns[0].field, "ABREV");
}

// The day-and-period columns of an availability list.
std::vector<const ListColumn*> DayColumns(const ListLayout& layout)
{
    std::vector<const ListColumn*> out;
    for (size_t i = 3; i < layout.columns.size(); ++i)
        out.push_back(&layout.columns[i]);
    return out;
}

TEST(ResourceLists, AvailabilityTakesTheDaysAndPeriodsInUse)
{
    FixedMeasure measure;
    // Before the day-and-period columns: 5 pixels, then 4, 14 and 20 "O".
    constexpr double kBefore = 5 + (4 + 14 + 20) * 8;
    for (auto [days, periods, columns] : {std::tuple{5, 6, 30}, {7, 20, 140}, {1, 1, 1}}) {
        test::PrintingSchool s(days, periods);
        // A band with room for 8 pixels a column only: the headings as small
        // as they must be.
        const ListLayout layout = ResourceListLayout(ResourceListKind::TeacherAvailability,
                                               ResourceListFields(ResourceListKind::TeacherAvailability), s.m,
                                               MakeFont("Arial", 8), measure, Host::Null(), kBefore + columns * 8);
        const std::vector<const ListColumn*> day = DayColumns(layout);
        ASSERT_EQ(static_cast<int>(day.size()), columns) << days << " x " << periods;
        EXPECT_DOUBLE_EQ(day.front()->title.left, kBefore);
        for (size_t i = 1; i < day.size(); ++i)
            EXPECT_DOUBLE_EQ(day[i]->title.left - day[i - 1]->title.left, 8);
        EXPECT_TRUE(layout.lineUnderDetail);
        if (days == 5) {
            EXPECT_EQ(day.front()->field, "L1");
            EXPECT_EQ(day.back()->field, "V6");
            EXPECT_EQ(day[6]->field, "M1");
            // The day's name over period 1, cut to its six periods' 46 pixels.
            EXPECT_EQ(day[6]->title.text, "MART\x85\r\n1");
            EXPECT_DOUBLE_EQ(day[6]->title.width, 100);
            EXPECT_EQ(day[7]->title.text, "2");
            EXPECT_DOUBLE_EQ(day[7]->title.width, 10);
            EXPECT_EQ(day[7]->data.font.size, 6);
            EXPECT_EQ(day[7]->title.font.size, 4);      // "6" is 8 pixels wide here

            // With room: as large as the marks, as far apart as the numbers
            // and the day names need.
            const ListLayout wide = ResourceListLayout(ResourceListKind::TeacherAvailability,
                                                 ResourceListFields(ResourceListKind::TeacherAvailability), s.m,
                                                 MakeFont("Arial", 8), measure, Host::Null(), 2000);
            const std::vector<const ListColumn*> spread = DayColumns(wide);
            ASSERT_EQ(spread.size(), 30u);
            const double pitch = spread[1]->title.left - spread[0]->title.left;
            EXPECT_DOUBLE_EQ(pitch, std::ceil((9 * 8 + 4) / 6.0));   // MIERCOLES over six periods
            EXPECT_EQ(spread[7]->title.font.size, spread[7]->data.font.size);
            EXPECT_EQ(spread[12]->title.text, "MIERCOLES\r\n1");
        }
    }
    // A day's name wider than its periods is cut to them with an ellipsis.
    test::PrintingSchool one(3, 1);
    const ListLayout cut = ResourceListLayout(ResourceListKind::RoomAvailability,
                                        ResourceListFields(ResourceListKind::RoomAvailability), one.m,
                                        MakeFont("Arial", 8), measure, Host::Null(), kBefore + 3 * 8);
    const std::vector<const ListColumn*> days = DayColumns(cut);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[2]->title.text, "\x85\r\n1");   // MIERCOLES in 6 pixels
}

TEST(ResourceLists, NamesAreAtMostTwentyCharactersAndFiguresEight)
{
    FixedMeasure measure;
    test::PrintingSchool s;
    TableHost host;
    host.texts = {{"SNombre", "Name"}};
    const ListLayout report = ResourceListLayout(ResourceListKind::TeacherReport,
                                             ResourceListFields(ResourceListKind::TeacherReport), s.m,
                                             MakeFont("Arial", 8), measure, host);
    ASSERT_EQ(report.columns.size(), 9u);
    EXPECT_FALSE(report.lineUnderDetail);
    EXPECT_DOUBLE_EQ(report.columns[0].title.width, 5 * 8);     // NUM 5
    EXPECT_DOUBLE_EQ(report.columns[2].title.width, 20 * 8);    // NOMPROF 50, at most 20
    EXPECT_EQ(report.columns[2].title.text, "Name");
    for (size_t i = 3; i < report.columns.size(); ++i)
        EXPECT_DOUBLE_EQ(report.columns[i].data.width, 8 * 8) << report.columns[i].field;
    EXPECT_EQ(report.columns[4].title.text, "SinPoner");
    // A title too wide for its column in the report's font goes on two lines
    // at its "~", the column as wide as they need where the band has room;
    // where it has not, on one line (fitted smaller when it is printed).
    EXPECT_EQ(report.columns[7].title.text, "Horas\r\nDisponibles");
    EXPECT_DOUBLE_EQ(report.columns[7].title.width, 11 * 8 + 2);
    EXPECT_DOUBLE_EQ(report.columns[7].title.top, 100 - 2 * 16 - 2);
    EXPECT_DOUBLE_EQ(report.columns[8].title.left, report.columns[7].title.left + 11 * 8 + 2);
    const ListLayout narrow = ResourceListLayout(ResourceListKind::TeacherReport,
                                                 ResourceListFields(ResourceListKind::TeacherReport), s.m,
                                                 MakeFont("Arial", 8), measure, host, 5 + (5 + 14 + 20 + 6 * 8) * 8);
    EXPECT_EQ(narrow.columns[7].title.text, "HorasDisponibles");
    EXPECT_DOUBLE_EQ(narrow.columns[7].title.width, 8 * 8);

    const ListLayout rooms = ResourceListLayout(ResourceListKind::RoomAvailability,
                                            ResourceListFields(ResourceListKind::RoomAvailability), s.m,
                                            MakeFont("Arial", 8), measure, host);
    EXPECT_EQ(rooms.columns[1].field, "AULA");
    EXPECT_DOUBLE_EQ(rooms.columns[2].title.width, 20 * 8);     // NOMAULA 30, at most 20
    EXPECT_EQ(rooms.font.size, 8);
    EXPECT_EQ(std::string(FaceName(rooms.font)), "Arial");
}

} // namespace
} // namespace zw
