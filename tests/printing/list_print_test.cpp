#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRadioButton>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/host.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/dbf_test_util.h"
#include "printing/page_texts.h"
#include "printing/pdf_words.h"
#include "printing/printing_fixture.h"
#include "printing/solution_lists.h"
#include "printing/subject_timetable.h"
#include "printing/ui/subject_timetable_print.h"
#include "printing/ui/form_conf_imp.h"
#include "printing/ui/list_print.h"
#include "printing/ui/overview_print.h"
#include "printing/ui/weekly_print.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "tables/data_module.h"
#include "tables/incidences_table.h"
#include "tables/rebuild.h"

namespace zw {
namespace {

// Runs `act` on the paper dialog once it is shown modally.
void OnPaperDialog(std::function<void(TFormConfImp*)> act)
{
    testing::OnNextModalOf<TFormConfImp>([act](TFormConfImp* d) {
        EXPECT_EQ(CurrentConfImpForm(), d);
        act(d);
    });
}

using test::PageTexts;

bool Holds(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

struct ListPrintTest : ::testing::Test {
    dbf::testing::TempDir dir;
    std::unique_ptr<Program> program;

    void SetUp() override
    {
        testing::QtApp();
        program = std::make_unique<Program>(dir.path());
        ASSERT_EQ(AllocateModel(program->model), 1);
        ASSERT_TRUE(RebuildWorkTables(program->dm));
    }
    ListPrintContext Context()
    {
        ListPrintContext ctx(program->model, program->dm, Host::Null());
        ctx.startFolder = dir.path();
        ctx.centreName = "IES Ejemplo";
        ctx.screenFont = MakeFont("Arial", 8);
        return ctx;
    }
    void AddRoom(const char* abrev, const char* name, const char* building)
    {
        dbf::Cursor& rooms = program->dm.TablaAula;
        if (!rooms.Active()) {
            ASSERT_TRUE(rooms.Open());
        }
        ASSERT_TRUE(rooms.Append());
        rooms.FieldByName("ABREV").SetAsString(abrev);
        rooms.FieldByName("NOMBRE").SetAsString(name);
        rooms.FieldByName("EDIFICIO").SetAsString(building);
        ASSERT_TRUE(rooms.Post());
    }
};

TEST_F(ListPrintTest, ThePaperDialogStartsOnA4UprightAndCancelPreviewsNothing)
{
    // A3 on its side chosen and confirmed.
    OnPaperDialog([](TFormConfImp* d) {
        EXPECT_TRUE(d->RBA4->isChecked());
        EXPECT_TRUE(d->RBVertical->isChecked());
        d->RBA3->setChecked(true);
        d->RBHorizontal->setChecked(true);
        d->BOK->click();
    });
    const std::optional<ListPaper> chosen = RunConfImp(nullptr, nullptr);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (ListPaper{1, 1}));
    EXPECT_EQ(CurrentConfImpForm(), nullptr);

    // The next list starts again on A4 upright; Cancel makes no report.
    ListPrintContext ctx = Context();
    ctx.choosePaper = [] {
        std::optional<ListPaper> paper;
        OnPaperDialog([&](TFormConfImp* d) {
            paper = d->Paper();
            d->BitBtn1->click();
        });
        std::optional<ListPaper> result = RunConfImp(nullptr, nullptr);
        EXPECT_EQ(paper, (ListPaper{0, 0}));
        return result;
    };
    bool made = false, shown = false;
    ctx.preview = [&](const report::Report&) { shown = true; };
    EXPECT_FALSE(RunListForm(ctx, [&](const ListPaper&) {
        made = true;
        return std::unique_ptr<report::Report>();
    }));
    EXPECT_FALSE(made);
    EXPECT_FALSE(shown);
}

TEST_F(ListPrintTest, ARoomsListOnA3LandscapeHoldsItsHeadingAndColumns)
{
    AddRoom("LAB", "Laboratorio", "B");
    AddRoom("AU1", "Aula uno", "");
    ListPrintContext ctx = Context();
    ctx.choosePaper = [] { return ListPaper{1, 1}; };
    std::unique_ptr<report::Report> shown;
    ListPaper used;
    ctx.preview = [&](const report::Report&) {};
    ASSERT_TRUE(RunListForm(ctx, [&](const ListPaper& paper) {
        used = paper;
        shown = MakeFormListas(ctx, DataListKind::Rooms, program->dm.TablaAula, {}, paper);
        return std::unique_ptr<report::Report>();
    }));
    ASSERT_TRUE(shown);
    EXPECT_EQ(used, (ListPaper{1, 1}));
    EXPECT_DOUBLE_EQ(shown->Setup().widthMm, 420);
    EXPECT_DOUBLE_EQ(shown->Setup().heightMm, 297);
    EXPECT_DOUBLE_EQ(shown->Setup().marginLeftMm, 10);
    ASSERT_EQ(shown->PageCount(), 1);
    const std::vector<std::string> texts = PageTexts(*shown);
    for (const char* t : {"Lista de aulas", "IES Ejemplo", "ZentaWin P16", "Abrev", "Nombre", "MaxAlum", "Edif", "LAB",
                          "Laboratorio", "AU1", "Aula uno"})
        EXPECT_TRUE(Holds(texts, t)) << t;
    EXPECT_FALSE(Holds(texts, "Preferencias"));   // PREF is left out
}

TEST_F(ListPrintTest, AnEmptyTableGivesNoPagesAndTheLogoIsTheJpegWhenThereIsOne)
{
    ListPrintContext ctx = Context();
    ASSERT_TRUE(program->dm.TablaAula.Open());
    EXPECT_EQ(MakeFormListas(ctx, DataListKind::Rooms, program->dm.TablaAula, {}, {})->PageCount(), 0);

    EXPECT_TRUE(LoadListLogo(dir.path()).isNull());
    QImage red(4, 2, QImage::Format_RGB32), blue(2, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(dir.File("logozw.bmp")), "BMP"));
    EXPECT_EQ(LoadListLogo(dir.path()).size(), QSize(2, 4));
    ASSERT_TRUE(red.save(QString::fromStdString(dir.File("logozw.jpg")), "JPG"));
    EXPECT_EQ(LoadListLogo(dir.path()).size(), QSize(4, 2));
    // A damaged JPEG is passed over for the bitmap, silently.
    dbf::testing::WriteAll(dir.File("logozw.jpg"), "not a picture");
    EXPECT_EQ(LoadListLogo(dir.path()).size(), QSize(2, 4));

    // The logo stands at the top left of every page.
    AddRoom("LAB", "Laboratorio", "B");
    auto rep = MakeFormListas(ctx, DataListKind::Rooms, program->dm.TablaAula, {}, {});
    ASSERT_EQ(rep->PageCount(), 1);
    int images = 0;
    for (const report::Item& item : rep->Pages()[0].items)
        images += std::holds_alternative<report::ImageItem>(item);
    EXPECT_EQ(images, 1);
}

TEST_F(ListPrintTest, TheIncidencesAndErrorsListsPrintTheirTextsUnderTheirGridsTitles)
{
    ListPrintContext ctx = Context();
    IncidencesTable incidences(program->dm);
    ASSERT_TRUE(incidences.AddIncidence(7, "No se pudo colocar MAT de 1A"));
    auto rep = MakeFormListas(ctx, DataListKind::Incidences, incidences.Cursor(), {}, {});
    ASSERT_EQ(rep->PageCount(), 1);
    std::vector<std::string> texts = PageTexts(*rep);
    EXPECT_TRUE(Holds(texts, "Lista de incidencias"));
    EXPECT_TRUE(Holds(texts, "Advertencias"));
    EXPECT_TRUE(Holds(texts, "No se pudo colocar MAT de 1A"));
    EXPECT_FALSE(Holds(texts, "7"));   // NASIG is left out
    incidences.Close();

    dbf::Cursor& errors = program->dm.TablaErrores;
    ASSERT_TRUE(errors.Open());
    ASSERT_TRUE(errors.Append());
    errors.FieldByName("TEXTO").SetAsString("Falta el profesor");
    errors.FieldByName("TABLA").SetAsString("Asignaturas");
    errors.FieldByName("LINEA").SetAsInteger(12);
    ASSERT_TRUE(errors.Post());
    // The text is 150 characters wide: on an upright A4 sheet the other
    // columns lie past the page's edge; on an A3 on its side they fit.
    rep = MakeFormListas(ctx, DataListKind::Errors, errors, {}, {});
    texts = PageTexts(*rep);
    EXPECT_TRUE(Holds(texts, "Falta el profesor"));
    EXPECT_FALSE(Holds(texts, "Asignaturas"));
    rep = MakeFormListas(ctx, DataListKind::Errors, errors, {}, {1, 1});
    texts = PageTexts(*rep);
    for (const char* t : {"Errores", ".", "TABLA", "LINEA", "ITEM", "Falta el profesor", "Asignaturas", "12"})
        EXPECT_TRUE(Holds(texts, t)) << t;
}


// The timetable of a subject with 61, 62, 66 and 100 sessions in the first
// period of Monday and three in the second: every session's line prints
// once, inside the margins of its page (read back from the PDF too); the
// first row, longer than a page from 62 on, goes on at the top of the next
// page with its number, and its rule ends it.
TEST_F(ListPrintTest, ASubjectsCrowdedPeriodGoesOnOntoTheNextPage)
{
    for (const int count : {61, 62, 66, 100}) {
        SCOPED_TRACE(count);
        test::PrintingSchool school;
        Model& m = school.m;
        const int32_t g = school.Group("1A", "A"), r = school.b.Room("A1");
        int32_t subject = -1;
        std::vector<std::string> lines;
        for (int i = 0; i < count + 3; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "P%03d", i);
            const int32_t t = school.b.Teacher(name);
            CopyText(m.Teachers[static_cast<size_t>(t)].names, name);
            const int32_t line = school.b.Assignment("MAT", g, t, r);
            if (subject < 0)
                subject = m.SubjectAssignments[static_cast<size_t>(line)].subjectName;
            m.SubjectAssignments[static_cast<size_t>(line)].subjectName = subject;
            const int32_t s = school.b.Single(line);
            m.Sessions[static_cast<size_t>(s)].cell = i < count ? 0 : 2;
            lines.push_back(std::string(name) + " (1A-A1)");
        }
        const SubjectTimetable t = BuildSubjectTimetable(m, subject);
        ASSERT_EQ(t.largestCount, count);
        ASSERT_TRUE(WriteSubjectTimetableTable(program->dm.Engine(), t));
        ListPrintContext ctx(m, program->dm, Host::Null());
        ctx.startFolder = dir.path();
        ctx.screenFont = MakeFont("Arial", 8);
        std::unique_ptr<report::Report> rep = MakeSubjectTimetableReport(ctx, "Matem\xE1ticas", count, "HORARIO");
        ASSERT_TRUE(rep);

        const report::PageSetup& page = rep->Setup();
        const QSizeF size = rep->PageSizePixels();
        const QRectF printable(QPointF(report::MmToPixels(page.marginLeftMm), report::MmToPixels(page.marginTopMm)),
                               QPointF(size.width() - report::MmToPixels(page.marginRightMm),
                                       size.height() - report::MmToPixels(page.marginBottomMm)));
        std::map<std::string, int> printed;
        std::vector<std::vector<double>> numberOne(static_cast<size_t>(rep->PageCount()));
        double lastLine = -1, lastRule = -1;
        for (int p = 0; p < rep->PageCount(); ++p) {
            for (const report::Item& item : rep->Pages()[static_cast<size_t>(p)].items) {
                if (const auto* text = std::get_if<report::TextItem>(&item)) {
                    EXPECT_TRUE(printable.contains(text->rect)) << text->text.toStdString() << " on page " << p + 1;
                    const std::string s = text->text.toStdString();
                    ++printed[s];
                    if (s == "1")
                        numberOne[static_cast<size_t>(p)].push_back(text->rect.top());
                    if (s == lines[static_cast<size_t>(count - 1)])
                        lastLine = p * 10000 + text->rect.bottom();
                } else if (const auto* line = std::get_if<report::LineItem>(&item)) {
                    EXPECT_TRUE(printable.contains(line->from) && printable.contains(line->to)) << "page " << p + 1;
                    if (lastLine >= 0 && lastRule < 0 && line->from.y() + p * 10000 > lastLine)
                        lastRule = p * 10000 + line->from.y();
                }
            }
        }
        for (const std::string& line : lines)
            EXPECT_EQ(printed[line], 1) << line;
        // The rule right below the row's last line, on its page.
        ASSERT_GE(lastLine, 0);
        EXPECT_GT(lastRule, lastLine);
        EXPECT_LT(lastRule, lastLine + 5);
        // The row's number beside each of its parts, at the top of a page
        // where it goes on.
        const int parts = count <= 61 ? 1 : 2;
        for (int p = 0; p < parts; ++p)
            EXPECT_EQ(numberOne[static_cast<size_t>(p)].size(), 1u) << "page " << p + 1;
        // Rows that fit on a page are as high as the fullest cell, one a
        // page at 61; past a page each row takes its own lines.
        EXPECT_EQ(rep->PageCount(), count <= 61 ? m.Periods : 2);

        if (!test::CanReadPdfs())
            continue;
        const std::string pdf = dir.File("asignatura.pdf");
        ASSERT_TRUE(report::WritePdf(*rep, pdf));
        const std::vector<test::PdfPage> pages = test::PdfWords(pdf);
        ASSERT_EQ(static_cast<int>(pages.size()), rep->PageCount());
        std::map<std::string, int> read;
        const double margin = test::MmToPoints(10) - 0.5;
        for (const test::PdfPage& pdfPage : pages)
            for (const test::PdfWord& w : pdfPage.words) {
                if (w.text.size() != 4 || w.text[0] != 'P')
                    continue;
                ++read[w.text];
                EXPECT_GE(w.yMin, margin) << w.text;
                EXPECT_LE(w.yMax, pdfPage.height - margin) << w.text;
            }
        EXPECT_EQ(read.size(), lines.size());
        for (const auto& [word, times] : read)
            EXPECT_EQ(times, 1) << word;
    }
}

std::string PdfText(const std::vector<test::PdfWord>& words)
{
    std::string text;
    for (const test::PdfWord& w : words)
        text += w.text + " ";
    return text;
}

// The headings of the teachers' report and of the availability lists read
// back from the PDF where the sheet has room for them: as large as the
// texts under them (their words' boxes at least as high), for a day of
// one-digit and one of two-digit periods, on an upright and a landscape
// sheet; the period numbers of a day side by side, none over the next.
TEST_F(ListPrintTest, HeadingsAreAsLargeAsTheTextsUnderThem)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Model& m = program->model;
    const char* days[] = {"LUNES", "MARTES", "MIERCOLES", "JUEVES", "VIERNES"};
    for (int d = 0; d < 5; ++d)
        CopyText(m.DayNames[d], days[d]);
    m.Days = 5;
    QtTextMeasure measure;
    const FontRecord screen = MakeFont("Arial", 10);
    struct Case {
        ResourceListKind kind;
        int periods;
        ListPaper paper;
        std::vector<std::string> headings;    // words that must be as high as the data's
        std::string data;                     // a word of the data row
    };
    const Case cases[] = {
        {ResourceListKind::TeacherReport, 6, {0, 1}, {"Disponibles", "Huecos"}, "Perez"},
        {ResourceListKind::TeacherAvailability, 6, {0, 0}, {"LUNES", "MIERCOLES", "2", "6"}, "D"},
        {ResourceListKind::RoomAvailability, 12, {0, 1}, {"LUNES", "2", "10", "12"}, "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + ", " + std::to_string(c.periods) + " periods, " +
                     (c.paper.orientation ? "landscape" : "upright"));
        m.Periods = c.periods;
        const ListLayout layout = ResourceListLayout(c.kind, ResourceListFields(c.kind), m, screen, measure,
                                                     Host::Null(), ListBandWidth(c.paper));
        std::vector<std::string> row;
        for (const ListColumn& col : layout.columns) {
            const std::string& f = col.field;
            row.push_back(f == "NUM" ? "1" : f == "PROF" || f == "AULA" ? "ANA" : f.rfind("NOM", 0) == 0 ? "Ana Perez"
                          : f.size() <= 3 && std::isdigit(static_cast<unsigned char>(f.back())) ? "D" : "12");
        }
        ListHeadingTexts heading;
        heading.title = layout.title;
        heading.font = screen;
        auto rep = RenderListReport(layout, {row}, c.paper, heading, {});
        ASSERT_TRUE(rep);
        const std::string pdf = dir.File("lista.pdf");
        ASSERT_TRUE(report::WritePdf(*rep, pdf));
        const std::vector<test::PdfPage> pages = test::PdfWords(pdf);
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<test::PdfWord>& words = pages[0].words;
        // Marks close together read back as one word ("DDDD", the last one
        // at the band's edge fitted with an ellipsis).
        const auto data = std::find_if(words.begin(), words.end(), [&](const test::PdfWord& w) {
            std::string text = w.text;
            if (c.data == "D" && text.size() > 3 && text.ends_with("\u2026"))
                text.resize(text.size() - 3);
            return text == c.data || (c.data == "D" && !text.empty() && text.find_first_not_of('D') == std::string::npos);
        });
        ASSERT_NE(data, words.end()) << c.data << " in " << PdfText(words);
        const double high = data->yMax - data->yMin;
        for (const std::string& h : c.headings) {
            const auto it = std::find_if(words.begin(), words.end(),
                                         [&](const test::PdfWord& w) { return w.text == h && w.yMax <= data->yMin; });
            ASSERT_NE(it, words.end()) << h << " is not a heading in " << PdfText(words);
            EXPECT_GE(it->yMax - it->yMin, high - 0.01) << h;
        }
        if (c.kind == ResourceListKind::TeacherReport)
            continue;
        // Monday's period numbers, left to right, each clear of the next.
        std::vector<const test::PdfWord*> numbers;
        for (const test::PdfWord& w : words) {
            if (w.yMax > data->yMin || w.text.empty() || !std::isdigit(static_cast<unsigned char>(w.text[0])))
                continue;
            numbers.push_back(&w);
        }
        std::sort(numbers.begin(), numbers.end(), [](auto* a, auto* b) { return a->xMin < b->xMin; });
        ASSERT_GE(numbers.size(), static_cast<size_t>(c.periods));
        for (size_t i = 0; i + 1 < static_cast<size_t>(c.periods); ++i) {
            EXPECT_EQ(numbers[i]->text, std::to_string(i + 1));
            EXPECT_LE(numbers[i]->xMax, numbers[i + 1]->xMin + 0.01) << numbers[i]->text;
        }
    }
}

} // namespace
} // namespace zw

namespace zw {
namespace {

// The availability table of `kind` with one row: its number, abbreviation,
// `name` (UTF-8) and a mark in every period of the week of `m`.
dbf::Cursor& FillAvailability(DataMod& dm, const Model& m, ResourceListKind kind, const std::string& name)
{
    dbf::Cursor& table = *dm.TableByName(ResourceListInfoOf(kind).table);
    EXPECT_TRUE(table.Active() || table.Open());
    const bool rooms = kind == ResourceListKind::RoomAvailability;
    EXPECT_TRUE(table.Append());
    table.FieldByName("NUM").SetAsInteger(1);
    table.FieldByName(rooms ? "AULA" : "PROF").SetAsString("ANA");
    table.FieldByName(rooms ? "NOMAULA" : "NOMPROF").SetAsString(Utf8ToCp1252(name));
    for (int d = 0; d < m.Days; ++d)
        for (int p = 1; p <= m.Periods; ++p)
            table.FieldByName(std::string(1, "LMXJVSD"[d]) + std::to_string(p)).SetAsString("D");
    EXPECT_TRUE(table.Post());
    return table;
}

// The availability lists of weeks up to the longest (7 days of 20
// periods) on A4 upright and on its side: one mark under every day and
// period, each inside the page's margins and under its own heading (its
// period's number, and its day's name where the day begins on a page) as
// large as the mark; the number, abbreviation and name of the row on every
// page that the days go on onto.
TEST_F(ListPrintTest, TheAvailabilityListsPrintEveryDayAndPeriodInsideThePage)
{
    Model& m = program->model;
    const char* dayNames[] = {"LUNES", "MARTES", "MIERCOLES", "JUEVES", "VIERNES", "SABADO", "DOMINGO"};
    for (int d = 0; d < MaxDays; ++d)
        CopyText(m.DayNames[d], dayNames[d]);
    ListPrintContext ctx = Context();
    struct Week {
        int days, periods;
    };
    for (const Week w : {Week{5, 6}, Week{7, 8}, Week{7, 20}}) {
        m.Days = w.days;
        m.Periods = w.periods;
        for (const ResourceListKind kind : {ResourceListKind::TeacherAvailability, ResourceListKind::RoomAvailability}) {
            for (const ListPaper paper : {ListPaper{0, 0}, ListPaper{0, 1}}) {
                SCOPED_TRACE(std::to_string(w.days) + " x " + std::to_string(w.periods) + ", kind " +
                             std::to_string(static_cast<int>(kind)) + (paper.orientation ? ", landscape" : ", upright"));
                ASSERT_TRUE(RebuildWorkTables(program->dm));
                dbf::Cursor& table = FillAvailability(program->dm, m, kind, "Ana Perez");
                const std::unique_ptr<report::Report> rep = MakeFormListasE(ctx, kind, table, paper);
                ASSERT_TRUE(rep);
                EXPECT_EQ(test::ItemsOutsideMargins(*rep), std::vector<std::string>{});
                const QRectF area = test::PrintableArea(*rep);
                int marks = 0, dayHeadings = 0;
                std::vector<int> numbers(static_cast<size_t>(w.periods) + 1, 0);
                for (int p = 0; p < rep->PageCount(); ++p) {
                    std::vector<const report::TextItem*> headings;
                    std::vector<const report::TextItem*> pageMarks;
                    bool named = false;
                    for (const report::Item& item : rep->Pages()[static_cast<size_t>(p)].items) {
                        const auto* t = std::get_if<report::TextItem>(&item);
                        if (!t)
                            continue;
                        const std::string text = t->text.toStdString();
                        named = named || text == "Ana Perez";
                        if (text == "D") {
                            pageMarks.push_back(t);
                            continue;
                        }
                        // A period's number, under its day's name or alone.
                        const size_t brk = text.find('\n');
                        const std::string number = brk == std::string::npos ? text : text.substr(brk + 1);
                        const int n = std::atoi(number.c_str());
                        if (number != std::to_string(n) || n < 1 || n > w.periods || t->rect.top() < area.top() + 60 ||
                            t->rect.top() >= area.top() + 100)
                            continue;
                        headings.push_back(t);
                        ++numbers[static_cast<size_t>(n)];
                        if (brk != std::string::npos) {
                            const std::string day = text.substr(0, brk);
                            EXPECT_NE(std::find(std::begin(dayNames), std::end(dayNames), day), std::end(dayNames))
                                << day;
                            ++dayHeadings;
                        }
                    }
                    EXPECT_TRUE(named) << "page " << p + 1;
                    marks += static_cast<int>(pageMarks.size());
                    for (const report::TextItem* mark : pageMarks) {
                        const auto over = std::find_if(headings.begin(), headings.end(), [&](const report::TextItem* h) {
                            return std::abs(h->rect.left() - mark->rect.left()) < 0.01;
                        });
                        ASSERT_NE(over, headings.end()) << "a mark without its heading on page " << p + 1;
                        EXPECT_GE((*over)->font.pointSizeF(), mark->font.pointSizeF() - 0.01);
                    }
                }
                EXPECT_EQ(marks, w.days * w.periods);
                for (int n = 1; n <= w.periods; ++n)
                    EXPECT_EQ(numbers[static_cast<size_t>(n)], w.days) << "period " << n;
                EXPECT_GE(dayHeadings, w.days);
            }
        }
    }
}

// Teachers' names of 41 and 56 characters, written into the tables of the
// teachers' report and of the availability as the report pages write them,
// and printed by those lists and by the overview of all teachers: each
// whole, or cut to its column and ended with an ellipsis; never cut without
// the mark, nor wider than its box.
TEST_F(ListPrintTest, ALongNameIsPrintedWholeOrEndsWithAnEllipsis)
{
    Model& m = program->model;
    m.Days = 5;
    m.Periods = 6;
    ListPrintContext ctx = Context();
    // The text the report draws for `name` (UTF-8): whole, or a start of it
    // and the ellipsis, inside its box.
    auto printedSoundly = [](const report::Report& rep, const std::string& name) {
        const QString whole = QString::fromStdString(name);
        for (const report::Item& item : rep.Pages().at(0).items) {
            const auto* t = std::get_if<report::TextItem>(&item);
            if (!t || !t->text.startsWith(whole.left(8)))
                continue;
            const bool cut = t->text.endsWith(QChar(0x2026)) && whole.startsWith(t->text.chopped(1));
            EXPECT_TRUE(t->text == whole || cut) << t->text.toStdString();
            EXPECT_LE(report::TextWidth(t->font, t->text), t->rect.width() + 0.5) << t->text.toStdString();
            return;
        }
        ADD_FAILURE() << name << " is not printed";
    };
    for (const std::string& name : {std::string("S\u00e1nchez-Villaverde de la Concepci\u00f3n, In\u00e9s"),
                                   std::string("Fern\u00e1ndez-Villaverde de la Concepci\u00f3n y Montenegro, Rosa")}) {
        const size_t letters = Utf8ToCp1252(name).size();
        ASSERT_TRUE(letters == 41 || letters == 56) << name;
        SCOPED_TRACE(name);
        for (const ListPaper paper : {ListPaper{0, 0}, ListPaper{0, 1}}) {
            ASSERT_TRUE(RebuildWorkTables(program->dm));
            dbf::Cursor& report = *program->dm.TableByName(ResourceListInfoOf(ResourceListKind::TeacherReport).table);
            ASSERT_TRUE(report.Open());
            ASSERT_TRUE(report.Append());
            report.FieldByName("NUM").SetAsInteger(1);
            report.FieldByName("PROF").SetAsString("ANA");
            report.FieldByName("NOMPROF").SetAsString(Utf8ToCp1252(name));
            ASSERT_TRUE(report.Post());
            dbf::Cursor& availability = FillAvailability(program->dm, m, ResourceListKind::TeacherAvailability, name);
            for (const auto& [kind, table] : {std::pair{ResourceListKind::TeacherReport, &report},
                                              std::pair{ResourceListKind::TeacherAvailability, &availability}}) {
                SCOPED_TRACE(static_cast<int>(kind));
                printedSoundly(*MakeFormListasE(ctx, kind, *table, paper), name);
            }
        }
        // The overview's name column, at most half the page.
        test::PrintingSchool s(5, 6);
        const int32_t t = s.b.Teacher("ANA");
        CopyText(s.m.Teachers[static_cast<size_t>(t)].names, Utf8ToCp1252(name).c_str());
        PrintState state;
        PrintContext print{s.m, program->settings, program->app, state};
        CellLayout layout = *LayoutAt(s.layouts, ViewAllTeachers, 0);
        layout.Column0Font.size = 14;
        OverviewPrintSelection selection;
        printedSoundly(*MakeFormHorarios(print, ViewAllTeachers, layout, {t}, selection), name);
    }
}

} // namespace
} // namespace zw
