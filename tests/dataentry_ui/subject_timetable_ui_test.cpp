// "Horario por asignatura" of the main menu on the example school: the
// dialog writes horarioasig.dbf from the sessions in memory and previews
// its report; an abbreviation that names no subject touches nothing.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <filesystem>
#include <algorithm>
#include <numeric>
#include <string>

#include "dataentry/ui/marco_datos.h"
#include "dataentry_ui/program_window.h"
#include "generation/run.h"
#include "model/lookup.h"
#include "model/text.h"
#include "platform/dbf/dbf_cursor.h"
#include "printing/subject_timetable.h"
#include "printing/ui/subject_timetable_print.h"
#include "shell/qt_app.h"
#include "tables/data_module.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

// Print drives the dialog from the menu command to its closing, and the tests then look at the
// pages it returns and at the file Table names. The school is a copy in the scratch folder, so the
// table written never lands among the sources.
struct SubjectTimetableUiTest : ProgramWindowTest {
    void SetUp() override
    {
        Start([] {
            RegisterDataFrame();
            RegisterSubjectTimetable();
        });
        if (HasFatalFailure())
            return;
        ShowExampleSchool(*main, dir);
    }
    // The menu entry with `typed` in the look-up, then OK; the pages of the
    // report previewed (-1 when none was).
    int Print(const QString& typed, std::string* subjectName = nullptr, int* largest = nullptr)
    {
        // Stays -1 unless the dialog calls its preview, which tells "nothing printed" from a
        // report of any length.
        int pages = -1;
        bool closed = false;
        // Must be set up before the command runs: the dialog is modal, so Run returns only after
        // it has closed. That is also why the lambda may capture the locals by reference.
        zw::testing::OnNextModalOf<TFormSelecAsig>([&](TFormSelecAsig* d) {
            EXPECT_EQ(CurrentSelecAsigForm(), d);
            d->preview = [&](const report::Report& rep) { pages = rep.PageCount(); };
            QObject::connect(d, &QDialog::finished, [&] { closed = true; });
            d->wwDBLookupComboDlgNomAsg->setEditText(typed);
            d->BOK->click();
            // Read after the click on OK, while the dialog can still be reached through d.
            if (subjectName)
                *subjectName = d->SubjectName;
            if (largest)
                *largest = d->LargestCount;
        });
        EXPECT_TRUE(main->Commands().IsEnabled("MHorarioAsignatClick"));
        EXPECT_TRUE(main->Commands().Run("MHorarioAsignatClick"));
        EXPECT_TRUE(closed) << "the dialog closes after OK";
        EXPECT_EQ(CurrentSelecAsigForm(), nullptr);
        return pages;
    }
    fs::path Table() const { return fs::path(program->dm.Engine().AliasFolder(dbf::kAliasZentas)) / kSubjectTimetableTable; }
};

TEST_F(SubjectTimetableUiTest, AnUnknownOrEmptySubjectPrintsNothingAndLeavesTheTableAlone)
{
    // The folder starts without the table, so a file found at the end could only come from the two
    // prints.
    ASSERT_FALSE(fs::exists(Table()));
    EXPECT_EQ(Print(QStringLiteral("NOSUCH")), -1);
    EXPECT_EQ(Print(QString()), -1);
    EXPECT_FALSE(fs::exists(Table()));
}

TEST_F(SubjectTimetableUiTest, ASubjectIsWrittenToItsTableAndPreviewed)
{
    // Three sessions of English placed: two on Monday in the first period,
    // one on Tuesday in the second.
    Model& m = program->model;
    // The generation only supplies a filled model; the loop and the three assignments below
    // replace the cell of each session up to LastSession.
    ASSERT_EQ(GenerateUnattended(m, 11), 1);
    const int32_t english = FindSubjectName(m, "ING", -1);
    ASSERT_GE(english, 0);
    std::vector<int32_t> sessions;
    // LastSession is itself a valid index, hence the <=.
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        Session& s = m.Sessions[static_cast<size_t>(i)];
        // Once three are kept, further English sessions fall to the else branch and lose their
        // cell like those of other subjects, so the counts below are exact.
        if (s.subjectName == english && sessions.size() < 3)
            sessions.push_back(i);
        else
            s.cell = -1;
    }
    ASSERT_EQ(sessions.size(), 3u);
    // A period takes two cells, so a day of 6 periods is 12 cells long: cell 0 is the first period
    // of Monday and 12 + 2 = 14 the second of Tuesday.
    const int32_t day = m.Periods * 2;
    m.Sessions[static_cast<size_t>(sessions[0])].cell = 0;
    m.Sessions[static_cast<size_t>(sessions[1])].cell = 0;
    m.Sessions[static_cast<size_t>(sessions[2])].cell = day + 2;

    std::string name;
    int largest = -1;
    EXPECT_GE(Print(QStringLiteral("ing"), &name, &largest), 1) << "the look-up takes the abbreviation in any case";
    // The model keeps its texts in Windows-1252, where the accented letter is the single byte E9.
    EXPECT_EQ(name, "Ingl\xE9s");
    // Two sessions share cell 0, which makes 2 the largest count of one cell.
    EXPECT_EQ(largest, 2);
    ASSERT_TRUE(fs::exists(Table()));
    std::vector<SubjectTimetable::Row> rows;
    ASSERT_TRUE(ReadSubjectTimetableTable(program->dm.Engine(), rows));
    // Periods without a session get a row too.
    ASSERT_EQ(rows.size(), static_cast<size_t>(m.Periods));
    // An entry ends with a line break, so counting breaks counts sessions.
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    EXPECT_EQ(lines(rows[0].days[0]), 2);
    EXPECT_EQ(lines(rows[1].days[1]), 1);
    EXPECT_EQ(rows[0].days[0].substr(0, rows[0].days[0].find(" (")),
              std::string(TextOf(m.Teachers[static_cast<size_t>(m.Sessions[static_cast<size_t>(sessions[0])].teacher)].names)));
    // Row numbers go in cell steps, two for a period: rows[1], the second period, has n 2. Summing
    // over the days also catches a session written under a wrong day.
    for (const SubjectTimetable::Row& row : rows)
        EXPECT_EQ(std::accumulate(row.days.begin(), row.days.end(), 0L,
                                  [&](long n, const std::string& d) { return n + lines(d); }),
                  row.n == 0 ? 2 : row.n == 2 ? 1 : 0);
}

} // namespace
} // namespace zw::test
