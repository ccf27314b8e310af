// A save with an edit still open in a grid of the data frame writes the
// data set that leaving the tab would give: the file reads back, and the
// timetable is rebuilt from it, without repairs and with every placement
// the program held after the save.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry_ui/grid_cells.h"
#include "generation/run.h"
#include "model/occupancy_check.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "program_fixture.h"
#include "shell/ui/file_commands.h"
#include "shell/message_boxes.h"
#include "solution/ui/marco_soluc.h"

namespace zw::test {
namespace {

// Each line's placed sessions: cell, group and teacher, sorted.
using Placed = std::map<int32_t, std::vector<std::tuple<int32_t, int32_t, int32_t>>>;

Placed Placements(const Model& m)
{
    Placed cells;
    for (int32_t i = 0; i <= m.LastSession && static_cast<size_t>(i) < m.Sessions.size(); ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (s.assignment >= 0 && s.assignment < MaxSubjectAssignments && s.cell >= 0)
            cells[s.assignment].emplace_back(s.cell, s.group, s.teacher);
    }
    for (auto& [line, list] : cells)
        std::sort(list.begin(), list.end());
    return cells;
}

// The lines whose placed sessions differ between `a` and `b`, one text
// each, so that a failure names them rather than printing the whole school.
std::vector<std::string> Differences(const Placed& a, const Placed& b)
{
    std::vector<std::string> lines;
    auto text = [](const Placed& p, int32_t line) {
        std::string t;
        if (const auto at = p.find(line); at != p.end())
            for (const auto& [cell, g, teacher] : at->second)
                t += " (" + std::to_string(cell) + "," + std::to_string(g) + "," + std::to_string(teacher) + ")";
        return t;
    };
    Placed all = a;
    all.insert(b.begin(), b.end());
    for (const auto& [line, list] : all)
        if (text(a, line) != text(b, line))
            lines.push_back("line " + std::to_string(line) + ":" + text(a, line) + " /" + text(b, line));
    return lines;
}

struct SavePendingEditTest : ProgramTest {
    void SetUp() override { Start(); }
    Model& M() { return program->model; }
    TMarcoSoluc* Solution() { return qobject_cast<TMarcoSoluc*>(main->ListaMarcoSoluc[0].data()); }

    // The example school with every session placed, saved as a school has
    // it: the file's path.
    std::string PlacedExampleSchool()
    {
        const std::string file = OpenExampleSchool();
        main->FrameActivated(Solution());
        Settle();
        program->run.FixedSeed = 1;
        EXPECT_EQ(GenerateUnattended(M(), 1), 1);
        EXPECT_EQ(CountUnplacedSessions(M()), 0);
        EXPECT_TRUE(main->Commands().Run("MSalvarDatosClick"));
        Settle();
        std::filesystem::copy_file(file, dir.File("placed.dat"));
        std::filesystem::copy_file(dir.File("ejemplo.CFG"), dir.File("placed.CFG"));
        return file;
    }
};

// The grids and the roads a save takes, a test each.
enum class Road { Save, SaveAs, State };
struct PendingEditCase {
    const char* name;
    DataPage page;
    DataGrid grid;
    const char* field;
    Road road;
};
constexpr PendingEditCase kPendingEditCases[] = {
    {"GroupOnEveryLine", DataPage::Asig, DataGrid::Asig, "GRUP", Road::Save},
    {"GroupOnATeachersLines", DataPage::Profes, DataGrid::AsigProf, "GRUP", Road::Save},
    {"TeacherOnAGroupsLines", DataPage::Grupos, DataGrid::AsigGrup, "PROF", Road::Save},
    {"SavedUnderAnotherName", DataPage::Grupos, DataGrid::AsigGrup, "PROF", Road::SaveAs},
    {"SavedAsAState", DataPage::Grupos, DataGrid::AsigGrup, "PROF", Road::State},
};

struct SavePendingEditCaseTest : SavePendingEditTest, ::testing::WithParamInterface<size_t> {};

TEST_P(SavePendingEditCaseTest, ASaveWithAnEditOpenInAGridReadsBackWithoutRepairs)
{
    const std::string school = PlacedExampleSchool();
    const PendingEditCase& c = kPendingEditCases[GetParam()];
    for (const char* name : {"ejemplo.dat", "ejemplo.CFG", "ejemplo.Z01", "ejemplo.Z01.CFG", "otro.dat", "otro.CFG"})
        std::filesystem::remove(dir.File(name));
    std::filesystem::copy_file(dir.File("placed.dat"), school);
    std::filesystem::copy_file(dir.File("placed.CFG"), dir.File("ejemplo.CFG"));
    ASSERT_TRUE(ReadDataFileInPlace(*main, school));
    Settle();
    main->ShowDataFrame();
    Settle();
    ClickTab(c.page);
    DataGridView* grid = Data()->Grid(c.grid);
    ASSERT_NE(grid, nullptr);

    // A placed line of the page, and another group or teacher for it.
    const Placed before = Placements(M());
    int32_t line = kNone;
    int row = -1;
    for (int r = 0; r < grid->Model().rowCount() && line == kNone; ++r) {
        const int32_t id = CellText(grid, r, "ID").toInt();
        if (id >= 0 && id < M().SubjectAssignmentCount && before.count(id)) {
            line = id;
            row = r;
        }
    }
    ASSERT_NE(line, kNone);
    const bool group = std::string(c.field) == "GRUP";
    const ResourceTable& table = group ? M().Groups : M().Teachers;
    const SubjectAssignment& a = M().SubjectAssignments[static_cast<size_t>(line)];
    const int32_t own = group ? a.group : a.teacher;
    int32_t other = kNone;
    for (int32_t k = 0; k < table.Count && other == kNone; ++k)
        if (k != own && table[static_cast<size_t>(k)].id != kNone)
            other = k;
    ASSERT_NE(other, kNone);

    // Typed, the editor still open, then the save.
    QLineEdit* editor = EditCell(grid, row, c.field, "");
    ASSERT_NE(editor, nullptr);
    editor->insert(QString::fromStdString(Cp1252ToUtf8(TextOf(table[static_cast<size_t>(other)].ABREV))));
    zw::testing::MessageBoxes boxes;
    std::string written = school;
    switch (c.road) {
    case Road::Save:
        ASSERT_TRUE(main->Commands().Run("MSalvarDatosClick"));
        break;
    case Road::SaveAs: {
        written = dir.File("otro.dat");
        FileDialogs() = [&](QWidget*, const FileDialogRequest&) {
            return std::optional<QString>(QString::fromStdString(written));
        };
        ASSERT_TRUE(main->Commands().Run("MSalvarDatosComoClick"));
        FileDialogs() = {};
        break;
    }
    case Road::State:
        written = dir.File("ejemplo.Z01");
        ASSERT_TRUE(main->Commands().Run("MSalvarestadoactualClick"));
        break;
    }
    Settle();
    ASSERT_TRUE(std::filesystem::exists(written));
    ASSERT_EQ(group ? a.group : a.teacher, other);
    const Placed saved = Placements(M());
    // The line keeps its cells under the new group or teacher, or, where
    // that one was busy there, the edited line is the one that gave way.
    if (saved.count(line)) {
        for (const auto& [cell, g, t] : saved.at(line))
            EXPECT_EQ(group ? g : t, other) << "cell " << cell;
    }
    EXPECT_TRUE(CheckOccupancy(M()).empty());

    // Read again and its timetable shown: nothing to repair.
    boxes.texts.clear();
    ASSERT_TRUE(ReadDataFileInPlace(*main, written));
    Settle();
    EXPECT_EQ(Differences(Placements(M()), saved), std::vector<std::string>{});
    main->FrameActivated(Solution());
    Settle();
    EXPECT_EQ(M().SessionsUpToDate, 1);
    EXPECT_EQ(Differences(Placements(M()), saved), std::vector<std::string>{});
    EXPECT_EQ(boxes.texts, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Roads, SavePendingEditCaseTest, ::testing::Range(size_t{0}, std::size(kPendingEditCases)),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             return std::string(kPendingEditCases[p.param].name);
                         });

} // namespace
} // namespace zw::test
