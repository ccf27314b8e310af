/*
 * Gives each test a real main window over a fresh temporary folder and takes it down afterwards.
 * SetUp empties the shared window and data-frame registrations, registers the editors again,
 * copies the templates and then builds the program and the window on that folder. Tests that need
 * data call LoadExampleSchool, which sets frame. Page dereferences frame, so it may be called only
 * after a successful load.
 */
#pragma once

// The real main window with the template editor, the bulk-creation dialogs,
// the general parameters and the data-entry wizard registered, over a start
// folder that holds the templates the program ships; with the example
// school loaded when a test asks for it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "conditions/ui/template_windows.h"
#include "dataentry/ui/form_asistente_entrar_datos.h"
#include "dataentry/ui/form_para_gen.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/record_panel.h"
#include "generation/run.h"
#include "model/data_file.h"
#include "platform/dbf_test_util.h"
#include "shell/message_boxes.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/ui/main_form.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"
#include "dataentry/table_rows.h"
#include "dataentry_ui/data_page.h"
#include "shell/window_waits.h"

namespace zw::test {

struct TemplateWindowTest : ::testing::Test {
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
        RegisterGeneralParameters();
        RegisterTemplateWindows();
        RegisterDataEntryWizard();
        // Replaces the generation window with a headless run in the mode the run already carries,
        // so a test that starts a generation has no window to close.
        Windows().generationWindow = [](TMainForm&, Model& m, GenerationRun& run, bool) {
            RunGenerationHeadless(m, run, run.GenerationMode, false);
        };
        std::filesystem::copy(ZW_SOURCE_DIR "/data/start/plantillas", dir.File("plantillas"),
                              std::filesystem::copy_options::recursive);
        program = std::make_unique<Program>(dir.path());
        main = std::make_unique<TMainForm>(*program);
        ASSERT_TRUE(main->ModelAllocated());
        main->CreateHiddenDataFrame();
        zw::testing::FitOnScreen(*main, {1280, 800});
    }
    void TearDown() override
    {
        // program is still null when SetUp ended before creating it, since TearDown runs after a
        // failed SetUp as well.
        if (program)
            program->model.DataLoaded = 0;
        // The window was built on *program, so it goes before the program does.
        main.reset();
        program.reset();
        Windows() = {};
        DataFrameExtensions().clear();
    }

    // The example school read and shown in the data-entry frame.
    void LoadExampleSchool()
    {
        const std::string file = dir.File("ejemplo.dat");
        std::filesystem::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.dat", file);
        std::filesystem::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.CFG", dir.File("ejemplo.CFG"));
        // A failed ASSERT leaves just this function, not the calling test, and frame is then still
        // null.
        ASSERT_EQ(Leer(program->model, file), 1);
        main->show();
        main->ShowDataFrame(0);
        frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
        ASSERT_NE(frame, nullptr);
        // Lets the pending show and layout events run before the test looks at the frame.
        QApplication::processEvents();
    }

    Model& m() { return program->model; }
    DataMod& dm() { return program->dm; }
    void Page(DataPage p) { test::ShowDataPage(*frame, p); }
    bool GoTo(dbf::Cursor& c, const char* field, const std::string& value) { return test::GoToValue(c, field, value); }
    // The model's record of that abbreviation, or null.
    const Resource* Find(ResourceTable& t, const std::string& abbreviation)
    {
        // A slot whose id is kNone is skipped even if its old abbreviation is still there.
        for (const Resource& r : t.Records())
            if (r.id != kNone && std::string(r.ABREV) == abbreviation)
                return &r;
        return nullptr;
    }
};

} // namespace zw::test
