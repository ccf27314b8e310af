#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QClipboard>
#include <QRadioButton>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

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
#include "shell/window_waits.h"
#include "solution/cell_texts.h"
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

// A floating solution frame ("Nuevo marco de Soluciones") the user worked
// in last is what the main window's print command prints, though making
// the main window active (as a click on its tool bar or menu does) gives
// the focus back to the data frame's field: the tool button and the
// "Archivo" menu's entry both print the floating frame's groups. A click
// in the data frame then makes it the one the command follows.
TEST_F(PrintCommandTest, TheMainWindowPrintsTheFloatingFrameWorkedInLast)
{
    using zw::testing::kWindowWait;
    zw::testing::FitOnScreen(*main, {1280, 800});
    // The data frame's field, where the main window's focus stays.
    auto* field = new QLineEdit(main->MarcoDatos);
    field->setObjectName(QStringLiteral("CampoDatos"));
    field->show();
    ASSERT_TRUE(zw::testing::ShowActive(*main));

    main->OpenSolutionFrame();
    auto* floating = qobject_cast<TMarcoSoluc*>(main->ListaMarcoSoluc[1].data());
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(floating->isWindow());
    floating->PageControl->setCurrentWidget(floating->TabGrupo);
    frame->PageControl->setCurrentWidget(frame->TabProfe);

    auto worksIn = [&](QWidget* frameShown) {
        return QTest::qWaitFor(
            [&] {
                const PrintPlace place = CurrentPrintPlace(*main);
                return frameShown == main->MarcoDatos ? place.frame == WorkingFrame::Data
                                                      : place.frame == WorkingFrame::Solution &&
                                                            main->MarcoSoluc == frameShown;
            },
            kWindowWait);
    };
    // The data frame worked in, then the floating frame.
    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(worksIn(main->MarcoDatos));
    ASSERT_TRUE(zw::testing::ShowActive(*floating));
    QTest::mouseClick(floating->PageControl->tabBar(), Qt::LeftButton,
                      {}, floating->PageControl->tabBar()->tabRect(floating->PageControl->currentIndex()).center());
    ASSERT_TRUE(worksIn(floating));
    ASSERT_EQ(floating->PageControl->currentWidget(), floating->TabGrupo);

    // The main window made active: its focus goes back to the data frame's
    // field, and the floating frame is still the one worked in.
    auto activateMain = [&] {
        main->raise();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), kWindowWait));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, kWindowWait));
        QCoreApplication::processEvents();
    };
    activateMain();
    ASSERT_TRUE(worksIn(floating));
    auto* button = main->findChild<QAbstractButton*>(QStringLiteral("SpeedButton9"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    const std::string group = Cp1252ToUtf8(TextOf(program->model.Groups[0].ABREV));
    auto printGroups = [&](const std::function<void()>& start, const char* name) {
        const QString pdf = QString::fromStdString(dir.File(name));
        QString title;
        EXPECT_TRUE(PrintThroughDialog<TFormSelecImprimir>(start, pdf, [&](TFormSelecImprimir* d) {
            title = d->windowTitle();
            d->EdAbrevHorarios->setText(QString::fromStdString(group));
        }));
        EXPECT_TRUE(title.endsWith(QStringLiteral("Grupos"))) << title.toStdString();
        const std::string text = PdfText(pdf);
        EXPECT_NE(text.find("Tutor:"), std::string::npos) << text;
        EXPECT_NE(text.find(group), std::string::npos) << text;
    };
    printGroups([&] { QTest::mouseClick(button, Qt::LeftButton); }, "barra.pdf");

    activateMain();
    ASSERT_TRUE(worksIn(floating));
    QAction* entry = main->Commands().Action("MImprimir");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    printGroups([&] { entry->trigger(); }, "menu.pdf");

    // A click in the data frame's field, which kept the focus all along.
    activateMain();
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_TRUE(worksIn(main->MarcoDatos));
}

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
