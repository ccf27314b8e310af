#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QClipboard>
#include <QRadioButton>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/marco_datos.h"
#include "generation/run.h"
#include "model/placement.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/qt/report_preview.h"
#include "printing/ui/form_conf_celda.h"
#include "printing/ui/form_conf_imp.h"
#include "printing/ui/form_selec_clip.h"
#include "printing/ui/form_selec_imprimir.h"
#include "printing/ui/print_command.h"
#include "printing/ui/weekly_print.h"
#include "shell/message_boxes.h"
#include "shell/pdf_text.h"
#include "shell/qt_app.h"
#include "shell/server_input.h"
#include "shell/window_waits.h"
#include "solution/cell_texts.h"
#include "solution/ui/timetable_view.h"
#include "solution_ui/main_window_fixture.h"

namespace zw {
namespace {

using zw::testing::OnNextModalOf;


using zw::testing::PdfText;

// "595 x 842" of pdfinfo's page size, and its page count.
struct PdfInfo {
    std::string size;
    int pages = 0;
};
PdfInfo ReadPdfInfo(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    PdfInfo info;
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return info;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Pages:")))
            info.pages = line.mid(6).trimmed().toInt();
        if (line.startsWith(QStringLiteral("Page size:")))
            info.size = line.mid(10).trimmed().section(QStringLiteral(" pts"), 0, 0).toStdString();
    }
    return info;
}

// Triggers `entry`; `fill` fills the dialog `Dialog` it opens, which is then
// confirmed, and the preview that follows is saved as `pdf`. True when the
// dialog came and the preview was saved.
template <class Dialog>
bool PrintThroughDialog(const std::function<void()>& start, const QString& pdf,
                        const std::function<void(Dialog*)>& fill = {})
{
    bool dialogShown = false, saved = false;
    OnNextModalOf<Dialog>([&](Dialog* d) {
        dialogShown = true;
        if (fill)
            fill(d);
        OnNextModalOf<report::ReportPreview>([&](report::ReportPreview* preview) {
            saved = preview->SavePdf(pdf);
            preview->reject();
        });
        d->BOK->click();
    });
    start();
    EXPECT_TRUE(dialogShown);
    return dialogShown && saved;
}

template <class Dialog>
bool PrintThroughDialog(QAction& entry, const QString& pdf, const std::function<void(Dialog*)>& fill = {})
{
    return PrintThroughDialog<Dialog>([&entry] { entry.trigger(); }, pdf, fill);
}

struct PrintCommandTest : test::MainWindowTest {
    void SetUp() override
    {
        // A copy: the cell designer's OK saves the settings beside the data file.
        StartWithExampleSchool();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(GenerateUnattended(program->model, 11), 1);
        main->ShowDataFrame(0);
        RegisterPrintCommand(*main);
        main->OpenSolutionFrame();
        frame = qobject_cast<TMarcoSoluc*>(main->MarcoSoluc.data());
        ASSERT_NE(frame, nullptr);
        frame->PageControl->setCurrentWidget(frame->TabProfe);
    }
    std::string Teacher(int i, bool name)
    {
        const Resource& r = program->model.Teachers[static_cast<size_t>(i)];
        return Cp1252ToUtf8(name ? TextOf(r.names) : TextOf(r.ABREV));
    }
    TMarcoSoluc* frame = nullptr;
};

TEST_F(PrintCommandTest, TheTeachersChosenInTheDialogReachThePdfOfThePreview)
{
    QAction* entry = main->Commands().Action("MImprimir");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    frame->PageControl->setCurrentWidget(frame->TabComent);       // nothing to print
    EXPECT_FALSE(entry->isEnabled());
    frame->PageControl->setCurrentWidget(frame->TabProfe);
    ASSERT_TRUE(entry->isEnabled());

    const std::string list = Teacher(1, false) + ", " + Teacher(4, false);
    const QString pdf = QString::fromStdString(dir.File("profesores.pdf"));
    ASSERT_TRUE(PrintThroughDialog<TFormSelecImprimir>(*entry, pdf, [&](TFormSelecImprimir* d) {
        d->EdAbrevHorarios->setText(QString::fromStdString(list));
    }));

    const std::string text = PdfText(pdf);
    ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) read nothing from " << pdf.toStdString();
    EXPECT_NE(text.find(Teacher(1, true)), std::string::npos) << text;
    EXPECT_NE(text.find(Teacher(4, true)), std::string::npos);
    EXPECT_EQ(text.find(Teacher(2, true)), std::string::npos);
    EXPECT_EQ(text.find(Teacher(0, true)), std::string::npos);
}

// A cell text in a free cell of a teacher's timetable is printed by the
// print command with the solution window open, and in the e-mail's PDF of
// that teacher once no solution window is open.
TEST_F(PrintCommandTest, ACellTextIsPrintedWithAndWithoutASolutionWindow)
{
    Model& m = program->model;
    int free = -1;
    for (int cell = 0; cell < m.Days * m.Periods * 2 && free < 0; cell += 2)
        if (m.Teachers.Occ(1, 0, cell) < 0 && m.Teachers.Occ(1, 0, cell + 1) < 0)
            free = cell;
    ASSERT_GE(free, 0);
    const int text = AllocCellText(m);
    ASSERT_GE(text, 0);
    CellText& t = m.CellTexts[static_cast<size_t>(text)];
    t.cell = static_cast<int16_t>(free);
    t.teacher = m.Teachers[1].id;
    SetCellTextLine(t, 0, "Claustro");
    m.CellTextCount = std::max(m.CellTextCount, text + 1);

    QAction* entry = main->Commands().Action("MImprimir");
    ASSERT_TRUE(entry->isEnabled());
    const QString pdf = QString::fromStdString(dir.File("profesor.pdf"));
    ASSERT_TRUE(PrintThroughDialog<TFormSelecImprimir>(*entry, pdf, [&](TFormSelecImprimir* d) {
        d->EdAbrevHorarios->setText(QString::fromStdString(Teacher(1, false)));
    }));
    EXPECT_NE(PdfText(pdf).find("Claustro"), std::string::npos) << PdfText(pdf);

    main->CloseSolutionFrames();
    ASSERT_EQ(main->MarcoSoluc, nullptr);
    PrintContext ctx = SolutionPrintContext(*main, nullptr);
    const std::string mail = dir.File(Teacher(1, false) + ".pdf");
    ASSERT_TRUE(PrintTimetablesOfKind(ctx, 1, "," + Teacher(1, false) + ",", mail));
    const std::string text2 = PdfText(QString::fromStdString(mail));
    EXPECT_NE(text2.find("Claustro"), std::string::npos) << text2;
    EXPECT_NE(text2.find(Teacher(1, true)), std::string::npos);
}

// The tutor line of a group's timetable, "Tutor:" and what follows it on
// its line of the PDF's text.
std::string TutorLine(const std::string& text)
{
    const size_t at = text.find("Tutor:");
    if (at == std::string::npos)
        return {};
    std::string line = text.substr(at, text.find('\n', at) - at);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// A group's timetable prints its tutor by name on every road: the print
// command's, the e-mail's (the program's tables, no dialog) and that of a
// print without working tables (the printing benchmark's).
TEST_F(PrintCommandTest, EveryRoadPrintsTheTutorsName)
{
    // The first group's tutor is the first teacher, in the model and in the
    // groups' working table.
    Model& m = program->model;
    const std::string tutor(TextOf(m.Teachers[0].ABREV));
    const std::string name = Cp1252ToUtf8(TextOf(m.Teachers[0].names));
    const std::string abbreviation = Cp1252ToUtf8(TextOf(m.Groups[0].ABREV));
    ASSERT_FALSE(name.empty());
    CopyText(m.Groups[0].TUTOR(), kTutorSize, tutor.c_str());
    dbf::Cursor& groups = program->dm.TablaGrup;
    bool set = false;
    for (bool more = groups.First(); more && !groups.Eof() && !set; more = groups.Next()) {
        std::string abrev = groups.FieldByName("ABREV").AsString();
        if (TrimRight(abrev) != Utf8ToCp1252(abbreviation))
            continue;
        ASSERT_TRUE(groups.Edit());
        groups.FieldByName("TUTOR").SetAsString(tutor);
        ASSERT_TRUE(groups.Post());
        set = true;
    }
    ASSERT_TRUE(set);
    const std::string expected = "Tutor: " + name;

    frame->PageControl->setCurrentWidget(frame->TabGrupo);
    QAction* entry = main->Commands().Action("MImprimir");
    ASSERT_TRUE(entry->isEnabled());
    const QString command = QString::fromStdString(dir.File("grupo.pdf"));
    ASSERT_TRUE(PrintThroughDialog<TFormSelecImprimir>(*entry, command, [&](TFormSelecImprimir* d) {
        d->EdAbrevHorarios->setText(QString::fromStdString(abbreviation));
    }));
    EXPECT_EQ(TutorLine(PdfText(command)), expected);

    const std::string list = "," + Utf8ToCp1252(abbreviation) + ",";
    PrintContext mail = SolutionPrintContext(*main, nullptr);
    const std::string mailed = dir.File("correo.pdf");
    ASSERT_TRUE(PrintTimetablesOfKind(mail, 2, list, mailed));
    EXPECT_EQ(TutorLine(PdfText(QString::fromStdString(mailed))), expected);

    PrintState state;
    PrintContext tableless{m, program->settings, program->app, state};
    const std::string bench = dir.File("banco.pdf");
    ASSERT_TRUE(PrintTimetablesOfKind(tableless, 2, list, bench));
    EXPECT_EQ(TutorLine(PdfText(QString::fromStdString(bench))), expected);
}

// ---- The frame the user worked in last, whatever road gives the command -------

// Where the user worked before a floating solution frame.
enum class WorkedBefore { DataFrame, DockedFrame, Nothing };
// How the user gives the main window's print command.
enum class PrintRoad { ToolBar, Menu, Keyboard };
const char* NameOf(WorkedBefore b)
{
    static const char* const names[] = {"AfterTheDataFrame", "AfterTheDockedFrame", "AfterNoFrame"};
    return names[static_cast<int>(b)];
}
const char* NameOf(PrintRoad r)
{
    static const char* const names[] = {"ToolBar", "Menu", "Keyboard"};
    return names[static_cast<int>(r)];
}
void PrintTo(WorkedBefore b, std::ostream* out) { *out << NameOf(b); }
void PrintTo(PrintRoad r, std::ostream* out) { *out << NameOf(r); }

// The program's own data frame and the docked solution frame of a school
// just opened, on the desktop: the user works in one of them (or in
// neither), opens a floating solution frame ("Nuevo marco de Soluciones")
// and works in it, then gives the print command on the main window, which
// making it active gives its focus back to the frame worked in before.
// Every click and key goes through the X server, as a user's own.
struct FloatingFramePrintTest : test::MainWindowTest,
                                ::testing::WithParamInterface<std::tuple<WorkedBefore, PrintRoad>> {
    void SetUp() override
    {
        StartWithExampleSchool([] {
            RegisterSolutionFrame();
            RegisterDataFrame();
        });
        if (HasFatalFailure())
            return;
        ASSERT_EQ(GenerateUnattended(program->model, 11), 1);
        RegisterPrintCommand(*main);
        // The window is on the desktop before the school shows in it, as
        // when a user opens one.
        zw::testing::FitOnScreen(*main, {1280, 800});
        ASSERT_TRUE(zw::testing::ShowActive(*main));
        main->ShowDataFrame(0);
        main->OpenSolutionFrame();
        data = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
        docked = qobject_cast<TMarcoSoluc*>(main->ListaMarcoSoluc[0].data());
        ASSERT_NE(data, nullptr);
        ASSERT_NE(docked, nullptr);
        file = main->CurrentMenu()->findChild<QMenu*>(QStringLiteral("MArchivo"));
        entry = main->Commands().Action("MImprimir");
        button = main->findChild<QAbstractButton*>(QStringLiteral("SpeedButton9"));
        ASSERT_NE(file, nullptr);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(button, nullptr);
        group = Cp1252ToUtf8(TextOf(program->model.Groups[0].ABREV));
        input = std::make_unique<zw::testing::ServerInput>();
        ASSERT_TRUE(input->Ready("the clicks and keys of the print command"));
        // The frames laid out in the window before the first click.
        ASSERT_TRUE(QTest::qWaitFor([&] { return data->isVisible() && docked->isVisible(); }, zw::testing::kWindowWait));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        for (PrintTarget t : {PrintTarget::DataList, PrintTarget::Connections, PrintTarget::Structure,
                              PrintTarget::PreferenceCount, PrintTarget::CrossTable})
            PrintReports()[static_cast<size_t>(t)] = nullptr;
        MainWindowTest::TearDown();
    }

    // The frame the print command follows, by the tool panel shown.
    QWidget* Worked()
    {
        const PrintPlace place = CurrentPrintPlace(*main);
        if (place.frame == WorkingFrame::Data)
            return main->MarcoDatos;
        return place.frame == WorkingFrame::Solution ? main->MarcoSoluc.data() : nullptr;
    }
    std::string WorkedName() { return Worked() ? Worked()->objectName().toStdString() : "none"; }
    // The data frame's "Edición" menu, which its commands bring and take.
    bool DataEditMenuShown()
    {
        auto* edit = main->CurrentMenu()->findChild<QMenu*>(QStringLiteral("MEdicion"));
        return edit && edit->menuAction()->isVisible();
    }
    // Once the press or key of the user reached the main window.
    bool BecomesWorkingFrame(QWidget* frame)
    {
        return QTest::qWaitFor([&] { return Worked() == frame; }, zw::testing::kWindowWait);
    }

    // A click on the first subject name of the data frame.
    void ClickData()
    {
        DataGridView* names = data->DBGridNomAsg;
        input->Click(*names->viewport(), names->visualRect(names->model()->index(0, 0)).center());
    }
    // A click on the headings' corner of a frame's timetable of `kind`
    // (1 teacher, 2 group): the grid takes the focus, no cell is chosen.
    void ClickTimetable(TMarcoSoluc& frame, int kind)
    {
        input->Click(*frame.DrawGrids[static_cast<size_t>(kind - 1)]->viewport(), QPoint(3, 3));
    }

    // The main window made active, as a click on its title bar, its tool
    // bar or its menu makes it: its focus goes back where it was in it.
    void ActivateMain()
    {
        QWidget* back = main->focusWidget();
        ASSERT_NE(back, nullptr);
        main->raise();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), zw::testing::kWindowWait));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == back; }, zw::testing::kWindowWait));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The print command given on `road` with a real click or key.
    void Give(PrintRoad road)
    {
        using zw::testing::kWindowWait;
        // The menu open, and what the keys and clicks so far posted done, as
        // before a user's next key or click.
        auto fileShown = [this] {
            const bool shown =
                QTest::qWaitFor([this] { return QApplication::activePopupWidget() == file; }, kWindowWait);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            return shown;
        };
        using zw::testing::ServerInput;
        switch (road) {
        case PrintRoad::ToolBar:
            input->Click(*button);
            break;
        case PrintRoad::Menu: {
            QMenuBar* bar = main->CurrentMenu();
            input->Click(*bar, bar->actionGeometry(file->menuAction()).center());
            ASSERT_TRUE(fileShown());
            input->Click(*file, file->actionGeometry(entry).center());
            break;
        }
        case PrintRoad::Keyboard:
            // Alt+A opens "Archivo"; I chooses "Imprimir" among the entries
            // of that letter ("Salir" has it too), Return gives it. The keys
            // go to the active window, the menu takes them from it.
            input->Key(*main, ServerInput::kA, ServerInput::kAlt);
            ASSERT_TRUE(fileShown());
            input->Key(*main, ServerInput::kI);
            const int chosen = input->Mark(*main);
            ASSERT_TRUE(QTest::qWaitFor([&] { return input->Seen(chosen); }, kWindowWait));
            ASSERT_EQ(file->activeAction(), entry) << "\"Imprimir\" is not chosen: it is greyed";
            input->Key(*main, ServerInput::kReturn);
            break;
        }
    }

    // What the command given on `road` showed: the class of each window it
    // opened (the preview left out), the title of the print selection, and
    // the text of the preview's PDF. The selection prints the first group;
    // every other window is cancelled.
    struct Printed {
        std::vector<std::string> windows;
        std::string title;
        std::string text;
    };
    Printed Print(PrintRoad road, const char* name)
    {
        Printed out;
        const QString pdf = QString::fromStdString(dir.File(name));
        bool saved = false;
        QTimer* answer = zw::testing::ModalWaitTimer();
        answer->setInterval(10);
        QObject::connect(answer, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            if (auto* preview = qobject_cast<report::ReportPreview*>(w)) {
                saved = preview->SavePdf(pdf);
                preview->reject();
                return;
            }
            out.windows.emplace_back(w->metaObject()->className());
            if (auto* selection = qobject_cast<TFormSelecImprimir*>(w)) {
                out.title = selection->windowTitle().toStdString();
                selection->EdAbrevHorarios->setText(QString::fromStdString(group));
                selection->BOK->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
                dialog->reject();
            } else {
                w->close();
            }
        });
        answer->start();
        Give(road);
        // Until the command has shown its windows and they are gone (the
        // click or key is acted on as the window system hands it on).
        const int given = input->Mark(*main);
        const bool done = QTest::qWaitFor(
            [&] { return input->Seen(given) && !out.windows.empty() && !QApplication::activeModalWidget(); },
            zw::testing::kWindowWait);
        delete answer;
        EXPECT_TRUE(done) << "the command showed no window";
        // A menu left open (its entry greyed) is closed.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (saved)
            out.text = PdfText(pdf);
        return out;
    }

    // The user works in the frame `before` (the docked one shows a teacher),
    // then opens a floating frame, chooses its group page and works in it.
    void WorkIn(WorkedBefore before)
    {
        docked->PageControl->setCurrentWidget(docked->TabProfe);
        if (before == WorkedBefore::DataFrame) {
            ClickData();
            ASSERT_TRUE(BecomesWorkingFrame(data)) << WorkedName();
        } else if (before == WorkedBefore::DockedFrame) {
            ClickTimetable(*docked, 1);
            ASSERT_TRUE(BecomesWorkingFrame(docked)) << WorkedName();
        }
    }
    void WorkInFloatingFrame()
    {
        ASSERT_TRUE(main->Commands().Run("MMarcoSolucionesClick"));
        floating = qobject_cast<TMarcoSoluc*>(main->ListaMarcoSoluc[1].data());
        ASSERT_NE(floating, nullptr);
        ASSERT_TRUE(floating->isWindow());
        ASSERT_TRUE(zw::testing::ShowActive(*floating));
        QTabBar* tabs = floating->PageControl->tabBar();
        input->Click(*tabs, tabs->tabRect(floating->PageControl->indexOf(floating->TabGrupo)).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return floating->PageControl->currentWidget() == floating->TabGrupo; },
                                    zw::testing::kWindowWait));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ClickTimetable(*floating, 2);
        ASSERT_TRUE(BecomesWorkingFrame(floating)) << WorkedName();
        ASSERT_TRUE(floating->isAncestorOf(QApplication::focusWidget()));
        ASSERT_TRUE(button->isEnabled());
    }

    TMarcoDatos* data = nullptr;
    TMarcoSoluc* docked = nullptr;
    QPointer<TMarcoSoluc> floating;
    QMenu* file = nullptr;
    QAction* entry = nullptr;
    QAbstractButton* button = nullptr;
    std::string group;
    std::unique_ptr<zw::testing::ServerInput> input;
};

TEST_P(FloatingFramePrintTest, TheMainWindowPrintsTheFrameWorkedInLast)
{
    const auto [before, road] = GetParam();
    WorkIn(before);
    if (HasFatalFailure())
        return;
    WorkInFloatingFrame();
    if (HasFatalFailure())
        return;

    // The main window's focus goes back to the frame worked in before; the
    // floating frame stays the one the command prints.
    ActivateMain();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(WorkedName(), "MarcoSoluc_1");
    EXPECT_FALSE(DataEditMenuShown());
    const Printed printed = Print(road, "flotante.pdf");
    EXPECT_EQ(printed.windows, std::vector<std::string>{"zw::TFormSelecImprimir"});
    EXPECT_TRUE(QString::fromStdString(printed.title).endsWith(QStringLiteral("Grupos"))) << printed.title;
    EXPECT_NE(printed.text.find("Tutor:"), std::string::npos) << printed.text;
    EXPECT_NE(printed.text.find(group), std::string::npos) << printed.text;

    // A click in the data frame gives the command back to it: its list's
    // paper dialog comes.
    ActivateMain();
    if (HasFatalFailure())
        return;
    ClickData();
    ASSERT_TRUE(BecomesWorkingFrame(data)) << WorkedName();
    EXPECT_TRUE(DataEditMenuShown());
    const Printed list = Print(road, "lista.pdf");
    EXPECT_EQ(list.windows, std::vector<std::string>{"zw::TFormConfImp"});
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<WorkedBefore, PrintRoad>>& info)
{
    return std::string(NameOf(std::get<0>(info.param))) + "_" + NameOf(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EveryFrameAndRoad, FloatingFramePrintTest,
                         ::testing::Combine(::testing::Values(WorkedBefore::DataFrame, WorkedBefore::DockedFrame,
                                                              WorkedBefore::Nothing),
                                            ::testing::Values(PrintRoad::ToolBar, PrintRoad::Menu,
                                                              PrintRoad::Keyboard)),
                         CaseName);

// The floating frame worked in last closed: the frame the main window's
// focus goes back to is the one the command prints.
struct FloatingFrameClosedTest : FloatingFramePrintTest {};

TEST_P(FloatingFrameClosedTest, TheFrameTheFocusGoesBackToPrints)
{
    const WorkedBefore before = std::get<0>(GetParam());
    WorkIn(before);
    if (HasFatalFailure())
        return;
    WorkInFloatingFrame();
    if (HasFatalFailure())
        return;
    floating->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return floating.isNull(); }, zw::testing::kWindowWait));
    ActivateMain();
    if (HasFatalFailure())
        return;
    QWidget* back = before == WorkedBefore::DockedFrame ? static_cast<QWidget*>(docked) : data;
    EXPECT_EQ(WorkedName(), back->objectName().toStdString());
    const Printed printed = Print(PrintRoad::ToolBar, "tras_cerrar.pdf");
    if (before == WorkedBefore::DockedFrame) {
        EXPECT_EQ(printed.windows, std::vector<std::string>{"zw::TFormSelecImprimir"});
        EXPECT_TRUE(QString::fromStdString(printed.title).endsWith(QStringLiteral("Profesores"))) << printed.title;
    } else {
        EXPECT_EQ(printed.windows, std::vector<std::string>{"zw::TFormConfImp"});
    }
}

INSTANTIATE_TEST_SUITE_P(DockedAndDataFrame, FloatingFrameClosedTest,
                         ::testing::Combine(::testing::Values(WorkedBefore::DockedFrame, WorkedBefore::DataFrame),
                                            ::testing::Values(PrintRoad::ToolBar)),
                         CaseName);

TEST_F(PrintCommandTest, TheOverviewPrintsTheRowsChosenOnEveryColumnPage)
{
    frame->PageControl->setCurrentWidget(frame->TabProfes);
    QAction* entry = main->Commands().Action("MImprimir");
    ASSERT_TRUE(entry->isEnabled());
    const QString pdf = QString::fromStdString(dir.File("resumen.pdf"));
    ASSERT_TRUE(PrintThroughDialog<TFormSelecImprimir>(*entry, pdf, [](TFormSelecImprimir* d) {
        EXPECT_TRUE(d->windowTitle().endsWith(QStringLiteral("Profesores"))) << d->windowTitle().toStdString();
        d->EdDesde->setText(QStringLiteral("2"));
        d->EdHasta->setText(QStringLiteral("3"));
    }));

    // The rows of the overview: the teachers in their list's order.
    dbf::Cursor& list = *frame->ResourceList(1);
    std::vector<std::string> names;
    for (const uint32_t rec : list.VisibleRecords()) {
        std::string abbreviation = list.ValueAt(rec, list.FieldByName("ABREV").Index());
        std::string name = list.ValueAt(rec, list.FieldByName("NOMBRE").Index());
        if (abbreviation != "*")
            names.push_back(Cp1252ToUtf8(name));
    }
    ASSERT_GE(names.size(), 4u);
    const PdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.size, "595 x 842");   // the layout's A4 upright
    EXPECT_GE(info.pages, 2);                    // the week takes several column pages
    const std::string text = PdfText(pdf);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(text.find(names[i]) != std::string::npos, i == 1 || i == 2) << names[i];
    // The day names in force, the language's.
    EXPECT_STREQ(program->model.DayNames[0], "Lunes");
    EXPECT_NE(text.find(program->model.DayNames[0]), std::string::npos);
    EXPECT_NE(text.find(program->model.DayNames[4]), std::string::npos);
}

TEST_F(PrintCommandTest, AListGoesThroughThePaperDialogAndCancelShowsNothing)
{
    // The first teacher's rings alone stay placed: a short list of placed
    // sessions serves as well as the whole school's.
    Model& m = program->model;
    int32_t kept = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (s.cell < 0)
            continue;
        if (s.teacher == 0)
            ++kept;
        else
            UnplaceRing(m, i);
    }
    ASSERT_GT(kept, 0);
    frame->PageControl->setCurrentWidget(frame->TabColocadas);
    QAction* entry = main->Commands().Action("MImprimir");
    ASSERT_TRUE(entry->isEnabled());
    // Cancel: no preview comes.
    OnNextModalOf<TFormConfImp>([](TFormConfImp* d) { d->BitBtn1->click(); });
    entry->trigger();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<report::ReportPreview*>(w), nullptr);

    const QString pdf = QString::fromStdString(dir.File("colocadas.pdf"));
    ASSERT_TRUE(PrintThroughDialog<TFormConfImp>(*entry, pdf, [](TFormConfImp* d) {
        EXPECT_TRUE(d->RBA4->isChecked());
        d->RBA3->setChecked(true);
        d->RBHorizontal->setChecked(true);
    }));
    const PdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.size, "1191 x 842");   // A3 on its side
    EXPECT_GE(info.pages, 1);
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Sesiones colocadas"), std::string::npos);
    EXPECT_NE(text.find(Teacher(0, false)), std::string::npos);

    // The teachers' availability of the other reports' page.
    frame->PageControl->setCurrentWidget(frame->TabOtros);
    frame->PageControlOtros->setCurrentWidget(frame->TabProfDisp);
    ASSERT_TRUE(entry->isEnabled());
    const QString availability = QString::fromStdString(dir.File("disponibilidad.pdf"));
    ASSERT_TRUE(PrintThroughDialog<TFormConfImp>(*entry, availability));
    EXPECT_EQ(ReadPdfInfo(availability).size, "595 x 842");
    const std::string disp = PdfText(availability);
    EXPECT_NE(disp.find("Disponibilidad de horas de profesores"), std::string::npos);
    EXPECT_NE(disp.find(Teacher(0, true)), std::string::npos);
}

TEST_F(PrintCommandTest, TheFrameCopiesToTheClipboardAndOpensTheCellDesigner)
{
    QGuiApplication::clipboard()->clear();
    OnNextModalOf<TFormSelecClip>([](TFormSelecClip* d) { d->BOK->click(); });
    ASSERT_TRUE(main->Commands().Run("SpeedButtonCopiaClipClick"));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("ZINICIO"))) << copied.left(80).toStdString();

    // "Modelo 2" chosen in the designer becomes the frame's layout.
    Settings& s = program->settings;
    OnNextModalOf<TFormConfCelda>([](TFormConfCelda* d) {
        d->RBModeloCelda[1]->click();
        d->BOK->click();
    });
    ASSERT_TRUE(main->Commands().Run("SpeedButtonConfCeldaClick"));
    EXPECT_EQ(s.CellLayoutModel[ViewTeacher - 1], 1);
    EXPECT_EQ(frame->CurrentLayout, LayoutAt(s.CellLayouts, ViewTeacher, 1));
}

// A data-entry frame with the pages the print command reads.
class PagesDataFrame : public DataEntryFrame {
public:
    explicit PagesDataFrame(TMainForm& main) : DataEntryFrame(main)
    {
        auto* pages = new QTabWidget(this);
        pages->setObjectName(QStringLiteral("PageControl"));
        for (const char* name : {"TabNomAsg", "TabProfes", "TabDepart"}) {
            auto* page = new QWidget;
            page->setObjectName(QString::fromLatin1(name));
            pages->addTab(page, QString::fromLatin1(name));
        }
    }
};

struct DataFramePrintTest : test::MainWindowTest {
    std::vector<std::string> printed;
    void SetUp() override
    {
        Start();
        if (HasFatalFailure())
            return;
        Windows().dataFrame = [](TMainForm& m, bool) { return new PagesDataFrame(m); };
        main->CreateHiddenDataFrame();
        ASSERT_EQ(Leer(program->model, WriteSmallSchool()), 1);
        main->ShowDataFrame(0);
        RegisterPrintCommand(*main);
        main->FrameActivated(main->MarcoDatos);
    }
    std::string WriteSmallSchool()
    {
        const std::string path = dir.File("Centro.DAT");
        EXPECT_TRUE(AtomicWriteFile(path, test::SmallSchool().Bytes()));
        return path;
    }
    void TearDown() override
    {
        for (PrintTarget t : {PrintTarget::DataList, PrintTarget::Structure})
            PrintReports()[static_cast<size_t>(t)] = nullptr;
        MainWindowTest::TearDown();
    }
    void Register(PrintTarget t, const char* name)
    {
        PrintReports()[static_cast<size_t>(t)] = [this, name](TMainForm&, const PrintPlace& place) {
            printed.push_back(std::string(name) + " " + place.dataPage);
        };
    }
    void Page(const char* name)
    {
        auto* pages = main->MarcoDatos->findChild<QTabWidget*>(QStringLiteral("PageControl"));
        pages->setCurrentWidget(pages->findChild<QWidget*>(QString::fromLatin1(name)));
        main->UpdatePrintCommand();
    }
};

TEST_F(DataFramePrintTest, TheListsWaitForTheirReportsAndTheTeachersPageAsks)
{
    Page("TabProfes");
    EXPECT_FALSE(main->Commands().IsEnabled("FilePrint"));    // no list report yet

    Register(PrintTarget::DataList, "lista");
    Page("TabProfes");
    ASSERT_TRUE(main->Commands().IsEnabled("FilePrint"));
    {
        zw::testing::MessageBoxes boxes(QMessageBox::Yes);      // one report: no question
        ASSERT_TRUE(main->Commands().Run("FilePrint"));
        EXPECT_TRUE(boxes.texts.empty());
    }
    Register(PrintTarget::Structure, "estructura");
    {
        zw::testing::MessageBoxes boxes(QMessageBox::Yes);
        ASSERT_TRUE(main->Commands().Run("FilePrint"));
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], "¿Incluir lista de asignaturas?");
    }
    {
        zw::testing::MessageBoxes boxes(QMessageBox::No);
        ASSERT_TRUE(main->Commands().Run("FilePrint"));
    }
    Page("TabNomAsg");
    ASSERT_TRUE(main->Commands().Run("FilePrint"));
    Page("TabDepart");                                         // a page without a list
    EXPECT_FALSE(main->Commands().IsEnabled("FilePrint"));
    EXPECT_EQ(printed, (std::vector<std::string>{"lista TabProfes", "estructura TabProfes", "lista TabProfes",
                                                 "lista TabNomAsg"}));
}

} // namespace
} // namespace zw
