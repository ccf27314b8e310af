// The add and ordering buttons of the data-entry frame's teacher, group and
// room panels over the example school: the bulk-creation dialogs they open,
// what reaches the model when the dialogs close, and the browsing order
// switched on every table of the entity at once.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "conditions/ui/dbf_grid.h"
#include "conditions/ui/form_anadir_grupo.h"
#include "conditions/ui/form_anadir_recursos.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "shell/message_boxes.h"
#include "template_window.h"

namespace zw::test {
namespace {

// Drives the add and ordering buttons by clicking the frame's own widgets, then checks the model,
// the tables or the file on disk. A test shows the page of its entity, arms a handler for the next
// modal window and only then clicks the add button, since the dialog runs inside that click. The
// handler fills in the dialog and closes it, so the checks after the click see the finished
// result. The ordering test opens no dialog and reads the tables' index names and rows instead.
struct FrameButtonsTest : TemplateWindowTest {
    void SetUp() override
    {
        TemplateWindowTest::SetUp();
        LoadExampleSchool();
    }
};

TEST_F(FrameButtonsTest, TeachersAddedInABlockReachTheModel)
{
    Page(DataPage::Profes);
    const int32_t before = m().Teachers.Count;
    ASSERT_TRUE(frame->BAnadirProfes->isEnabled());
    zw::testing::OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<TFormAnadirProfes*>(w);
        ASSERT_NE(d, nullptr);
        // A department sets the prefixes.
        d->wwDBLookupDepartProf->setEditText(QString::fromUtf8("Lengua"));
        EXPECT_EQ(d->EdAbrevEmpieza->text(), "Le");
        EXPECT_EQ(d->EdNombreEmpieza->text(), QString::fromUtf8("Profesor Lengua"));
        // With the prefixes "Le" and "Profesor Lengua", a block of 2 gives the abbreviations Le01
        // and Le02, padded to two digits, and names ending in a plain 1 and 2.
        d->EdNumProf->setValue(2);
        d->BAnadirBloque->click();
        d->BOK->click();
    });
    frame->BAnadirProfes->click();
    QApplication::processEvents();
    const Resource* le1 = Find(m().Teachers, "Le01");
    const Resource* le2 = Find(m().Teachers, "Le02");
    ASSERT_NE(le1, nullptr);
    ASSERT_NE(le2, nullptr);
    EXPECT_EQ(TextOf(le2->names), "Profesor Lengua 2");
    EXPECT_EQ(TextOf(le2->description), "Lengua");
    // Count is one past the highest slot used, so it grows only if the new teachers land beyond
    // the old end. With 10 before, a last id of 11 gives 12, while an id of 4 in a free slot
    // leaves 10.
    EXPECT_EQ(m().Teachers.Count, std::max(before, le2->id + 1));
    EXPECT_EQ(m().DataModified, 1);

    // Cancelled: nothing is written.
    const std::string table = dbf::testing::ReadAll(dir.File("prof.dbf"));
    zw::testing::OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<TFormAnadirProfes*>(w);
        ASSERT_NE(d, nullptr);
        // The block is added before cancelling so that there is something to discard. The table
        // file must then match its earlier contents byte for byte.
        d->BAnadirBloque->click();
        d->BCancelar->click();
    });
    frame->BAnadirProfes->click();
    EXPECT_EQ(dbf::testing::ReadAll(dir.File("prof.dbf")), table);
}

TEST_F(FrameButtonsTest, RoomsAddedInABlockReachTheModel)
{
    Page(DataPage::Aulas);
    zw::testing::OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<TFormAnadirAulas*>(w);
        ASSERT_NE(d, nullptr);
        d->EdNumProf->setValue(1);
        d->EdEdificio->setText("C");
        d->EdMaxAlumAula->setValue(24);
        d->BAnadirBloque->click();
        d->BOK->click();
    });
    frame->BAnadirAulas->click();
    const Resource* room = Find(m().Rooms, "Au01");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(TextOf(room->names), "Aula 1");
    // For a room, MAXHDIA carries the number typed into EdMaxAlumAula.
    EXPECT_EQ(room->MAXHDIA, 24);
}

TEST_F(FrameButtonsTest, AGroupFromTheTemplateBringsItsSubjectNamesAndLines)
{
    Page(DataPage::Grupos);
    zw::testing::OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<TFormAnadirGrupo*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->cbPlantillas->currentText(), "general");
        // The entry is found by its key "ESO1", not by the text shown. An unknown key would give
        // index -1 and clear the choice, which the label check below would catch.
        d->wwDBLookupComboNivCur->setCurrentIndex(d->wwDBLookupComboNivCur->findData("ESO1"));
        EXPECT_EQ(d->lnivelcur->text(), "ESO 1");
        QTest::keyClicks(d->EdTurno, "T");
        QTest::keyClicks(d->EdGrupo, "Z");
        // Built from the three inputs: T from the shift box, E1 from the level and course, Z from
        // the group box.
        EXPECT_EQ(d->EdAbrev->text(), "TE1Z");
        // SBDer acts on the current cell, so the row has to be selected first.
        d->SGOptativas->setCurrentCell(0, 0);
        d->SBDer->click(); // FRA
        d->BCrearGrupo->click();
        d->BSalir->click();
    });
    frame->BAnadirGrupo->click();
    QApplication::processEvents();
    const Resource* group = Find(m().Groups, "TE1Z");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(std::string(group->TURNO()), "T");
    EXPECT_EQ(std::string(group->NIVEL()), "ESO");
    int lines = 0;
    for (int32_t i = 0; i < m().SubjectAssignmentCount; ++i) {
        const SubjectAssignment& a = m().SubjectAssignments[static_cast<size_t>(i)];
        // Freed slots stay inside the count with an id of kNone and must be skipped.
        if (a.id == kNone || std::string(a.GRUP) != "TE1Z")
            continue;
        ++lines;
        // The text in GRUP is not enough: the line's numeric links to its group and subject name
        // must be resolved too.
        EXPECT_EQ(a.group, group->id);
        EXPECT_NE(a.subjectName, kNone) << a.ASIG;
    }
    EXPECT_EQ(lines, 10);
    EXPECT_EQ(dm().TablaAsig.IndexName(), "N");
    // The template's subject names the school lacked are there.
    bool tutoring = false;
    for (int32_t i = 0; i < m().SubjectNameCount; ++i)
        tutoring = tutoring || std::string(m().SubjectNames[static_cast<size_t>(i)].ABREV) == "RLE";
    EXPECT_FALSE(tutoring); // RLE stayed optional
}

// A template folder whose tables cannot be read is left out of the list and
// named, as the template editor does.
TEST_F(FrameButtonsTest, AddingAGroupNamesTheTemplatesItCannotRead)
{
    // An empty folder is enough to stand for a template without readable tables.
    std::filesystem::create_directory(dir.File("plantillas/Aragon"));
    Page(DataPage::Grupos);
    zw::testing::MessageBoxes boxes;
    QStringList listed;
    zw::testing::OnNextModal([&listed](QWidget* w) {
        auto* d = qobject_cast<TFormAnadirGrupo*>(w);
        ASSERT_NE(d, nullptr);
        // The list can be read only while the dialog is open, so it is copied out here.
        for (int i = 0; i < d->cbPlantillas->count(); ++i)
            listed << d->cbPlantillas->itemText(i);
        d->BSalir->click();
    });
    frame->BAnadirGrupo->click();
    QApplication::processEvents();
    EXPECT_EQ(listed, QStringList{"general"});
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("no se pueden leer"), std::string::npos) << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find("Aragon"), std::string::npos) << boxes.texts[0];
}

TEST_F(FrameButtonsTest, OrderingButtonsSwitchEveryTableOfTheEntity)
{
    Page(DataPage::Profes);
    auto* depart = frame->findChild<QPushButton*>("BDepartProf");
    ASSERT_NE(depart, nullptr);
    depart->click();
    QApplication::processEvents();
    EXPECT_TRUE(depart->isChecked());
    EXPECT_EQ(dm().TablaProf.IndexName(), "DEPART");
    EXPECT_EQ(dm().TablaProfList.IndexName(), "DEPART");
    EXPECT_EQ(dm().TablaProfTemp.IndexName(), "DEPART");
    EXPECT_EQ(dm().Reordering, 0);
    // The departments follow each other in the navigator's order.
    std::vector<std::string> departments;
    // The record numbers are collected in index order before the cursor moves. Equal departments
    // side by side still count as sorted.
    for (uint32_t rec : RowSnapshot(dm().TablaProf)) {
        dm().TablaProf.GotoRecNo(rec);
        departments.push_back(FieldText(dm().TablaProf, "DEPART"));
    }
    EXPECT_TRUE(std::is_sorted(departments.begin(), departments.end()));
    // The row numbers stay as they were.
    ASSERT_TRUE(GoTo(dm().TablaProf, "ABREV", "ING1"));
    const int32_t n = FieldInteger(dm().TablaProf, "N");
    frame->findChild<QPushButton*>("BNumProf")->click();
    EXPECT_EQ(dm().TablaProf.IndexName(), "N");
    // The same teacher is sought again, because the number read under DEPART must match the one
    // read under N.
    ASSERT_TRUE(GoTo(dm().TablaProf, "ABREV", "ING1"));
    EXPECT_EQ(FieldInteger(dm().TablaProf, "N"), n);

    // Groups by shift, level, course and letter.
    Page(DataPage::Grupos);
    frame->findChild<QPushButton*>("BGrupGrup")->click();
    EXPECT_EQ(dm().TablaGrup.IndexName(), "TNCG");
    EXPECT_EQ(dm().TablaGrupList.IndexName(), "TNCG");
    // Focus is required only when the window is active, since hasFocus is false in an inactive
    // one.
    EXPECT_TRUE(frame->wwDBEditNumGrup->hasFocus() || !main->isActiveWindow());
}

} // namespace
} // namespace zw::test
