#pragma once

// The report layer: pages of text, box, line and image items laid out in
// report pixels (1/96 inch) on a page whose size and margins are given in
// millimetres. A report is filled band by band: a band is a strip of items
// as high as its content, placed at the current position of the current
// page column; one that does not fit starts the next column, or the next
// page after the last column. A page header band is laid at the top of
// every page, across the whole usable width. Bands come from the caller
// directly (Add) or from a detail run driven by the data (a callback that
// moves to the next record) with a sub-detail band repeated while its
// need-data callback asks for more.
//
// One painter draws the finished pages onto a PDF (QPdfWriter), a printer
// (QPrinter) or an image; ReportPreview (report_preview.h) shows them.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <string>
#include <variant>
#include <vector>

class QPageLayout;
class QPainter;
class QPrinter;

namespace zw::report {

inline constexpr double kPixelsPerInch = 96.0;
inline constexpr double kMinFontPoints = 4.0;
inline constexpr double kMaxFontPoints = 72.0;

double MmToPixels(double mm);

struct PageSetup {
    double widthMm = 210, heightMm = 297;
    double marginTopMm = 10, marginLeftMm = 10, marginBottomMm = 10, marginRightMm = 10;
    int columns = 1;                      // page columns side by side (at least 1)
    double columnGapMm = 5;               // between columns, when there are two or more
};

// The width of one page column in pixels, whole pixels (the integer part).
int UsableColumnWidth(const PageSetup& setup);

// ---- Items (positions in pixels from the band's or the page's top left) -----
struct TextItem {
    QRectF rect;
    QString text;
    QFont font;
    QColor colour = Qt::black;
    QColor background;                    // invalid: transparent
    int align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;                    // word wrap inside rect (memos)
    bool pageNumber = false;              // the page's number is appended when laid on a page
};

struct BoxItem {
    QRectF rect;
    QColor brush = Qt::white;
    Qt::BrushStyle brushStyle = Qt::SolidPattern;
    QColor pen = Qt::black;
    Qt::PenStyle penStyle = Qt::SolidLine; // Qt::NoPen: no frame
};

struct LineItem {
    QPointF from, to;
    QColor pen = Qt::black;
    Qt::PenStyle penStyle = Qt::SolidLine;
};

struct ImageItem {
    QRectF rect;
    QImage image;                         // stretched to rect
};

using Item = std::variant<TextItem, BoxItem, LineItem, ImageItem>;

struct Band {
    double height = 0;
    std::vector<Item> items;
};

struct Page {
    std::vector<Item> items;              // page coordinates
};

// What a detail band asks before it prints.
enum class BandBreak { None, NewColumn, NewPage };

// A data-driven run. `next` moves to the next record (false at the end);
// `detail` fills the record's band and answers whether it prints, and may
// ask for a column or page break before it; `needData` answers whether the
// sub-detail band prints once more after the detail, and `subDetail` fills
// it. Missing callbacks print nothing of their kind.
struct DetailRun {
    std::function<bool()> next;
    std::function<bool(Band&, BandBreak&)> detail;
    std::function<bool()> needData;
    std::function<void(Band&)> subDetail;
};

class Report {
public:
    explicit Report(PageSetup setup);

    const PageSetup& Setup() const { return setup_; }
    QSizeF PageSizePixels() const;
    int ColumnWidth() const { return UsableColumnWidth(setup_); }
    void SetTitle(QString title) { title_ = std::move(title); }
    const QString& Title() const { return title_; }

    // The page header: called with the 1-based page number for every new
    // page; its band is laid at the top margin across the usable width.
    void SetPageHeader(std::function<void(Band&, int page)> header) { header_ = std::move(header); }

    // Lays a band at the current position (a first page is started when
    // there is none). A band taller than the room left moves to the next
    // column or page first, unless it already stands at the top of one.
    void Add(const Band& band);
    void NewColumn();
    void NewPage();
    // Runs records until `next` answers false.
    void Run(const DetailRun& run);

    const std::vector<Page>& Pages() const { return pages_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }

private:
    void StartPage();
    double ColumnLeft(int column) const;
    double Bottom() const;

    PageSetup setup_;
    QString title_;
    std::function<void(Band&, int)> header_;
    std::vector<Page> pages_;
    int column_ = 0;
    double y_ = 0;                        // current position in the column
    double columnTop_ = 0;                // below the page header
};

// ---- Fonts and pictures -----------------------------------------------------------
// A font of `points` (held to 4..72) for drawing at 96 dots per inch.
QFont ReportFont(const QString& family, double points, bool bold = false, bool italic = false,
                 bool underline = false, bool strikeOut = false);
// The height and the width of `text` drawn in `font` on a report page.
double TextHeight(const QFont& font, const QString& text);
double TextWidth(const QFont& font, const QString& text);
// A JPEG or BMP picture; a null image when the file is missing or damaged.
QImage LoadPicture(const QString& path);

// ---- Painting ------------------------------------------------------------------
// Draws page `page` (0-based) with the painter in report pixels.
void PaintPage(QPainter& painter, const Report& report, int page);
// The page as an image, `scale` image pixels per report pixel.
QImage RenderPage(const Report& report, int page, double scale = 1.0);
// Writes every page to a PDF file of the page size, replacing the file only
// when the whole document was made. False when it could not be written.
bool WritePdf(const Report& report, const std::string& path);
// The printer's paper of the report: its size, turned on its side when the
// sheet is wider than high.
QPageLayout PrinterPageLayout(const Report& report);
// Prints every page (the printer's page range is not used).
bool PrintReport(const Report& report, QPrinter& printer);

} // namespace zw::report
