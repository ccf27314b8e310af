#pragma once

// The real main window over a copy of the example school, with the real
// data-entry frame and its side panels, shown and active offscreen.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "conditions/ui/form_pref.h"
#include "conditions/ui/side_panels.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/record_panel.h"
#include "generation/run.h"
#include "model/data_file.h"
#include "platform/dbf_test_util.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/main_form.h"
#include "tables/data_module.h"

namespace zw::test {

struct SchoolWindowTest : ::testing::Test {
    dbf::testing::TempDir dir;
    std::unique_ptr<Program> program;
    std::unique_ptr<TMainForm> main;
    TMarcoDatos* frame = nullptr;

    void SetUp() override
    {
        zw::testing::QtApp();
        Windows() = {};
        DataFrameExtensions().clear();
        RegisterDataFrame();
        RegisterSidePanels();
        Windows().generationWindow = [](TMainForm&, Model& m, GenerationRun& run, bool) {
            RunGenerationHeadless(m, run, run.GenerationMode, false);
        };
        program = std::make_unique<Program>(dir.path());
        main = std::make_unique<TMainForm>(*program);
        ASSERT_TRUE(main->ModelAllocated());
        main->CreateHiddenDataFrame();
        const std::string file = dir.File("ejemplo.dat");
        std::filesystem::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.dat", file);
        std::filesystem::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.CFG", dir.File("ejemplo.CFG"));
        ASSERT_EQ(Leer(program->model, file), 1);
        main->resize(1280, 800);
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        main->ShowDataFrame(0);
        main->SizePanelsOfNewDataSet();
        frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
        ASSERT_NE(frame, nullptr);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (program)
            program->model.DataLoaded = 0;
        main.reset();
        program.reset();
        Windows() = {};
        DataFrameExtensions().clear();
    }

    Model& m() { return program->model; }
    DataMod& dm() { return program->dm; }
    TFormPref* pref() { return PreferenceEditorOf(*main); }
    void Page(DataPage p)
    {
        frame->PageControl->setCurrentWidget(frame->Page(p));
        QApplication::processEvents();
        ASSERT_EQ(frame->Core().ActivePage(), p);
    }
    void Next(DbfNavigator* nav)
    {
        auto* next = nav->findChild<QToolButton*>(nav->objectName() + "Next");
        ASSERT_NE(next, nullptr);
        QTest::mouseClick(next, Qt::LeftButton);
        QApplication::processEvents();
    }
    bool Shown(QWidget* w) { return w && !w->isHidden() && w->parentWidget() == main->PanelInfo; }
    std::string Name(PrefBlock b) { return pref()->Editor().Block(b).name; }
};

} // namespace zw::test
