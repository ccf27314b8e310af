// The merge wizard over the real main window: the example school merged
// with a copy of itself in the afternoon is opened as a new data set with
// every ring placed again; cancelling, declining the overlap or a file the
// merge refuses leave the data set in memory and its frames as they were.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <filesystem>

#include "exchange/ui/fundir_horarios_form.h"
#include "exchange/placed_example.h"
#include "exchange_commands_fixture.h"
#include "model/data_file_builder.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "shell/message_boxes.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

struct MergeWizard : ExchangeCommandsTest {
    std::string morning, copy, school;
    int32_t placed = 0, sessions = 0;
    std::deque<std::string> chosen;

    void SetUp() override
    {
        ExchangeCommandsTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The example school placed once and saved, and a copy of it.
        std::unique_ptr<Model> x = zw::testing::PlacedExampleSchool(Host::Null());
        ASSERT_TRUE(x);
        for (int32_t s = 0; s <= x->LastSession; ++s) {
            if (IsRealMember(x->Sessions[s])) {
                ++sessions;
                placed += x->Sessions[s].cell >= 0;
            }
        }
        ASSERT_GT(placed, sessions / 2);
        morning = dir.File("manana.dat");
        copy = dir.File("copia.dat");
        ASSERT_TRUE(AtomicWriteFile(morning, DataFileImage(*x)));
        fs::copy_file(morning, copy);

        school = dir.File("Centro.DAT");
        ASSERT_TRUE(AtomicWriteFile(school, SmallSchool().Bytes()));
        Open(school);
        FileDialogs() = [this](QWidget*, const FileDialogRequest&) -> std::optional<QString> {
            if (chosen.empty())
                return std::nullopt;
            const QString path = QString::fromStdString(chosen.front());
            chosen.pop_front();
            return path;
        };
    }

    // Chooses the two files on page 1 and goes to page 2.
    static void ToSecondPage(TFormAsistenteFundirHorarios* w)
    {
        EXPECT_FALSE(w->BSiguiente->isEnabled());
        w->BHorario1->click();
        EXPECT_FALSE(w->BSiguiente->isEnabled());
        w->BHorario2->click();
        w->BSiguiente->click();
    }

    void Wizard(std::function<void(TFormAsistenteFundirHorarios*)> act)
    {
        WhenShown shown("FormAsistenteFundirHorarios",
                        [act](QWidget* w) { act(static_cast<TFormAsistenteFundirHorarios*>(w)); });
        ASSERT_TRUE(main->Commands().Run("MAsistenteCombinarHorarios2Click"));
    }

    struct Kept {
        QPointer<DataEntryFrame> frame;
        QPointer<SolutionFrame> solution;
        std::string file;
        int32_t periods, teachers, lastSession;
        uint8_t modified;
    };
    Kept State()
    {
        return {main->MarcoDatos, main->MarcoSoluc, program->app.CurrentDataFile, m().Periods, m().Teachers.Count,
                m().LastSession, m().DataModified};
    }
    void ExpectKept(const Kept& k)
    {
        EXPECT_EQ(main->MarcoDatos, k.frame);
        EXPECT_EQ(main->MarcoSoluc, k.solution);
        EXPECT_TRUE(k.frame && k.solution);
        EXPECT_EQ(program->app.CurrentDataFile, k.file);
        EXPECT_EQ(m().Periods, k.periods);
        EXPECT_EQ(m().Teachers.Count, k.teachers);
        EXPECT_EQ(m().LastSession, k.lastSession);
        EXPECT_EQ(m().DataModified, k.modified);
    }
};

TEST_F(MergeWizard, TheExampleSchoolAndItsShiftedCopyBecomeOneTimetable)
{
    // The layouts of the data set before show a part of its day.
    for (auto& models : program->settings.CellLayouts)
        for (CellLayout& l : models)
            l.FirstPeriod = 2, l.LastPeriod = 5;
    chosen = {morning, copy};
    Wizard([](TFormAsistenteFundirHorarios* w) {
        ToSecondPage(w);
        ASSERT_EQ(w->PageNumber, 2);
        EXPECT_EQ(w->LHorario21->text(), "manana.dat");
        EXPECT_EQ(w->LnHoras1->text(), "6");
        EXPECT_EQ(w->LnHoras2->text(), "6");
        EXPECT_EQ(w->EdCom1->text(), "1");
        EXPECT_EQ(w->EdCom2->text(), "7");
        EXPECT_EQ(w->LComHor->text(), "1");
        EXPECT_EQ(w->LFinHor->text(), "12");
        w->BSiguiente->click();
    });
    EXPECT_EQ(m().Periods, 12);
    int32_t merged = 0, mergedPlaced = 0;
    for (int32_t s = 0; s <= m().LastSession; ++s) {
        if (IsRealMember(m().Sessions[s])) {
            ++merged;
            mergedPlaced += m().Sessions[s].cell >= 0;
        }
    }
    EXPECT_EQ(merged, 2 * sessions);
    EXPECT_EQ(mergedPlaced, 2 * placed);
    EXPECT_TRUE(CheckOccupancy(m()).empty());
    // Opened as a new data set, never saved.
    ASSERT_TRUE(qobject_cast<TMarcoDatos*>(main->MarcoDatos.data()));
    EXPECT_TRUE(main->SolutionFrameOpen());
    EXPECT_EQ(ExtractFileName(program->app.CurrentDataFile), "anonimo.dat");
    EXPECT_EQ(m().DataModified, 1);
    EXPECT_EQ(m().SolutionExists, 1);
    // One line per cell in the first model, and the merged day whole in
    // every model of every view, whatever range the first timetable had.
    for (const auto& models : program->settings.CellLayouts) {
        EXPECT_EQ(models[0].LineCount, 1);
        for (const CellLayout& l : models) {
            EXPECT_EQ(l.FirstPeriod, 1);
            EXPECT_EQ(l.LastPeriod, 12);
        }
    }
    EXPECT_EQ(ReadWholeFile(school), SmallSchool().Bytes());
}

TEST_F(MergeWizard, CancelOverlapAndRefusedFilesKeepTheDataSet)
{
    NoteDataSetUnsaved(m());
    const Kept before = State();
    // Cancel to the save question: no wizard.
    {
        zw::testing::MessageBoxes cancel(QMessageBox::Cancel);
        bool shown = false;
        WhenShown wizard("FormAsistenteFundirHorarios", [&](QWidget* w) {
            shown = true;
            static_cast<QDialog*>(w)->reject();
        });
        ASSERT_TRUE(main->Commands().Run("MAsistenteCombinarHorarios2Click"));
        EXPECT_EQ(cancel.texts.size(), 1u);
        EXPECT_FALSE(shown);
    }
    ExpectKept(before);

    // The overlap declined, then Cerrar.
    chosen = {morning, copy};
    {
        zw::testing::MessageBoxes no(QMessageBox::No);
        Wizard([](TFormAsistenteFundirHorarios* w) {
            ToSecondPage(w);
            w->EdCom2->clear();
            QTest::keyClicks(w->EdCom2, "1");
            EXPECT_EQ(w->LFinHor->text(), "6");
            w->BSiguiente->click();
            EXPECT_EQ(w->PageNumber, 2);
            w->BCerrar->click();
        });
        ASSERT_EQ(no.texts.size(), 2u);   // the save question and the overlap
        EXPECT_NE(no.texts[1].find("coinciden en algunas horas"), std::string::npos);
    }
    ExpectKept(before);

    // A file of an older format passes the header of page 2 and is refused
    // before anything is touched: page 1 again.
    std::string older = *ReadWholeFile(copy);
    older[8] = 'K';
    const std::string olderPath = dir.File("antiguo.dat");
    ASSERT_TRUE(AtomicWriteFile(olderPath, older));
    chosen = {morning, olderPath};
    {
        zw::testing::MessageBoxes boxes(QMessageBox::No);
        Wizard([](TFormAsistenteFundirHorarios* w) {
            ToSecondPage(w);
            w->BSiguiente->click();
            EXPECT_EQ(w->PageNumber, 1);
            EXPECT_FALSE(w->GaveWay());
            w->BCerrar->click();
        });
        ASSERT_EQ(boxes.texts.size(), 2u);
        EXPECT_EQ(boxes.texts[1], "Archivo incompatible.");
    }
    ExpectKept(before);
}

} // namespace
} // namespace zw::test
