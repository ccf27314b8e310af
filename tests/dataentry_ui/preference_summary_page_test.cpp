// The preference summary on its page of the real data-entry frame, over the
// example school.

#include <gtest/gtest.h>

#include <string>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "dataentry/preference_summary.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/preference_summary_tab.h"
#include "dataentry_ui/program_window.h"
#include "model/data_file.h"
#include "platform/codepage.h"
#include "shell/ui/main_form.h"

namespace zw {
namespace {

// Reads the example school straight from the source folder instead of from a copy as
// ShowExampleSchool does, so a test on this fixture must not save.
struct SummaryPageTest : test::ProgramWindowTest {
    void SetUp() override
    {
        Start(RegisterDataFrame);
        // An ASSERT that fails inside Start returns from Start only; without this check SetUp
        // would go on to use a program and a window that may not have been made.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Leer(program->model, ZW_SOURCE_DIR "/data/example/ejemplo.dat"), 1);
        main->ShowDataFrame(0);
    }
};

TEST_F(SummaryPageTest, ShowingThePageResetsThePatternsAndAKindButtonCountsItsGrids)
{
    auto* frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
    ASSERT_NE(frame, nullptr);
    auto* summary = frame->findChild<PreferenceSummaryTab*>();
    ASSERT_NE(summary, nullptr);
    // A pattern other than "*" is typed before the page shows, so the checks below prove a reset
    // and not just the initial text.
    summary->wwDBLookupComboDlgProfes1->setEditText("NADIE");

    frame->PageControl->setCurrentWidget(frame->Page(DataPage::ResPref));
    QApplication::processEvents();
    for (QComboBox* box : {summary->wwDBLookupComboDlgNomAsg1, summary->wwDBLookupComboDlgGrupos1,
                           summary->wwDBLookupComboDlgProfes1, summary->wwDBLookupComboDlgAulas1})
        EXPECT_EQ(box->currentText(), "*");
    EXPECT_GT(summary->wwDBLookupComboDlgProfes1->count(), 40);   // "*" and the teachers

    QTest::mouseClick(summary->BPrefProf, Qt::LeftButton);
    Model& m = program->model;
    // The expected counts come from the same model with empty patterns, which must equal the "*"
    // left in the four boxes.
    const PreferenceSummary expected = BuildPreferenceSummary(m, SummaryTeachers, {});
    QTableWidget* grid = summary->SGResPref;
    // 6 periods and three more rows make 9; 5 days of two columns and one more column make 11.
    ASSERT_EQ(grid->rowCount(), 9);      // 6 periods
    ASSERT_EQ(grid->columnCount(), 11);  // 5 days
    for (int row = 0; row < expected.rows; ++row)
        for (int col = 0; col < expected.columns; ++col)
            EXPECT_EQ(grid->item(row, col)->text().toStdString(), Cp1252ToUtf8(expected.At(row, col)))
                << row << "," << col;
    // Column 2 is hidden but still filled: the loop above reads its items too.
    EXPECT_TRUE(grid->isColumnHidden(2));   // no half periods
    EXPECT_FALSE(grid->isColumnHidden(1));

    // The patterns narrow the count: one teacher.
    summary->wwDBLookupComboDlgProfes1->setEditText(QString::fromStdString(Cp1252ToUtf8(m.Teachers[0].ABREV)));
    QTest::mouseClick(summary->BPrefProf, Qt::LeftButton);
    const std::string first = grid->item(3, 1)->text().toStdString();
    // With one teacher matched, the two numbers of a cell can only add up to one.
    EXPECT_TRUE(first == "1/0" || first == "0/1") << first;
}

} // namespace
} // namespace zw
