#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QLabel>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

#include "platform/files.h"
#include "platform/qt/report.h"
#include "platform/qt/report_preview.h"
#include "shell/qt_app.h"

using namespace zw::report;

namespace {

class ReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        zw::testing::QtApp();
    }

    static Band Box(double height)
    {
        Band b;
        b.height = height;
        b.items.push_back(BoxItem{QRectF(0, 0, 10, height)});
        return b;
    }
    // The top left corner of item i of page p.
    static QPointF At(const Report& r, int p, size_t i)
    {
        return std::get<BoxItem>(r.Pages()[static_cast<size_t>(p)].items[i]).rect.topLeft();
    }
    std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }
};

TEST_F(ReportTest, BandsFillColumnsThenPages)
{
    PageSetup s;   // A4, 10 mm margins
    s.columns = 2;
    Report r(s);
    const double top = MmToPixels(10), bottom = MmToPixels(287);
    const double column = r.ColumnWidth() + MmToPixels(5);
    EXPECT_EQ(r.ColumnWidth(), static_cast<int>(MmToPixels(92.5)));
    const double tall = (bottom - top) * 0.6;
    r.Add(Box(tall));
    r.Add(Box(tall));                       // does not fit under the first: next column
    r.Add(Box(tall));                       // past the last column: next page
    ASSERT_EQ(r.PageCount(), 2);
    EXPECT_EQ(At(r, 0, 0), QPointF(MmToPixels(10), top));
    EXPECT_EQ(At(r, 0, 1), QPointF(MmToPixels(10) + column, top));
    EXPECT_EQ(At(r, 1, 0), QPointF(MmToPixels(10), top));
    // A band taller than a whole column still goes where it starts.
    r.NewColumn();
    r.Add(Box(bottom * 2));
    EXPECT_EQ(r.PageCount(), 2);
    EXPECT_EQ(At(r, 1, 1).x(), MmToPixels(10) + column);
}

TEST_F(ReportTest, RunAsksForBreaksAndRepeatsTheSubDetail)
{
    PageSetup s;
    s.columns = 2;
    Report r(s);
    int records = 0, subs = 0;
    r.SetPageHeader([](Band& b, int page) {
        b.height = 20;
        TextItem t;
        t.rect = QRectF(0, 0, 100, 20);
        t.text = QStringLiteral("P.: ");
        t.pageNumber = true;
        b.items.push_back(t);
        (void)page;
    });
    DetailRun run;
    run.next = [&] { return records++ < 3; };
    run.detail = [&](Band& b, BandBreak& brk) {
        b = Box(50);
        brk = BandBreak::NewColumn;
        subs = 0;
        return records != 2;                // the second record does not print
    };
    run.needData = [&] { return subs < 2; };
    run.subDetail = [&](Band& b) {
        ++subs;
        b = Box(10);
    };
    r.Run(run);
    ASSERT_EQ(r.PageCount(), 1);
    const auto& items = r.Pages()[0].items;
    ASSERT_EQ(items.size(), 1u + 2 * 3);    // header, then two records of a detail and two sub-details
    EXPECT_EQ(std::get<TextItem>(items[0]).text, QStringLiteral("P.: 1"));
    const double headerBottom = MmToPixels(10) + 20;
    EXPECT_EQ(At(r, 0, 1).y(), headerBottom);           // the first record starts the column
    EXPECT_EQ(At(r, 0, 3).y(), headerBottom + 60);
    EXPECT_GT(At(r, 0, 4).x(), At(r, 0, 1).x());        // the third record: a new column
    EXPECT_EQ(At(r, 0, 4).y(), headerBottom);
}

TEST_F(ReportTest, PdfImageAndPictures)
{
    PageSetup s;
    s.widthMm = 297;
    s.heightMm = 210;
    Report r(s);
    Band b;
    b.height = 40;
    TextItem title;
    title.rect = QRectF(0, 0, 300, 30);
    title.text = QStringLiteral("Horario García");
    title.font = ReportFont("Arial", 100);
    b.items.push_back(title);
    b.items.push_back(LineItem{QPointF(0, 35), QPointF(300, 35)});
    r.Add(b);
    EXPECT_EQ(std::get<TextItem>(r.Pages()[0].items[0]).font.pointSizeF(), kMaxFontPoints);
    EXPECT_EQ(ReportFont("Arial", 1).pointSizeF(), kMinFontPoints);

    const std::string pdf = TempPath("zw_report_test.pdf");
    ASSERT_TRUE(WritePdf(r, pdf));
    const auto bytes = zw::ReadWholeFile(pdf);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->substr(0, 5), "%PDF-");
    std::filesystem::remove(pdf);
    EXPECT_FALSE(WritePdf(r, "/nonexistent-folder/x.pdf"));

    const QImage page = RenderPage(r, 0, 0.5);
    EXPECT_EQ(page.width(), static_cast<int>(std::ceil(MmToPixels(297) * 0.5)));
    // The line under the text is drawn about (margin + 35) / 2 pixels down.
    bool drawn = false;
    const int lineY = static_cast<int>((MmToPixels(10) + 35) * 0.5);
    for (int y = lineY - 2; y <= lineY + 2; ++y)
        drawn = drawn || page.pixel(page.width() / 8, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(drawn);

    // Missing and damaged pictures give no image.
    EXPECT_TRUE(LoadPicture(QString::fromStdString(TempPath("zw_no_such_logo.jpg"))).isNull());
    const std::string damaged = TempPath("zw_damaged_logo.jpg");
    std::ofstream(damaged) << "not a picture";
    EXPECT_TRUE(LoadPicture(QString::fromStdString(damaged)).isNull());
    std::filesystem::remove(damaged);

    ReportPreview preview(r);
    const std::string saved = TempPath("zw_preview_test.pdf");
    EXPECT_TRUE(preview.SavePdf(QString::fromStdString(saved)));
    // The window says what it wrote, and where.
    EXPECT_EQ(preview.LEstado->text(), QStringLiteral("PDF guardado en ") + QString::fromStdString(saved));
    std::filesystem::remove(saved);
}

// The content streams of a PDF, inflated, in file order.
std::vector<std::string> PdfStreams(const std::string& pdf)
{
    std::vector<std::string> streams;
    for (size_t at = pdf.find("stream\n"); at != std::string::npos; at = pdf.find("stream\n", at + 1)) {
        if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0)
            continue;
        const size_t begin = at + 7, end = pdf.find("endstream", begin);
        if (end == std::string::npos)
            break;
        std::string out(16 * (end - begin) + 4096, '\0');
        uLongf size = out.size();
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(pdf.data() + begin),
                       end - begin) == Z_OK) {
            out.resize(size);
            streams.push_back(out);
        }
    }
    return streams;
}

// How often the operator `op` follows the operator or operand `before` in a
// content stream.
size_t Count(const std::string& stream, const std::string& before, const std::string& op)
{
    std::istringstream in(stream);
    std::string last, word;
    size_t n = 0;
    while (in >> word) {
        n += last == before && word == op;
        last = word;
    }
    return n;
}

// The first box of a PDF is stroked with the pen every later box gets, as
// lines of the page's width: none is left a hairline outline that is
// filled (a device given its first pen only when it changes).
TEST_F(ReportTest, TheFirstBoxOfAPdfIsStrokedAsTheNext)
{
    Report r(PageSetup{});
    r.Add(Box(40));
    r.Add(Box(40));
    r.NewPage();
    r.Add(Box(40));
    const std::string pdf = TempPath("zw_report_boxes.pdf");
    ASSERT_TRUE(WritePdf(r, pdf));
    const auto bytes = zw::ReadWholeFile(pdf);
    std::filesystem::remove(pdf);
    ASSERT_TRUE(bytes.has_value());
    std::vector<size_t> stroked;
    for (const std::string& s : PdfStreams(*bytes)) {
        if (s.find(" re") == std::string::npos && s.find(" m\n") == std::string::npos)
            continue;
        EXPECT_EQ(Count(s, "h", "f"), 0u) << s.substr(0, 2000);
        stroked.push_back(Count(s, "re", "B"));
    }
    EXPECT_EQ(stroked, (std::vector<size_t>{2, 1}));
}

} // namespace

namespace {

TEST_F(ReportTest, ALandscapeSheetGoesToThePrinterOnItsSide)
{
    PageSetup setup;
    setup.widthMm = 297;
    setup.heightMm = 210;
    Report r(setup);
    Band b;
    b.height = 20;
    TextItem sheet;
    sheet.rect = QRectF(0, 0, 200, 20);
    sheet.text = QStringLiteral("Hoja apaisada");
    b.items.push_back(sheet);
    r.Add(b);
    const QPageLayout layout = PrinterPageLayout(r);
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);

    // A printer that writes a PDF stands in for a real one.
    const std::string path = TempPath("zw_printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    ASSERT_TRUE(PrintReport(r, printer));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QString::fromStdString(path)});
    ASSERT_TRUE(info.waitForFinished(30000));
    const std::string text = info.readAllStandardOutput().toStdString();
    EXPECT_NE(text.find("Pages:           1"), std::string::npos) << text;
    EXPECT_NE(text.find("842 x 595 pts (A4)"), std::string::npos) << text;   // wider than high
    std::filesystem::remove(path);

    // A file that cannot be written is said so and reported.
    ReportPreview preview(r);
    QStringList shown;
    preview.showMessage = [&](const QString& t) { shown << t; };
    EXPECT_FALSE(preview.SavePdf(QStringLiteral("/no/such/folder/horario")));
    EXPECT_TRUE(preview.LEstado->text().isEmpty());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("No se ha podido guardar el archivo: /no/such/folder/horario.pdf"));
}

} // namespace
