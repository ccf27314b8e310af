// The program used end to end as a new user uses it, through its real
// windows: a new data set and its general parameters, a tiny school typed
// into the data-entry frame (subject names, teachers, groups, rooms, lines,
// one connection and a teacher's condition in the preference editor), a
// generation in the generation window, a session dragged and two cells
// swapped in the solution frame, the timetables printed to PDF, the data
// set saved and the program closed; then the program started again, the
// data set opened, and the data, the solution and the settings found as
// they were left.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "conditions/ui/form_pref.h"
#include "conditions/ui/side_panels.h"
#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/form_para_gen.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/record_panel.h"
#include "dataentry_ui/grid_cells.h"
#include "solution_ui/grid_points.h"
#include "generation/run.h"
#include "model/lookup.h"
#include "model/occupancy_check.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/qt/report_preview.h"
#include "printing/ui/form_selec_imprimir.h"
#include "program_fixture.h"
#include "shell/message_boxes.h"
#include "shell/pdf_text.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/generation_form.h"
#include "solution/session_flags.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/timetable_view.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw::test {
namespace {

using zw::testing::OnNextModal;
using zw::testing::OnNextModalOf;

// Clicks "&Poner" on every changes window that opens while it lives: the
// user accepts what a hand move brings with it.
class ChangesAccepted {
public:
    ChangesAccepted()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            if (auto* put = w->findChild<QPushButton*>(QStringLiteral("BPoner")); put && put->isVisible()) {
                ++shown;
                put->click();
            }
        });
        timer_.start();
    }
    int shown = 0;

private:
    QTimer timer_;
};

using zw::testing::PdfText;

struct Line {
    const char* subject;
    const char* group;
    const char* teacher;
    const char* room;
    const char* hours;
    const char* sessions;
    const char* connection;
};

// Five days of six periods; each group has eight one-period sessions, and
// the two music and art lines meet at the same time.
constexpr const char* kSubjects[][2] = {
    {"MAT", "Matemáticas"}, {"LEN", "Lengua"}, {"MUS", "Música"}, {"PLA", "Plástica"}};
constexpr const char* kTeachers[][2] = {
    {"ANA", "Ana Ruiz"}, {"BEA", "Beatriz Gil"}, {"CAR", "Carlos Soto"}, {"DAN", "Daniel Pons"}};
constexpr const char* kGroups[] = {"1A", "1B"};
constexpr const char* kRooms[] = {"AU1", "AU2", "AU3", "AU4"};
constexpr Line kLines[] = {
    {"MAT", "1A", "ANA", "AU1", "3", "111", ""}, {"MAT", "1B", "ANA", "AU1", "3", "111", ""},
    {"LEN", "1A", "BEA", "AU2", "3", "111", ""}, {"LEN", "1B", "BEA", "AU2", "3", "111", ""},
    {"MUS", "1A", "CAR", "AU3", "2", "11", "1"}, {"PLA", "1B", "DAN", "AU4", "2", "11", "1"},
};

struct EndToEndTest : ProgramTest {
    Model& M() { return program->model; }
    DataMod& Dm() { return program->dm; }

    void Page(DataPage p)
    {
        TMarcoDatos* data = Data();
        data->PageControl->setCurrentWidget(data->Page(p));
        Settle();
        ASSERT_EQ(data->Core().ActivePage(), p);
    }
    // Types into a field of a record panel and leaves it with Return.
    void Type(QLineEdit* edit, const QString& text)
    {
        TypeIntoField(edit, text);
        Settle();
    }
    // Types into a cell of a grid and leaves it with Return.
    void TypeCell(DataGridView* grid, int row, const std::string& field, const QString& text)
    {
        // QTest types ASCII only: other texts are put into the editor.
        const bool ascii = text.toLatin1() == text.toUtf8();
        QLineEdit* editor = EditCell(grid, row, field, ascii ? text : QString());
        ASSERT_NE(editor, nullptr) << field;
        if (!ascii)
            editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
    }
    // A new record through the navigator of a record panel.
    void NewRecord(DbfNavigator* nav, DbfFieldEdit* abbreviation, const char* abbrev, DbfFieldEdit* name = nullptr,
                   const char* fullName = nullptr)
    {
        QTest::mouseClick(nav->InsertButton(), Qt::LeftButton);
        Settle();
        Type(abbreviation, QString::fromUtf8(abbrev));
        if (name)
            Type(name, QString::fromUtf8(fullName));
    }
    int32_t Teacher(const char* a) { return FindResourceByName(M(), M().Teachers, a, -1); }
    int32_t Group(const char* a) { return FindResourceByName(M(), M().Groups, a, -1); }

    // The teacher's timetable on the first page of the docked solution frame.
    TMarcoSoluc* Solution() { return qobject_cast<TMarcoSoluc*>(main->ListaMarcoSoluc[0].data()); }
    void ClickCell(TimetableGrid& view, int cell)
    {
        const int halves = M().Periods * 2;
        // A user's click makes the window active first (after a dialog, the
        // window manager gives the activation back in its own time).
        Activate();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellPoint(view, cell / halves, cell % halves));
        Settle();
    }
    bool Free(const ResourceTable& t, int32_t index, int cell)
    {
        const int halves = M().Periods * 2;
        for (int l = 0; l < t.Layers(); ++l)
            for (int h = 0; h < 2; ++h)
                if (SessionInCell(M(), t, index, l, cell / halves, cell % halves + h) >= 0)
                    return false;
        return true;
    }
    // The placed one-period sessions of a teacher, starting a period.
    std::vector<int32_t> SessionsOf(int32_t teacher)
    {
        std::vector<int32_t> out;
        for (int32_t s = 0; s <= M().LastSession; ++s) {
            const Session& x = M().Sessions[static_cast<size_t>(s)];
            if (x.cell >= 0 && x.teacher == teacher && x.next == s && x.pieces == 1 && x.length == 2 &&
                x.cell % 2 == 0)
                out.push_back(s);
        }
        return out;
    }
    std::vector<int32_t> Cells()
    {
        std::vector<int32_t> out;
        for (int32_t s = 0; s <= M().LastSession; ++s)
            out.push_back(M().Sessions[static_cast<size_t>(s)].cell);
        return out;
    }
};

TEST_F(EndToEndTest, ASchoolIsEnteredGeneratedEditedPrintedSavedAndFoundAgain)
{
    Start();

    // ---- A new data set with its general parameters ------------------------------------
    OnNextModal([](QWidget* w) {
        auto* f = qobject_cast<TFormParaGen*>(w);
        ASSERT_NE(f, nullptr);
        f->EdHoras->setValue(6);
        f->BOK->click();
    });
    {
        zw::testing::MessageBoxes ok;
        ASSERT_TRUE(main->Commands().Run("FileNew"));
        Settle();
        EXPECT_EQ(ok.texts.size(), 1u);
    }
    ASSERT_EQ(M().DataLoaded, 1);
    ASSERT_EQ(M().Periods, 6);
    ASSERT_EQ(M().Days, 5);
    TMarcoDatos* data = Data();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->isVisible());
    // The user clicks into the frame: its tool panel and edit menu show.
    main->FrameActivated(data);
    Settle();
    ASSERT_TRUE(main->PanelShown(main->PanelSBDatos));

    // ---- The school through the data-entry frame ----------------------------------------
    // Messages are read and closed; the extra checks before a generation
    // (which ask whether to run them) are not asked for in so small a school.
    zw::testing::MessageBoxes boxes(QMessageBox::No);
    Page(DataPage::NomAsg);
    for (const auto& [abbrev, name] : kSubjects) {
        ASSERT_TRUE(main->Commands().Run("MInsertarClick")) << abbrev;
        Settle();
        DataGridView* grid = data->DBGridNomAsg;
        const int row = grid->Model().CurrentRow();
        ASSERT_GE(row, 0);
        TypeCell(grid, row, "ABREV", QString::fromUtf8(abbrev));
        TypeCell(grid, grid->Model().CurrentRow(), "NOMBRE", QString::fromUtf8(name));
    }
    // Each name inserted shows once, none lost.
    EXPECT_EQ(data->DBGridNomAsg->Model().rowCount(), static_cast<int>(std::size(kSubjects)));
    Page(DataPage::Profes);
    for (const auto& [abbrev, name] : kTeachers)
        NewRecord(data->wwDBNavigator1, data->wwDBEditAbrevProf, abbrev, data->wwDBEditNomProf, name);
    Page(DataPage::Grupos);
    for (const char* abbrev : kGroups) {
        NewRecord(data->wwDBNavigator2, data->wwDBEditAbrevGrup, abbrev);
        // Level, course and letter: "1A" is the first course of ESO, group A.
        Type(data->wwDBEditNivelGrup, "ESO");
        Type(data->wwDBEditCursoGrup, QString(QLatin1Char(abbrev[0])));
        Type(data->wwDBEditGrupoGrup, QString(QLatin1Char(abbrev[1])));
    }
    Page(DataPage::Aulas);
    for (const char* abbrev : kRooms)
        NewRecord(data->wwDBNavigator3, data->wwDBEditAbrevAula, abbrev);
    for (const auto& [abbrev, name] : kTeachers)
        ASSERT_TRUE(IsRealIndex(Teacher(abbrev))) << abbrev;
    for (const char* abbrev : kGroups)
        ASSERT_TRUE(IsRealIndex(Group(abbrev))) << abbrev;

    Page(DataPage::Asig);
    for (const Line& l : kLines) {
        ASSERT_TRUE(main->Commands().Run("MInsertarClick"));
        Settle();
        DataGridView* grid = data->DBGridAsig;
        auto row = [grid] { return grid->Model().CurrentRow(); };
        ASSERT_GE(row(), 0);
        TypeCell(grid, row(), "ASIG", l.subject);
        TypeCell(grid, row(), "GRUP", l.group);
        TypeCell(grid, row(), "PROF", l.teacher);
        TypeCell(grid, row(), "AULA0", l.room);
        TypeCell(grid, row(), "NHORAS", l.hours);
        TypeCell(grid, row(), "SESI", l.sessions);
        if (*l.connection) {
            // The connection and the sessions it joins.
            TypeCell(grid, row(), "NCON", l.connection);
            TypeCell(grid, row(), "SESICON", l.sessions);
        }
    }
    Settle();
    EXPECT_EQ(data->DBGridAsig->Model().rowCount(), static_cast<int>(std::size(kLines)));

    // A condition in the preference editor: the first cells of Ana's grid
    // are prohibited, typed as a user types them.
    Page(DataPage::Profes);
    const int32_t ana = Teacher("ANA");
    for (int i = 0; i < 8 && FieldText(Dm().TablaProf, "ABREV") != "ANA"; ++i) {
        auto* prior = data->wwDBNavigator1->findChild<QToolButton*>(data->wwDBNavigator1->objectName() + "Prior");
        ASSERT_NE(prior, nullptr);
        QTest::mouseClick(prior, Qt::LeftButton);
        Settle();
    }
    ASSERT_EQ(FieldText(Dm().TablaProf, "ABREV"), "ANA");
    Activate();
    TFormPref* pref = PreferenceEditorOf(*main);
    ASSERT_NE(pref, nullptr);
    ASSERT_TRUE(pref->gridPrefProf->isVisible());
    ASSERT_EQ(pref->Editor().Block(PrefBlock::Teacher).name, "ANA");
    pref->gridPrefProf->setFocus();
    pref->gridPrefProf->setCurrentIndex(pref->gridPrefProf->model()->index(0, 0));
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(pref->gridPrefProf, Qt::Key_X);
    Settle();
    const Resource& anaRecord = M().Teachers[static_cast<size_t>(ana)];
    std::vector<int> prohibited;
    for (int c = 0; c < M().CellsInUse(); ++c)
        if (anaRecord.grid[static_cast<size_t>(c)] == 'x')
            prohibited.push_back(c);
    ASSERT_EQ(prohibited.size(), 8u); // four periods, two half-periods each
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();

    // ---- Generation in the generation window ---------------------------------------------
    ASSERT_TRUE(main->Commands().IsEnabled("MPonerTodasClick"));
    // The run's choices do not hang on the second it starts.
    program->run.FixedSeed = 1;
    OnNextModalOf<TFormGenerar>([this](TFormGenerar* form) {
        form->findChild<QPushButton*>("BGenerar")->click();
        auto* wait = new QTimer(form);
        QObject::connect(wait, &QTimer::timeout, form, [this, form] {
            if (!form->RunInProgress() && M().SolutionExists && CountUnplacedSessions(M()) == 0)
                form->findChild<QPushButton*>("BSalir")->click();
        });
        wait->start(20);
    });
    ASSERT_TRUE(main->Commands().Run("MPonerTodasClick"));
    Settle(20);
    ASSERT_EQ(M().DataErrors, 0) << boxes.texts.size();
    ASSERT_EQ(M().SolutionExists, 1);
    ASSERT_EQ(CountUnplacedSessions(M()), 0);
    EXPECT_TRUE(CheckOccupancy(M()).empty());
    // The condition held: nothing of Ana's on Monday's first two periods;
    // the connected lines share their periods.
    auto onProhibited = [&](int cell) {
        for (int c : prohibited)
            if (c == cell || c == cell + 1)
                return true;
        return false;
    };
    for (int32_t s : SessionsOf(ana))
        EXPECT_FALSE(onProhibited(M().Sessions[static_cast<size_t>(s)].cell)) << s;
    auto cellsOfSubject = [&](const char* subject) {
        std::vector<int> cells;
        for (int32_t s = 0; s <= M().LastSession; ++s) {
            const Session& x = M().Sessions[static_cast<size_t>(s)];
            const SubjectAssignment* a = IsRealIndex(x.assignment) && x.assignment < MaxSubjectAssignments
                                             ? &M().SubjectAssignments[static_cast<size_t>(x.assignment)]
                                             : nullptr;
            if (a && TextOf(a->ASIG) == subject)
                cells.push_back(x.cell);
        }
        std::sort(cells.begin(), cells.end());
        return cells;
    };
    EXPECT_EQ(cellsOfSubject("MUS").size(), 2u);
    EXPECT_EQ(cellsOfSubject("MUS"), cellsOfSubject("PLA"));

    // ---- Hand editing in the solution frame ----------------------------------------------
    TMarcoSoluc* sol = Solution();
    ASSERT_NE(sol, nullptr);
    main->FrameActivated(sol);
    sol->PageControl->setCurrentWidget(sol->TabProfe);
    // The side panel narrowed, as a user does to work in the whole week
    // (a new data set gives it all but 500 pixels of the window).
    main->SplitVert->setSizes({main->SplitVert->width() - 320, 320});
    Settle();
    const int32_t shown = sol->ResourceIndex;
    ASSERT_TRUE(IsRealIndex(shown));
    TimetableGrid& view = *sol->DrawGrids[0];
    ChangesAccepted changes;

    // A session dragged to a free period of its teacher and group on
    // another day.
    const std::vector<int32_t> own = SessionsOf(shown);
    ASSERT_GE(own.size(), 2u);
    const int32_t dragged = own.front();
    const Session& d = M().Sessions[static_cast<size_t>(dragged)];
    const int halves = M().Periods * 2;
    const int from = d.cell;
    int target = -1;
    for (int c = 0; c < M().Days * halves && target < 0; c += 2)
        if (c / halves != from / halves && Free(M().Teachers, shown, c) && Free(M().Groups, d.group, c) &&
            Free(M().Rooms, d.room, c) && !(shown == ana && onProhibited(c)))
            target = c;
    ASSERT_GE(target, 0);
    {
        QWidget* vp = view.viewport();
        const QPoint p = CellPoint(view, from / halves, from % halves);
        const QPoint q = CellPoint(view, target / halves, target % halves);
        QTest::mousePress(vp, Qt::LeftButton, {}, p);
        QTest::mouseMove(vp, q);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, q);
        Settle();
    }
    EXPECT_EQ(d.cell, target);
    EXPECT_TRUE(Free(M().Teachers, shown, from));

    // Two sessions of the teacher in different groups swap their periods:
    // each marked in the permutation window, then permuted.
    int32_t a = -1, b = -1;
    for (int32_t x : SessionsOf(shown))
        for (int32_t y : SessionsOf(shown)) {
            const Session& sx = M().Sessions[static_cast<size_t>(x)];
            const Session& sy = M().Sessions[static_cast<size_t>(y)];
            if (a < 0 && sx.group != sy.group && sx.cell / halves != sy.cell / halves &&
                Free(M().Groups, sx.group, sy.cell) && Free(M().Groups, sy.group, sx.cell))
                a = x, b = y;
        }
    ASSERT_GE(a, 0);
    const int cellA = M().Sessions[static_cast<size_t>(a)].cell, cellB = M().Sessions[static_cast<size_t>(b)].cell;
    auto press = [](const char* button) {
        OnNextModal([button](QWidget* w) {
            auto* b = w->findChild<QPushButton*>(button);
            ASSERT_NE(b, nullptr) << button;
            b->click();
        });
    };
    ClickCell(view, cellA);
    press("BMarcar");
    sol->MPermutarClick();
    ClickCell(view, cellB);
    press("BMarcar");
    sol->MPermutarClick();
    press("BPermutar");
    sol->MPermutarClick();
    Settle();
    EXPECT_EQ(M().Sessions[static_cast<size_t>(a)].cell, cellB);
    EXPECT_EQ(M().Sessions[static_cast<size_t>(b)].cell, cellA);
    EXPECT_TRUE(CheckOccupancy(M()).empty());
    const std::vector<int32_t> placed = Cells();

    // ---- The teachers' timetables printed to PDF -----------------------------------------
    main->UpdatePrintCommand();
    ASSERT_TRUE(main->Commands().IsEnabled("FilePrint"));
    const QString pdf = QString::fromStdString(dir.File("profesores.pdf"));
    bool saved = false;
    OnNextModalOf<TFormSelecImprimir>([&](TFormSelecImprimir* dialog) {
        OnNextModalOf<report::ReportPreview>([&](report::ReportPreview* preview) {
            saved = preview->SavePdf(pdf);
            preview->reject();
        });
        dialog->BOK->click();
    });
    ASSERT_TRUE(main->Commands().Run("FilePrint"));
    Settle();
    ASSERT_TRUE(saved);
    const std::string text = PdfText(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) read nothing from " << pdf.toStdString();
    for (const auto& [abbrev, name] : kTeachers)
        EXPECT_NE(text.find(name), std::string::npos) << name;

    // ---- A setting, the save, and the end ------------------------------------------------
    main->OvcComboSizeFontBox->setCurrentText("11");
    main->OvcComboSizeFontBoxChange();
    ASSERT_EQ(program->settings.ScreenFont.size, 11);
    // The anonymous data set goes to "Salvar como", which writes the name
    // typed.
    const std::string file = dir.File("escuela.dat");
    FileDialogs() = [&](QWidget*, const FileDialogRequest& request) -> std::optional<QString> {
        EXPECT_TRUE(request.save);
        return QString::fromStdString(dir.File("escuela.dat"));
    };
    ASSERT_TRUE(main->Commands().Run("MSalvarDatosClick"));
    FileDialogs() = {};
    ASSERT_TRUE(std::filesystem::exists(file));
    {
        // Whatever the closing asks, the data set was just saved.
        zw::testing::MessageBoxes no(QMessageBox::No);
        ASSERT_TRUE(main->Commands().Run("FileExit"));
        Settle();
    }
    EXPECT_FALSE(main->isVisible());
    main.reset();
    program.reset();
    Windows() = {};

    // ---- The program again ---------------------------------------------------------------
    Start();
    EXPECT_EQ(program->settings.ScreenFont.size, 11);
    FileDialogs() = [&](QWidget*, const FileDialogRequest& request) -> std::optional<QString> {
        // The dialog opens where the data set was saved.
        EXPECT_EQ(request.folder.toStdString() + "/", ExtractFilePath(file));
        return QString::fromStdString(file);
    };
    {
        zw::testing::MessageBoxes ok;
        ASSERT_TRUE(main->Commands().Run("FileOpen"));
        Settle();
    }
    FileDialogs() = {};
    ASSERT_EQ(M().DataLoaded, 1);
    EXPECT_EQ(M().Periods, 6);
    for (const auto& [abbrev, name] : kTeachers) {
        const int32_t t = Teacher(abbrev);
        ASSERT_TRUE(IsRealIndex(t)) << abbrev;
        EXPECT_EQ(TextOf(M().Teachers[static_cast<size_t>(t)].names), Utf8ToCp1252(name));
    }
    for (int c = 0; c < M().CellsInUse(); ++c)
        EXPECT_EQ(M().Teachers[static_cast<size_t>(Teacher("ANA"))].grid[static_cast<size_t>(c)] == 'x',
                  std::find(prohibited.begin(), prohibited.end(), c) != prohibited.end())
            << c;
    EXPECT_EQ(M().SolutionExists, 1);
    EXPECT_EQ(Cells(), placed);
    EXPECT_EQ(program->settings.ScreenFont.size, 11);
    EXPECT_TRUE(main->Commands().Action("MHist1")->isVisible());
}

} // namespace
} // namespace zw::test


