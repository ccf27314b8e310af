#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "model/text.h"
#include "platform/dbf_test_util.h"
#include "platform/files.h"
#include "message_boxes.h"
#include "qt_app.h"
#include "shell/program.h"
#include "shell/ui/application.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/main_form.h"
#include "shell/window_layout.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using dbf::testing::TempDir;

using BoxAnswerer = zw::testing::MessageBoxes;

// A data frame and a solution frame that count what the main window asks.
struct CountingDataFrame : DataEntryFrame {
    using DataEntryFrame::DataEntryFrame;
    int cuts = 0;
    void CutRows() override { ++cuts; }
    // Its cut works whenever its tool panel shows.
    void ApplyEditCommands() override { Main().Commands().Enable("MCortarClick"); }
};
struct CountingSolutionFrame : SolutionFrame {
    using SolutionFrame::SolutionFrame;
    int statsRefreshed = 0;
    void RefreshStatsPanel() override { ++statsRefreshed; }
};

struct MainWindow : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Program> program;
    std::unique_ptr<TMainForm> main;

    void SetUp() override
    {
        zw::testing::QtApp();
        Windows() = {};
    }
    void TearDown() override
    {
        if (program)
            program->model.DataLoaded = 0;   // nothing to ask on the way out
        main.reset();
        program.reset();
        Windows() = {};
    }
    void Start(const std::function<void(Program&)>& before = {})
    {
        program = std::make_unique<Program>(dir.path());
        if (before)
            before(*program);
        main = std::make_unique<TMainForm>(*program);
    }
    // A data file of a small school in the start folder, read as the
    // current data set.
    std::string Load(const std::string& name = "Centro.DAT")
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(AtomicWriteFile(path, test::SmallSchool().Bytes()));
        EXPECT_EQ(Leer(program->model, path), 1);
        return path;
    }
    static std::string Bytes(const std::string& path) { return ReadWholeFile(path).value_or("<missing>"); }
};

TEST_F(MainWindow, StartsInOrderWithDefaultsAndTheStartMenu)
{
    // The data-entry frame of start-up is made after the main window, which
    // by then has its model, settings, language and working tables.
    bool madeAfterMain = false;
    Windows().dataFrame = [&](TMainForm& m, bool readTables) -> DataEntryFrame* {
        madeAfterMain = m.ModelAllocated() && !readTables && fs::exists(dir.File("Errores.dbf"))
                        && m.program.model.Sessions.size() > 0;
        return nullptr;   // the empty frame
    };
    Start();
    ASSERT_TRUE(main->ModelAllocated());
    EXPECT_EQ(main->windowTitle(), "Zentawin");
    EXPECT_STREQ(program->settings.LanguageName, "Castellano");
    EXPECT_EQ(program->model.Days, 5);
    EXPECT_EQ(program->model.Periods, 6);
    EXPECT_EQ(program->settings.BackupMinutes, 10.0);
    EXPECT_EQ(program->app.StartFolder, dir.path() + "/");
    main->CreateHiddenDataFrame();
    EXPECT_TRUE(madeAfterMain);
    ASSERT_TRUE(main->MarcoDatos);
    EXPECT_TRUE(main->MarcoDatos->isHidden());

    EXPECT_EQ(main->CurrentMenu(), main->MenuInicio);
    EXPECT_TRUE(main->PanelShown(main->PanelSBAbrir));
    for (QWidget* panel : {main->PanelSBGuardar, main->PanelSBDatos, main->PanelSBSoluc})
        EXPECT_FALSE(main->PanelShown(panel)) << panel->objectName().toStdString();

    main->FormActivate();
    EXPECT_EQ(main->windowTitle(), "Zentawin  ");
    EXPECT_STREQ(program->model.DayNames[0], "Lunes");
    EXPECT_STREQ(program->model.DayNames[6], "Domingo");

    main.reset();   // closing with nothing loaded writes the program-wide settings
    EXPECT_TRUE(fs::exists(dir.File("ZENTAWIN.CFG")));
}

TEST_F(MainWindow, ActivationTranslatesTheMenusAndCutsLongDayNames)
{
    std::ofstream(dir.File("Castellano.IDI"), std::ios::binary)
        << "[Menu]\r\nMSalir=&Quit\r\nMArchivo0=&File\r\n"
           "[Otros]\r\nSLunes=Montag-Dienstag-Mittwoch\r\n";
    Start();
    main->FormActivate();
    EXPECT_EQ(main->Commands().Action("MSalir")->text(), "&Quit");
    EXPECT_EQ(main->MenuInicio->findChild<QMenu*>("MArchivo0")->title(), "&File");
    EXPECT_STREQ(program->model.DayNames[0], "Montag-Dienstag-Mitt");
}

TEST_F(MainWindow, AllocationFailureTellsTheUserAndDoesNothingElse)
{
    BoxAnswerer ok(QMessageBox::Ok);
    Start([](Program& p) { p.allocateModel = [](Model&) { return 0; }; });
    EXPECT_FALSE(main->ModelAllocated());
    ASSERT_EQ(ok.texts.size(), 1u);
    EXPECT_EQ(ok.texts[0].rfind("MEMORIA INSUFICIENTE", 0), 0u);
    main.reset();
    EXPECT_FALSE(fs::exists(dir.File("ZENTAWIN.CFG")));
    EXPECT_FALSE(fs::exists(dir.File("Errores.dbf")));
}

TEST_F(MainWindow, MenusHoldEveryEntryAndOnlyBuiltCommandsAreEnabled)
{
    Start();
    CommandRegistry& c = main->Commands();
    struct {
        const char* name;
        const char* text;
        const char* shortcut;
    } const edit[] = {
        {"MCortar", "Cor&tar", "Ctrl+X"},       {"MCopiar", "&Copiar", "Ctrl+C"},
        {"MPegar", "&Pegar", "Ctrl+V"},         {"MBorrar", "&Borrar", "Ctrl+Del"},
        {"MInsertar", "&Insertar línea", "Ins"}, {"MSuprimirLinea", "&Suprimir línea", "Ctrl+S"},
        {"MDuplicarLinea", "Duplicar línea", "Ctrl+D"},
        {"MRecuperarLinea", "&Recuperar línea", "Ctrl+R"}, {"MFiltro", "&Filtro", "Ctrl+F"},
        {"MBuscar", "B&uscar", "Ctrl+U"},
    };
    for (const auto& e : edit) {
        QAction* a = c.Action(e.name);
        ASSERT_NE(a, nullptr) << e.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(e.text));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromUtf8(e.shortcut))) << e.name;
        EXPECT_FALSE(a->isEnabled()) << e.name;   // the data frame enables them
    }
    for (const char* name : {"MAbrirhorariodesdelanube0", "MAsistenteEntrarDatos1",
                             "MAsistenteCombinarHorarios1", "MImprimir0", "MImportarDatos0", "MConfigurarplantillas0",
                             "MPonerTodas", "MMoverActual", "MParametrosGenerales", "MExportar"}) {
        ASSERT_NE(c.Action(name), nullptr) << name;
        EXPECT_FALSE(c.Action(name)->isEnabled()) << name;
    }
    for (const char* name : {"MSalir", "MSalir1", "MCopiaSeguridad0", "MCopiaSeguridad", "MContenidos0",
                             "MFuente0", "MCambioIdioma0", "MCambioTextosImpHorarios0",
                             "MComoUsar", "MSalvarDatos", "MMarcoDatos", "MReorganizarAutomat", "MNuevosdatos0",
                             "MAbrirDatos0", "MAcercaDe0", "MSalvarDatosComo", "MNuevaSol",
                             "MRecuperarEstadosAnteriores"}) {
        ASSERT_NE(c.Action(name), nullptr) << name;
        EXPECT_TRUE(c.Action(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(c.Action("MMarcoSoluciones")->isEnabled());
    ASSERT_NE(main->findChild<QAction*>("MDuplicarLinea"), nullptr);
    EXPECT_FALSE(main->findChild<QAction*>("MDuplicarLinea")->isEnabled());
    for (int i = 1; i <= 5; ++i) {
        EXPECT_NE(c.Action("MHist0" + std::to_string(i)), nullptr);
        EXPECT_NE(c.Action("MHist" + std::to_string(i)), nullptr);
    }

    // A later piece of work connects a handler by its command's name: every
    // control of the command runs it.
    int opened = 0;
    c.Connect("FileOpen", [&] { ++opened; });
    c.Action("MAbrirDatos0")->trigger();
    c.Button("SpeedButton8")->click();
    EXPECT_EQ(opened, 2);

    // A dialog registered before the window is made enables its entries.
    Windows().dialogs["TFormAcercade"] = [](TMainForm& m) { return new QDialog(&m); };
    main.reset();
    Start();
    EXPECT_TRUE(main->Commands().Action("MAcercaDe")->isEnabled());
}

TEST_F(MainWindow, FirstDataFrameSwitchesToTheDataMenuForGood)
{
    Start();
    main->CreateHiddenDataFrame();
    // Marked rather than compared by address: the new frame may take the
    // freed one's memory.
    main->MarcoDatos->setProperty("hiddenFrame", true);
    main->ShowDataFrame(0);
    ASSERT_TRUE(main->MarcoDatos);
    EXPECT_FALSE(main->MarcoDatos->property("hiddenFrame").toBool());   // the hidden one gave way
    EXPECT_EQ(main->MarcoDatos->parentWidget(), main->PanelDat);
    EXPECT_EQ(main->CurrentMenu(), main->MenuDatos);
    EXPECT_TRUE(main->PanelShown(main->PanelSBGuardar));
    EXPECT_EQ(main->property("Tag").toInt(), 0);

    DataEntryFrame* shown = main->MarcoDatos;
    main->ShowDataFrame(0);
    EXPECT_EQ(main->MarcoDatos.data(), shown);
    main->CloseChildWindows();
    EXPECT_FALSE(main->MarcoDatos);
    EXPECT_EQ(main->CurrentMenu(), main->MenuDatos);

    bool readTables = false;
    Windows().dataFrame = [&](TMainForm& m, bool read) -> DataEntryFrame* {
        readTables = read;
        return new CountingDataFrame(m);
    };
    main->ShowDataFrame(1);
    EXPECT_TRUE(readTables);
    EXPECT_NE(dynamic_cast<CountingDataFrame*>(main->MarcoDatos.data()), nullptr);
}

TEST_F(MainWindow, TenSolutionSlotsTheEleventhIsANoOpAndAClosedSlotIsReused)
{
    Windows().solutionFrame = [](TMainForm& m) { return new CountingSolutionFrame(m); };
    Start();
    for (int i = 0; i < 10; ++i)
        main->OpenSolutionFrame();
    std::array<SolutionFrame*, SolutionSlots> before{};
    for (int i = 0; i < SolutionSlots; ++i) {
        before[i] = main->ListaMarcoSoluc[i];
        ASSERT_NE(before[i], nullptr);
        EXPECT_EQ(before[i]->Tag, i);
        EXPECT_EQ(main->SlotInUse[i], 1);
        EXPECT_NE(dynamic_cast<CountingSolutionFrame*>(before[i]), nullptr);
    }
    EXPECT_EQ(before[0]->parentWidget(), main->PanelSol);
    EXPECT_TRUE(before[1]->isWindow());
    EXPECT_TRUE(main->Commands().Action("MMarcoSoluciones")->isEnabled());
    EXPECT_TRUE(main->MSoluciones->menuAction()->isEnabled());

    main->OpenSolutionFrame();   // the eleventh
    for (int i = 0; i < SolutionSlots; ++i)
        EXPECT_EQ(main->ListaMarcoSoluc[i].data(), before[i]);
    EXPECT_EQ(main->MarcoSoluc.data(), before[9]);

    before[3]->close();
    QApplication::processEvents();
    EXPECT_EQ(main->SlotInUse[3], 0);
    EXPECT_FALSE(main->ListaMarcoSoluc[3]);
    main->OpenSolutionFrame();
    ASSERT_TRUE(main->ListaMarcoSoluc[3]);
    EXPECT_EQ(main->ListaMarcoSoluc[3]->Tag, 3);
    EXPECT_EQ(main->SlotInUse[3], 1);

    main->CloseChildWindows();
    for (int i = 0; i < SolutionSlots; ++i) {
        EXPECT_EQ(main->SlotInUse[i], 0);
        EXPECT_FALSE(main->ListaMarcoSoluc[i]);
    }
    EXPECT_FALSE(main->MarcoSoluc);
}

TEST_F(MainWindow, EditCommandsActOnlyWhileTheDataPanelShows)
{
    Windows().dataFrame = [](TMainForm& m, bool) -> DataEntryFrame* { return new CountingDataFrame(m); };
    Start();
    main->Commands().Enable("MCortarClick");
    main->OpenSolutionFrame();   // the solution frame is the active one
    auto* data = dynamic_cast<CountingDataFrame*>(main->MarcoDatos.data());
    ASSERT_NE(data, nullptr);
    // Off while the solution frame is the active one: it would do nothing.
    EXPECT_FALSE(main->Commands().Action("MCortar")->isEnabled());
    main->Commands().Action("MCortar")->trigger();
    EXPECT_EQ(data->cuts, 0);
    main->FrameActivated(data);
    EXPECT_TRUE(main->Commands().Action("MCortar")->isEnabled());
    main->Commands().Action("MCortar")->trigger();
    EXPECT_EQ(data->cuts, 1);
}

TEST_F(MainWindow, ErrorPaneCollapsesTheSolutionPanelAndComesBack)
{
    Start();
    program->settings.LastSolutionPanelHeight = 200;
    main->resize(1000, 700);
    main->OpenSolutionFrame();
    main->show();
    QApplication::processEvents();
    program->model.DataErrors = 1;
    main->AdjustErrorPane();
    EXPECT_EQ(program->settings.SolutionPanelHeight, 0);
    EXPECT_EQ(main->PanelSol->height(), 0);
    program->model.DataErrors = 0;
    main->AdjustErrorPane();
    EXPECT_EQ(program->settings.SolutionPanelHeight, 200);
    main->hide();
}

TEST(WindowLayout, SolutionPanelHeightOfEachLayoutButton)
{
    EXPECT_EQ(LayoutSolutionHeight("SBLayout1", 801, 36, 700, false), 382);   // (801-36)/2 truncated
    EXPECT_EQ(LayoutSolutionHeight("SBLayout2", 801, 36, 700, true), 0);
    EXPECT_EQ(LayoutSolutionHeight("SBLayout3", 801, 36, 700, false), 700);   // all the shared height
    EXPECT_EQ(LayoutSolutionHeight("SBLayout3", 801, 36, 700, true), std::nullopt);
    EXPECT_EQ(LayoutSolutionHeight("MMarcoDatos", 801, 36, 700, false), std::nullopt);
}

// The side panel's width at the limits that decide it: the user's width
// exactly where it leaves the work area its need and one past; the whole
// width exactly beside the work area's need, exactly where it keeps 700 and
// one past; the narrowest exactly where the work area keeps what it keeps
// and one past; nothing shown.
TEST(WindowLayout, SidePanelWidthFromItsContentTheWorkAreasNeedAndTheUsersWidth)
{
    struct Case { int shared, content, workNeed, chosen, whole, width; };
    const Case cases[] = {
        {1595, 260, 700, 0, 0, 260},       // no width chosen: the content's
        {1595, 260, 700, 1095, 0, 260},    // window - 500 leaves the week too little
        {1595, 260, 700, 895, 0, 895},     // exactly the work area's need left
        {1595, 260, 700, 896, 0, 260},     // one past it
        {1595, 260, 700, 100, 0, 260},     // never less than the content
        {1019, 400, 200, 699, 0, 699},     // a need below the narrowest counts as the narrowest
        {1019, 400, 200, 700, 0, 400},
        // As wide as it shows whole where the work area keeps its need...
        {1916, 524, 800, 0, 1116, 1116},
        {1916, 524, 800, 0, 1117, 1117},   // ...or 700 of it
        {1916, 524, 800, 0, 1216, 1216},
        {1916, 524, 800, 0, 1217, 1116},   // ...else what the work area's need leaves
        {1916, 524, 800, 1116, 700, 1116}, // the user's wider width kept
        {1916, 524, 800, 1117, 700, 700},
        // A narrow window: whole while the work area keeps 700...
        {1020, 260, 799, 0, 320, 320},
        {1020, 260, 799, 0, 321, 260},     // ...else the narrowest while it does
        {1020, 320, 799, 0, 400, 320},
        {1020, 321, 799, 0, 400, 320},     // ...past it the panel gives way
        {1020, 524, 799, 0, 700, 320},
        {1020, 524, 600, 0, 700, 420},     // a need below 700 is kept whole
        {1020, 699, 700, 0, 0, 320},
        {1020, 1000, 200, 0, 0, 700},      // the work area keeps its narrowest
        {300, 260, 700, 0, 0, 0},          // no room at all
        {1595, 0, 700, 895, 0, kClosedInfoPanelWidth},   // nothing shown: closed
        {1595, -1, 700, 0, 500, kClosedInfoPanelWidth},
        {3, 0, 700, 0, 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InfoPanelWidthFor({c.shared, c.content, c.workNeed, c.chosen, c.whole}), c.width)
            << c.shared << " " << c.content << " " << c.workNeed << " " << c.chosen << " " << c.whole;
}

// ---- Closing -----------------------------------------------------------------------

TEST_F(MainWindow, ClosingAsksAboutTheCurrentDataSet)
{
    struct Case {
        QMessageBox::StandardButton answer;
        bool modified;
        bool closes;
        bool written;
    } const cases[] = {
        {QMessageBox::Yes, true, true, true},
        {QMessageBox::No, true, true, false},
        {QMessageBox::Cancel, true, false, false},
        {QMessageBox::Cancel, false, false, false},   // asked even when unmodified
        {QMessageBox::Yes, false, true, true},
    };
    for (const Case& c : cases) {
        Start();
        const std::string path = Load();
        const std::string read = Bytes(path);
        // A save writes what it has: the comment shows that it wrote.
        CopyText(program->model.DataComment, "Escrito al cerrar");
        program->model.DataModified = c.modified;
        BoxAnswerer answer(c.answer);
        EXPECT_EQ(main->close(), c.closes);
        ASSERT_EQ(answer.texts.size(), 1u);
        EXPECT_NE(answer.texts[0].find("(Centro)"), std::string::npos) << answer.texts[0];
        EXPECT_EQ(Bytes(path) != read, c.written);
        TearDown();
    }
}

// A store dialog that ends as the test says and notes the mode it was
// opened in.
struct ScriptedNube : QDialog {
    ScriptedNube(QWidget* parent, std::vector<int>& opened, const int& saveResult)
        : QDialog(parent), opened_(opened), saveResult_(saveResult)
    {
    }
    int exec() override
    {
        const int tag = property("Tag").toInt();
        opened_.push_back(tag);
        return tag == 1 ? saveResult_ : QDialog::Accepted;
    }
    std::vector<int>& opened_;
    const int& saveResult_;
};

TEST_F(MainWindow, OpeningFromTheStoreGoesOnOnlyAfterTheSaveItAskedFor)
{
    std::vector<int> opened;
    int saveResult = QDialog::Rejected;
    Windows().dialogs["TFormNube"] = [&](TMainForm& m) { return new ScriptedNube(&m, opened, saveResult); };
    Start();
    Load();
    struct Case {
        QMessageBox::StandardButton answer;
        int saveResult;          // how the store's save dialog ended
        std::vector<int> opened; // the store dialogs made, in order
    } const cases[] = {
        {QMessageBox::Yes, QDialog::Rejected, {1}},   // cancelled, store full, no network: no open
        {QMessageBox::Yes, QDialog::Accepted, {1, 2}},
        {QMessageBox::No, QDialog::Rejected, {2}},
        {QMessageBox::Cancel, QDialog::Accepted, {}},
    };
    for (const Case& c : cases) {
        NoteDataSetUnsaved(program->model);
        opened.clear();
        saveResult = c.saveResult;
        BoxAnswerer answer(c.answer);
        ASSERT_TRUE(main->Commands().Run("MAbrirhorariodesdelanubeClick"));
        EXPECT_EQ(opened, c.opened) << c.answer << ' ' << c.saveResult;
        ASSERT_EQ(answer.texts.size(), 1u);
        EXPECT_NE(answer.texts[0].find("(Centro)"), std::string::npos) << answer.texts[0];
    }
    // Nothing modified: nothing asked.
    NoteDataSetSaved(program->model);
    opened.clear();
    BoxAnswerer answer(QMessageBox::Cancel);
    ASSERT_TRUE(main->Commands().Run("MAbrirhorariodesdelanubeClick"));
    EXPECT_EQ(opened, std::vector<int>{2});
    EXPECT_TRUE(answer.texts.empty());
}

TEST_F(MainWindow, ClosingWithoutADataSetAsksNothing)
{
    Start();
    BoxAnswerer answer(QMessageBox::Cancel);
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(answer.texts.empty());
}

TEST_F(MainWindow, ANewDataSetGoesToSaveAsAndStaysOpenUnlessSaved)
{
    Start();
    Load("anonimo.dat");
    const std::string before = Bytes(dir.File("anonimo.dat"));
    program->model.DataModified = 1;
    FileDialogs() = [](QWidget*, const FileDialogRequest&) { return std::optional<QString>(); };
    {
        BoxAnswerer yes(QMessageBox::Yes);
        EXPECT_FALSE(main->close());   // no Save As yet: nothing saved, the window stays
    }
    EXPECT_EQ(Bytes(dir.File("anonimo.dat")), before);

    int saveAs = 0;
    main->SaveAs = [&] { return ++saveAs == 2; };   // refused once, then saved
    BoxAnswerer yes(QMessageBox::Yes);
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->close());
    EXPECT_EQ(saveAs, 2);
    FileDialogs() = {};
}

TEST_F(MainWindow, AFailedOpenFollowedByCloseNeverOverwritesTheChosenFile)
{
    Start();
    const std::string good = Load();
    const std::string goodBytes = Bytes(good);
    const std::string chosen = dir.File("Otro.DAT");
    AtomicWriteFile(chosen, "not a data file");

    {
        BoxAnswerer ok(QMessageBox::Ok);
        EXPECT_EQ(Leer(program->model, chosen), 0);
    }
    EXPECT_EQ(program->app.CurrentDataFile, good);
    program->model.DataModified = 1;
    {
        BoxAnswerer yes(QMessageBox::Yes);
        EXPECT_TRUE(main->close());
    }
    EXPECT_EQ(Bytes(chosen), "not a data file");

    // The chosen file named current while no data set is loaded (a read that
    // emptied the model): nothing is asked and nothing is written.
    TearDown();
    Start();
    Load();
    program->app.CurrentDataFile = chosen;
    program->model.DataLoaded = 0;
    BoxAnswerer yes(QMessageBox::Yes);
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(yes.texts.empty());
    EXPECT_FALSE(main->SaveCurrentDataFile());
    EXPECT_EQ(Bytes(chosen), "not a data file");
}

// ---- Backup and generation -----------------------------------------------------------

TEST_F(MainWindow, BackupOnAFakeClockIsACopyOnly)
{
    int64_t now = 1000;
    Start();
    main->SetClock([&] { return now; });
    main->Backup() = BackupClock(now);
    const std::string path = Load();
    const std::string dataBytes = Bytes(path);
    program->model.DataModified = 1;
    program->model.SolutionModified = 1;
    const auto recent = program->app.RecentFiles;
    const std::string backup = dir.File("RESPALDO.DAT");

    now += 600;   // exactly the interval: not yet
    main->AppIdle();
    EXPECT_EQ(main->LastBackupTick(), BackupTickResult::NotDue);
    main->AppIdle();
    EXPECT_EQ(main->LastBackupTick(), BackupTickResult::SameSecond);
    EXPECT_FALSE(fs::exists(backup));

    now += 1;
    main->AppIdle();
    EXPECT_EQ(main->LastBackupTick(), BackupTickResult::Written);
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_EQ(Bytes(backup), DataFileImage(program->model));
    EXPECT_EQ(program->model.DataModified, 1);
    EXPECT_EQ(program->model.SolutionModified, 1);
    EXPECT_EQ(program->app.CurrentDataFile, path);
    EXPECT_EQ(program->app.RecentFiles, recent);
    EXPECT_EQ(Bytes(path), dataBytes);
    EXPECT_FALSE(fs::exists(dir.File("Centro.CFG")));

    // While a generation window is open the copy is skipped and the interval
    // starts again.
    fs::remove(backup);
    bool suspended = false;
    Windows().generationWindow = [&](TMainForm& m, Model&, GenerationRun&, bool) {
        suspended = !m.Commands().Action("MSalir1")->isEnabled() && !m.Commands().Run("FileExit");
        now += 601;
        m.AppIdle();
    };
    main->RunGenerationWindow(program->model, program->run, false);
    EXPECT_TRUE(suspended);
    EXPECT_TRUE(main->Commands().Action("MSalir1")->isEnabled());
    EXPECT_EQ(main->LastBackupTick(), BackupTickResult::Skipped);
    EXPECT_FALSE(fs::exists(backup));
    now += 600;
    main->AppIdle();
    EXPECT_EQ(main->LastBackupTick(), BackupTickResult::NotDue);
    now += 1;
    main->AppIdle();
    EXPECT_TRUE(fs::exists(backup));

    // No data set, no copy, however long.
    program->model.DataLoaded = 0;
    fs::remove(backup);
    now += 100000;
    main->AppIdle();
    EXPECT_EQ(main->LastBackupTick(), BackupTickResult::NoData);
    EXPECT_FALSE(fs::exists(backup));
}

// The main window comes up at a usable size even where no window manager
// maximises it.
TEST_F(MainWindow, FirstSizeFillsASmallScreenAndMostOfALargeOne)
{
    EXPECT_EQ(InitialMainWindowExtent(800, 1024), 800);
    EXPECT_EQ(InitialMainWindowExtent(1024, 1024), 1024);   // exactly at it
    EXPECT_EQ(InitialMainWindowExtent(1025, 1024), 1024);   // past it: nine tenths, never less
    EXPECT_EQ(InitialMainWindowExtent(1920, 1024), 1728);
    EXPECT_EQ(InitialMainWindowExtent(0, 700), 700);
    Start();
    const QRect free = main->screen()->availableGeometry();
    EXPECT_EQ(main->width(), InitialMainWindowExtent(free.width(), kComfortableMainWidth));
    EXPECT_EQ(main->height(), InitialMainWindowExtent(free.height(), kComfortableMainHeight));
}

// The help commands say that the help is not installed when its file is
// missing, rather than doing nothing.
TEST_F(MainWindow, HelpWithoutItsFileSaysSo)
{
    Start();
    for (const char* command : {"MContenidosClick", "MComoUsarClick"}) {
        BoxAnswerer boxes;
        ASSERT_TRUE(main->Commands().Run(command));
        ASSERT_EQ(boxes.texts.size(), 1u) << command;
        EXPECT_NE(boxes.texts[0].find("zentawinp16.chm"), std::string::npos);
    }
}

// Solution frames 1 to 9 are named after the first with their number, and
// take their caption from the language.
TEST_F(MainWindow, FurtherSolutionFramesHaveTranslatedNumberedCaptions)
{
    Start([this](Program&) {
        std::ofstream(dir.File("Castellano.IDI"), std::ios::binary)
            << "[Soluciones]\nMarcoSoluc_2=Tercera\n[Otros]\nSMarcoSoluciones=Horario %d\n";
    });
    main->OpenSolutionFrame();
    main->OpenSolutionFrame();
    main->OpenSolutionFrame();
    ASSERT_TRUE(main->ListaMarcoSoluc[1] && main->ListaMarcoSoluc[2]);
    EXPECT_EQ(main->ListaMarcoSoluc[1]->objectName(), "MarcoSoluc_1");
    EXPECT_EQ(main->ListaMarcoSoluc[1]->windowTitle(), "Horario 1");
    EXPECT_EQ(main->ListaMarcoSoluc[2]->windowTitle(), "Tercera");
}

// The message boxes name Yes and No with the language's words, and Qt's
// own texts come in the interface's language.
TEST_F(MainWindow, MessageBoxesAndQtSpeakTheLanguage)
{
    Start([this](Program&) {
        std::ofstream(dir.File("Castellano.IDI"), std::ios::binary) << "[Otros]\nSSi=Vale\n";
    });
    QStringList captions;
    zw::testing::OnNextModal([&captions](QWidget* w) {
        // A language change still pending when the box opened renames its
        // buttons and then puts the program's words back: both first.
        QApplication::processEvents();
        for (auto* b : w->findChildren<QAbstractButton*>())
            captions << b->text();
        qobject_cast<QMessageBox*>(w)->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(main->host().ShowMessage("?", "Advertencia", MessageButtons::YesNoCancel, MessageIcon::Question), IDNO);
    // Their first letters choose them, as Qt's own answers' do.
    EXPECT_TRUE(captions.contains("&Vale")) << captions.join(",").toStdString();
    EXPECT_TRUE(captions.contains("&No"));
    EXPECT_TRUE(captions.contains("&Cancelar") || captions.contains("Cancelar")) << captions.join(",").toStdString();
    EXPECT_EQ(QtLanguageCode("Castellano"), "es");
    EXPECT_EQ(QtLanguageCode("Catal\xE0"), "ca");
    EXPECT_EQ(QtLanguageCode("english"), "en");
    EXPECT_EQ(QtLanguageCode("klingon"), "es");
    EXPECT_TRUE(InstallQtTranslations(*QCoreApplication::instance(), "english"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    EXPECT_TRUE(InstallQtTranslations(*QCoreApplication::instance(), "Castellano"));
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    // The file dialog's columns and the file types it names (the MIME
    // database's comments, taken in the default locale's language).
    EXPECT_NE(QCoreApplication::translate("QFileSystemModel", "Type", "All other platforms"), "Type");
    EXPECT_EQ(QMimeDatabase().mimeTypeForName("application/octet-stream").comment(), "desconocido");
    InstallQtTranslations(*QCoreApplication::instance(), "english");
    EXPECT_EQ(QMimeDatabase().mimeTypeForName("application/octet-stream").comment(), "unknown");
}

// Qt's locale follows the interface's language, keeping the desktop's own
// where it speaks that language.
TEST(Application, LocaleOfTheInterfaceLanguage)
{
    EXPECT_EQ(InterfaceLocale("es", QLocale::c()).language(), QLocale::Spanish);
    EXPECT_EQ(InterfaceLocale("es", QLocale(QLocale::Spanish, QLocale::Mexico)).territory(), QLocale::Mexico);
    EXPECT_EQ(InterfaceLocale("ca", QLocale(QLocale::Spanish, QLocale::Spain)).language(), QLocale::Catalan);
    EXPECT_EQ(InterfaceLocale("en", QLocale(QLocale::English, QLocale::UnitedKingdom)).territory(),
              QLocale::UnitedKingdom);
}

// The caption carries the program's name once: no display name that the
// desktop would add to it again.
TEST(Application, NameIsNotAddedToTheCaptionsAgain)
{
    zw::testing::QtApp();
    SetUpApplication(*QCoreApplication::instance());
    EXPECT_EQ(QCoreApplication::applicationName(), "Zentawin");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

// When the generation window closes, the active solution frame's
// statistics show the run's result.
TEST_F(MainWindow, StatisticsFollowTheGenerationWindow)
{
    Windows().solutionFrame = [](TMainForm& m) { return new CountingSolutionFrame(m); };
    Windows().generationWindow = [](TMainForm&, Model&, GenerationRun&, bool) {};
    Start();
    Load();
    main->OpenSolutionFrame();
    auto* frame = dynamic_cast<CountingSolutionFrame*>(main->MarcoSoluc.data());
    ASSERT_TRUE(frame);
    const int before = frame->statsRefreshed;
    main->RunGenerationWindow(program->model, program->run, false);
    EXPECT_EQ(frame->statsRefreshed, before + 1);
}

// A copy that cannot be written is told once, on the status line and in a
// message, and again only after a copy was written in between.
TEST_F(MainWindow, AFailedBackupIsToldOnceUntilOneSucceeds)
{
    int64_t now = 1000;
    Start();
    main->SetClock([&] { return now; });
    main->Backup() = BackupClock(now);
    Load();
    const std::string backup = dir.File("RESPALDO.DAT");
    fs::create_directories(fs::path(backup) / "ocupado");   // a folder where the copy goes
    BoxAnswerer boxes;
    const auto tick = [&](BackupTickResult expected) {
        now += 601;
        main->AppIdle();
        EXPECT_EQ(main->LastBackupTick(), expected);
    };
    tick(BackupTickResult::Failed);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("RESPALDO.DAT"), std::string::npos);
    EXPECT_NE(main->StatusLine->currentMessage().indexOf("RESPALDO.DAT"), -1);
    tick(BackupTickResult::Failed);
    tick(BackupTickResult::Failed);
    EXPECT_EQ(boxes.texts.size(), 1u);
    fs::remove_all(backup);
    tick(BackupTickResult::Written);
    fs::remove(backup);
    fs::create_directories(fs::path(backup) / "ocupado");
    tick(BackupTickResult::Failed);
    EXPECT_EQ(boxes.texts.size(), 2u);
}

} // namespace
} // namespace zw
