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

} // namespace zw::test
