#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "model/saved_states.h"
#include "model/text.h"
#include "platform/dbf_test_util.h"
#include "platform/file_ops_steps.h"
#include "platform/file_sets.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/lock_elsewhere.h"
#include "platform/qt/window_fit.h"
#include "frame_told.h"
#include "message_boxes.h"
#include "qt_app.h"
#include "shell/file_commands.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/ui/application.h"
#include "shell/ui/changes_form.h"
#include "shell/ui/estados_form.h"
#include "shell/ui/generation_form.h"
#include "shell/ui/generation_windows.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/main_form.h"
#include "shell/window_layout.h"
#include "tables/rebuild.h"
#include "window_waits.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using dbf::testing::TempDir;

using Boxes = zw::testing::MessageBoxes;

struct FileCommands : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Program> program;
    std::unique_ptr<TMainForm> main;
    std::optional<QString> chosen;   // the file dialog's answer
    FileDialogRequest lastRequest;

    void SetUp() override
    {
        zw::testing::QtApp();
        Windows() = {};
        FileDialogs() = [this](QWidget*, const FileDialogRequest& r) {
            lastRequest = r;
            return chosen;
        };
        program = std::make_unique<Program>(dir.path());
        main = std::make_unique<TMainForm>(*program);
        ASSERT_TRUE(main->ModelAllocated());
        main->CreateHiddenDataFrame();
    }
    void TearDown() override
    {
        program->model.DataLoaded = 0;
        main.reset();
        program.reset();
        Windows() = {};
        FileDialogs() = {};
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.File(name);
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(AtomicWriteFile(path, bytes));
        return path;
    }
    std::string School(const std::string& name) { return Write(name, test::SmallSchool().Bytes()); }
    void Choose(const std::string& path) { chosen = QString::fromStdString(path); }
    bool Open(const std::string& path)
    {
        Choose(path);
        Boxes boxes;
        return FileOpen(*main);
    }
    static std::string Bytes(const std::string& path) { return ReadWholeFile(path).value_or("<missing>"); }
};

// Makes a file impossible to delete while it lives: immutable when the
// system allows it (it does for root on most file systems), else its folder
// read-only (which stops anyone but root).
struct Undeletable {
    std::string file, folder;
    bool immutable = false, readOnly = false, made = false;
    explicit Undeletable(const std::string& path) : file(path), folder(fs::path(path).parent_path().string())
    {
        const int fd = ::open(file.c_str(), O_RDONLY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        if (!immutable && ::geteuid() != 0)
            readOnly = ::chmod(folder.c_str(), 0555) == 0;
        made = immutable || readOnly;
    }
    ~Undeletable()
    {
        if (immutable) {
            const int fd = ::open(file.c_str(), O_RDONLY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
        if (readOnly)
            ::chmod(folder.c_str(), 0755);
    }
};

// Qt's file dialog shows whole column titles and values in Spanish: its
// columns are sized to them, not to Qt's English samples.
TEST(FileDialog, ColumnsFitTheirSpanishTitlesAndValues)
{
    testing::QtApp();
    InstallQtTranslations(*QCoreApplication::instance(), "Castellano");
    dbf::testing::TempDir dir;
    ASSERT_TRUE(AtomicWriteFile(dir.File("centro.dat"), std::string(20000, '\0')));
    QFileDialog dialog(nullptr, "Abrir", QString::fromStdString(dir.path()), "Horarios (*.dat)");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    WidenFileColumns(dialog);
    dialog.resize(860, 520);
    dialog.show();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    // The folder's entries come from a thread of Qt's: wait for the file.
    for (int i = 0; i < 500 && list->model()->rowCount(list->rootIndex()) == 0; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(list->model()->rowCount(list->rootIndex()), 1);
    QApplication::processEvents();
    QHeaderView* header = list->header();
    const QFontMetrics fm(header->font());
    for (int column = 1; column < header->count(); ++column) {
        const QString title = list->model()->headerData(column, Qt::Horizontal).toString();
        const QString value = list->model()->index(0, column, list->rootIndex()).data().toString();
        EXPECT_GE(header->sectionSize(column), fm.horizontalAdvance(title)) << title.toStdString();
        EXPECT_GE(header->sectionSize(column), list->fontMetrics().horizontalAdvance(value)) << value.toStdString();
    }
    EXPECT_EQ(list->model()->index(0, 2, list->rootIndex()).data().toString(), "desconocido");
    InstallQtTranslations(*QCoreApplication::instance(), "english");
}

TEST_F(FileCommands, NewDataSetStartsFromTheDefaultsInTheLastDataFolder)
{
    const std::string folder = dir.File("horarios");
    fs::create_directories(folder);
    ASSERT_TRUE(WriteLastDataFolder(program->app, folder));
    Model& m = program->model;
    m.SesionesMitadHora = 1;
    m.Days = 6;
    m.Periods = 8;
    m.DataLoaded = 1;
    NoteDataSetSaved(m);
    // The layouts of the school before showed a part of its longer day.
    for (auto& models : program->settings.CellLayouts)
        for (CellLayout& l : models)
            l.FirstPeriod = 2, l.LastPeriod = 8;

    Boxes boxes;
    FileNew(*main);
    EXPECT_EQ(program->app.CurrentDataFile, folder + "/anonimo.dat");
    EXPECT_EQ(m.SesionesMitadHora, 0);
    EXPECT_EQ(m.Days, 5);
    EXPECT_EQ(m.Periods, 6);
    EXPECT_TRUE(m.DataLoaded);
    EXPECT_FALSE(m.DataModified);
    EXPECT_FALSE(m.SolutionExists);
    EXPECT_STREQ(m.PeriodTexts[0][1].label, "1\xBD");
    EXPECT_STREQ(m.PeriodTexts[0][2].start, "01:00");
    EXPECT_STREQ(m.PeriodTexts[1][1].start, "00:45");
    EXPECT_STREQ(m.FrameDayPeriodTexts[1][6][3], "7-2\xBD");
    EXPECT_STREQ(program->settings.RoomWord, "AULA");
    for (const auto& models : program->settings.CellLayouts) {
        for (const CellLayout& l : models) {
            EXPECT_EQ(l.FirstPeriod, 1);
            EXPECT_EQ(l.LastPeriod, 6);
        }
    }
    ASSERT_EQ(boxes.texts.size(), 1u);   // the notice only: nothing was modified
    EXPECT_NE(boxes.texts[0].find("ANONIMO.DAT"), std::string::npos);
    EXPECT_TRUE(main->MarcoDatos);
    EXPECT_TRUE(main->MarcoSoluc);

    // Saving a set without a name goes to Save As.
    Choose(dir.File("nuevo"));
    EXPECT_TRUE(main->SaveCurrentDataFile());
    EXPECT_EQ(lastRequest.save, true);
    EXPECT_TRUE(fs::exists(dir.File("nuevo.DAT")));
    EXPECT_EQ(program->app.CurrentDataFile, dir.File("nuevo.DAT"));
    EXPECT_EQ(ReadLastDataFolder(program->app), dir.path());
}

// A new set shows the automatic reorganisation it starts with, and its
// info and solution panels open.
TEST_F(FileCommands, ANewSetShowsItsReorganisationAndOpensItsPanels)
{
    program->settings.AutoReorganize = 0;
    main->ShowAutoReorganize(false);
    main->resize(1000, 700);
    main->show();
    const int32_t chosen = program->settings.InfoPanelWidth;
    {
        Boxes boxes;
        FileNew(*main);
    }
    QApplication::processEvents();
    EXPECT_EQ(program->settings.AutoReorganize, 1);
    EXPECT_TRUE(main->Commands().Action("MReorganizarAutomat")->isChecked());
    // The info panel opens as wide as what it shows; the width the user
    // gave it stays his. No side panel is registered here: the panel shows
    // nothing and stays closed (the program's own tests see it open).
    EXPECT_EQ(program->settings.InfoPanelWidth, chosen);
    ASSERT_EQ(main->PanelInfo->minimumSizeHint().width(), 0);
    EXPECT_LE(main->SplitVert->sizes().value(1), kClosedInfoPanelWidth);
    EXPECT_GE(main->PanelInfo->width(), main->PanelInfo->minimumSizeHint().width());
    EXPECT_GT(main->PanelSol->height(), 100);
    main->hide();
}

TEST_F(FileCommands, CancellingTheSaveQuestionOfANewSetChangesNothing)
{
    const std::string path = School("Centro.DAT");
    ASSERT_TRUE(Open(path));
    Model& m = program->model;
    ++m.MaxHorasDia;
    const int subjects = m.SubjectNameCount;
    Boxes boxes(QMessageBox::Cancel);
    FileNew(*main);
    EXPECT_EQ(program->app.CurrentDataFile, path);
    EXPECT_EQ(m.SubjectNameCount, subjects);
    EXPECT_TRUE(m.DataModified);
    EXPECT_TRUE(main->MarcoDatos);
}

TEST_F(FileCommands, OpenReadsADataFileAndRemembersItsFolder)
{
    const std::string path = School("sub/Centro.dat");   // lower-case extension accepted
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(program->app.CurrentDataFile, path);
    EXPECT_EQ(program->model.SubjectNameCount, 2);
    EXPECT_TRUE(program->model.SolutionExists);
    EXPECT_EQ(ReadLastDataFolder(program->app), dir.File("sub"));
    EXPECT_EQ(lastRequest.folder.toStdString(), dir.path());   // started in the start folder
    EXPECT_TRUE(main->MarcoDatos);
    EXPECT_TRUE(main->MarcoSoluc);
    // The recent-files list keeps the name's case.
    EXPECT_EQ(RecentFilesNewestFirst(program->app).front(), path);
}

TEST_F(FileCommands, ARefusedOrCancelledOpenLeavesTheDataSetAndItsWindows)
{
    const std::string current = School("Centro.DAT");
    ASSERT_TRUE(Open(current));
    QPointer<DataEntryFrame> frame = main->MarcoDatos;
    const std::string text = Write("notas.txt", test::SmallSchool().Bytes());
    const std::string damaged = Write("Roto.DAT", "ZENTAS-VS.00S 1 2 3\r\n garbage");
    std::string truncated = test::SmallSchool().Bytes();
    truncated.resize(truncated.size() / 2);
    const std::string shortFile = Write("Corto.DAT", truncated);

    struct Case {
        const char* what;
        std::optional<QString> choice;
        bool closesWindows;   // the header passed: the windows show the data set again
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, false},
        {"not .DAT", QString::fromStdString(text), false},
        {"damaged header", QString::fromStdString(damaged), false},
        {"missing", QString::fromStdString(dir.File("Nada.DAT")), false},
        {"damaged section", QString::fromStdString(shortFile), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chosen = c.choice;
        Boxes boxes;
        EXPECT_FALSE(FileOpen(*main));
        EXPECT_EQ(program->app.CurrentDataFile, current);
        EXPECT_EQ(program->model.SubjectNameCount, 2);
        EXPECT_TRUE(program->model.DataLoaded);
        EXPECT_TRUE(main->MarcoDatos);
        EXPECT_TRUE(main->MarcoSoluc);
        EXPECT_EQ(boxes.texts.empty(), !c.choice.has_value());
        if (!c.closesWindows) {
            EXPECT_EQ(frame, main->MarcoDatos);
        }
    }
    // A later save writes the data set's own file, never the refused one.
    program->model.DataModified = 1;
    EXPECT_TRUE(main->SaveCurrentDataFile());
    EXPECT_TRUE(Bytes(shortFile) == truncated);
    EXPECT_EQ(Bytes(damaged), "ZENTAS-VS.00S 1 2 3\r\n garbage");
    EXPECT_TRUE(fs::exists(current));
}

// "Abrir" and "Salvar como" open Qt's file dialog over the main window at
// a size that fits the screen with the frame the window manager gives it,
// the frame its main window has now: here told after the main window's
// last move (a title bar 280 pixels taller than it was), while the main
// window's widget still holds the frame of before.
TEST_F(FileCommands, TheFileDialogsFitTheScreenWithTheFrameTheMainWindowHasNow)
{
    if (!zw::testing::OnDesktop("the frame a window manager tells"))
        return;
    ASSERT_TRUE(Open(School("Centro.DAT")));
    FileDialogs() = {};   // Qt's own
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect asked(area.topLeft() + QPoint(120, 90), QSize(900, 600).boundedTo(zw::testing::ScreenRoom()));
    main->setGeometry(asked);
    ASSERT_TRUE(zw::testing::ShowActive(*main));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return zw::testing::FrameOf(*main).height() > main->height() && main->geometry() == asked;
    }, zw::testing::kWindowWait)) << "not placed where asked";
    const QRect before = main->frameGeometry();   // as the widget knows it
    const QMargins told = main->windowHandle()->frameMargins() + QMargins(0, 280, 0, 0);
    ASSERT_TRUE(zw::testing::TellFrame(*main, told));
    ASSERT_EQ(main->frameGeometry(), before) << "the widget took the new frame in: nothing here is stale";
    const QSize frame(told.left() + told.right(), told.top() + told.bottom());

    struct Road {
        const char* what;
        std::function<bool()> run;
    };
    const Road roads[] = {
        {"Abrir", [&] { return FileOpen(*main); }},
        {"Salvar como", [&] { return SaveDataAs(*main); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        ASSERT_EQ(main->windowHandle()->frameMargins(), told);
        std::optional<QSize> shown;
        zw::testing::OnNextModalOf<QFileDialog>([&](QFileDialog* d) {
            shown = d->size();
            d->reject();
        });
        Boxes boxes;
        EXPECT_FALSE(road.run());
        ASSERT_TRUE(shown.has_value()) << "no file dialog";
        EXPECT_LE(shown->height() + frame.height(), area.height()) << shown->height() << " + " << frame.height();
        EXPECT_LE(shown->width() + frame.width(), area.width());
        EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
    }
}

// "Salvar horario" and "Salvar horario como" say on the status line which
// file they wrote; a save that fails says no such thing.
TEST_F(FileCommands, ASaveSaysOnTheStatusLineWhatItWroteAndWhere)
{
    const std::string path = School("Centro.DAT");
    ASSERT_TRUE(Open(path));
    const auto status = [&] { return main->StatusLine->currentMessage().toStdString(); };
    main->StatusLine->clearMessage();
    ASSERT_TRUE(main->SaveCurrentDataFile());
    EXPECT_EQ(status(), "Horario guardado en " + path);
    Choose(dir.File("Otro"));
    ASSERT_TRUE(SaveDataAs(*main));
    EXPECT_EQ(status(), "Horario guardado en " + dir.File("Otro.DAT"));
    Choose(dir.File("no/such/folder/X.DAT"));
    Boxes boxes;
    EXPECT_FALSE(SaveDataAs(*main));
    EXPECT_EQ(status().find("guardado"), std::string::npos) << status();
}

// The name typed is the name written; only a name without the data
// extension gets ".DAT", and a file already there in another case is the
// one written, never a second one beside it.
TEST_F(FileCommands, SaveAsWritesTheTypedNameAndMovesTheNotes)
{
    const std::string path = School("Centro.DAT");
    ASSERT_TRUE(Open(path));
    Write("Centro.ZOM", "notes");
    Write("Cuarto.DAT", "old");
    struct Case {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {{"nueva.dat", "nueva.dat"}, {"Otro.Dat", "Otro.Dat"}, {"Tercero", "Tercero.DAT"},
                          {"Quinto.txt", "Quinto.DAT"}, {"cuarto.dat", "Cuarto.DAT"}};
    std::string previous = path;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Choose(dir.File(c.typed));
        Boxes boxes(QMessageBox::Yes);
        ASSERT_TRUE(SaveDataAs(*main));
        const std::string written = dir.File(c.written);
        EXPECT_EQ(program->app.CurrentDataFile, written);
        EXPECT_TRUE(fs::exists(written));
        EXPECT_EQ(Bytes(ChangeFileExt(written, ".ZOM")), "notes");
        EXPECT_FALSE(fs::exists(ChangeFileExt(previous, ".ZOM")));
        previous = written;
    }
    EXPECT_NE(Bytes(dir.File("Cuarto.DAT")), "old");
    EXPECT_FALSE(fs::exists(dir.File("cuarto.dat")));
    EXPECT_FALSE(fs::exists(dir.File("nueva.DAT")));
    // The file dialog asked only about the name as typed: one found under
    // another case is replaced only when the user says so.
    Write("Sexto.DAT", "old");
    Choose(dir.File("sexto.dat"));
    {
        Boxes boxes(QMessageBox::No);
        EXPECT_FALSE(SaveDataAs(*main));
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("Sexto.DAT ya existe"), std::string::npos) << boxes.texts[0];
    }
    EXPECT_EQ(Bytes(dir.File("Sexto.DAT")), "old");
    EXPECT_EQ(program->app.CurrentDataFile, previous);
    // A save that fails keeps the name and the notes where they are.
    Choose(dir.File("no/such/folder/X.DAT"));
    Boxes boxes;
    EXPECT_FALSE(SaveDataAs(*main));
    EXPECT_EQ(program->app.CurrentDataFile, previous);
    EXPECT_EQ(Bytes(ChangeFileExt(previous, ".ZOM")), "notes");
}

TEST_F(FileCommands, NotesCompanionStaysWhenItCannotBeCopied)
{
    const std::string oldFile = dir.File("A.DAT");
    Write("A.ZOM", "notes");
    EXPECT_FALSE(MoveNotesCompanion(oldFile, dir.File("missing/B.DAT")));
    EXPECT_EQ(Bytes(dir.File("A.ZOM")), "notes");
    EXPECT_TRUE(MoveNotesCompanion(dir.File("None.DAT"), dir.File("B.DAT")));   // nothing to move
}

TEST_F(FileCommands, SavedStatesNumberRestoreAndDelete)
{
    const std::string path = School("Escuela.DAT");
    ASSERT_TRUE(Open(path));
    for (const char* ext : {".Z01", ".Z02", ".Z04"})
        School(std::string("Escuela") + ext);
    School("Otro.Z01");
    Write("Escuela.ZOM", "notes");
    {
        Boxes boxes;
        EXPECT_EQ(SaveStateCommand(*main), 1);
    }
    EXPECT_TRUE(fs::exists(dir.File("Escuela.Z03")));

    TFormEstados form(*main);
    ASSERT_EQ(form.ListBoxEstados->count(), 4);
    EXPECT_EQ(form.ListBoxEstados->item(2)->text().left(5), "03   ");
    form.ListBoxEstados->setCurrentRow(1);
    form.BBorrarClick();
    EXPECT_FALSE(fs::exists(dir.File("Escuela.Z02")));
    EXPECT_EQ(form.ListBoxEstados->count(), 3);

    form.ListBoxEstados->setCurrentRow(1);   // 03
    {
        Boxes boxes;
        form.BRecuperarClick();
    }
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(program->app.CurrentDataFile, dir.File("Escuela.Z03"));
    EXPECT_TRUE(main->MarcoDatos);
    // States still belong to Escuela.
    {
        Boxes boxes;
        EXPECT_EQ(SaveStateCommand(*main), 1);
    }
    EXPECT_TRUE(fs::exists(dir.File("Escuela.Z02")));

    TFormEstados again(*main);
    again.BBorrartodosClick();
    EXPECT_EQ(again.ListBoxEstados->count(), 0);
    for (const char* ext : {".Z01", ".Z02", ".Z04"})
        EXPECT_FALSE(fs::exists(dir.File(std::string("Escuela") + ext))) << ext;
    EXPECT_TRUE(fs::exists(dir.File("Otro.Z01")));
    EXPECT_TRUE(fs::exists(dir.File("Escuela.ZOM")));
}

// The saved-states dialog clears, before it lists the states, what a save
// or deletion of a state left part-way: a state whose save failed once
// committed is finished, the settings of a state that is gone go; a
// look-alike of the user's stays.
TEST_F(FileCommands, TheStatesDialogListsNoLeftoverAndClearsThem)
{
    const std::string path = School("Escuela.DAT");
    ASSERT_TRUE(Open(path));
    {
        Boxes boxes;
        ASSERT_EQ(SaveStateCommand(*main), 1);   // Escuela.Z01 and its settings
    }
    const std::string settings = Bytes(dir.File("Escuela.Z01.CFG"));
    ASSERT_EQ(settings.size(), DataSettingsSize);
    // State 02: three files written, the commit, the state put in place; its
    // settings file's rename fails: saved (every reader reads it), told
    // what is left.
    zw::testing::StepOps failing(zw::testing::StepOps::Mode::Fail, 6);
    program->dataFile.SetFileOps(&failing);
    {
        Boxes boxes;
        EXPECT_EQ(SaveStateCommand(*main), 1);
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    program->dataFile.SetFileOps(nullptr);
    const std::string state = dir.File("Escuela.Z02");
    ASSERT_TRUE(fs::exists(state));
    ASSERT_FALSE(fs::exists(state + ".CFG"));
    Write("Escuela.Z03.CFG", settings);
    Write("Escuela.Z04.CFG", "apuntes");

    TFormEstados form(*main);
    ASSERT_EQ(form.ListBoxEstados->count(), 2);
    EXPECT_EQ(form.ListBoxEstados->item(1)->text().left(5), "02   ");
    EXPECT_EQ(Bytes(state + ".CFG").size(), DataSettingsSize);
    EXPECT_TRUE(ProgramTempsOf(state).empty());
    EXPECT_TRUE(ProgramTempsOf(state + ".CFG").empty());
    EXPECT_FALSE(fs::exists(dir.File("Escuela.Z03.CFG")));
    EXPECT_EQ(Bytes(dir.File("Escuela.Z04.CFG")), "apuntes");
}

// A saved state that is missing or that the reader refuses changes
// nothing: the data set stays on the screen and in the working tables, so
// that reorganising and saving afterwards keep the school whole.
TEST_F(FileCommands, ARefusedRestoreLeavesTheDataSetShownAndItsFileWhole)
{
    const std::string path = School("Escuela.DAT");
    ASSERT_TRUE(Open(path));
    Write("Escuela.Z02", "ZENTAS-VS.00S 1 2 3\r\n garbage");
    std::string truncated = test::SmallSchool().Bytes();
    truncated.resize(truncated.size() / 2);
    Write("Escuela.Z03", truncated);
    for (int number : {1, 2, 3}) {   // missing, refused header, file ending inside a section
        SCOPED_TRACE(number);
        QPointer<DataEntryFrame> frame = main->MarcoDatos;
        Boxes boxes;
        EXPECT_EQ(RestoreStateCommand(*main, number), 0);
        EXPECT_EQ(boxes.texts.size(), 1u);   // why it was refused
        EXPECT_EQ(program->app.CurrentDataFile, path);
        EXPECT_TRUE(frame && frame == main->MarcoDatos);
        EXPECT_TRUE(main->MarcoSoluc);
    }
    Model& m = program->model;
    CopyText(m.Teachers[0].names, "Profesora cambiada");
    m.DataModified = 1;
    {
        Boxes boxes;
        main->MReorganizarSistemaClick();
        ASSERT_TRUE(main->SaveCurrentDataFile());
    }
    const std::string saved = Bytes(path);
    EXPECT_EQ(saved.find("Profesora cambiada"), std::string::npos);   // the tables held the data set
    for (const char* name : {"Ana Perez", "Luis Lopez", "Aula 1", "Laboratorio", "Matematicas", "Lengua"})
        EXPECT_NE(saved.find(name), std::string::npos) << name;
}

// While no data frame holds the working tables (the windows were closed to
// load another data set), the model is the data set and is not read back
// from the emptied tables.
TEST_F(FileCommands, TablesAreNotReadBackWhileNoDataFrameHoldsThem)
{
    const std::string path = School("Escuela.DAT");
    ASSERT_TRUE(Open(path));
    main->CloseChildWindows();
    ASSERT_TRUE(RebuildWorkTables(program->dm));
    {
        Boxes boxes;
        main->MReorganizarSistemaClick();
        program->model.DataModified = 1;
        ASSERT_TRUE(main->SaveCurrentDataFile());
    }
    const std::string saved = Bytes(path);
    for (const char* name : {"Ana Perez", "Luis Lopez", "Aula 1", "Laboratorio", "Matematicas", "Lengua"})
        EXPECT_NE(saved.find(name), std::string::npos) << name;
}

// Yes to "… ha sido modificado. ¿Salvar?" with a save that fails stops the
// command that asked: the modified data set stays, and saves once it can.
TEST_F(FileCommands, AFailedSaveOfTheQuestionStopsTheCommand)
{
    const std::string other = School("Otro.DAT");
    main->Commands().Enable("MAsistenteCombinarHorarios2Click");
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"new", [&] { FileNew(*main); }},
        {"open", [&] { Choose(other); FileOpen(*main); }},
        {"recent", [&] { OpenRecentFile(*main, other); }},
        {"merge", [&] { main->Commands().Run("MAsistenteCombinarHorarios2Click"); }},
    };
    for (const auto& [what, command] : commands) {
        SCOPED_TRACE(what);
        const std::string path = School("curso/Escuela.DAT");
        ASSERT_TRUE(Open(path));
        Model& m = program->model;
        CopyText(m.Teachers[0].names, "Profesora cambiada");
        m.DataModified = 1;
        fs::remove_all(dir.File("curso"));   // the save cannot write there
        QPointer<DataEntryFrame> frame = main->MarcoDatos;
        {
            Boxes boxes(QMessageBox::Yes);
            command();
            EXPECT_EQ(boxes.texts.size(), 2u);   // the question and the failed save
        }
        EXPECT_EQ(program->app.CurrentDataFile, path);
        EXPECT_TRUE(frame && frame == main->MarcoDatos);
        EXPECT_TRUE(m.DataModified);
        fs::create_directories(dir.File("curso"));
        {
            // The file read is gone: the save asks before it puts one there.
            Boxes boxes(QMessageBox::Yes);
            ASSERT_TRUE(main->SaveCurrentDataFile());
            EXPECT_EQ(boxes.texts.size(), 1u);
        }
        EXPECT_NE(Bytes(path).find("Profesora cambiada"), std::string::npos);
    }
    // A data set without a name whose Save As is cancelled stays too.
    {
        Boxes boxes;
        FileNew(*main);
    }
    ++program->model.MaxHorasDia;
    chosen.reset();
    {
        Boxes boxes(QMessageBox::Yes);
        FileNew(*main);
        EXPECT_EQ(boxes.texts.size(), 1u);   // the question only: no second new set
    }
    EXPECT_TRUE(program->model.DataModified);
}

// Another program saved the school after this one opened it. The save
// that the question of a command, of closing the window, "Salvar" or
// "Salvar como" to the same name makes asks first whether to replace that
// save; No stops the command: the other's files, the data set with its
// flags and windows, the current data file and the recent files stay as
// they were, and the window stays open. Yes replaces it.
TEST_F(FileCommands, ASaveOverAnotherProgramsSaveAsksAndNoStopsTheCommand)
{
    const std::string path = School("Centro.DAT");
    const std::string other = School("Otro.DAT");
    ASSERT_TRUE(Open(path));
    Model& m = program->model;
    std::string theirs = Bytes(path);
    CopyText(theirs.data() + theirs.size() - 300, 300, "Nota del otro programa");
    ASSERT_TRUE(AtomicWriteFile(path, theirs));
    CopyText(m.Teachers[0].names, "Profesora cambiada");
    m.DataModified = 1;
    const auto replaceNot = [](const std::string& text) {
        return text.starts_with("Otro programa") ? QMessageBox::No : QMessageBox::Yes;
    };
    struct Side {
        std::string data, settings, file;
        int modified;
        std::array<std::string, RecentFileSlots> recent;
        DataEntryFrame* frame;
        bool operator==(const Side&) const = default;
    };
    const auto side = [&] {
        return Side{Bytes(path), Bytes(dir.File("Centro.CFG")), program->app.CurrentDataFile, m.DataModified,
                    program->app.RecentFiles, main->MarcoDatos.data()};
    };
    const Side before = side();
    const std::pair<const char*, std::function<bool()>> roads[] = {
        {"save", [&] { return main->SaveCurrentDataFile(); }},
        {"save as the same name", [&] { Choose(path); return SaveDataAs(*main); }},
        {"open another", [&] { Choose(other); return FileOpen(*main); }},
        {"recent", [&] { return OpenRecentFile(*main, other); }},
        {"new", [&] { FileNew(*main); return program->app.CurrentDataFile != path; }},
        {"close", [&] { return main->close(); }},
    };
    for (const auto& [what, road] : roads) {
        SCOPED_TRACE(what);
        Boxes boxes(replaceNot);
        EXPECT_FALSE(road());
        ASSERT_FALSE(boxes.texts.empty());
        EXPECT_TRUE(boxes.texts.back().starts_with("Otro programa ha guardado el horario Centro"))
            << boxes.texts.back();
        EXPECT_EQ(side(), before);
    }
    {
        Boxes boxes(QMessageBox::Yes);
        EXPECT_TRUE(main->SaveCurrentDataFile());
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    EXPECT_NE(Bytes(path).find("Profesora cambiada"), std::string::npos);
    EXPECT_EQ(Bytes(path).find("Nota del otro programa"), std::string::npos);
}

// "Borrar" and "Borrar todos" take a line away only with its file; a state
// that could not be deleted (here a folder took its name) keeps its line.
TEST_F(FileCommands, StatesThatCannotBeDeletedKeepTheirLines)
{
    const std::string path = School("Escuela.DAT");
    ASSERT_TRUE(Open(path));
    for (const char* ext : {".Z01", ".Z02", ".Z03"})
        School(std::string("Escuela") + ext);
    TFormEstados form(*main);
    ASSERT_EQ(form.ListBoxEstados->count(), 3);
    const auto block = [&](const char* ext) {
        const std::string state = dir.File(std::string("Escuela") + ext);
        fs::remove(state);
        fs::create_directories(fs::path(state) / "dentro");
    };
    block(".Z02");
    form.ListBoxEstados->setCurrentRow(1);
    {
        Boxes boxes;
        form.BBorrarClick();
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    EXPECT_EQ(form.ListBoxEstados->count(), 3);
    form.ListBoxEstados->setCurrentRow(0);
    {
        Boxes boxes;
        form.BBorrarClick();
        EXPECT_TRUE(boxes.texts.empty());
    }
    EXPECT_FALSE(fs::exists(dir.File("Escuela.Z01")));
    ASSERT_EQ(form.ListBoxEstados->count(), 2);

    // "Borrar todos" with a state the system refuses to delete: made
    // immutable (as root), else its folder read-only.
    fs::remove_all(dir.File("Escuela.Z02"));
    School("Escuela.Z02");
    form.FormCreate();
    ASSERT_EQ(form.ListBoxEstados->count(), 2);   // 02, 03
    const std::string kept = dir.File("Escuela.Z03");
    Undeletable guard(kept);
    if (!guard.made)
        GTEST_SKIP() << "this system lets every file be deleted";
    {
        Boxes boxes;
        form.BBorrartodosClick();
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    std::vector<SavedState> left;
    ASSERT_TRUE(ListSavedStates(path, left));
    EXPECT_EQ(form.ListBoxEstados->count(), static_cast<int>(left.size()));
    EXPECT_GE(left.size(), 1u);
    EXPECT_EQ(left.back().number, 3);
}

// A state whose deletion another program keeps from it (it reads the
// school) keeps its line and file, and the message says why; so does
// "Borrar todos".
TEST_F(FileCommands, AStateDeletionThatAnotherProgramKeepsFromItSaysWhy)
{
    const std::string path = School("Escuela.DAT");
    ASSERT_TRUE(Open(path));
    School("Escuela.Z01");
    TFormEstados form(*main);
    ASSERT_EQ(form.ListBoxEstados->count(), 1);
    program->dataFile.SetLockWait(std::chrono::milliseconds(0));
    zw::testing::LockHeldElsewhere reading(path, DataSetLock::Mode::Read);
    ASSERT_TRUE(reading.Held());
    form.ListBoxEstados->setCurrentRow(0);
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "Borrar todos" : "Borrar");
        Boxes boxes;
        all ? form.BBorrartodosClick() : form.BBorrarClick();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], "No se ha podido borrar el estado: otro programa está leyendo este horario.");
        EXPECT_EQ(form.ListBoxEstados->count(), 1);
        EXPECT_TRUE(fs::exists(dir.File("Escuela.Z01")));
    }
}

// "Salvar estado actual" of the changes window writes the next saved state
// both over a manual move (no save of its own) and inside a generation run,
// while the main window's commands wait for the run.
TEST_F(FileCommands, TheChangesWindowSavesTheCurrentState)
{
    const std::string path = School("Escuela.DAT");
    ASSERT_TRUE(Open(path));
    Model& m = program->model;
    CombinationTable table;
    const auto saveFromChanges = [&](QWidget* parent) {
        ChangesState state;
        state.mode = kChangesModeManualMove;
        zw::testing::OnNextModal([](QWidget* w) {
            w->findChild<QPushButton*>("BSalvarEstado")->click();
            w->close();
        });
        ShowChangesWindow(parent, m, table, state, nullptr);
    };
    saveFromChanges(main.get());
    EXPECT_TRUE(fs::exists(dir.File("Escuela.Z01")));

    RegisterGenerationWindows();
    zw::testing::OnNextModal([&](QWidget* w) {
        auto* form = qobject_cast<TFormGenerar*>(w);
        ASSERT_TRUE(form);
        zw::testing::OnNextModal([](QWidget* changes) {
            changes->findChild<QPushButton*>("BSalvarEstado")->click();
            changes->close();
        });
        form->ShowChanges(m, program->run, kChangesModeCombinations);
        form->BSalirClick();
    });
    {
        Boxes boxes;
        main->RunGenerationWindow(m, program->run, false);
    }
    EXPECT_TRUE(fs::exists(dir.File("Escuela.Z02")));
}

TEST_F(FileCommands, RecentFilesKeepTheNewestFirstWithoutRepeats)
{
    std::vector<std::string> files;
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
        files.push_back(School(std::string(name) + ".DAT"));
    for (size_t i = 0; i < 5; ++i)
        ASSERT_TRUE(Open(files[i]));
    const auto names = [&] {
        std::vector<std::string> out;
        for (const std::string& f : RecentFilesNewestFirst(program->app))
            out.push_back(fs::path(f).stem().string());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"E", "D", "C", "B", "A"}));
    ASSERT_TRUE(Open(files[5]));
    EXPECT_EQ(names(), (std::vector<std::string>{"F", "E", "D", "C", "B"}));
    {
        Boxes boxes;
        ASSERT_TRUE(OpenRecentFile(*main, files[2]));
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "F", "E", "D", "B"}));
    // The history item opens its file.
    QAction* item = main->Commands().Action("MHist3");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data().toString().toStdString(), files[4]);
    {
        Boxes boxes;
        main->Commands().Run("MHistClick", item);
    }
    EXPECT_EQ(program->app.CurrentDataFile, files[4]);
}

// ---- The solution file of an older data file ------------------------------------------------

// A solution file of letter 'G' with one session of the older fixture's
// line at half-slot 4 (132-byte records).
std::string OlderSolution(int16_t next = 0)
{
    test::Rec r(132);
    r.Text(0, "MAT").Text(11, "12A").Text(22, "PER").Text(44, "A1").I16(100, next).I16(104, 4).U8(106, 2)
        .I16(112, 29999).I16(118, 1).I16(120, 29999);
    return "ZENTAS-VG.00E 0\n" + r.Bytes() + std::string(1200, '\0');
}

struct OlderSolutionFile : FileCommands {
    std::vector<QString> answers;           // the file dialogs' answers, in turn
    std::vector<FileDialogRequest> requests;

    void SetUp() override
    {
        FileCommands::SetUp();
        FileDialogs() = [this](QWidget*, const FileDialogRequest& r) -> std::optional<QString> {
            requests.push_back(r);
            if (requests.size() > answers.size())
                return std::nullopt;
            return answers[requests.size() - 1];
        };
    }
    void Answer(std::initializer_list<std::string> paths)
    {
        answers.clear();
        requests.clear();
        for (const std::string& p : paths)
            answers.push_back(QString::fromStdString(p));
    }
};

TEST_F(OlderSolutionFile, OpeningAnOlderDataFileReadsItsSolution)
{
    test::OlderLayout layout;
    layout.letter = 'G';
    const std::string data = Write("Centro.DAT", test::OlderFile(layout));
    const std::string solution = Write("CENTRO.R01", OlderSolution());
    Answer({data, solution});
    Boxes boxes;
    ASSERT_TRUE(FileOpen(*main));
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].filter.indexOf("Archivos de soluciones de Zentas"), -1);
    EXPECT_NE(requests[1].filter.indexOf("Centro.R??"), -1);
    EXPECT_NE(requests[1].filter.indexOf("CENTRO.R??"), -1);
    EXPECT_EQ(requests[1].folder.toStdString(), dir.path() + "/");
    Model& m = program->model;
    EXPECT_TRUE(m.SolutionExists);
    ASSERT_EQ(m.LastSession, 0);
    EXPECT_EQ(m.Sessions[0].cell, 4);
    EXPECT_EQ(m.Groups.Occ(0, 0, 5), 0);
    EXPECT_EQ(m.FileHeader[8], 'G');
    EXPECT_EQ(program->app.SolutionFile, solution);
    EXPECT_TRUE(main->MarcoSoluc);
}

TEST_F(OlderSolutionFile, ARefusedSolutionFileReadsNothing)
{
    test::OlderLayout layout;
    layout.letter = 'G';
    const std::string data = Write("CENTRO.DAT", test::OlderFile(layout));
    const std::string solution = Write("CENTRO.R01", OlderSolution());
    Answer({data, solution});
    {
        Boxes boxes;
        ASSERT_TRUE(FileOpen(*main));
    }
    const struct {
        const char* what;
        std::optional<std::string> file;
        const char* message;   // the start of the message; null: none
    } cases[] = {
        {"cancelled", std::nullopt, nullptr},
        {"another name", Write("OTRO.R01", OlderSolution()),
         "El nombre del fichero 'soluci\xC3\xB3n', debe ser el mismo que el del fichero 'datos'."},
        {"not an R extension", Write("CENTRO.S01", OlderSolution()),
         "La primera letra de la extensi\xC3\xB3n debe ser 'R'"},
        {"damaged", Write("CENTRO.R02", OlderSolution(7)), "Archivo incompatible."},
    };
    Model& m = program->model;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file)
            Answer({*c.file});
        else
            Answer({});
        Boxes boxes;
        EXPECT_TRUE(main->Commands().Run("MAbrirSolClick"));
        ASSERT_EQ(requests.size(), 1u);
        ASSERT_EQ(boxes.texts.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(boxes.texts[0].rfind(c.message, 0), 0u) << boxes.texts[0];
        }
        EXPECT_EQ(m.LastSession, 0);
        EXPECT_EQ(m.Sessions[0].cell, 4);
        // The solution in memory is shown again.
        EXPECT_TRUE(main->MarcoSoluc);
    }
}

} // namespace
} // namespace zw
