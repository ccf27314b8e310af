#pragma once

// The texts a report draws on its first page, in the order drawn.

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

} // namespace zw::test
