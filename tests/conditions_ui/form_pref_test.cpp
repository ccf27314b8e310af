// The preference editor's window and its assistant, driven offscreen beside
// the real data-entry frame: the buttons follow the focus and the buffer,
// "Pegar en" writes the chosen records through its look-up dialog, and the
// assistant's choices become the block's expression.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "conditions/ui/expression_box.h"
#include "conditions/ui/form_pref_asist.h"
#include "conditions/ui/record_lookup.h"
#include "model/distribution.h"
#include "model/lookup.h"
#include "model/text.h"
#include "school_window.h"
#include "tables/copy_common.h"

namespace zw::test {
namespace {

using FormPrefTest = SchoolWindowTest;

// A real teacher shown on the teacher page, with the focus in its grid.
int32_t ShowTeacher(SchoolWindowTest& t)
{
    t.Page(DataPage::Profes);
    if (FieldText(t.dm().TablaProf, "ABREV") == "*")
        t.Next(t.frame->wwDBNavigator1);
    const std::string abbreviation = FieldText(t.dm().TablaProf, "ABREV");
    return FindResourceByName(t.m(), t.m().Teachers, abbreviation, -1);
}

TEST_F(FormPrefTest, TheButtonsFollowTheFocusAndPegarEnWritesTheChosenGroups)
{
    const int32_t teacher = ShowTeacher(*this);
    ASSERT_TRUE(IsRealIndex(teacher));
    TFormPref* form = pref();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->BCortar->isEnabled());
    EXPECT_FALSE(form->BPegar->isEnabled());
    EXPECT_FALSE(form->BPegarEn->isEnabled());

    Resource& r = m().Teachers[static_cast<size_t>(teacher)];
    r.grid.fill('.');
    r.grid[5] = 'x';
    DistributionTextToCode(m(), r.distribution, "Vp(0,2)");
    frame->Core().RefreshPreferencePanel();
    form->gridPrefProf->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(form->BCortar->isEnabled());
    EXPECT_TRUE(form->BCopiar->isEnabled());
    EXPECT_EQ(form->Editor().Highlighted(), PrefBlock::Teacher);
    EXPECT_EQ(form->LProf->palette().color(QPalette::Window), QColor(0x80, 0xFF, 0xFF));
    // The buttons leave the focus where it is.
    QTest::mouseClick(form->BCopiar, Qt::LeftButton);
    EXPECT_TRUE(form->gridPrefProf->hasFocus());
    EXPECT_TRUE(form->BPegar->isEnabled());
    EXPECT_TRUE(form->BPegarEn->isEnabled());

    // On the group page, into two groups chosen in the look-up dialog: the
    // buffer survives the new filling.
    Page(DataPage::Grupos);
    ASSERT_EQ(pref(), form);
    form->gridPrefGrup->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(form->Editor().Focused(), PrefBlock::Group);
    EXPECT_TRUE(form->BPegarEn->isEnabled());
    std::vector<std::string> groups;
    for (int32_t g = 0; g < m().Groups.Count && groups.size() < 2; ++g)
        if (m().Groups[static_cast<size_t>(g)].id != kNone)
            groups.emplace_back(TextOf(m().Groups[static_cast<size_t>(g)].ABREV));
    ASSERT_EQ(groups.size(), 2u);
    form->chooseRecords = [&](PrefBlock kind) -> std::optional<std::vector<std::string>> {
        EXPECT_EQ(kind, PrefBlock::Group);
        RecordLookupDialog d(main->host(), dm(), kind, form);
        EXPECT_EQ(d.objectName(), "wwLookupDialogGrupos");
        EXPECT_EQ(d.windowTitle(), "Lista de grupos");
        EXPECT_EQ(d.Grid()->rowCount(), m().Groups.Count);
        d.Choose(groups);
        return d.Chosen();
    };
    QTest::mouseClick(form->BPegarEn, Qt::LeftButton);
    for (const std::string& g : groups) {
        const Resource& group = m().Groups[static_cast<size_t>(FindResourceByName(m(), m().Groups, g, -1))];
        EXPECT_EQ(group.grid[5], 'x') << g;
        EXPECT_EQ(group.grid[4], '.') << g;
        EXPECT_EQ(DistributionCodeToText(group.distribution), "Vp(0,2)") << g;
    }

    // Leaving the grid turns Cortar, Copiar and Asistente off again.
    frame->wwDBEditDescripGrup->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(form->BCortar->isEnabled());
    EXPECT_FALSE(form->BAsistente->isEnabled());
    EXPECT_EQ(form->LGrup->palette().color(QPalette::Window), QColor(0xDD, 0xEC, 0xFD));
}

TEST_F(FormPrefTest, TheAssistantsTermsBecomeTheBlocksExpression)
{
    ASSERT_EQ(m().MacrosPref, 1);
    const int32_t teacher = ShowTeacher(*this);
    ASSERT_TRUE(IsRealIndex(teacher));
    TFormPref* form = pref();
    form->EditPrefProf->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(form->BAsistente->isVisible());
    ASSERT_TRUE(form->BAsistente->isEnabled());
    // What was typed into the box and not yet left is what the assistant
    // starts from.
    form->EditPrefProf->SetText("z(5,6)");
    form->runAssistant = [](TFormPrefAsist& d) {
        EXPECT_EQ(d.Sample(), "z(5,6)");
        // Saturday and Sunday are not offered in a week of five days.
        EXPECT_FALSE(d.CBDias[4]->isHidden());
        EXPECT_TRUE(d.CBDias[5]->isHidden());
        EXPECT_TRUE(d.CBDias[6]->isHidden());
        EXPECT_TRUE(d.RBTipos[1]->isChecked());
        EXPECT_EQ(d.EdHasta->text(), "6");
        EXPECT_FALSE(d.EdNumDias->isEnabled());
        d.EdHasta->setText("2");
        QTest::mouseClick(d.CBDias[0], Qt::LeftButton);
        QTest::mouseClick(d.CBDias[2], Qt::LeftButton);
        EXPECT_FALSE(d.CBTodosDias->isChecked());
        QTest::mouseClick(d.BAnadir, Qt::LeftButton);
        EXPECT_EQ(d.Sample(), "z(5,6),Lx(0,2),Xx(0,2)");
        // The number of days unchecks the days and takes its count.
        QTest::mouseClick(d.CBNumDias, Qt::LeftButton);
        EXPECT_FALSE(d.CBDias[0]->isChecked());
        EXPECT_TRUE(d.EdNumDias->isEnabled());
        d.EdNumDias->setText("3");
        d.RBTipos[2]->setChecked(true);
        d.EdDesde->setText("1");
        QTest::mouseClick(d.BAnadir, Qt::LeftButton);
        EXPECT_EQ(d.Sample(), "z(5,6),Lx(0,2),Xx(0,2)\r\n3p(1,2)");
        return 1;
    };
    QTest::mouseClick(form->BAsistente, Qt::LeftButton);
    const Resource& r = m().Teachers[static_cast<size_t>(teacher)];
    EXPECT_EQ(DistributionCodeToText(r.distribution), "z(5,6),Lx(0,2),Xx(0,2)\r\n3p(1,2)");
    EXPECT_EQ(form->EditPrefProf->Text(), "z(5,6),Lx(0,2),Xx(0,2)\r\n3p(1,2)");
    // Monday's first two periods now show the prohibition.
    EXPECT_EQ(form->Editor().Displayed(PrefBlock::Teacher, 0), 'x');

    // Cancel leaves everything as it was; "Borrar" empties the sample.
    form->runAssistant = [](TFormPrefAsist& d) {
        QTest::mouseClick(d.BBorrar, Qt::LeftButton);
        EXPECT_EQ(d.Sample(), "");
        return 2;
    };
    QTest::mouseClick(form->BAsistente, Qt::LeftButton);
    EXPECT_EQ(DistributionCodeToText(r.distribution), "z(5,6),Lx(0,2),Xx(0,2)\r\n3p(1,2)");
}

TEST_F(FormPrefTest, ADoubleQuoteTypedIntoABoxIsAHalf)
{
    ShowTeacher(*this);
    ExpressionBox* box = pref()->EditPrefProf;
    box->setFocus();
    box->SetText("");
    QTest::keyClicks(box, "x(1\",2)");
    EXPECT_EQ(box->Text(), "x(1\xBD,2)");
    // No more than 80 characters go in.
    QTest::keyClicks(box, QString(90, 'a'));
    EXPECT_EQ(box->Text().size(), 80u);
}

} // namespace
} // namespace zw::test
