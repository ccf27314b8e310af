// The template editor "Configuración de plantillas" driven offscreen: the
// template it opens first, creating templates, courses typed into its panel,
// sorting by a title, rows inserted beside the current one, and colours.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "conditions/templates.h"
#include "conditions/ui/dbf_grid.h"
#include "conditions/ui/marco_planti.h"
#include "dataentry/ui/form_color.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "template_window.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

// Each test first arranges the template folders, settings and message catcher it needs and then
// calls Open, because opening the editor already reads the folders and may show messages.
struct TemplateEditorTest : TemplateWindowTest {
    std::unique_ptr<TMarcoPlanti> editor;

    void Open()
    {
        Program& p = *program;
        editor = std::make_unique<TMarcoPlanti>(p.model, p.dm, p.settings, [] { return nullptr; }, main.get());
        // Shown without a modal loop, so control returns to the test, which drives the widgets
        // itself.
        editor->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The editor was built on the program's model, tables and settings, so it goes before the
        // base teardown.
        editor.reset();
        TemplateWindowTest::TearDown();
    }
    // Reads one field from the rows in the cursor's order. It moves the cursor and leaves it on
    // the last row, so a test that needs a certain current row must position it again afterwards.
    std::vector<std::string> Column(dbf::Cursor& c, const char* field)
    {
        std::vector<std::string> out;
        for (uint32_t rec : RowSnapshot(c)) {
            c.GotoRecNo(rec);
            out.push_back(FieldText(c, field));
        }
        return out;
    }
};

TEST_F(TemplateEditorTest, TheMenuEntriesOpenTheEditorAndTheWizard)
{
    for (const char* command : {"MConfigurarplantillasClick", "MAsistenteEntrarDatos1Click", "MAsistenteEntrarDatos2Click"})
        EXPECT_TRUE(main->Commands().IsEnabled(command)) << command;
    // The entries are looked up by their own names, which differ from the command names above;
    // several entries can stand for the same kind of command.
    for (const char* entry : {"MConfigurarplantillas0", "MConfigurarPlantillas", "MAsistenteEntrarDatos1",
                              "MAsistenteEntrarDatos2"}) {
        QAction* a = main->Commands().Action(entry);
        ASSERT_NE(a, nullptr) << entry;
        EXPECT_TRUE(a->isEnabled()) << entry;
    }
    // The editor through its entry: made, shown modally and freed.
    bool shown = false;
    // Must be installed before the trigger below, which does not return while the modal editor is
    // open. The click on BSalir ends that loop; if the handler never ran, shown would stay false.
    zw::testing::OnNextModal([&shown](QWidget* w) {
        auto* e = qobject_cast<TMarcoPlanti*>(w);
        ASSERT_NE(e, nullptr);
        shown = e->TemplateName() == "general";
        e->BSalir->click();
    });
    main->Commands().Action("MConfigurarplantillas0")->trigger();
    EXPECT_TRUE(shown);
    // Closing the editor must also close its tables.
    EXPECT_FALSE(dm().TablaNomAsgPl.Active());
}

TEST_F(TemplateEditorTest, ACurrentNameThatIsNoFolderOpensTheFirstOne)
{
    fs::create_directory(dir.File("plantillas/Andalucia"));
    // The target folder exists already, so the contents of general land directly in it and
    // Andalucia becomes a complete template.
    fs::copy(dir.File("plantillas/general"), dir.File("plantillas/Andalucia"), fs::copy_options::recursive);
    // A folder without its tables is not listed, and is named.
    fs::create_directory(dir.File("plantillas/Aragon"));
    // Galicia matches none of the three folders, which forces the fallback to the first listed
    // name.
    CopyText(program->settings.CurrentTemplateName, "Galicia");
    zw::testing::MessageBoxes boxes;
    Open();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("Aragon"), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(editor->TemplateName(), "Andalucia");
    // The fallback is written back to the settings, not just shown in the editor.
    EXPECT_EQ(TextOf(program->settings.CurrentTemplateName), "Andalucia");
    // Three folders but two entries: Andalucia and general.
    EXPECT_EQ(editor->cbPlantillas->count(), 2);
    // A typed name that is not listed is ignored; a listed one opens.
    editor->cbPlantillas->setEditText("Galicia");
    EXPECT_EQ(editor->TemplateName(), "Andalucia");
    editor->cbPlantillas->setEditText("general");
    EXPECT_EQ(editor->TemplateName(), "general");
    // The tables must follow the name, so the database folder changes with it.
    EXPECT_EQ(dm().DatabasePlanti.folder, dir.File("plantillas/general"));
}

// The replaced askName stands for the name prompt. In the last of the refused names the literal is
// split after the escape, because b is a hexadecimal digit and would otherwise be read as part of
// it.
TEST_F(TemplateEditorTest, CreatingATemplateOpensItAndAFailureIsReported)
{
    zw::testing::MessageBoxes boxes;
    Open();
    editor->askName = [] { return std::optional<QString>("FP"); };
    editor->BCrearPlantillaClick();
    EXPECT_EQ(editor->TemplateName(), "FP");
    EXPECT_NE(editor->cbPlantillas->findText("FP"), -1);
    EXPECT_TRUE(fs::exists(dir.File("plantillas/FP/AsigCurPl.DBF")));
    EXPECT_TRUE(boxes.texts.empty());

    // Again, and a name that would leave the folder: said, nothing made.
    editor->BCrearPlantillaClick();
    editor->askName = [] { return std::optional<QString>("../fuera"); };
    editor->BCrearPlantillaClick();
    QApplication::processEvents();
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_NE(boxes.texts[0].find("ya existe"), std::string::npos);
    // From inside plantillas, "../fuera" would resolve to this folder beside it.
    EXPECT_FALSE(fs::exists(dir.File("fuera")));
    EXPECT_EQ(editor->TemplateName(), "FP");
    // Names the settings files cannot keep (they would become "?"), and one
    // with the delete character: said, nothing made.
    for (const QString& name : {QString::fromUtf8("数学"), QString::fromUtf8("Ωmega"), QString("a\x7F" "b")}) {
        boxes.texts.clear();
        editor->askName = [name] { return std::optional<QString>(name); };
        editor->BCrearPlantillaClick();
        QApplication::processEvents();
        ASSERT_EQ(boxes.texts.size(), 1u) << name.toStdString();
        // Either wording will do, since the names are refused for two different reasons.
        EXPECT_TRUE(boxes.texts[0].find("no se pueden guardar") != std::string::npos
                    || boxes.texts[0].find("caracteres de control") != std::string::npos)
            << boxes.texts[0];
    }
    EXPECT_EQ(editor->TemplateName(), "FP");
    // Just general and FP are left, so no refused name made a folder.
    EXPECT_EQ(TemplateNames(dir.path()).size(), 2u);
    // Cancelled: nothing.
    editor->askName = [] { return std::optional<QString>(); };
    editor->BCrearPlantillaClick();
    EXPECT_EQ(TemplateNames(dir.path()).size(), 2u);
}

TEST_F(TemplateEditorTest, CoursesAreTypedIntoThePanelAndADuplicateIsRefused)
{
    zw::testing::MessageBoxes boxes;
    Open();
    editor->PageControl->setCurrentWidget(editor->TabCursos);
    QApplication::processEvents();
    dbf::Cursor& courses = dm().TablaNivCurPl;
    const int before = courses.RecordCount();

    // Fills a new row through the panel's edits as a user would. The Return in EditCurso completes
    // the row: it is posted, or stays in insert state when the course is refused.
    auto add = [&](const char* level, const char* course) {
        editor->wwDBNavigator2->InsertButton()->click();
        QApplication::processEvents();
        QTest::keyClicks(editor->EditNivel, level);
        QTest::keyClick(editor->EditNivel, Qt::Key_Return);
        QTest::keyClicks(editor->EditCurso, course);
        QTest::keyClick(editor->EditCurso, Qt::Key_Return);
        QApplication::processEvents();
    };
    add("FP", "1");
    EXPECT_EQ(courses.State(), dbf::CursorState::Browse);
    EXPECT_EQ(courses.RecordCount(), before + 1);
    // The key joins level and course: "FP" and "1" give "FP1".
    EXPECT_EQ(FieldText(courses, "NIVCUR"), "FP1");
    EXPECT_EQ(editor->ListaCursos->count(), before + 1);

    // A subject of the new course takes its key.
    editor->DBGridAsigCurPl->setFocus();
    QApplication::processEvents();
    dbf::Cursor& subjects = dm().TablaAsigCurPl;
    // The subjects table shows those of the current course, and a course just made has none.
    EXPECT_EQ(subjects.RecordCount(), 0);
    ASSERT_TRUE(editor->DBGridAsigCurPl->InsertRow());
    EXPECT_EQ(FieldText(subjects, "NIVCUR"), "FP1");
    // Drops the unfinished subject so that it does not get in the way of the next course.
    subjects.Cancel();

    // The same course again: refused, the row stays to be mended.
    add("FP", "1");
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Este curso ya existe.");
    EXPECT_EQ(courses.State(), dbf::CursorState::Insert);
    // On a row not yet posted, deleting abandons the insertion, so the count stays at before + 1
    // and the first FP1 survives.
    editor->wwDBNavigator2->DeleteButton()->click();
    EXPECT_EQ(courses.State(), dbf::CursorState::Browse);
    EXPECT_EQ(courses.RecordCount(), before + 1);
}

TEST_F(TemplateEditorTest, ATitleSortsTheRowsAndNewRowsSortBesideTheCurrentOne)
{
    Open();
    DbfGrid* grid = editor->DBGridNomAsgPl;
    dbf::Cursor& names = dm().TablaNomAsgPl;
    const int nombre = grid->Model().ColumnOfField("NOMBRE");
    // Emits the header's signal directly, with no mouse position to work out.
    grid->horizontalHeader()->sectionClicked(nombre);
    QApplication::processEvents();
    std::vector<std::string> byN = Column(names, "NOMBRE");
    EXPECT_TRUE(std::is_sorted(byN.begin(), byN.end()));
    // The names come out in order while the index is still N, so sorting renumbers the rows
    // instead of switching the index.
    EXPECT_EQ(names.IndexName(), "N");
    EXPECT_EQ(grid->Model().headerData(nombre, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(grid->Model().headerData(0, Qt::Horizontal, Qt::ForegroundRole).isValid());
    // The N title sorts nothing.
    grid->horizontalHeader()->sectionClicked(0);
    // The key still names NOMBRE, the title clicked before.
    EXPECT_EQ(TemplateGridSortKey(), "NomAsgplNOMBRE");

    // Inserted between rows 3 and 4: N 3, with its palette colour, until
    // the tab is entered again.
    grid->setCurrentIndex(grid->Model().index(2, 1));
    editor->MInsertarClick();
    ASSERT_EQ(names.State(), dbf::CursorState::Insert);
    EXPECT_EQ(FieldInteger(names, "N"), 3);
    EXPECT_EQ(FieldText(names, "COLORFONDO"), std::to_string(PaletteColour(m(), 3)));
    ASSERT_TRUE(names.FieldByName("ABREV").SetAsString("ZZZ"));
    ASSERT_TRUE(names.Post());
    // Leaving the tab and coming back renumbers the rows: 1, 2, 3, 3, 4 becomes 1, 2, 3, 4, 5.
    editor->PageControl->setCurrentWidget(editor->TabCursos);
    editor->PageControl->setCurrentWidget(editor->TabNomAsg);
    QApplication::processEvents();
    std::vector<std::string> numbers = Column(names, "N");
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], std::to_string(i + 1));
}

// Every title of the two grids shows whole, the ones given in the
// interface's language after the columns were made included.
TEST_F(TemplateEditorTest, ColumnTitlesShowWhole)
{
    Open();
    for (DbfGrid* grid : {editor->DBGridNomAsgPl, editor->DBGridAsigCurPl}) {
        QHeaderView* header = grid->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            // A hidden section has size 0 and would fail the width check.
            if (header->isSectionHidden(c))
                continue;
            const QString title = grid->Model().headerData(c, Qt::Horizontal).toString();
            const QSize text = header->fontMetrics().size(0, title);   // a title may have two lines
            // The width is that of the longest line, and 8 pixels are asked for beyond it.
            EXPECT_GE(header->sectionSize(c), text.width() + 8)
                << grid->objectName().toStdString() << " " << title.toStdString();
        }
    }
}

TEST_F(TemplateEditorTest, TheColourButtonWritesTheRowsColours)
{
    Open();
    dbf::Cursor& names = dm().TablaNomAsgPl;
    names.First();
    // Replaces the colour dialog: it sets a choice and returns 1 to accept. The three values go to
    // COLORFONDO, COLORFUENT and ESTILOFOND in that order.
    editor->runPicker = [](TFormColor& picker) {
        picker.SetChoice({0x123456, 0x00FF00, 6});
        return 1;
    };
    editor->BColorAsig->click();
    // The table keeps colours as decimal text, so 0x123456 reads "1193046" and 0x00FF00 reads
    // "65280".
    EXPECT_EQ(FieldText(names, "COLORFONDO"), std::to_string(0x123456));
    EXPECT_EQ(FieldText(names, "COLORFUENT"), std::to_string(0x00FF00));
    EXPECT_EQ(FieldInteger(names, "ESTILOFOND"), 6);
    EXPECT_EQ(editor->ShapeMuestra->BrushColour(), 0x123456);
    EXPECT_EQ(editor->ShapeMuestra->Style(), 6);
    // The solid sample keeps style 0 whatever pattern is chosen; only ShapeMuestra shows the 6.
    EXPECT_EQ(editor->ShapeMuestraSolido->Style(), 0);
    // Cancelled: nothing changes.
    editor->runPicker = [](TFormColor&) { return 2; };
    editor->BColorAsig->click();
    EXPECT_EQ(FieldText(names, "COLORFONDO"), std::to_string(0x123456));
}

TEST_F(TemplateEditorTest, WithoutTemplatesOnlyCreatingIsOffered)
{
    // Removed before Open, so the editor starts with no template to list.
    fs::remove_all(dir.File("plantillas/general"));
    Open();
    EXPECT_EQ(editor->TemplateName(), "");
    EXPECT_FALSE(editor->PageControl->isEnabled());
    // The button must work while the pages are disabled, as it is the only way on from here.
    EXPECT_TRUE(editor->BCrearPlantilla->isEnabled());
    editor->askName = [] { return std::optional<QString>("Nueva"); };
    editor->BCrearPlantillaClick();
    EXPECT_EQ(editor->TemplateName(), "Nueva");
    // Creating the first template also opens it, which enables the pages without reopening the
    // editor.
    EXPECT_TRUE(editor->PageControl->isEnabled());
}

} // namespace
} // namespace zw::test
