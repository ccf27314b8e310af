#pragma once

// A small placed school for the printing tests: the model, its cell layouts
// and helpers to place rings and name groups.

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "model/cell_layout.h"
#include "model/host.h"
#include "model/model.h"
#include "model/placement.h"
#include "model/school_builder.h"
#include "model/text.h"
#include "printing/weekly_report.h"

namespace zw::test {

// Every font's line is 16 pixels high and each character 8 wide.
class FixedMeasure : public TextMeasure {
public:
    double Height(const FontRecord&) override { return 16; }
    double Width(const FontRecord&, std::string_view text) override { return 8.0 * static_cast<double>(text.size()); }
};

// A language file with a few keys; the others keep their defaults.
class TableHost : public Host {
public:
    std::map<std::string, std::string> texts;
    std::string Translate(std::string_view key, std::string_view utf8Default) override
    {
        const auto it = texts.find(std::string(key));
        return it != texts.end() ? it->second : Host::Translate(key, utf8Default);
    }
};

struct PrintingSchool {
    std::unique_ptr<Model> model = std::make_unique<Model>();
    Model& m = *model;
    SchoolBuilder b;
    CellLayoutGrid layouts;

    explicit PrintingSchool(int days = 5, int periods = 6) : b(m, days, periods)
    {
        AllCellLayoutDefaults(layouts, periods);
        const char* names[MaxDays] = {"LUNES", "MARTES", "MIERCOLES", "JUEVES", "VIERNES", "SABADO", "DOMINGO"};
        for (int d = 0; d < MaxDays; ++d)
            CopyText(m.DayNames[d], names[d]);
        for (int r = 0; r < PeriodRowsPerFrame; ++r) {
            PeriodRow& row = m.PeriodTexts[0][r];
            char start[32];
            std::snprintf(start, sizeof start, "%02d:%02d", 8 + r / 2, r % 2 ? 30 : 0);
            CopyText(row.start, start);
            CopyText(row.duration, r % 2 ? "30" : "60");
            row.startMinutes = (8 + r / 2) * 60 + (r % 2 ? 30 : 0);
            row.durationMinutes = r % 2 ? 30 : 60;
        }
    }

    // A group with its group letter and pupils' description.
    int32_t Group(const char* abrev, const char* letter)
    {
        const int32_t g = b.Group(abrev);
        CopyText(m.Groups[static_cast<size_t>(g)].GRUPO(), kGrupoSize, letter);
        return g;
    }

    // One session of one period of the line, placed at `cell`.
    int32_t Place(int32_t line, int32_t cell, int length = 2)
    {
        const int32_t s = b.Single(line, length);
        PlaceRing(m, s, cell);
        return s;
    }

    // The layout of a view kind's first model with these cell codes.
    CellLayout& Layout(int viewKind, std::initializer_list<const char*> codes)
    {
        CellLayout& l = *LayoutAt(layouts, viewKind, 0);
        int i = 0;
        for (auto& c : l.CellCodes)
            SetCode(c, ".");
        for (const char* c : codes)
            SetCode(l.CellCodes[static_cast<size_t>(i++)], c);
        return l;
    }
};

} // namespace zw::test
