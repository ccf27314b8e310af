#pragma once

// The words of a PDF with their boxes, as pdftotext -bbox (poppler-utils)
// reads them back: a page's size and each word's box in points. pdftotext
// leaves out what lies beyond the page's edges, so a word that is read is
// on its page; its box tells how far inside.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dbf_test_util.h"

namespace zw::test {

struct PdfWord {
    std::string text;                     // UTF-8
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct PdfPage {
    double width = 0, height = 0;
    std::vector<PdfWord> words;
};

namespace detail {

inline double Attribute(const std::string& line, const std::string& name)
{
    const size_t at = line.find(" " + name + "=\"");
    return at == std::string::npos ? 0 : std::stod(line.substr(at + name.size() + 3));
}

} // namespace detail

// Whether pdftotext is there to read PDFs back.
inline bool CanReadPdfs()
{
    return !dbf::testing::RunCapture("command -v pdftotext").empty();
}

// The pages of the PDF at `path`; empty when it could not be read.
inline std::vector<PdfPage> PdfWords(const std::string& path)
{
    int status = 0;
    const std::string out = dbf::testing::RunCapture("pdftotext -bbox -enc UTF-8 '" + path + "' -", &status);
    std::vector<PdfPage> pages;
    if (status != 0)
        return pages;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        start = end + 1;
        if (line.find("<page ") != std::string::npos) {
            pages.push_back({detail::Attribute(line, "width"), detail::Attribute(line, "height"), {}});
        } else if (const size_t w = line.find("<word "); w != std::string::npos && !pages.empty()) {
            const size_t open = line.find('>', w), close = line.find("</word>");
            if (open == std::string::npos || close == std::string::npos || close < open)
                continue;
            PdfWord word;
            word.text = line.substr(open + 1, close - open - 1);
            word.xMin = detail::Attribute(line, "xMin");
            word.yMin = detail::Attribute(line, "yMin");
            word.xMax = detail::Attribute(line, "xMax");
            word.yMax = detail::Attribute(line, "yMax");
            pages.back().words.push_back(std::move(word));
        }
    }
    return pages;
}

// The words of the pages that lie over one another (their boxes sharing
// more than half a point each way): the page and the two words of each
// pair.
inline std::vector<std::string> WordsOverOneAnother(const std::vector<PdfPage>& pages)
{
    std::vector<std::string> out;
    for (size_t p = 0; p < pages.size(); ++p) {
        std::vector<PdfWord> words = pages[p].words;
        std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) { return a.yMin < b.yMin; });
        for (size_t i = 0; i < words.size(); ++i)
            for (size_t j = i + 1; j < words.size() && words[j].yMin < words[i].yMax - 0.5; ++j) {
                const PdfWord& a = words[i];
                const PdfWord& b = words[j];
                if (std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin) > 0.5 &&
                    std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin) > 0.5)
                    out.push_back("page " + std::to_string(p + 1) + ": \"" + a.text + "\" and \"" + b.text + "\"");
            }
    }
    return out;
}

// Millimetres as PDF points.
inline double MmToPoints(double mm)
{
    return mm / 25.4 * 72.0;
}

} // namespace zw::test
