/*
 * Builds solution files and their cell-text companions byte by byte in several older layouts,
 * reads them back with ReadSolutionFile and checks the resulting model. A header letter picks the
 * layout, both when SessionRecord or Companion writes a record and when a test works out which
 * fields must survive. The fixture fills a small school first, because the names in a file resolve
 * against the groups, teachers, rooms and subject lines already loaded. Its Read helper writes the
 * bytes to a temporary directory and loads them from there, so a companion must be on disk before
 * Read is called. Refused files are checked by comparing Snapshot copies of the model taken before
 * and after.
 */
#include "model/legacy_solution.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "model/host.h"
#include "model/school_builder.h"
#include "model/text.h"
#include "platform/dbf_test_util.h"
#include "platform/files.h"

namespace zw {
namespace {

using test::Rec;

// ---- A writer of solution files and their companions -------------------------------------

// One session as an older solution file stores it; cell and length in
// half-slots (the writer halves them for the letters that count periods).
struct Sol {
    // The order matters: tests fill these by position, as subject, group, teacher, chosen teacher,
    // room, chosen room, regroup. Sol{"MAT", "1A", "ANA", "", "AU1"} needs the empty fourth
    // string, or AU1 would become the chosen teacher.
    std::string subject{}, group{}, teacher{}, chosenTeacher{}, room{}, chosenRoom{}, reGroup{}, reTeacher{}, reRoom{};
    // Index of the next session in a ring; a session on its own names itself. The default suits
    // session 0 alone, so a test that adds more sessions sets this to their own index.
    int16_t next = 0;
    uint8_t flags = 0;
    int cell = -1;
    int length = 2;
    int16_t pupils = 25;
    uint8_t kind = 3;
    int16_t connection = 29999, piece = 0, block = 29999, level = 29999, ringOffset = 0, pieces = 1;
    int16_t flexible = 29999;
    uint8_t flexMark = 0, frame = 0;
};

// Lays out one session at the byte offsets of the given letter. Fields without a place in that
// layout are dropped silently, so a test must expect their defaults after reading: letters up to
// '9' lose chosenTeacher, and those before 'B' lose the connection, piece and block.
Rec SessionRecord(char letter, const Sol& s)
{
    // Digits share the first 28 bytes. Below '9' the cell is one byte and counts periods, which
    // gives 33 bytes; '9' stores a two-byte cell in half-slots and so needs 34.
    if (letter < '9' || letter == '9') {
        const bool periods = letter < '9';
        Rec r(periods ? 33 : 34);
        r.Text(0, s.subject).Text(5, s.group).Text(10, s.teacher).Text(15, s.room).Text(20, s.chosenRoom)
            .I16(25, s.next).U8(27, s.flags);
        // Half-slot 4 with length 2 is written as period 2 with length 1, and an unplaced session
        // as 255. Odd half-slots lose their half here, so tests shared by these letters use even
        // cells.
        if (periods)
            r.U8(28, static_cast<uint8_t>(s.cell < 0 ? 255 : s.cell / 2)).U8(29, static_cast<uint8_t>(s.length / 2))
                .I16(30, s.pupils).U8(32, s.kind);
        else
            r.I16(28, static_cast<int16_t>(s.cell)).U8(30, static_cast<uint8_t>(s.length)).I16(31, s.pupils)
                .U8(33, s.kind);
        return r;
    }
    if (letter <= 'C') {
        // The extra byte moves the fields from flags onwards up by one: the kind lies at 38 in the
        // 39-byte 'A' record and at 39 in the longer one, just before the connection at 40.
        const size_t after = letter == 'A' ? 0 : 1;   // the unused byte after next
        Rec r(letter == 'A' ? 39 : 48);
        r.Text(0, s.subject).Text(5, s.group).Text(10, s.teacher).Text(15, s.chosenTeacher).Text(20, s.room)
            .Text(25, s.chosenRoom).I16(30, s.next).U8(32 + after, s.flags).I16(33 + after, static_cast<int16_t>(s.cell))
            .U8(35 + after, static_cast<uint8_t>(s.length)).I16(36 + after, s.pupils).U8(38 + after, s.kind);
        if (letter != 'A')
            r.I16(40, s.connection).I16(42, s.piece).I16(44, s.block);
        return r;
    }
    // The order of these pointers is the order of the names on disk, for both the narrow and the
    // wide layouts below; reordering them would swap fields in the file.
    const std::string* names[9] = {&s.subject, &s.group, &s.teacher, &s.chosenTeacher, &s.room,
                                   &s.chosenRoom, &s.reGroup, &s.reTeacher, &s.reRoom};
    if (letter == 'D' || letter == 'O') {
        // Names take 5 bytes for 'D' and 11 for 'O', and the numbers follow at the same distances
        // from b. That makes b 45 or 99 and the whole record 68 or 122 bytes.
        const size_t w = letter == 'D' ? 5 : 11;
        const size_t b = 9 * w;
        Rec r(b + 23);
        for (size_t k = 0; k < 9; ++k)
            r.Text(k * w, *names[k]);
        r.I16(b + 1, s.next).U8(b + 4, s.flags).I16(b + 5, static_cast<int16_t>(s.cell))
            .U8(b + 7, static_cast<uint8_t>(s.length)).I16(b + 8, s.pupils).U8(b + 11, s.kind).I16(b + 13, s.connection)
            .I16(b + 15, s.piece).I16(b + 17, s.block).U8(b + 20, s.flexMark).I16(b + 21, s.level);
        return r;
    }
    // Remaining letters get the 132-byte record, the one here that carries ringOffset, pieces,
    // flexible and frame. Nine names of 11 bytes end at 99, and the numbers start at 100.
    Rec r(132);
    for (size_t k = 0; k < 9; ++k)
        r.Text(k * 11, *names[k]);
    // Bytes 128 to 130 get the different values 1, 2 and 3, so that reading a neighbouring byte
    // shows up: EveryLayout expects connectionRow to be 2.
    r.I16(100, s.next).U8(102, s.flags).I16(104, static_cast<int16_t>(s.cell)).U8(106, static_cast<uint8_t>(s.length))
        .I16(108, s.pupils).U8(110, s.kind).I16(112, s.connection).I16(114, s.ringOffset).I16(116, s.piece)
        .I16(118, s.pieces).I16(120, s.block).I16(124, s.level).I16(126, s.flexible).U8(128, 1).U8(129, 2)
        .U8(130, 3).U8(131, s.frame);
    return r;
}

std::string Magic(char letter)
{
    std::string magic = "ZENTAS-VS.00E";
    magic[8] = letter;
    return magic;
}

// Joins the header line, the session records and a 1200-byte comment block. The header holds the
// index of the last session, not the count: five sessions give " 4", and an empty list gives "
// -1".
std::string SolutionFile(char letter, const std::vector<Sol>& sessions, std::string_view comment = "Solucion vieja")
{
    std::string bytes = Magic(letter) + " " + std::to_string(static_cast<int>(sessions.size()) - 1) + "\n";
    for (const Sol& s : sessions)
        bytes += SessionRecord(letter, s).Bytes();
    Rec c(1200);
    c.Text(0, comment);
    return bytes + c.Bytes();
}

struct Text {
    int cell = -1;
    std::string teacher, group, room;
    std::vector<std::string> lines;
};

// Writes a companion, whose header gives the number of texts itself, unlike a solution file. A
// count of zero or more overrides the real number, which lets a test announce more records than
// follow; a negative one means the real number.
std::string Companion(char letter, const std::vector<Text>& texts, int count = -1)
{
    std::string bytes = Magic(letter) + " " + std::to_string(count < 0 ? texts.size() : count) + "\n";
    for (const Text& t : texts) {
        const bool periods = letter < '9';
        const size_t names = periods ? 1 : 2;
        // Name widths run the other way from the solution files: 11 bytes up to 'A' and 5 after
        // it. Five text lines of 26 bytes follow the three names, so the later layout uses 2 + 15
        // + 130 = 147 of its 148 bytes.
        const size_t w = letter <= 'A' ? 11 : 5;
        Rec r(letter <= 'A' ? names + 33 + 130 : 148);
        // The cell is stored as given, even in the one-byte form; it is not halved as in
        // SessionRecord. Cell 7 must therefore come back as 7 for every letter.
        if (periods)
            r.U8(0, static_cast<uint8_t>(t.cell < 0 ? 255 : t.cell));
        else
            r.I16(0, static_cast<int16_t>(t.cell));
        r.Text(names, t.teacher).Text(names + w, t.group).Text(names + 2 * w, t.room);
        for (size_t k = 0; k < t.lines.size(); ++k)
            r.Text(names + 3 * w + 26 * k, t.lines[k]);
        bytes += r.Bytes();
    }
    return bytes;
}

// ---- Fixture -------------------------------------------------------------------------

class MessageHost : public Host {
public:
    // Collects the message texts in order and answers IDOK at once, so a test can check that a
    // refusal spoke exactly once. It keeps growing until a test clears it.
    std::vector<std::string> messages;
    int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon) override
    {
        messages.emplace_back(text);
        return IDOK;
    }
};

// Stands in for the data file services and records the lines the reader offers, repeats included,
// so tests can check both their order and which ones were left out.
class PickList : public DataFileServices {
public:
    std::vector<std::string> lines;
    void AddCellTextLine(std::string_view line) override { lines.emplace_back(line); }
};

// What a refused file must leave as it was.
struct Snapshot {
    int32_t last = 0;
    std::vector<Session> sessions;
    std::vector<int32_t> groups, teachers, rooms;
    std::vector<CellText> texts;
    int32_t textCount = 0;
    std::array<char, CommentSize> comment{};
    std::array<char, 32> header{};
    uint8_t exists = 0;
    // What preparing the subject lines rebuilds.
    std::vector<Connection> connections;
    std::vector<SessionPlan> plans;
    std::vector<int32_t> lineKeys;
    uint8_t dataChanged = 0;

    // Copies what it needs from the model, so later reads cannot alter the snapshot. The tables
    // are walked up to their Count, and the occupancy rows of one table are joined into a single
    // vector, which lets the defaulted comparison cover them.
    explicit Snapshot(Model& m)
        : last(m.LastSession), sessions(m.Sessions), texts(m.CellTexts), textCount(m.CellTextCount),
          comment(m.SolutionComment), header(m.FileHeader), exists(m.SolutionExists), connections(m.Connections),
          plans(m.SessionPlans), dataChanged(m.DataChanged)
    {
        // Keeps the four keys of a subject line that preparing the lines may rewrite, so a refused
        // file that prepared them would make the snapshots differ.
        for (int32_t i = 0; i < m.SubjectAssignmentCount; ++i) {
            const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
            lineKeys.insert(lineKeys.end(), {a.subjectName, a.group, a.teacher, a.room});
        }
        for (auto [table, out] : {std::pair{&m.Groups, &groups}, std::pair{&m.Teachers, &teachers}, std::pair{&m.Rooms, &rooms}}) {
            for (int32_t i = 0; i < table->Count; ++i) {
                const auto occ = table->Occupancy(static_cast<size_t>(i));
                out->insert(out->end(), occ.begin(), occ.end());
            }
        }
    }
    bool operator==(const Snapshot&) const = default;
};

struct LegacySolution : ::testing::Test {
    Model m;
    MessageHost host;
    PickList picks;
    dbf::testing::TempDir dir;
    int32_t g1a = 0, g1b = 0, ana = 0, bea = 0, au1 = 0, lab = 0;

    // The order of creation fixes the indices the tests rely on: the MAT line is 0, the LEN line
    // is 1 and the second MAT line is 2.
    void SetUp() override
    {
        test::SchoolBuilder b(m);
        g1a = b.Group("1A");
        g1b = b.Group("1B");
        ana = b.Teacher("ANA");
        bea = b.Teacher("BEA");
        au1 = b.Room("AU1");
        // The '2' lets LAB hold two sessions at once, while AU1 takes one; the ring collision test
        // depends on that difference.
        lab = b.Room("LAB", '2');
        b.Assignment("MAT", g1a, ana, au1);
        b.Assignment("LEN", g1b, bea, lab);
        // The same subject, group and teacher again, in connection 5.
        const int32_t again = b.Assignment("MAT", g1a, ana, lab);
        m.SubjectAssignments[static_cast<size_t>(again)].subjectName = 0;
        m.SubjectAssignments[static_cast<size_t>(again)].NCON = 5;
        m.LastSession = 0;
        m.SolutionExists = 0;
        m.DataChanged = 1;
        m.host = &host;
        m.dataFile = &picks;
    }

    // Writes the bytes under the given name and loads them, returning 1 on success and 0 on
    // refusal. The default name makes CENTRO.RT1 the companion, so a file of that name left in the
    // directory is read too.
    int Read(const std::string& bytes, const std::string& name = "CENTRO.R01")
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(AtomicWriteFile(path, bytes));
        return ReadSolutionFile(m, path);
    }

    // A ring of two MAT pieces at half-slots 4 and 6, a LEN session unplaced,
    // one LEN session one past the end of the week, a MAT session of
    // connection 5 at half-slot 20.
    static std::vector<Sol> Sessions()
    {
        Sol mat{"MAT", "1A", "ANA", "BEA", "AU1", ""};
        Sol len{"LEN", "1B", "BEA", "", "LAB", "AU1", "1A"};
        std::vector<Sol> s(5);
        s[0] = mat;
        s[0].next = 1;
        s[0].cell = 4;
        // Value 5 goes in and 1 must come out: the reader drops the bit worth 4.
        s[0].flags = 1 | 4;
        s[1] = mat;
        s[1].next = 0;
        s[1].cell = 6;
        s[1].piece = 1;
        s[2] = len;
        s[2].next = 2;
        s[2].frame = 1;
        s[3] = len;
        s[3].next = 3;
        // Half-slot 60 lies outside this school's week but inside the largest grid, so the session
        // is kept and merely unplaced. Compare cell 280 among the damaged files, which refuses the
        // whole file.
        s[3].cell = 60;
        s[4] = mat;
        s[4].room = "LAB";
        s[4].next = 4;
        s[4].cell = 20;
        s[4].connection = 5;
        return s;
    }
};

// ---- Every layout ------------------------------------------------------------------------------

struct EveryLayout : LegacySolution, ::testing::WithParamInterface<char> {};

// Reads the same five sessions in the layout of one letter. Fields which that layout cannot store
// must come back as their empty values, so several expectations depend on the letter.
TEST_P(EveryLayout, ReadsAndPlacesTheSessions)
{
    const char letter = GetParam();
    ASSERT_EQ(Read(SolutionFile(letter, Sessions())), 1) << (host.messages.empty() ? "" : host.messages[0]);
    EXPECT_TRUE(host.messages.empty());
    ASSERT_EQ(m.LastSession, 4);
    const Session& s0 = m.Sessions[0];
    EXPECT_EQ(s0.assignment, 0);
    EXPECT_EQ(s0.subjectName, 0);
    EXPECT_EQ(s0.group, g1a);
    EXPECT_EQ(s0.teacher, ana);
    EXPECT_EQ(s0.room, au1);
    EXPECT_EQ(s0.cell, 4);
    EXPECT_EQ(s0.length, 2);
    EXPECT_EQ(s0.next, 1);
    EXPECT_EQ(s0.flags, 1);            // only the fixed and marked flags are kept
    EXPECT_EQ(s0.NALUM, 25);
    EXPECT_EQ(s0.TIPO, 3);
    EXPECT_EQ(m.Sessions[1].cell, 6);
    EXPECT_EQ(m.Sessions[2].cell, -1);
    EXPECT_EQ(m.Sessions[3].cell, -1);   // one past the end of the week
    // Occupancy holds the index of the session, and -1 where free. Session 0 starts at 4 with
    // length 2 and fills 4 and 5; session 1 fills 6 and 7.
    EXPECT_EQ(m.Groups.Occ(static_cast<size_t>(g1a), 0, 4), 0);
    EXPECT_EQ(m.Groups.Occ(static_cast<size_t>(g1a), 0, 5), 0);
    EXPECT_EQ(m.Teachers.Occ(static_cast<size_t>(ana), 0, 7), 1);
    EXPECT_EQ(m.Rooms.Occ(static_cast<size_t>(au1), 0, 6), 1);
    EXPECT_EQ(m.Rooms.Occ(static_cast<size_t>(lab), 0, 20), 4);

    // The lookup keyed by the connection number from 'B' on; before, the
    // connection number comes from the first matching line.
    const Session& s4 = m.Sessions[4];
    EXPECT_EQ(s4.assignment, letter >= 'B' ? 2 : 0);
    EXPECT_EQ(s4.NCON, letter >= 'B' ? 5 : kNone);
    EXPECT_EQ(s4.room, lab);

    const bool chosen = letter >= 'A';
    EXPECT_EQ(s0.chosenTeacher, chosen ? bea : kNone);
    // The saved teacher and room have no place in the file; they are expected to equal the chosen
    // ones.
    EXPECT_EQ(s0.savedTeacher, s0.chosenTeacher);
    EXPECT_EQ(m.Sessions[2].chosenRoom, au1);
    EXPECT_EQ(m.Sessions[2].savedRoom, au1);
    const bool reassigned = letter >= 'D';
    EXPECT_EQ(m.Sessions[2].reassignedGroup, reassigned ? g1a : kNone);
    // True for 'G' and 'Q' in this list: the 132-byte record alone has bytes for the time frame
    // and the connection row.
    const bool full = letter != 'D' && letter != 'O' && letter > 'C';
    EXPECT_EQ(m.Sessions[1].piece, letter >= 'B' ? 1 : 0);
    EXPECT_EQ(m.Sessions[2].timeFrame, full ? 1 : 0);
    EXPECT_EQ(m.Sessions[0].connectionRow, full ? 2 : 255);

    EXPECT_EQ(TextOf(m.SolutionComment), "Solucion vieja");
    EXPECT_EQ(TextOf(m.FileHeader), Magic(letter));
    EXPECT_EQ(m.SolutionExists, 1);
    EXPECT_EQ(m.DataChanged, 1);
    EXPECT_EQ(m.SolutionModified, 0);
    EXPECT_EQ(m.SessionsUpToDate, 0);
}

// The letters cover each branch of SessionRecord. The lambda names a case by its letter, which
// works because test names accept letters and digits.
INSTANTIATE_TEST_SUITE_P(Letters, EveryLayout, ::testing::Values('4', '8', '9', 'A', 'B', 'C', 'D', 'O', 'G', 'Q'),
                         [](const auto& info) { return std::string(1, info.param); });

TEST_F(LegacySolution, PeriodLayoutDoublesCellAndLength)
{
    // Cell 3 and length 1, in periods.
    Rec r = SessionRecord('8', Sol{"MAT", "1A", "ANA", "", "AU1"});
    // Overwrites the bytes directly, so the doubling in the reader is tested without relying on
    // the halving done by SessionRecord: period 3 becomes half-slot 6 and length 1 becomes 2.
    r.U8(28, 3).U8(29, 1);
    const std::string bytes = Magic('8') + " 0\n" + r.Bytes() + std::string(1200, '\0');
    ASSERT_EQ(Read(bytes), 1);
    EXPECT_EQ(m.Sessions[0].cell, 6);
    EXPECT_EQ(m.Sessions[0].length, 2);
}

TEST_F(LegacySolution, ALengthPastTheEndOfTheDayIsCut)
{
    // Seven days of 20 periods give 7 x 20 x 2 = 280 half-slots, the full grid. A start at 278
    // leaves room for 278 and 279, so length 8 is cut to 2; uncut, it would run past the table.
    m.Days = 7;
    m.Periods = 20;
    std::vector<Sol> s = {Sol{"MAT", "1A", "ANA", "", "AU1"}};
    s[0].cell = GridCells - 2;
    s[0].length = 8;
    ASSERT_EQ(Read(SolutionFile('9', s)), 1);
    EXPECT_EQ(m.Sessions[0].cell, GridCells - 2);
    EXPECT_EQ(m.Sessions[0].length, 2);
    EXPECT_EQ(m.Groups.Occ(static_cast<size_t>(g1a), 0, GridCells - 1), 0);
}

TEST_F(LegacySolution, NamesResolveAgainstTheDataSet)
{
    std::vector<Sol> s(3);
    s[0] = Sol{"MAT", "1A", "*", "", "AU1"};   // '*' names every teacher
    // Unknown names do not refuse the file. The session is kept with kNone in those fields and
    // stays out of any subject line.
    s[1] = Sol{"XXX", "9Z", "NADIE", "", ""};  // nothing matches
    s[1].next = 1;
    s[2] = Sol{"MAT", "1A", "ANA", "", "AU1"};
    s[2].next = 2;
    s[2].cell = 8;
    s[2].length = 1;                            // one half-slot: half periods
    ASSERT_EQ(Read(SolutionFile('9', s)), 1);
    EXPECT_EQ(m.Sessions[0].teacher, kSeveral);
    EXPECT_EQ(m.Sessions[1].assignment, kNone);
    EXPECT_EQ(m.Sessions[1].subjectName, kNone);
    EXPECT_EQ(m.Sessions[1].group, kNone);
    EXPECT_EQ(m.Sessions[1].teacher, kNone);
    EXPECT_EQ(m.Sessions[1].room, kNone);
    EXPECT_EQ(m.MediasHoras, 1);
}

TEST_F(LegacySolution, FlexibleMarkOfLetterDMovesTheConnectionNumber)
{
    // With the mark 'F', the 5 stored as connection must arrive in NCONFLEX and leave NCON empty.
    // The second file uses letter 'C' and a connection of 1000, which is read as no connection
    // instead of refusing the file.
    std::vector<Sol> s = {Sol{"MAT", "1A", "ANA", "", "LAB"}};
    s[0].connection = 5;
    s[0].flexMark = 'F';
    s[0].level = 2;
    std::vector<Sol> outOfRange = {Sol{"MAT", "1A", "ANA", "", "LAB"}};
    outOfRange[0].connection = 1000;
    ASSERT_EQ(Read(SolutionFile('D', s)), 1);
    EXPECT_EQ(m.Sessions[0].NCONFLEX, 5);
    EXPECT_EQ(m.Sessions[0].NCON, kNone);
    EXPECT_EQ(m.Sessions[0].NIVELCON, 2);
    ASSERT_EQ(Read(SolutionFile('C', outOfRange)), 1);
    EXPECT_EQ(m.Sessions[0].NCON, kNone);
}

// Rings are placed in file order, and one that finds a group, teacher or room full is unplaced as
// a whole. Session 0 holds 10 and 11, so session 1 fails on AU1 at 10 and session 2 fails on 1A at
// 11.
TEST_F(LegacySolution, ALaterRingThatMeetsAnotherGivesWay)
{
    // AU1 takes one session at a time; 1A is taught once at a time.
    std::vector<Sol> s(4);
    s[0] = Sol{"MAT", "1A", "ANA", "", "AU1"};
    s[0].cell = 10;
    s[1] = Sol{"LEN", "1B", "BEA", "", "AU1"};   // same room, another ring
    s[1].next = 1;
    s[1].cell = 10;
    s[2] = Sol{"MAT", "1A", "ANA", "", "LAB"};   // same group and teacher
    s[2].next = 2;
    s[2].cell = 11;
    s[3] = Sol{"LEN", "1B", "BEA", "", "LAB"};   // LAB takes two
    s[3].next = 3;
    s[3].cell = 0;
    ASSERT_EQ(Read(SolutionFile('9', s)), 1);
    EXPECT_EQ(m.Sessions[0].cell, 10);
    EXPECT_EQ(m.Sessions[1].cell, -1);
    EXPECT_EQ(m.Sessions[2].cell, -1);
    EXPECT_EQ(m.Sessions[3].cell, 0);
    EXPECT_EQ(m.Rooms.Occ(static_cast<size_t>(au1), 0, 10), 0);
    EXPECT_EQ(m.Groups.Occ(static_cast<size_t>(g1a), 0, 11), 0);
    // Session 2 would have covered 11 and 12. Half-slot 12 must be free as well, which shows that
    // no part of the rejected session stays behind.
    EXPECT_EQ(m.Groups.Occ(static_cast<size_t>(g1a), 0, 12), -1);
    EXPECT_EQ(m.Groups.Occ(static_cast<size_t>(g1b), 0, 10), -1);
}

// ---- OEM texts and the cell-text companion ----------------------------------------------------

TEST_F(LegacySolution, OemTextsBeforeLetterB)
{
    // The data set holds Windows-1252 text, so the byte A5 of an older file must be converted to
    // D1 before the teacher can be found. From 'B' on the bytes are taken unchanged, and the
    // comment keeps its A4.
    CopyText(m.Teachers[static_cast<size_t>(bea)].ABREV, "IB\xD1");   // Windows-1252 N-tilde
    m.DataChanged = 1;
    for (char letter : {'8', 'A', 'B'}) {
        SCOPED_TRACE(letter);
        const bool oem = letter < 'B';
        Sol s{"LEN", "1B", oem ? "IB\xA5" : "IB\xD1", "", "LAB"};   // code page 850 N-tilde
        ASSERT_EQ(Read(SolutionFile(letter, {s}, "A\xA4o")), 1);
        EXPECT_EQ(m.Sessions[0].teacher, bea);
        EXPECT_EQ(TextOf(m.SolutionComment), oem ? "A\xF1o" : "A\xA4o");
    }
}

// The middle character of the extension changes: '0' gives 'T', while 'S' in either case gives
// 'L'. An extension too short for it, or a dot that belongs to a directory, gives an empty name.
TEST_F(LegacySolution, CompanionNames)
{
    const struct {
        const char* solution;
        const char* companion;
    } cases[] = {
        {"/d/ESCUELA.R01", "/d/ESCUELA.RT1"},
        {"/d/ESCUELA.RS1", "/d/ESCUELA.RL1"},
        {"/d/escuela.rs1", "/d/escuela.rL1"},
        {"/d/ESCUELA.R", ""},
        {"/d.x/ESCUELA", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellTextCompanionName(c.solution), c.companion) << c.solution;
}

TEST_F(LegacySolution, CompanionTextsInTheirOwnLayout)
{
    const std::string twentySix(26, 'x');
    // The first text mixes an accented line, an empty one and two that fill their 26 bytes without
    // a terminator. The second has no cell, and the third repeats "de".
    const std::vector<Text> texts = {
        {7, "ANA", "1A", "LAB", {"Reuni\xA2n", "de", "", twentySix, twentySix}},
        {-1, "BEA", "", "", {"libre"}},
        {8, "ANA", "", "", {"de"}},
    };
    struct Case {
        char solution, companion;
    };
    // The companion's own letter selects its layout (2-byte cells for 'A').
    for (const Case c : {Case{'D', 'A'}, Case{'A', '8'}, Case{'8', 'G'}}) {
        SCOPED_TRACE(c.companion);
        // The same model and pick list serve the three rounds, so lines from the previous one must
        // go first.
        picks.lines.clear();
        const std::string path = dir.File("CENTRO.RT1");
        ASSERT_TRUE(AtomicWriteFile(path, Companion(c.companion, texts)));
        ASSERT_EQ(Read(SolutionFile(c.solution, Sessions())), 1) << (host.messages.empty() ? "" : host.messages[0]);
        // The companion is read after the solution, and its header replaces the one stored before.
        EXPECT_EQ(TextOf(m.FileHeader), Magic(c.companion));
        ASSERT_EQ(m.CellTextCount, 3);
        const CellText& t = m.CellTexts[0];
        EXPECT_EQ(t.cell, 7);
        EXPECT_EQ(t.teacher, ana);
        EXPECT_EQ(t.group, g1a);
        EXPECT_EQ(t.room, lab);
        const bool oem = c.companion < 'B';
        EXPECT_EQ(TextOf(t.lines[0]), oem ? "Reuni\xF3n" : "Reuni\xA2n");
        EXPECT_EQ(TextOf(t.lines[3]), std::string(25, 'x'));   // each line keeps its terminator
        EXPECT_EQ(TextOf(t.line5), std::string(24, 'x'));
        EXPECT_EQ(m.CellTexts[1].cell, -1);
        EXPECT_EQ(m.CellTexts[1].teacher, bea);
        // The empty line is skipped, but the second "de" is offered again: the reader leaves
        // repeats to the receiver of the lines.
        const std::vector<std::string> expected = {oem ? "Reuni\xF3n" : "Reuni\xA2n", "de", std::string(25, 'x'),
                                                   std::string(24, 'x'), "de"};
        EXPECT_EQ(picks.lines, expected);   // the free text adds nothing
    }
}

// Reading the solution as its own companion would misread its header and records. The file must
// load with no cell texts and keep its own header.
TEST_F(LegacySolution, AFileWhoseCompanionNameIsItsOwnHasNoCompanion)
{
    ASSERT_EQ(Read(SolutionFile('G', Sessions()), "CENTRO.RT1"), 1);
    EXPECT_EQ(m.LastSession, 4);
    EXPECT_EQ(m.CellTextCount, 0);
    EXPECT_EQ(TextOf(m.FileHeader), Magic('G'));
}

// One text too many is not an error here: the read succeeds and the surplus is left out, whereas
// one session too many refuses the file.
TEST_F(LegacySolution, CompanionCountHeldToTheTable)
{
    const std::vector<Text> texts(MaxCellTexts + 1, Text{3, "ANA", "", "", {"t"}});
    ASSERT_TRUE(AtomicWriteFile(dir.File("CENTRO.RT1"), Companion('G', texts)));
    ASSERT_EQ(Read(SolutionFile('G', Sessions())), 1);
    EXPECT_EQ(m.CellTextCount, MaxCellTexts);
}

TEST_F(LegacySolution, SessionCountAtTheLimit)
{
    // These sessions have no cell, so the full table can be loaded without collisions, and each
    // gets its own index as link.
    std::vector<Sol> many(MaxSessions, Sol{"MAT", "1A", "ANA", "", "AU1"});
    for (size_t i = 0; i < many.size(); ++i)
        many[i].next = static_cast<int16_t>(i);
    ASSERT_EQ(Read(SolutionFile('9', many)), 1);
    EXPECT_EQ(m.LastSession, MaxSessions - 1);
    many.push_back(many.back());
    EXPECT_EQ(Read(SolutionFile('9', many)), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind("Este archivo no cabe en la memoria.", 0), 0u);
    EXPECT_EQ(m.LastSession, MaxSessions - 1);
}

// ---- Damaged files ---------------------------------------------------------------------------------

TEST_F(LegacySolution, DamagedFilesAreRefusedAndChangeNothing)
{
    // Loads a good file with a companion first, so the snapshot holds placed sessions and a cell
    // text that a refusal could destroy. The companion is then removed, or the cases without one
    // would read it.
    ASSERT_TRUE(AtomicWriteFile(dir.File("CENTRO.RT1"), Companion('G', {{5, "ANA", "", "", {"antes"}}})));
    ASSERT_EQ(Read(SolutionFile('G', Sessions())), 1);
    std::filesystem::remove(dir.File("CENTRO.RT1"));
    // A line edited since: the subject lines wait to be prepared again, and
    // a refused file must not prepare them.
    m.SubjectAssignments[1].NCON = 5;
    m.SubjectAssignments[1].subjectName = kNone;
    m.DataChanged = 1;
    const Snapshot before(m);

    const std::string good = SolutionFile('G', Sessions());
    // Takes the sessions by value, so a change made for one case does not reach the next.
    auto with = [](std::vector<Sol> s, auto change) {
        change(s);
        return s;
    };
    std::string bigCount = good;
    // The first " 4\n" is the one in the header. The new number is too large for 32 bits, and it
    // must be reported as not fitting in memory, not as a damaged file.
    bigCount.replace(bigCount.find(" 4\n"), 3, " 99999999999\n");
    struct Case {
        const char* what;
        std::string solution;
        std::string companion;     // empty: none
        const char* head;
    };
    const char* incompatible = "Archivo incompatible.";
    // Several cases sit just past a limit: the last index is 4, so link 5 fails; -1 would mean no
    // sessions, so -2 fails; and '3' comes just before the lowest letter read above. The companion
    // cases use a good solution, so the refusal must also undo or hold back what that solution
    // brought.
    const Case cases[] = {
        {"cut in the sessions", good.substr(0, good.size() - 1200 - 1), "", incompatible},
        {"cut in the comment", good.substr(0, good.size() - 1), "", incompatible},
        {"no separator", Magic('G') + " 4", "", incompatible},
        {"not a solution file", "ZENTAX-VS.00G 0\n" + good.substr(16), "", incompatible},
        {"letter 3", SolutionFile('3', Sessions()), "", incompatible},
        {"count below none", Magic('G') + " -2\n" + std::string(1200, '\0'), "", incompatible},
        {"count too large", bigCount, "", "Este archivo no cabe en la memoria."},
        {"link past the last", SolutionFile('G', with(Sessions(), [](auto& s) { s[2].next = 5; })), "", incompatible},
        {"negative link", SolutionFile('G', with(Sessions(), [](auto& s) { s[2].next = -1; })), "", incompatible},
        {"cell outside every week", SolutionFile('G', with(Sessions(), [](auto& s) { s[1].cell = 280; })), "",
         incompatible},
        {"time frame 2", SolutionFile('G', with(Sessions(), [](auto& s) { s[4].frame = 2; })), "", incompatible},
        {"companion cut", good, Companion('G', {{1, "", "", "", {"x"}}}, 2), incompatible},
        {"companion count negative", good, Magic('G') + " -1\n", incompatible},
        {"companion cell outside every week", good, Companion('G', {{1, "", "", "", {"x"}}, {300, "", "", "", {"y"}}}),
         incompatible},
        {"companion not a companion", good, "hola", incompatible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.messages.clear();
        if (!c.companion.empty()) {
            ASSERT_TRUE(AtomicWriteFile(dir.File("CENTRO.RT1"), c.companion));
        }
        EXPECT_EQ(Read(c.solution), 0);
        std::filesystem::remove(dir.File("CENTRO.RT1"));
        ASSERT_EQ(host.messages.size(), 1u);
        // The message must begin with the expected sentence, and then name the file; "CENTRO.R"
        // matches the solution and the companion alike.
        EXPECT_EQ(host.messages[0].rfind(c.head, 0), 0u) << host.messages[0];
        EXPECT_NE(host.messages[0].find("CENTRO.R"), std::string::npos) << host.messages[0];
        EXPECT_TRUE(Snapshot(m) == before);
    }

    // A missing file is told apart from a damaged one by its message, and it too leaves the model
    // untouched.
    host.messages.clear();
    EXPECT_EQ(ReadSolutionFile(m, dir.File("NADA.R01")), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind("Imposible abrir archivo.", 0), 0u);
    EXPECT_TRUE(Snapshot(m) == before);
}

} // namespace
} // namespace zw
