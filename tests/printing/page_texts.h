#pragma once

// The texts a report draws on its first page, in the order drawn; and what
// of its pages lies outside the page's margins.

#include <string>
#include <variant>
#include <vector>

#include "platform/qt/report.h"

namespace zw::test {

inline std::vector<std::string> PageTexts(const report::Report& rep)
{
    std::vector<std::string> texts;
    if (rep.PageCount() == 0)
        return texts;
    for (const report::Item& item : rep.Pages()[0].items)
        if (const auto* t = std::get_if<report::TextItem>(&item))
            texts.push_back(t->text.toStdString());
    return texts;
}

// The part of a page inside its margins, in report pixels.
inline QRectF PrintableArea(const report::Report& rep)
{
    const report::PageSetup& page = rep.Setup();
    const QSizeF size = rep.PageSizePixels();
    return QRectF(QPointF(report::MmToPixels(page.marginLeftMm), report::MmToPixels(page.marginTopMm)),
                  QPointF(size.width() - report::MmToPixels(page.marginRightMm),
                          size.height() - report::MmToPixels(page.marginBottomMm)));
}

// Every text, box, line and picture of the report that reaches past its
// page's margins (by more than a rounding): its page, kind, text and box.
inline std::vector<std::string> ItemsOutsideMargins(const report::Report& rep)
{
    const QRectF area = PrintableArea(rep).adjusted(-0.01, -0.01, 0.01, 0.01);
    auto inside = [&](const QRectF& r) {
        return r.left() >= area.left() && r.top() >= area.top() && r.right() <= area.right() &&
               r.bottom() <= area.bottom();
    };
    std::vector<std::string> out;
    for (int p = 0; p < rep.PageCount(); ++p) {
        for (const report::Item& item : rep.Pages()[static_cast<size_t>(p)].items) {
            QRectF rect;
            std::string what;
            if (const auto* t = std::get_if<report::TextItem>(&item)) {
                rect = t->rect;
                what = "text \"" + t->text.toStdString() + "\"";
            } else if (const auto* b = std::get_if<report::BoxItem>(&item)) {
                rect = b->rect;
                what = "box";
            } else if (const auto* l = std::get_if<report::LineItem>(&item)) {
                rect = QRectF(l->from, l->to).normalized();
                what = "line";
            } else if (const auto* i = std::get_if<report::ImageItem>(&item)) {
                rect = i->rect;
                what = "picture";
            }
            if (!inside(rect))
                out.push_back("page " + std::to_string(p + 1) + ": " + what + " at " + std::to_string(rect.left()) +
                              "," + std::to_string(rect.top()) + " to " + std::to_string(rect.right()) + "," +
                              std::to_string(rect.bottom()));
        }
    }
    return out;
}

// The framed boxes of the report that lie over one another (by more than
// the half pixel two neighbours' borders share), page by page: the page
// and the two boxes of each pair. Boxes without a frame (the background of
// a line inside its cell) are not counted.
inline std::vector<std::string> BoxesOverOneAnother(const report::Report& rep)
{
    std::vector<std::string> out;
    auto text = [](const QRectF& r) {
        return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    for (int p = 0; p < rep.PageCount(); ++p) {
        std::vector<QRectF> boxes;
        for (const report::Item& item : rep.Pages()[static_cast<size_t>(p)].items)
            if (const auto* b = std::get_if<report::BoxItem>(&item); b && b->penStyle != Qt::NoPen)
                boxes.push_back(b->rect);
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const QRectF both = boxes[i].intersected(boxes[j]);
                if (both.width() > 0.5 && both.height() > 0.5)
                    out.push_back("page " + std::to_string(p + 1) + ": " + text(boxes[i]) + " and " + text(boxes[j]));
            }
    }
    return out;
}

} // namespace zw::test
