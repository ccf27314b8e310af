/*
 * Runs the language dialogs, the printed texts dialog, the font commands and the Sincro box
 * against a real main window whose data and solution frames are fakes. The window gets the fakes
 * from the factories in Windows(), which have to be set before it opens a frame. A change then
 * goes from a dialog or box to the settings, the model or the language file, and on to the open
 * frames, where the fakes record what reached them. The handlers of the language dialog are called
 * directly after a choice is made, and message boxes are collected so that their number and text
 * can be checked.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>

#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "platform/dbf_test_util.h"
#include "platform/files.h"
#include "message_boxes.h"
#include "qt_app.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/ui/font_commands.h"
#include "shell/ui/language_forms.h"
#include "shell/ui/main_form.h"
#include "shell/ui/printed_texts_form.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using dbf::testing::ReadAll;
using dbf::testing::TempDir;
using dbf::testing::WriteAll;

// A data frame with one translated label, a page control, and counters of
// what the main window asks of it.
struct FakeDataFrame : DataEntryFrame {
    explicit FakeDataFrame(TMainForm& main) : DataEntryFrame(main)
    {
        setObjectName("MarcoDatos");
        auto* layout = new QVBoxLayout(this);
        title = new QLabel("Asignaturas", this);
        // The object name is the key looked up in the language file: LTitulo in [Datos] replaces
        // this text. TranslateTexts below only counts, so a changed title proves that the caller
        // translated the labels.
        title->setObjectName("LTitulo");
        layout->addWidget(title);
        pages = new QTabWidget(this);
        pages->setObjectName("PageControl");
        // The order matters to the Sincro test, which selects tabs by index: 1 is TabProfes and 2
        // is TabGrupos.
        for (const char* tab : {"TabNomAsg", "TabProfes", "TabGrupos"}) {
            auto* page = new QWidget;
            page->setObjectName(tab);
            pages->addTab(page, tab);
        }
        layout->addWidget(pages);
    }
    void TranslateTexts() override { ++translations; }
    void ApplyScreenFont(const QFont& f) override { font = f; }
    QLabel* title;
    QTabWidget* pages;
    int translations = 0;
    QFont font;
};

// A solution frame showing the single timetable of `view`, with its own
// cursor on the teacher list.
struct FakeSolutionFrame : SolutionFrame {
    // The cursor runs on the program's own engine, so it can open the same teacher table as the
    // data module and still keep its own position.
    explicit FakeSolutionFrame(TMainForm& main) : SolutionFrame(main), teachers(main.program.dm.Engine())
    {
        setObjectName("MarcoSoluc");
        title = new QLabel("Horarios", this);
        title->setObjectName("LTitulo");
    }
    int ViewCode() const override { return view; }
    // Kind 1 is the teacher list; other kinds have no list here and give null.
    dbf::Cursor* ResourceList(int kind) override { return kind == 1 ? &teachers : nullptr; }
    void TranslateTexts() override { ++translations; }
    void ApplyScreenFont(const QFont& f) override { font = f; }
    dbf::Cursor teachers;
    QLabel* title;
    int view = 1;
    int translations = 0;
    QFont font;
};

// Each test gets its own start folder holding two languages. English lacks some keys on purpose,
// among them SGrupo, so that defaults can be seen next to translated texts.
struct LanguageWindows : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Program> program;
    std::unique_ptr<TMainForm> main;

    // The order is fixed: the Qt application comes before any widget, the factories before the
    // window that calls them, and the language files before the Program built on their folder.
    void SetUp() override
    {
        zw::testing::QtApp();
        Windows() = {};
        Windows().dataFrame = [](TMainForm& m, bool) -> DataEntryFrame* { return new FakeDataFrame(m); };
        Windows().solutionFrame = [](TMainForm& m) -> SolutionFrame* { return new FakeSolutionFrame(m); };
        WriteAll(dir.File("Castellano.IDI"), "[Menu]\r\nMFuente0=&Fuente\r\n"
                                             "[Otros]\r\nSLunes=Lunes\r\n");
        WriteAll(dir.File("English.IDI"), "[Menu]\r\nMFuente0=&Font\r\n"
                                          "[Datos]\r\nLTitulo=Subjects\r\n"
                                          "[Soluciones]\r\nLTitulo=Timetables\r\n"
                                          "[CambioIdioma2]\r\nLIdiomaActual=Current language:\r\n"
                                          "[Otros]\r\nSLunes=Monday\r\nSProfe=Teacher\r\nSElemento=Item\r\n");
        program = std::make_unique<Program>(dir.path());
        main = std::make_unique<TMainForm>(*program);
    }
    void TearDown() override
    {
        program->model.DataLoaded = 0;
        // The window holds a reference to the program, so it goes first. The factories and the
        // font dialog hook are shared by the whole process and are emptied, or the next test would
        // inherit them.
        main.reset();
        program.reset();
        Windows() = {};
        FontDialogs() = {};
    }
    // Gives null when no frame is open or when the frame is not the fake, so tests assert the
    // result before using it.
    FakeDataFrame* Data() { return dynamic_cast<FakeDataFrame*>(main->MarcoDatos.data()); }
    FakeSolutionFrame* Solution() { return dynamic_cast<FakeSolutionFrame*>(main->MarcoSoluc.data()); }
    QString MenuText(const char* action) { return main->findChild<QAction*>(action)->text(); }
    // This moves the selection and nothing more; the test calls the box's handler itself. A text
    // that is not found fails the test but leaves only this helper, as ASSERT_GE returns from the
    // function it stands in.
    static void Choose(QComboBox* box, const QString& text)
    {
        const int at = box->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        box->setCurrentIndex(at);
    }
};

TEST_F(LanguageWindows, ChoosingALanguageRetranslatesEveryOpenWindowAndIsKeptOnExit)
{
    main->OpenSolutionFrame();
    program->model.SolutionExists = 1;
    ASSERT_TRUE(Data() && Solution());
    TFormCambioIdioma2 dialog(*main);
    EXPECT_EQ(dialog.labIdioma->text(), "Castellano");
    ASSERT_EQ(dialog.ComboBoxIdiomas->count(), 2);
    EXPECT_EQ(dialog.ComboBoxSecciones->count(), 2);   // Menu, Otros

    Choose(dialog.ComboBoxIdiomas, "English");
    dialog.ComboBoxIdiomasChange();
    EXPECT_STREQ(program->settings.LanguageName, "English");   // the case of the file
    EXPECT_EQ(dialog.labIdioma->text(), "English");
    // The section list follows the new file, which has Menu, Datos, Soluciones, CambioIdioma2 and
    // Otros.
    EXPECT_EQ(dialog.ComboBoxSecciones->count(), 5);
    EXPECT_EQ(dialog.LIdiomaActual->text(), "Current language:");
    EXPECT_EQ(dialog.ValueListEditor1->horizontalHeaderItem(0)->text(), "Item");
    EXPECT_EQ(MenuText("MFuente0"), "&Font");
    EXPECT_EQ(Data()->title->text(), "Subjects");
    EXPECT_GE(Data()->translations, 1);
    EXPECT_EQ(Solution()->title->text(), "Timetables");
    EXPECT_GE(Solution()->translations, 1);
    EXPECT_STREQ(program->model.DayNames[0], "Monday");
    EXPECT_STREQ(program->settings.TeacherWord, "Teacher");
    // English.IDI has no SGrupo, so the built-in word is used instead of one left over from the
    // former language.
    EXPECT_STREQ(program->settings.GroupWord, "Grupo");
    EXPECT_EQ(program->app.LanguageFile.Translate("SLunes", ""), "Monday");

    // The program-wide settings keep the name as the file has it.
    dialog.BSalirClick();
    EXPECT_EQ(dialog.result(), 2);
    // Fresh objects are filled from disk, so the name can only come from what closing the dialog
    // stored. The start folder is copied because it is where the settings and the language file
    // are looked for.
    Model m;
    Settings s;
    AppState app;
    app.StartFolder = program->app.StartFolder;
    ASSERT_EQ(LoadSettings(m, s, app, ProgramSettings), SettingsLoad::Read);
    EXPECT_STREQ(s.LanguageName, "English");
    EXPECT_EQ(LanguagePath(app, s), dir.File("English.IDI"));
}

TEST_F(LanguageWindows, ADamagedOrVanishedLanguageFileIsReportedAndTheLanguageStays)
{
    // The length of 7 is given because the string contains NULs and would otherwise end after 4
    // bytes.
    WriteAll(dir.File("Roto.IDI"), std::string("\x7f\x45\x4c\x46\0\0\0", 7));
    WriteAll(dir.File("Perdido.IDI"), "[Otros]\n");
    TFormCambioIdioma2 dialog(*main);
    // The dialog has listed the file by now, so it can still be chosen after it is gone.
    fs::remove(dir.File("Perdido.IDI"));
    for (const char* name : {"Roto", "Perdido"}) {
        // A new collector for each name keeps the counts apart: exactly one message per failed
        // choice.
        zw::testing::MessageBoxes boxes;
        Choose(dialog.ComboBoxIdiomas, name);
        dialog.ComboBoxIdiomasChange();
        ASSERT_EQ(boxes.texts.size(), 1u) << name;
        EXPECT_NE(boxes.texts[0].find(std::string(name) + ".IDI"), std::string::npos) << boxes.texts[0];
        EXPECT_STREQ(program->settings.LanguageName, "Castellano");
        // The box has to return to the language in use, or it would show one that was never
        // opened.
        EXPECT_EQ(dialog.ComboBoxIdiomas->currentText(), "Castellano");
        EXPECT_EQ(program->app.LanguageFile.Translate("SLunes", ""), "Lunes");
    }
}

TEST_F(LanguageWindows, EditedLinesReachTheFileAndTheMenuWhenAnotherSectionIsChosen)
{
    const std::string before = ReadAll(dir.File("Castellano.IDI"));
    // This is the delivered copy that the recover button reads. It differs from the language file
    // only in its extension.
    WriteAll(dir.File("Castellano.INI"), "[Menu]\r\nMFuente0=&Fuente\r\n");
    TFormCambioIdioma2 dialog(*main);
    EXPECT_EQ(dialog.ValueListEditor1->rowCount(), 0);   // no section chosen yet
    Choose(dialog.ComboBoxSecciones, "Menu");
    dialog.ComboBoxSeccionesChange();
    ASSERT_EQ(dialog.ValueListEditor1->rowCount(), 1);
    EXPECT_EQ(dialog.ValueListEditor1->item(0, 0)->text(), "MFuente0");
    // Keys are read-only; only the text column can be edited.
    EXPECT_FALSE(dialog.ValueListEditor1->item(0, 0)->flags() & Qt::ItemIsEditable);
    dialog.ValueListEditor1->item(0, 1)->setText("&Letra");

    // "Recuperar línea" brings the delivered text back into the row only.
    dialog.ValueListEditor1->setCurrentCell(0, 1);
    dialog.BRecuperarClick();
    EXPECT_EQ(dialog.ValueListEditor1->item(0, 1)->text(), "&Fuente");
    // Neither typing in a cell nor recovering a line touches the file.
    EXPECT_EQ(ReadAll(dir.File("Castellano.IDI")), before);

    dialog.ValueListEditor1->item(0, 1)->setText("&Letra");
    Choose(dialog.ComboBoxSecciones, "Otros");
    // Leaving a section saves its edited rows before the next section is loaded, then the menu is
    // translated again from the saved file.
    dialog.ComboBoxSeccionesChange();
    EXPECT_EQ(MenuText("MFuente0"), "&Letra");
    std::string expected = before;
    // Only the 7 characters of "&Fuente" may differ; the rest of the file, line endings included,
    // stays as it was.
    expected.replace(expected.find("&Fuente"), 7, "&Letra");
    EXPECT_EQ(ReadAll(dir.File("Castellano.IDI")), expected);
    ASSERT_EQ(dialog.ValueListEditor1->rowCount(), 1);
    EXPECT_EQ(dialog.ValueListEditor1->item(0, 0)->text(), "SLunes");

    // A changed day name is the day's name at once.
    dialog.ValueListEditor1->item(0, 1)->setText("Lunes!");
    Choose(dialog.ComboBoxSecciones, "Menu");
    dialog.ComboBoxSeccionesChange();
    EXPECT_STREQ(program->model.DayNames[0], "Lunes!");
}

TEST_F(LanguageWindows, EditsThatCannotBeWrittenStayOnShowUntilTheFileCanBeWritten)
{
    const std::string path = dir.File("Castellano.IDI");
    const std::string before = ReadAll(path);
    TFormCambioIdioma2 dialog(*main);
    Choose(dialog.ComboBoxSecciones, "Menu");
    dialog.ComboBoxSeccionesChange();
    dialog.ValueListEditor1->item(0, 1)->setText("&Letra");
    fs::remove(path);
    fs::create_directory(path);
    {
        zw::testing::MessageBoxes boxes;
        Choose(dialog.ComboBoxSecciones, "Otros");
        dialog.ComboBoxSeccionesChange();
        Choose(dialog.ComboBoxIdiomas, "English");
        dialog.ComboBoxIdiomasChange();
        dialog.BSalirClick();
        // Another section, another language and closing are three ways to leave the edited rows.
        // Each tries to save first, fails on the folder, reports it and is called off.
        EXPECT_EQ(boxes.texts.size(), 3u);
    }
    // The section box goes back to Menu so that it matches the rows still shown, and the edit
    // waits there for the next attempt.
    EXPECT_EQ(dialog.ComboBoxSecciones->currentText(), "Menu");
    EXPECT_EQ(dialog.ValueListEditor1->item(0, 1)->text(), "&Letra");
    EXPECT_STREQ(program->settings.LanguageName, "Castellano");
    EXPECT_EQ(dialog.result(), 0);   // still open

    fs::remove(path);
    WriteAll(path, before);
    // The same button succeeds once the file is back, without the text being typed again.
    dialog.BSalirClick();
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_NE(ReadAll(path).find("MFuente0=&Letra"), std::string::npos);
}

TEST_F(LanguageWindows, PrintedTextsAreReadFromTheLanguageAndStoredOnOk)
{
    WriteAll(dir.File("Castellano.IDI"), "[Otros]\r\nSHorario=Horario escolar\r\nSMartes=Martes\r\n");
    // The file was rewritten behind the program's back, so it is opened again before the dialog
    // takes its texts from it.
    OpenLanguage(program->app, program->settings);
    TFormCambioIdioma dialog(*main);
    EXPECT_EQ(dialog.EdHorario->text(), "Horario escolar");
    EXPECT_EQ(dialog.EdProf->text(), "Profesor");   // missing: the default
    // Opening the dialog is enough to put the texts it read into the settings; OK has not been
    // pressed.
    EXPECT_STREQ(program->settings.TimetableWord, "Horario escolar");
    EXPECT_EQ(dialog.OvcTableDias->item(1, 1)->text(), "Martes");

    // The edit takes 20 characters; a longer day name is cut as it is kept.
    dialog.EdProf->setText(QString(25, 'p'));
    EXPECT_EQ(dialog.EdProf->text(), QString(20, 'p'));
    dialog.OvcTableDias->item(6, 1)->setText(QString(21, 'd'));
    // Day names go to the model as soon as a cell changes. Of 21 letters 20 are kept, and the cell
    // is set to the cut text so that both agree.
    EXPECT_STREQ(program->model.DayNames[6], std::string(20, 'd').c_str());
    EXPECT_EQ(dialog.OvcTableDias->item(6, 1)->text(), QString(20, 'd'));
    dialog.EdAula->setText(QString::fromUtf8("Sal\u00f3n"));
    dialog.BOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_STREQ(program->settings.TeacherWord, std::string(20, 'p').c_str());
    // The accented letter is two bytes in UTF-8 and one in the settings, where text is
    // Windows-1252.
    EXPECT_STREQ(program->settings.RoomWord, "Sal\xF3n");

    Language reread;
    reread.Open(dir.File("Castellano.IDI"));
    EXPECT_EQ(reread.Translate("SProfe", ""), std::string(20, 'p'));
    EXPECT_EQ(reread.Translate("SAula", ""), "Sal\xF3n");
    // The file had no SDomingo line, so OK adds keys as well as changing those already there.
    EXPECT_EQ(reread.Translate("SDomingo", ""), std::string(20, 'd'));
    EXPECT_EQ(reread.Translate("SHorario", ""), "Horario escolar");
}

TEST_F(LanguageWindows, APrintedTextsFileThatCannotBeWrittenIsReportedAndLeftAlone)
{
    const std::string path = dir.File("Castellano.IDI");
    TFormCambioIdioma dialog(*main);
    const std::string before = ReadAll(path);
    fs::remove(path);
    fs::create_directory(path);   // nothing can replace it now
    dialog.EdProf->setText("Docente");
    zw::testing::MessageBoxes boxes;
    dialog.BOKClick();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("Castellano.IDI"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(path));
    // The new word stays in use for this session although it could not be stored. The open
    // language still has no SProfe, so the lookup below falls back to the default it is given.
    EXPECT_STREQ(program->settings.TeacherWord, "Docente");
    EXPECT_EQ(program->app.LanguageFile.Translate("SProfe", "Profesor"), "Profesor");
}

TEST_F(LanguageWindows, FontCommandsSetTheScreenFontOfTheOpenFrames)
{
    // A data set read with a font of its own: the new data frame's boxes
    // show it.
    program->settings.ScreenFont.size = 17;
    main->OpenSolutionFrame();
    ASSERT_TRUE(Data() && Solution());
    EXPECT_EQ(main->OvcComboSizeFontBox->currentText(), "17");
    // This attribute tells a box that was disabled itself from one that is grey only because its
    // parent is, so the check does not depend on the state of the window around it.
    EXPECT_FALSE(main->OvcFontComboBox->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_FALSE(main->OvcComboSizeFontBox->testAttribute(Qt::WA_ForceDisabled));
    const FontRecord before = program->settings.ScreenFont;

    // Cancelled: nothing changes but the frames get the font again. The
    // dialog opens on the family the grids are drawn with (the stored Arial
    // may stand for a substitute), one the font list holds.
    QFont opened;
    // The hook stands in for the font dialog: an empty optional means Cancel, and the font it was
    // opened with is kept for the checks below.
    FontDialogs() = [&opened](QWidget*, const QFont& initial) {
        opened = initial;
        return std::optional<QFont>();
    };
    ASSERT_TRUE(main->Commands().Run("MFuenteClick"));
    EXPECT_EQ(program->settings.ScreenFont, before);
    EXPECT_EQ(opened.family(), QFontInfo(Data()->font).family());
    EXPECT_TRUE(QFontDatabase::families().contains(opened.family())) << opened.family().toStdString();
    EXPECT_EQ(opened.pointSize(), 17);

    // Starting from the font passed in and changing two properties is how a user would leave the
    // dialog with OK.
    FontDialogs() = [](QWidget*, const QFont& initial) {
        QFont f = initial;
        f.setFamily("Courier");
        f.setPointSize(15);
        return std::optional<QFont>(f);
    };
    main->Commands().Run("MFuenteClick");
    EXPECT_EQ(FaceName(program->settings.ScreenFont), "Courier");
    EXPECT_EQ(program->settings.ScreenFont.size, 15);
    EXPECT_EQ(main->OvcComboSizeFontBox->currentText(), "15");
    EXPECT_EQ(Data()->font.pointSize(), 15);
    EXPECT_EQ(Solution()->font.family(), "Courier");

    // The size box: the leading number counts; no number changes nothing.
    main->OvcComboSizeFontBox->setEditText("12abc");
    EXPECT_EQ(program->settings.ScreenFont.size, 12);
    EXPECT_EQ(Data()->font.pointSize(), 12);
    main->OvcComboSizeFontBox->setEditText("abc");
    EXPECT_EQ(program->settings.ScreenFont.size, 12);

    main->OvcFontComboBox->setCurrentFont(QFont("Serif"));
    // The family is read back from the box because "Serif" may resolve to another family on the
    // machine running the test. What counts is that settings and frame agree with the box.
    const std::string family = main->OvcFontComboBox->currentFont().family().toStdString();
    EXPECT_EQ(FaceName(program->settings.ScreenFont), family);
    EXPECT_EQ(Solution()->font.family().toStdString(), family);
    EXPECT_EQ(program->settings.ScreenFont.size, 12);
}

TEST_F(LanguageWindows, SincroMovesTheSolutionFrameToTheTeacherOfTheDataFrame)
{
    const std::string path = dir.File("Centro.DAT");
    ASSERT_TRUE(AtomicWriteFile(path, test::SmallSchool().Bytes()));
    ASSERT_EQ(Leer(program->model, path), 1);
    // The frame of start-up writes the school into the working tables.
    const auto maker = Windows().dataFrame;
    // With the factory empty, the window does not get the fake, which writes no tables. The
    // factory is put back before the solution frame opens, so that Data() finds a fake again.
    Windows().dataFrame = {};
    main->CreateHiddenDataFrame();
    Windows().dataFrame = maker;
    main->OpenSolutionFrame();
    FakeSolutionFrame* frame = Solution();
    ASSERT_TRUE(Data() && frame);
    DataMod& dm = program->dm;
    if (!dm.TablaProf.Active()) {
        ASSERT_TRUE(dm.TablaProf.Open());
    }
    // Two teachers are needed, as the test starts one cursor on the first and the other on the
    // last.
    ASSERT_GE(dm.TablaProf.RecordCount(), 2);
    frame->teachers.SetDatabaseName(dm.TablaProf.DatabaseName());
    frame->teachers.SetTableName(dm.TablaProf.TableName());
    ASSERT_TRUE(frame->teachers.Open());
    frame->teachers.First();
    int movesInSync = 0;
    // The flag is summed at each notification of the solution's cursor. A total above zero shows
    // it was raised while that cursor moved, and it must be down again afterwards.
    frame->teachers.AddListener([&](const dbf::Notification&) { movesInSync += dm.SyncInProgress; });
    dm.TablaProf.Last();
    const std::string wanted = dm.TablaProf.FieldByName("ABREV").AsString();
    auto shown = [&] { return frame->teachers.FieldByName("ABREV").AsString(); };
    ASSERT_NE(shown(), wanted);

    Data()->pages->setCurrentIndex(1);   // TabProfes
    main->ShowPanel(main->PanelSBDatos, true);
    // A click toggles the box, so it is cleared first to make sure that the click ticks it.
    main->CBSincro->setChecked(false);
    main->CBSincro->click();                   // ticked: stored and synchronised
    EXPECT_EQ(program->settings.SyncEnabled, 1);
    EXPECT_EQ(shown(), wanted);
    EXPECT_GT(movesInSync, 0);
    EXPECT_EQ(dm.SyncInProgress, 0);

    // Each missing condition leaves the solution frame where it is.
    struct Case {
        const char* what;
        std::function<void()> set, reset;
    } cases[] = {
        {"data errors", [&] { program->model.DataErrors = 1; }, [&] { program->model.DataErrors = 0; }},
        {"another data tab", [&] { Data()->pages->setCurrentIndex(2); },
         [&] { Data()->pages->setCurrentIndex(1); }},
        {"another timetable", [&] { frame->view = 2; }, [&] { frame->view = 1; }},
        {"Sincro not ticked", [&] { main->CBSincro->setChecked(false); }, [&] { main->CBSincro->setChecked(true); }},
    };
    for (const Case& c : cases) {
        // The cursor is put back on the first teacher in each round, away from the wanted one;
        // otherwise a sync that wrongly ran would not show.
        frame->teachers.First();
        const std::string first = shown();
        c.set();
        main->SyncSolutionWithData();
        EXPECT_EQ(shown(), first) << c.what;
        c.reset();
    }
    // With the conditions restored the same call moves the cursor again, so the cases above did
    // not pass merely because syncing had stopped working.
    main->SyncSolutionWithData();
    EXPECT_EQ(shown(), wanted);
}

} // namespace
} // namespace zw
