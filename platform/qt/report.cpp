/*
 * Turns bands of items into finished pages, then draws those pages on an image, a PDF or a
 * printer. Layout runs through Add, which moves on through NewColumn and StartPage when a band
 * does not fit and copies the items into page coordinates with Place; Run feeds it from callbacks.
 * The position is kept in column_, y_ and columnTop_, which StartPage resets. Painting goes
 * through PaintPage for all three outputs: each caller scales the painter from report pixels to
 * its device, and PaintItem corrects the font size for the device's resolution.
 */
#include "platform/qt/report.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

#include "platform/files.h"

namespace zw::report {

double MmToPixels(double mm)
{
    return mm / 25.4 * kPixelsPerInch;
}

int UsableColumnWidth(const PageSetup& s)
{
    // Clamped here too, because callers may pass a PageSetup that no Report has corrected. With
    // the defaults the width is 190 mm, 718.1 pixels, cut to 718; with two columns it is (190 - 5)
    // / 2 = 92.5 mm, cut to 349. Margins wider than the sheet give 0, not a negative width.
    const int columns = std::max(1, s.columns);
    const double gap = columns > 1 ? s.columnGapMm : 0;
    const double mm = (s.widthMm - s.marginRightMm - s.marginLeftMm - gap * (columns - 1)) / columns;
    return static_cast<int>(std::max(0.0, MmToPixels(mm)));
}

Report::Report(PageSetup setup) : setup_(setup)
{
    setup_.columns = std::max(1, setup_.columns);
}

QSizeF Report::PageSizePixels() const
{
    return {MmToPixels(setup_.widthMm), MmToPixels(setup_.heightMm)};
}

double Report::ColumnLeft(int column) const
{
    // The step uses the truncated column width, so fractions of a pixel are left over at the
    // right. With two default columns, column 1 starts at 37.8 + 349 + 18.9 = 405.7.
    const double gap = setup_.columns > 1 ? MmToPixels(setup_.columnGapMm) : 0;
    return MmToPixels(setup_.marginLeftMm) + column * (ColumnWidth() + gap);
}

double Report::Bottom() const
{
    return MmToPixels(setup_.heightMm - setup_.marginBottomMm);
}

namespace {

// Works on a copy, so a band can be laid again elsewhere. A line is moved by its two ends; the
// other item types must have a rect, or the last branch does not compile.
Item Moved(const Item& item, QPointF by)
{
    Item out = item;
    std::visit(
        [&](auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, LineItem>) {
                it.from += by;
                it.to += by;
            } else {
                it.rect.translate(by);
            }
        },
        out);
    return out;
}

void Place(Page& page, int pageNumber, const Band& band, QPointF at)
{
    for (const Item& item : band.items) {
        page.items.push_back(Moved(item, at));
        // The number is appended to the page's copy, so a band reused on later pages does not
        // collect the earlier numbers.
        if (auto* text = std::get_if<TextItem>(&page.items.back()); text && text->pageNumber)
            text->text += QString::number(pageNumber);
    }
}

} // namespace

void Report::StartPage()
{
    // The page is added before the header is called, so PageCount() is already this page's 1-based
    // number.
    pages_.emplace_back();
    column_ = 0;
    y_ = MmToPixels(setup_.marginTopMm);
    if (header_) {
        Band band;
        header_(band, PageCount());
        Place(pages_.back(), PageCount(), band, {MmToPixels(setup_.marginLeftMm), y_});
        y_ += band.height;
    }
    // Taken after the header, so that the page's later columns also start below it.
    columnTop_ = y_;
}

void Report::NewColumn()
{
    // With two columns, column 0 moves on to column 1, and column 1 starts a new page.
    if (pages_.empty() || column_ + 1 >= setup_.columns) {
        StartPage();
        return;
    }
    ++column_;
    y_ = columnTop_;
}

void Report::NewPage()
{
    StartPage();
}

void Report::Add(const Band& band)
{
    if (pages_.empty())
        StartPage();
    // The second test keeps a band taller than the column from leaving an empty column behind: at
    // the top it is laid where it stands and runs past the bottom margin. The break is made once
    // and the band is never split.
    if (y_ + band.height > Bottom() && y_ > columnTop_)
        NewColumn();
    Place(pages_.back(), PageCount(), band, {ColumnLeft(column_), y_});
    y_ += band.height;
}

void Report::Run(const DetailRun& run)
{
    if (!run.next)
        return;
    // `next` is called before the first record as well, so the data must start out standing before
    // it. A record whose detail answers false is skipped together with its sub-details and any
    // break it asked for.
    while (run.next()) {
        Band band;
        BandBreak brk = BandBreak::None;
        if (!run.detail || !run.detail(band, brk))
            continue;
        // A break is dropped where it would leave a blank: a column break at the top of a column,
        // a page break only at the top of the first column.
        if (brk == BandBreak::NewColumn && !pages_.empty() && y_ > columnTop_)
            NewColumn();
        else if (brk == BandBreak::NewPage && !pages_.empty() && (y_ > columnTop_ || column_ > 0))
            NewPage();
        Add(band);
        // Asked again after each sub-band, so `needData` has to answer false at some point.
        // Sub-bands go through Add one by one and may continue in the next column, apart from
        // their detail.
        while (run.needData && run.needData()) {
            Band sub;
            if (run.subDetail)
                run.subDetail(sub);
            Add(sub);
        }
    }
}

// ---- Fonts and pictures --------------------------------------------------------------

namespace {

// A device at the report's resolution for measuring text.
const QImage& MeasureDevice()
{
    // Built once and shared by the measuring functions. 96 / 0.0254 rounds to 3780 dots per metre,
    // so measured sizes come out in report pixels whatever the screen's resolution.
    static const QImage device = [] {
        QImage img(4, 4, QImage::Format_RGB32);
        const int dpm = static_cast<int>(std::lround(kPixelsPerInch / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return device;
}

} // namespace

QFont ReportFont(const QString& family, double points, bool bold, bool italic, bool underline, bool strikeOut)
{
    QFont f(family);
    f.setPointSizeF(std::clamp(points, kMinFontPoints, kMaxFontPoints));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    return f;
}

double TextHeight(const QFont& font, const QString& text)
{
    // The line height of the font, as the text of any one line takes it.
    (void)text;
    return QFontMetricsF(font, &MeasureDevice()).height();
}

double TextWidth(const QFont& font, const QString& text)
{
    QFontMetricsF fm(font, &MeasureDevice());
    return fm.horizontalAdvance(text);
}

QImage LoadPicture(const QString& path)
{
    if (!QFile::exists(path))
        return {};
    QImageReader reader(path);
    QImage image = reader.read();
    return image;   // null when the file could not be decoded
}

// ---- Painting -----------------------------------------------------------------------

namespace {

void PaintItem(QPainter& p, const Item& item)
{
    std::visit(
        [&](const auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, TextItem>) {
                // The background is filled before the test for empty text, so a label without text
                // still shows its colour.
                if (it.background.isValid())
                    p.fillRect(it.rect, it.background);
                if (it.text.isEmpty() || it.rect.width() <= 0)
                    return;
                p.save();
                // The painter is scaled from report pixels to the device: the
                // font's points are taken at 96 dots per inch.
                QFont font = it.font;
                // Qt turns points into pixels with the device's resolution, and the painter's
                // scale would enlarge them a second time. On a 288 dpi PDF, 12 points become 4, or
                // 16 units, which the scale of 3 makes 48 units: 12 points on paper. Fonts sized
                // in pixels report a point size of -1 and stay as they are.
                const int dpi = p.device() ? p.device()->logicalDpiY() : 96;
                if (font.pointSizeF() > 0 && dpi > 0)
                    font.setPointSizeF(font.pointSizeF() * kPixelsPerInch / dpi);
                // Clipped at the sides; a line of text may reach below a low label.
                QFontMetricsF fm(font, p.device());
                p.setClipRect(QRectF(it.rect.left(), it.rect.top(), it.rect.width(),
                                     std::max(it.rect.height(), fm.height())));
                p.setFont(font);
                p.setPen(it.colour);
                int flags = it.align;
                if (it.wrap)
                    flags |= Qt::TextWordWrap;
                p.drawText(it.rect, flags, it.text);
                p.restore();
            } else if constexpr (std::is_same_v<T, BoxItem>) {
                p.setBrush(QBrush(it.brush, it.brushStyle));
                if (it.penStyle == Qt::NoPen)
                    p.setPen(Qt::NoPen);
                else
                    p.setPen(QPen(it.pen, 1, it.penStyle));
                p.drawRect(it.rect);
            } else if constexpr (std::is_same_v<T, LineItem>) {
                p.setPen(QPen(it.pen, 1, it.penStyle));
                p.drawLine(it.from, it.to);
            } else {
                if (!it.image.isNull())
                    p.drawImage(it.rect, it.image);
            }
        },
        item);
}

} // namespace

void PaintPage(QPainter& painter, const Report& report, int page)
{
    if (page < 0 || page >= report.PageCount())
        return;
    // A painter hands a pen to its device only when the pen changes, and a
    // PDF writer not yet handed one draws hairlines: the page starts with no
    // pen, so that its first box or line gives the device the pen every
    // later one is stroked with.
    painter.setPen(Qt::NoPen);
    for (const Item& item : report.Pages()[static_cast<size_t>(page)].items)
        PaintItem(painter, item);
}

QImage RenderPage(const Report& report, int page, double scale)
{
    const QSizeF size = report.PageSizePixels() * scale;
    // Rounded up so that a partial last pixel is kept: A4 at scale 1 gives 794 by 1123. The
    // minimum of 1 avoids a null image, on which no painter can start.
    QImage image(std::max(1, static_cast<int>(std::ceil(size.width()))),
                 std::max(1, static_cast<int>(std::ceil(size.height()))), QImage::Format_RGB32);
    // The resolution must follow the scale, because PaintItem divides by it when it sizes fonts;
    // with a fixed one, text would not keep its proportion to the boxes.
    const int dpm = static_cast<int>(std::lround(kPixelsPerInch * scale / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(scale, scale);
    PaintPage(p, report, page);
    return image;
}

namespace {

// The sheet's size is given as it stands, so even a wide one stays Portrait here; Landscape would
// swap its sides. ExactMatch keeps the size from snapping to a similar standard one. The margins
// are zero because item positions already include them.
QPageLayout LayoutOf(const Report& report)
{
    const PageSetup& s = report.Setup();
    QPageSize size(QSizeF(s.widthMm, s.heightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Paints every page on a device whose resolution is `dpi`.
void PaintAll(QPainter& p, QPagedPaintDevice& device, const Report& report, double dpi)
{
    const double scale = dpi / kPixelsPerInch;
    for (int i = 0; i < report.PageCount(); ++i) {
        // Beginning the painter has already opened the first page, so a new one is asked for only
        // between pages.
        if (i > 0)
            device.newPage();
        // Without the save and restore, the scales would multiply from page to page.
        p.save();
        p.scale(scale, scale);
        PaintPage(p, report, i);
        p.restore();
    }
}

} // namespace

bool WritePdf(const Report& report, const std::string& path)
{
    // The PDF is built in memory and the inner block ends before the bytes are used, so the
    // painter, the writer and the buffer are finished by then. A failure inside it returns before
    // the target file is touched.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return false;
        QPdfWriter writer(&buffer);
        // Three device units per report pixel, 288 dpi.
        writer.setResolution(static_cast<int>(kPixelsPerInch) * 3);
        writer.setPageLayout(LayoutOf(report));
        writer.setTitle(report.Title());
        writer.setCreator(QStringLiteral("Zentawin"));
        QPainter p;
        if (!p.begin(&writer))
            return false;
        PaintAll(p, writer, report, writer.resolution());
        if (!p.end())
            return false;
    }
    if (bytes.isEmpty())
        return false;
    return AtomicWriteFile(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QPageLayout PrinterPageLayout(const Report& report)
{
    const PageSetup& s = report.Setup();
    // A sheet wider than high is the printer's paper turned on its side.
    const bool landscape = s.widthMm > s.heightMm;
    // A sheet of 297 by 210 mm becomes 210 by 297 paper in Landscape, which gives a page 297 wide
    // again.
    const QSizeF mm = landscape ? QSizeF(s.heightMm, s.widthMm) : QSizeF(s.widthMm, s.heightMm);
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool PrintReport(const Report& report, QPrinter& printer)
{
    printer.setPageLayout(PrinterPageLayout(report));
    // Puts the origin at the paper's corner instead of the printable area's, since item positions
    // already count the report's margins.
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    PaintAll(p, printer, report, printer.resolution());
    return p.end();
}

} // namespace zw::report
