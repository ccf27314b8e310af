// A save with an edit still open in a grid of the data frame writes the
// data set that leaving the tab would give: the file reads back without
// repairs and with every placement it held.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry_ui/grid_cells.h"
#include "generation/run.h"
#include "model/text.h"
#include "program_fixture.h"
#include "shell/message_boxes.h"

namespace zw::test {
namespace {

// Where every placed session of each line stands, sorted.
std::map<int32_t, std::vector<int32_t>> Placements(const Model& m)
{
    std::map<int32_t, std::vector<int32_t>> cells;
    for (int32_t i = 0; i <= m.LastSession && static_cast<size_t>(i) < m.Sessions.size(); ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (s.assignment >= 0 && s.assignment < MaxSubjectAssignments && s.cell >= 0)
            cells[s.assignment].push_back(s.cell);
    }
    for (auto& [line, list] : cells)
        std::sort(list.begin(), list.end());
    return cells;
}

struct SavePendingEditTest : ProgramTest {
    void SetUp() override { Start(); }
    Model& M() { return program->model; }
    TMarcoDatos* Data() { return qobject_cast<TMarcoDatos*>(main->MarcoDatos.data()); }

    void ClickTab(DataPage p)
    {
        TMarcoDatos* data = Data();
        ASSERT_NE(data, nullptr);
        QTabBar* bar = data->PageControl->tabBar();
        const int index = data->PageControl->indexOf(data->Page(p));
        ASSERT_GE(index, 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        Settle();
        ASSERT_EQ(data->Core().ActivePage(), p);
    }

    // A placed line of the example and a group it does not name.
    int32_t PlacedLine()
    {
        const Model& m = M();
        for (int32_t i = 0; i <= m.LastSession; ++i) {
            const Session& s = m.Sessions[static_cast<size_t>(i)];
            if (s.assignment >= 0 && s.assignment < m.SubjectAssignmentCount && s.cell >= 0
                && s.teacher >= 0 && s.teacher < m.Teachers.Count && s.group >= 0 && s.group < m.Groups.Count)
                return s.assignment;
        }
        return kNone;
    }
    std::string OtherGroup(int32_t line)
    {
        const int32_t own = M().SubjectAssignments[static_cast<size_t>(line)].group;
        for (int32_t g = 0; g < M().Groups.Count; ++g)
            if (g != own && M().Groups[static_cast<size_t>(g)].id != kNone)
                return std::string(TextOf(M().Groups[static_cast<size_t>(g)].ABREV));
        return {};
    }
};

TEST_F(SavePendingEditTest, ASaveWithAnEditOpenInAGridReadsBackWithoutRepairs)
{
    const struct {
        const char* name;
        DataPage page;
        DataGrid grid;
        const char* field;
    } cases[] = {
        {"the lines' grid", DataPage::Asig, DataGrid::Asig, "GRUP"},
        {"a teacher's lines", DataPage::Profes, DataGrid::AsigProf, "GRUP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = OpenExampleSchool();
        ClickTab(c.page);
        DataGridView* grid = Data()->Grid(c.grid);
        ASSERT_NE(grid, nullptr);
        int32_t line = kNone;
        int row = -1;
        for (const auto& [id, cells] : Placements(M())) {
            row = RowOf(grid, id);
            if (row >= 0) {
                line = id;
                break;
            }
        }
        ASSERT_NE(line, kNone) << grid->Model().rowCount();
        const std::string group = OtherGroup(line);
        ASSERT_FALSE(group.empty());

        // Typed, the editor still open, then "Salvar horario".
        QLineEdit* editor = EditCell(grid, row, c.field, QString::fromStdString(group));
        ASSERT_NE(editor, nullptr);
        zw::testing::MessageBoxes boxes;
        ASSERT_TRUE(main->Commands().Run("MSalvarDatosClick"));
        Settle();
        EXPECT_EQ(TextOf(M().Groups[static_cast<size_t>(M().SubjectAssignments[static_cast<size_t>(line)].group)].ABREV),
                  group);
        const auto saved = Placements(M());

        // Read again and rebuilt from its data: nothing to repair.
        boxes.texts.clear();
        ASSERT_TRUE(ReadDataFileInPlace(*main, file));
        Settle();
        EXPECT_EQ(TextOf(M().Groups[static_cast<size_t>(M().SubjectAssignments[static_cast<size_t>(line)].group)].ABREV),
                  group);
        EXPECT_EQ(Placements(M()), saved);
        ASSERT_EQ(RegenerateSolution(M(), program->run), 1);
        EXPECT_EQ(Placements(M()), saved);
        for (const std::string& t : boxes.texts)
            EXPECT_EQ(t.find("Se han quitado"), std::string::npos) << t;
    }
}

} // namespace
} // namespace zw::test
