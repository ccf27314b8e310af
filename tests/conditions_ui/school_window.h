/*
 * Starts the program for tests of the panels docked beside the data-entry frame. SetUp registers
 * the frame and its panels, opens the example school and waits for an active window, which
 * keyboard focus depends on. The helpers then change pages and rows and read the docked editor.
 * The extension list is shared between tests, so it is emptied before the registrations and again
 * after the base teardown.
 */
#pragma once

// The real main window over a copy of the example school, with the real
// data-entry frame and its side panels, shown and active offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "conditions/ui/form_pref.h"
#include "conditions/ui/side_panels.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/record_panel.h"
#include "generation/run.h"
#include "shell/ui/main_form.h"
#include "tables/data_module.h"
#include "dataentry_ui/program_window.h"
#include "dataentry_ui/data_page.h"
#include "shell/window_waits.h"

namespace zw::test {

struct SchoolWindowTest : ProgramWindowTest {
    TMarcoDatos* frame = nullptr;

    void SetUp() override
    {
        DataFrameExtensions().clear();
        Start([] {
            RegisterDataFrame();
            RegisterSidePanels();
            // A generation started by a command runs to its end inside this call, in the mode the
            // run already carries.
            Windows().generationWindow = [](TMainForm&, Model& m, GenerationRun& run, bool) {
                RunGenerationHeadless(m, run, run.GenerationMode, false);
            };
        });
        ShowExampleSchool(*main, dir);
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));
        main->SizePanelsOfNewDataSet();
        frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
        ASSERT_NE(frame, nullptr);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        ProgramWindowTest::TearDown();
        DataFrameExtensions().clear();
    }

    Model& m() { return program->model; }
    DataMod& dm() { return program->dm; }
    TFormPref* pref() { return PreferenceEditorOf(*main); }
    void Page(DataPage p) { test::ShowDataPage(*frame, p); }
    void Next(DbfNavigator* nav)
    {
        auto* next = nav->findChild<QToolButton*>(nav->objectName() + "Next");
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(next, nullptr);
        QTest::mouseClick(next, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Tests the widget's own hidden flag, not its visibility on screen, and accepts null.
    bool Shown(QWidget* w) { return w && !w->isHidden() && w->parentWidget() == main->PanelInfo; }
    std::string Name(PrefBlock b) { return pref()->Editor().Block(b).name; }
};

} // namespace zw::test
