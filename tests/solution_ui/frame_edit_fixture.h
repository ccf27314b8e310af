#pragma once

// The main window over the example school after a generation run, with two
// solution frames (slot 0 docked, slot 1 a window of its own, the one the
// tests drive), the changes window and the generation answered by the test.

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "generation/run.h"
#include "model/placement.h"
#include "solution/session_flags.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/move_check.h"
#include "solution/ui/timetable_view.h"
#include "solution_ui/grid_points.h"
#include "solution_ui/main_window_fixture.h"
#include "shell/window_waits.h"

namespace zw::test {

struct FrameEditTest : test::MainWindowTest {
    TMarcoSoluc* frame = nullptr;
    int windowAnswer = kChangesPut;
    int windowsShown = 0;
    std::vector<std::string> generations;
    // The school is generated before the frames open (a fixture that
    // generates through the window clears it).
    bool generate = true;

    void SetUp() override
    {
        StartWithExampleSchool();
        if (HasFatalFailure())
            return;
        Model& m = program->model;
        if (generate) {
            ASSERT_EQ(GenerateUnattended(m, 11), 1);
        }
        main->ShowDataFrame(0);
        SolutionTools& tools = SolutionToolsOf(*main);
        tools.MoveCheck().SetShow([this](Model&, CombinationTable&, ChangesState&) {
            ++windowsShown;
            return windowAnswer;
        });
        tools.openGeneration = [this](std::string_view mode) { generations.emplace_back(mode); };
        // Slot 0 docks in the main window; slot 1 is a window of its own.
        main->OpenSolutionFrame();
        main->OpenSolutionFrame();
        frame = qobject_cast<TMarcoSoluc*>(main->MarcoSoluc.data());
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->Tag, 1);
        // On a desktop the window manager places and activates the frame,
        // and its activation selects the stored session again: the test
        // drives the frame once that is done, in a size the screen holds.
        zw::testing::FitOnScreen(*frame, {1500, 1000});
        ASSERT_TRUE(zw::testing::ShowActive(*frame));
        frame->PageControl->setCurrentWidget(frame->TabProfe);
    }
    Model& M() { return program->model; }
    Session& S(int32_t s) { return M().Sessions[static_cast<size_t>(s)]; }
    TimetableGrid& Grid() { return *frame->DrawGrids[0]; }
    int Cell(int day, int halfSlot) { return day * M().Periods * 2 + halfSlot; }

    // A plain session of the teacher on show: its ring is itself, it is not
    // fixed and it starts a period.
    bool IsPlainSessionOfShownTeacher(int32_t s)
    {
        const Session& x = S(s);
        return x.cell >= 0 && x.teacher == frame->ResourceIndex && x.next == s && x.ringOffset == 0 && x.piece == 0 &&
               x.pieces == 1 && x.flags == 0 && x.cell % 2 == 0;
    }
    int32_t PlainSessionOfShownTeacher(int32_t besides = -1)
    {
        for (int32_t s = 0; s <= M().LastSession; ++s) {
            if (s != besides && IsPlainSessionOfShownTeacher(s))
                return s;
        }
        return -1;
    }
    bool TeacherFree(int cell)
    {
        const Model& m = M();
        for (int l = 0; l < m.Teachers.Layers(); ++l)
            if (SessionInCell(m, m.Teachers, frame->ResourceIndex, l, cell / (m.Periods * 2), cell % (m.Periods * 2)) >= 0)
                return false;
        return true;
    }
    QPoint At(int day, int halfSlot) { return CellPoint(Grid(), day, halfSlot); }
    void Drag(int dayFrom, int slotFrom, int dayTo, int slotTo)
    {
        const QPoint p = At(dayFrom, slotFrom), q = At(dayTo, slotTo);
        QWidget* vp = Grid().viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, p);
        QTest::mouseMove(vp, q);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, q);
    }
    void Click(int cell)
    {
        const int day = cell / (M().Periods * 2), slot = cell % (M().Periods * 2);
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, At(day, slot));
    }
};

} // namespace zw::test
