// The import and export commands with fake converters: an import whose
// converter answers 1 ends with the imported data in the frames; a
// converter that fails, a wait ended by "Cerrar", a failed or cancelled
// import leave the data set, its frames and its working tables as they
// were; the export hands its tables to a converter started without a shell.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>

#include <chrono>
#include <filesystem>

#include "exchange/exchange_fixture.h"
#include "exchange/ui/converter_wizard_form.h"
#include "exchange_commands_fixture.h"
#include "model/data_file_builder.h"
#include "model/text.h"
#include "shell/message_boxes.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;
using zw::testing::MakeTable;
using zw::testing::ReadRows;

constexpr int kDelphos = 4;

struct ImportExportWindow : ExchangeCommandsTest {
    std::string school;

    void SetUp() override
    {
        ExchangeCommandsTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        school = dir.File("Centro.DAT");
        ASSERT_TRUE(AtomicWriteFile(school, SmallSchool().Bytes()));
        Open(school);
        // The tables a converter would write, kept aside until it runs.
        const std::string source = dir.File("fuente");
        fs::create_directories(source);
        MakeTable(source, "AsigNomt.DBF", {"NOMBRE", "COD", "CODLARGO"},
                  {{"Física", "FIS", "FISICA"}, {"Química", "QUI", "QUIMICA"}});
        MakeTable(source, "GRUPOST.DBF", {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"},
                  {{"2A", "M", "ESO", "2", "A"}, {"2B", "M", "ESO", "2", "B"}});
        MakeTable(source, "proft.DBF", {"ABREV", "NOMBRE", "DEPART", "EMAIL"},
                  {{"MRG", "Marga Ruiz", "Ciencias", "marga@example.org"}});
        MakeTable(source, "AULAT.DBF", {"ABREV", "NOMBRE", "EDIFICIO"}, {{"LQ", "Laboratorio de química", "A"}});
        MakeTable(source, "ASIGT.DBF", {"CASIG", "CPROF", "CGRUP", "CAULA", "HORAS", "SESIONES"},
                  {{"FIS", "MRG", "2A", "LQ", "3", "111"}, {"QUI", "MRG", "2B", "LQ", "2", "11"}});
    }

    // The converter copies the tables into the exchange folder and answers.
    std::string Copying(int answer)
    {
        return "cp \"" + dir.File("fuente") + "\"/* \"$ZENTAWIN_ZTEMP\"/\n" + Answer(answer);
    }

    // Imports with item `item` of the wizard; `parameters` acts on the
    // general-parameters dialog (OK by default).
    void RunImport(int item, std::function<void(QWidget*)> parameters = {})
    {
        WhenShown wizard("FormAsistenteImportarDatos", [item](QWidget* w) {
            auto* form = static_cast<ConverterWizardForm*>(w);
            form->Items[static_cast<size_t>(item)]->click();
            Click(w, "BSiguiente");
        });
        WhenShown dialog("FormParaGen", parameters ? parameters : [](QWidget* d) { Click(d, "BOK"); });
        ImportCommand(*main);
    }

    // What a failed or cancelled import must leave as it was.
    struct Kept {
        QPointer<DataEntryFrame> frame;
        QPointer<SolutionFrame> solution;
        std::string file;
        int32_t teachers = 0, lines = 0, lastSession = 0, noNew = 0;
        uint8_t loaded = 0, solutionExists = 0;
        std::vector<std::string> teacherNames;
    };
    Kept State()
    {
        Kept k{main->MarcoDatos, main->MarcoSoluc, program->app.CurrentDataFile, m().Teachers.Count,
               m().SubjectAssignmentCount, m().LastSession, m().NoNuevosNomasgProfGrupAula, m().DataLoaded,
               m().SolutionExists, {}};
        for (int32_t t = 0; t < m().Teachers.Count; ++t)
            k.teacherNames.emplace_back(TextOf(m().Teachers[t].ABREV));
        return k;
    }
    void ExpectSameDataSet(const Kept& before, bool sameFrames)
    {
        const Kept now = State();
        EXPECT_EQ(now.file, before.file);
        EXPECT_EQ(now.teachers, before.teachers);
        EXPECT_EQ(now.lines, before.lines);
        EXPECT_EQ(now.lastSession, before.lastSession);
        EXPECT_EQ(now.noNew, before.noNew);
        EXPECT_EQ(now.loaded, before.loaded);
        EXPECT_EQ(now.solutionExists, before.solutionExists);
        EXPECT_EQ(now.teacherNames, before.teacherNames);
        ASSERT_TRUE(main->MarcoDatos);
        EXPECT_TRUE(main->SolutionFrameOpen());
        if (sameFrames) {
            EXPECT_EQ(main->MarcoDatos, before.frame);
            EXPECT_EQ(main->MarcoSoluc, before.solution);
        }
        // The working tables hold the data set.
        std::vector<std::string> tableTeachers;
        for (const auto& row : ReadRows(program->dm.StartFolder, "prof.dbf"))
            tableTeachers.push_back(row.at("ABREV"));
        EXPECT_EQ(tableTeachers, before.teacherNames);
    }
};

TEST_F(ImportExportWindow, ConverterAnswersAndTheFrameShowsTheImportedData)
{
    Converter("TransZentasDelphos", Copying(1));
    NoteDataSetUnsaved(m());
    // The layouts of the data set before show a part of its day.
    for (auto& models : program->settings.CellLayouts)
        for (CellLayout& l : models)
            l.FirstPeriod = 2, l.LastPeriod = 3;
    {
        zw::testing::MessageBoxes no(QMessageBox::No);   // the save question
        RunImport(kDelphos);
        ASSERT_GE(no.texts.size(), 1u);
        EXPECT_NE(no.texts[0].find("ha sido modificado"), std::string::npos);
    }
    // The frame read the imported tables into the model.
    ASSERT_TRUE(qobject_cast<TMarcoDatos*>(main->MarcoDatos.data()));
    ASSERT_EQ(m().Teachers.Count, 1);
    EXPECT_EQ(TextOf(m().Teachers[0].ABREV), "MRG");
    ASSERT_EQ(m().Groups.Count, 2);
    EXPECT_EQ(TextOf(m().Groups[1].ABREV), "2B");
    EXPECT_EQ(m().SubjectAssignmentCount, 2);
    // A new data set with a fresh, unplaced solution.
    EXPECT_TRUE(main->SolutionFrameOpen());
    EXPECT_EQ(m().LastSession, 4);
    for (int32_t s = 0; s <= m().LastSession; ++s)
        EXPECT_EQ(m().Sessions[s].cell, -1);
    EXPECT_EQ(ExtractFileName(program->app.CurrentDataFile), "anonimo.dat");
    // Every layout shows the imported day whole.
    for (const auto& models : program->settings.CellLayouts) {
        for (const CellLayout& l : models) {
            EXPECT_EQ(l.FirstPeriod, 1);
            EXPECT_EQ(l.LastPeriod, m().Periods);
        }
    }
    EXPECT_EQ(m().DataModified, 1);
    EXPECT_EQ(m().NoNuevosNomasgProfGrupAula, 1);
    EXPECT_EQ(m().FullChecksPending, 1);
    // The school's file was not saved (No).
    EXPECT_EQ(ReadWholeFile(school), SmallSchool().Bytes());
}

TEST_F(ImportExportWindow, AConverterThatFailsImportsNothing)
{
    Converter("TransZentasDelphos", Copying(-1));
    const Kept before = State();
    {
        zw::testing::MessageBoxes boxes;
        RunImport(kDelphos);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("no se ha importado nada"), std::string::npos);
    }
    ExpectSameDataSet(before, true);
}

// A converter that never answers keeps the wizard waiting, responsive,
// until "Cerrar"; "Anterior" ends it and writes 0 again, so a value left
// behind does not end the next wait.
TEST_F(ImportExportWindow, OnlyCerrarEndsAWaitWithoutAnswer)
{
    Converter("TransZentasDelphos", "echo $$ > \"" + dir.File("pid") + "\"\nexec sleep 60\n");
    const Kept before = State();
    bool checked = false;
    QElapsedTimer clock;
    clock.start();
    WhenShown wizard("FormAsistenteImportarDatos", [&](QWidget* w) {
        auto* form = static_cast<ConverterWizardForm*>(w);
        form->Items[kDelphos]->click();
        Click(w, "BSiguiente");
        RunEvents(1000);   // five readings of the handshake
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Wizard().CurrentState(), ConverterWizard::State::Waiting);
        EXPECT_TRUE(form->Process().Running());
        EXPECT_TRUE(form->BCerrar->isEnabled());

        Click(w, "BAnterior");
        EXPECT_FALSE(form->Process().Running());
        EXPECT_EQ(form->Wizard().PageNumber(), 1);
        EXPECT_EQ(ReadHandshake(Ini()), 0);
        ASSERT_TRUE(WriteHandshake(Ini(), 7));   // left by an earlier converter
        Click(w, "BSiguiente");
        RunEvents(600);
        EXPECT_EQ(form->Wizard().CurrentState(), ConverterWizard::State::Waiting);
        EXPECT_TRUE(form->Process().Running());
        Click(w, "BCerrar");
        checked = true;
    });
    {
        zw::testing::MessageBoxes boxes;
        ImportCommand(*main);
        EXPECT_TRUE(boxes.texts.empty());
    }
    EXPECT_TRUE(checked);
    EXPECT_LT(clock.elapsed(), 30000);
    ExpectSameDataSet(before, true);
    // The converter ended with the wizard.
    const auto pid = ReadWholeFile(dir.File("pid"));
    ASSERT_TRUE(pid);
    EXPECT_FALSE(fs::exists("/proc/" + pid->substr(0, pid->find('\n'))));
}

// A converter that cannot be started, or that ends without answering, ends
// the wait with a message; the wizard is on its first page again.
TEST_F(ImportExportWindow, FailedStartsAndSilentConvertersAreSaid)
{
    IniFile ini(Ini());
    ini.WriteString(kConverterSection, "TransZentasDelphos", dir.File("no-existe/conversor"));
    ASSERT_TRUE(ini.Save());
    Converter("TransZentasSaga", "exit 0\n");
    const Kept before = State();
    std::vector<std::string> said;
    WhenShown wizard("FormAsistenteImportarDatos", [&](QWidget* w) {
        auto* form = static_cast<ConverterWizardForm*>(w);
        for (int item : {kDelphos, 7}) {
            zw::testing::MessageBoxes boxes;
            form->Items[static_cast<size_t>(item)]->click();
            Click(w, "BSiguiente");
            for (int i = 0; i < 500 && boxes.texts.empty(); ++i)
                RunEvents(10);
            said.insert(said.end(), boxes.texts.begin(), boxes.texts.end());
            EXPECT_EQ(form->Wizard().PageNumber(), 1);
            EXPECT_EQ(form->Wizard().CurrentState(), ConverterWizard::State::Choosing);
        }
        Click(w, "BCerrar");
    });
    ImportCommand(*main);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find("No se ha podido iniciar"), std::string::npos);
    EXPECT_NE(said[1].find("Saga ha terminado sin decir"), std::string::npos);
    ExpectSameDataSet(before, true);
}

// The importer fails on a damaged table, or the general parameters are
// cancelled: the data set comes back whole, in its frames and its tables.
TEST_F(ImportExportWindow, AFailedOrCancelledImportKeepsTheDataSet)
{
    struct Case {
        const char* what;
        bool damage;
        bool cancel;
    } cases[] = {{"parameters cancelled", false, true}, {"damaged table", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.damage) {
            ASSERT_TRUE(AtomicWriteFile(dir.File("fuente/ASIGT.DBF"), std::string(40, 'x')));
        }
        Converter("TransZentasDelphos", Copying(1));
        const Kept before = State();
        {
            zw::testing::MessageBoxes boxes;
            RunImport(kDelphos, [&](QWidget* d) { Click(d, c.cancel ? "BCancelar" : "BOK"); });
            EXPECT_EQ(boxes.texts.size(), c.damage ? 1u : 0u);
        }
        ExpectSameDataSet(before, false);
    }
}

// A converter that is not installed here: the wizard offers the tables of
// the Import folder instead.
TEST_F(ImportExportWindow, TheImportFolderInPlaceOfAMissingConverter)
{
    const std::string import = dir.File("Import");
    fs::create_directories(import);
    std::error_code ec;
    fs::remove(FindPathNoCase(import + "/PROF.DBF"), ec);   // the copy the rebuild seeded
    MakeTable(import, "PROF.DBF", {"ABREV", "NOMBRE", "DEPART", "PREF", "MAXHDIA", "MINHDIA", "CUAD1", "CUAD2"},
              {{"JUL", "Julia Sanz", "Letras", "", "0", "0", "", ""}});
    WhenShown wizard("FormAsistenteImportarDatos", [](QWidget* w) {
        auto* form = static_cast<ConverterWizardForm*>(w);
        form->Items[8]->click();   // Sauce: no converter configured
        Click(w, "BSiguiente");
        EXPECT_EQ(form->Wizard().CurrentState(), ConverterWizard::State::NotInstalled);
        Click(w, "BCarpetaImport");
    });
    WhenShown parameters("FormParaGen", [](QWidget* d) { Click(d, "BOK"); });
    ImportCommand(*main);
    ASSERT_EQ(m().Teachers.Count, 1);
    EXPECT_EQ(TextOf(m().Teachers[0].ABREV), "JUL");
    EXPECT_EQ(ExtractFileName(program->app.CurrentDataFile), "anonimo.dat");
}

// The export writes its tables and hands them to the converter, started by
// its path with its arguments as given (no shell), in the start folder.
TEST_F(ImportExportWindow, ExportStartsTheConverterWithItsArguments)
{
    const std::string args = dir.File("argumentos");
    Converter("TransZentasSaga", "for a in \"$@\"; do echo \"$a\"; done > \"" + args + "\"\npwd >> \"" + args
                                     + "\"\nls \"$ZENTAWIN_ZTEMP\" >> \"" + args + "\"\n" + Answer(1));
    ASSERT_TRUE(main->Commands().IsEnabled("MExportarClick"));
    bool shown = false;
    WhenShown wizard("FormAsistenteExportar", [&](QWidget* w) {
        shown = true;
        auto* form = static_cast<ConverterWizardForm*>(w);
        EXPECT_FALSE(form->BSiguiente->isEnabled());   // no system chosen yet
        form->Items[6]->click();
        Click(w, "BSiguiente");
    });
    {
        zw::testing::MessageBoxes boxes;
        ASSERT_TRUE(main->Commands().Run("MExportarClick"));
        EXPECT_TRUE(boxes.texts.empty());
    }
    EXPECT_TRUE(shown);
    const auto written = ReadWholeFile(args);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->find("con espacios\nimportar\n0x"), 0u) << *written;
    EXPECT_NE(written->find("\n" + dir.path() + "\n"), std::string::npos);
    EXPECT_NE(written->find("SOLUC.DBF"), std::string::npos);
    EXPECT_FALSE(ReadRows(dir.File("Export"), "soluc.dbf").empty());
    EXPECT_EQ(ReadHandshake(Ini()), 1);
}

} // namespace
} // namespace zw::test
