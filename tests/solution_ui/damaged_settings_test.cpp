// A school whose settings file holds values out of every range: the example
// school's own settings file with each numeric field of its records set in
// turn to its extremes, and the data file's own bytes standing as its
// settings file. The school opens with the user told once, naming the
// settings file; every view draws, every timetable report prints a page,
// the school saves and reads back with nothing more to tell. Its weekly
// timetables, printed with damaged layouts (sizes out of range, bytes at
// random), show what their cells' elements say of every session, read back
// from the PDFs. Run under the sanitizers, an overflow or a read outside a
// table is a failure.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "generation/run.h"
#include "model/data_file.h"
#include "model/data_set_files.h"
#include "model/placement.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/dbf_test_util.h"
#include "platform/files.h"
#include "printing/cell_text.h"
#include "printing/pdf_words.h"
#include "printing/print_selection.h"
#include "printing/ui/overview_print.h"
#include "printing/ui/weekly_print.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "shell/settings.h"
#include "solution/editing_fixture.h"
#include "solution/grid_input.h"
#include "solution/grid_layout.h"
#include "solution/cell_painting.h"
#include "solution/ui/timetable_view.h"
#include "tables/rebuild.h"

namespace zw {
namespace {

using test::RecordingHost;

constexpr size_t kLayoutsAt = SettingsHeaderSize;
constexpr int kBlocks = ViewKinds * CellLayoutModels;
constexpr size_t kPeriodRowsAt = 94670, kPeriodRowSize = 56, kPeriodRows = 2 * PeriodRowsPerFrame;
constexpr size_t kScreenFontAt = 110910;

enum class Kind { I32, U8, U16, F32, F64, Face };

size_t SizeOf(Kind k)
{
    switch (k) {
    case Kind::I32:
    case Kind::F32: return 4;
    case Kind::U8: return 1;
    case Kind::U16: return 2;
    case Kind::F64: return 8;
    case Kind::Face: return FontFaceSize;
    }
    return 0;
}

// The values each field is set to: the integers, and for floating fields
// also NaN and an infinity.
struct Extreme {
    const char* name;
    int64_t integer;     // written as the field's low bytes (or converted, for floats)
    double floating;
    bool floatingOnly;
};
const Extreme kExtremes[] = {
    {"0", 0, 0.0, false},
    {"-1", -1, -1.0, false},
    {"INT32_MIN", INT32_MIN, static_cast<double>(INT32_MIN), false},
    {"INT32_MAX", INT32_MAX, static_cast<double>(INT32_MAX), false},
    {"NaN", 0, std::numeric_limits<double>::quiet_NaN(), true},
    {"+inf", 0, std::numeric_limits<double>::infinity(), true},
};

template <typename T>
T Get(const std::string& f, size_t at)
{
    T v{};
    std::memcpy(&v, f.data() + at, sizeof v);
    return v;
}

void Put(std::string& f, size_t at, Kind k, const Extreme& e)
{
    auto raw = [&](auto v) { std::memcpy(f.data() + at, &v, sizeof v); };
    switch (k) {
    case Kind::I32: raw(static_cast<int32_t>(e.integer)); break;
    case Kind::U8: raw(static_cast<uint8_t>(e.integer & 0xFF)); break;
    case Kind::U16: raw(static_cast<uint16_t>(e.integer & 0xFFFF)); break;
    case Kind::F32: raw(static_cast<float>(e.floating)); break;
    case Kind::F64: raw(e.floating); break;
    case Kind::Face: std::memset(f.data() + at, static_cast<int>(e.integer & 0xFF), FontFaceSize); break;
    }
}

bool Between(double v, double lo, double hi) { return v >= lo && v <= hi; }   // false for NaN

// One numeric field: where it lies (in every layout block, or at `at` of
// the file for each of `count` places `stride` apart), its kind, and
// whether the value now standing there (the file patched) is in range.
struct Field {
    std::string name;
    Kind kind;
    bool inEveryBlock;
    size_t at;
    std::function<bool(const std::string& file, size_t at)> inRange;
    size_t count = 1, stride = 0;
};

std::vector<size_t> PlacesOf(const Field& f)
{
    std::vector<size_t> places;
    if (f.inEveryBlock) {
        for (int b = 0; b < kBlocks; ++b)
            places.push_back(kLayoutsAt + static_cast<size_t>(b) * CellLayoutBlockSize + f.at);
    } else {
        for (size_t i = 0; i < f.count; ++i)
            places.push_back(f.at + i * f.stride);
    }
    return places;
}

std::vector<Field> Fields()
{
    std::vector<Field> out;
    auto i32 = [](int32_t lo, int32_t hi) {
        return [=](const std::string& f, size_t at) { return Between(Get<int32_t>(f, at), lo, hi); };
    };
    auto u8 = [](int lo, int hi) {
        return [=](const std::string& f, size_t at) { return Between(Get<uint8_t>(f, at), lo, hi); };
    };
    auto u16 = [](int lo, int hi) {
        return [=](const std::string& f, size_t at) { return Between(Get<uint16_t>(f, at), lo, hi); };
    };
    auto layout = [&](std::string name, Kind kind, size_t at, std::function<bool(const std::string&, size_t)> ok) {
        out.push_back({std::move(name), kind, true, at, std::move(ok)});
    };
    layout("lines", Kind::I32, 0, i32(1, MaxCellLines));
    // The sizes against what the block's page holds inside its margins:
    // the header band and the cell's lines at most half its height, the
    // cell at most its width; a cell line at least MinCellBand each way.
    auto pageRoom = [](const std::string& f, size_t block) {
        CellLayout read;
        ReadCellLayout(std::string_view(f).substr(block, CellLayoutBlockSize), read, ViewTeacher);
        return PageRoomOf(read);
    };
    layout("cell height", Kind::I32, 4, [=](const std::string& f, size_t at) {
        return Between(Get<int32_t>(f, at), MinCellBand, pageRoom(f, at - 4).height / 2 / Get<int32_t>(f, at - 4));
    });
    layout("cell width", Kind::I32, 8, [=](const std::string& f, size_t at) {
        return Between(Get<int32_t>(f, at), MinCellBand, pageRoom(f, at - 8).width);
    });
    layout("header height", Kind::I32, 12, [=](const std::string& f, size_t at) {
        return Between(Get<int32_t>(f, at), 0, pageRoom(f, at - 12).height / 2);
    });
    layout("header width", Kind::I32, 16, i32(0, MaxLayoutCoordinate));
    // Rectangles: each side inside the band, right and bottom not before
    // left and top; a cell element's box inside one line of the cell.
    for (size_t r = 0; r < CellElementSlots + HeaderElementSlots; ++r) {
        const size_t rect = 172 + 16 * r;
        const std::string what = (r < CellElementSlots ? "cell rect " + std::to_string(r)
                                                       : "header rect " + std::to_string(r - CellElementSlots));
        for (size_t side = 0; side < 4; ++side) {
            const bool low = side < 2;
            const size_t partner = rect + 4 * (low ? side + 2 : side - 2);
            layout(what + " side " + std::to_string(side), Kind::I32, rect + 4 * side,
                   [=](const std::string& f, size_t at) {
                       const size_t block = at - (rect + 4 * side);
                       const int32_t v = Get<int32_t>(f, at), p = Get<int32_t>(f, block + partner);
                       const bool sideOk = low ? v >= 0 && v <= std::min(MaxLayoutCoordinate, p)
                                               : v >= std::max(0, p) && v <= MaxLayoutCoordinate;
                       return sideOk && (r >= CellElementSlots || (Get<int32_t>(f, block + rect + 8) <= Get<int32_t>(f, block + 8) &&
                                                                   Get<int32_t>(f, block + rect + 12) <= Get<int32_t>(f, block + 4)));
                   });
        }
    }
    layout("first period", Kind::I32, 652, [](const std::string& f, size_t at) {
        return Between(Get<int32_t>(f, at), 1, std::min(MaxPeriods, Get<int32_t>(f, at + 4)));
    });
    layout("last period", Kind::I32, 656, [](const std::string& f, size_t at) {
        return Between(Get<int32_t>(f, at), Get<int32_t>(f, at - 4), MaxPeriods);
    });
    const char* options[] = {"draw lines", "draft", "colours", "add list", "add comments",
                             "one per sheet", "fit height", "accumulate", "repeat", "hide hours"};
    for (size_t i = 0; i < 10; ++i)
        layout(options[i], Kind::U8, 660 + i, u8(0, i == 2 ? 3 : 1));
    layout("selected layer", Kind::I32, 672, i32(0, TimeFrames - 1));
    layout("paper index", Kind::I32, 676, i32(0, PaperSizeCount - 1));
    layout("orientation", Kind::I32, 680, i32(0, 1));
    for (size_t i = 0; i < 2; ++i)
        layout(i == 0 ? "paper width" : "paper height", Kind::F32, 684 + 4 * i, [](const std::string& f, size_t at) {
            return Between(Get<float>(f, at), MinPaperMm, MaxPaperMm);
        });
    layout("columns", Kind::I32, 692, i32(1, MaxPageColumns));
    const char* margins[] = {"top margin", "left margin", "bottom margin", "right margin"};
    for (size_t i = 0; i < 4; ++i) {
        // Top and bottom against the paper's height, left and right its width.
        const size_t side = i % 2 == 0 ? 688 : 684, at = 696 + 4 * i;
        layout(margins[i], Kind::F32, at, [=](const std::string& f, size_t here) {
            return Between(Get<float>(f, here), 0, Get<float>(f, here - at + side) / 2 - 1);
        });
    }
    layout("selected resource", Kind::I32, 796, i32(-1, 999));
    layout("selected day", Kind::I32, 800, i32(0, MaxDays - 1));
    layout("selected slot", Kind::I32, 804, i32(0, PeriodRowsPerFrame - 1));
    layout("selected session", Kind::I32, 808, [](const std::string& f, size_t at) {
        const int32_t v = Get<int32_t>(f, at);
        return v == -11 || Between(v, -1, MaxSessions - 1);
    });
    // The 34 fonts: a font whose colour is 0 is not applied, and tells
    // nothing whatever it holds.
    auto font = [](std::function<bool(const std::string&, size_t)> ok, size_t offset, bool always) {
        return [=](const std::string& f, size_t at) {
            return (!always && Get<uint32_t>(f, at - offset) == 0) || ok(f, at);
        };
    };
    auto colourOk = [](const std::string& f, size_t at) {
        const uint32_t c = Get<uint32_t>(f, at);
        return (c >> 24) == 0 || ((c & 0xFFFFFF00u) == 0x80000000u && (c & 0xFF) <= 30);
    };
    auto sizeOk = [](const std::string& f, size_t at) { return Between(Get<int32_t>(f, at), 1, 400); };
    auto styleOk = [](const std::string& f, size_t at) { return Get<uint8_t>(f, at) <= 15; };
    auto faceOk = [](const std::string& f, size_t at) {
        const std::string face(f.data() + at, strnlen(f.data() + at, FontFaceSize - 1));
        return !face.empty() && std::all_of(face.begin(), face.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
        });
    };
    for (size_t k = 0; k < CellLayoutFonts; ++k) {
        const size_t at = CellLayoutImageSize + k * SavedFontSize;
        const std::string what = "font " + std::to_string(k);
        layout(what + " colour", Kind::I32, at, font(colourOk, 0, false));
        layout(what + " face", Kind::Face, at + 4, font(faceOk, 4, false));
        layout(what + " size", Kind::I32, at + 56, font(sizeOk, 56, false));
        layout(what + " style", Kind::U8, at + 60, font(styleOk, 60, false));
    }

    // The rest of the file.
    auto file = [&](std::string name, Kind kind, size_t at, std::function<bool(const std::string&, size_t)> ok,
                    size_t count = 1, size_t stride = 0) {
        out.push_back({std::move(name), kind, false, at, std::move(ok), count, stride});
    };
    file("backup minutes", Kind::F64, 94236,
         [](const std::string& f, size_t at) { return Between(Get<double>(f, at), 1.0, 100000.0); });
    file("days", Kind::U16, 94244, u16(1, MaxDays));
    file("periods", Kind::U16, 94246, u16(1, MaxPeriods));
    file("breaks", Kind::U16, 94248, u16(0, MaxPeriods), 6, 2);
    file("most hours", Kind::U16, 94260, u16(0, MaxPeriods));
    file("fewest hours", Kind::U16, 94262, u16(0, MaxPeriods));
    file("current models", Kind::U16, 94264, u16(0, CellLayoutModels - 1), 6, 2);
    file("period starts", Kind::I32, kPeriodRowsAt + 48, i32(0, 99 * 60 + 99), kPeriodRows, kPeriodRowSize);
    file("period lengths", Kind::I32, kPeriodRowsAt + 52, i32(0, 999999999), kPeriodRows, kPeriodRowSize);
    file("screen font colour", Kind::I32, kScreenFontAt, font(colourOk, 0, true));
    file("screen font face", Kind::Face, kScreenFontAt + 4, font(faceOk, 4, true));
    file("screen font size", Kind::I32, kScreenFontAt + 56, font(sizeOk, 56, true));
    file("screen font style", Kind::U8, kScreenFontAt + 60, font(styleOk, 60, true));
    file("reorganize", Kind::U16, 110974, u16(0, 1));
    // Panel sizes, splitters and weights: any 16-bit value is theirs.
    file("panels and splitters", Kind::U16, 110976, u16(0, 65535), 5, 2);
    file("weights", Kind::U16, 110986, u16(0, 65535), GenerationWeightCount, 2);
    file("sync", Kind::U16, 110996, u16(0, 1));
    return out;
}

int PlacedSessions(const Model& m)
{
    int placed = 0;
    for (int32_t i = 0; i <= m.LastSession; ++i)
        placed += IsRealMember(m.Sessions[static_cast<size_t>(i)]) && m.Sessions[static_cast<size_t>(i)].cell >= 0;
    return placed;
}

bool IsFloating(Kind k) { return k == Kind::F32 || k == Kind::F64; }

// The seeds a test of damaged layouts runs: `suite`, or as many as
// ZW_LAYOUT_SEEDS says (the bench's run).
int Seeds(int suite)
{
    const char* wanted = std::getenv("ZW_LAYOUT_SEEDS");
    const int n = wanted ? std::atoi(wanted) : 0;
    return n > 0 ? n : suite;
}

// A text of the model (Windows-1252) without its blanks at either end,
// in UTF-8 as pdftotext reads texts back.
std::string Trimmed(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return Cp1252ToUtf8(text);
}

// Whether a word pdftotext read shows `word`: it holds it (the elements
// of a cell may read back as one word), or it is `word` cut to its box,
// a stem of it ended with an ellipsis.
bool Shows(const std::string& printed, const std::string& word)
{
    const std::string ellipsis = "\u2026";
    const bool cut = printed.size() > ellipsis.size() && printed.ends_with(ellipsis);
    const std::string stem = cut ? printed.substr(0, printed.size() - ellipsis.size()) : printed;
    return stem.find(word) != std::string::npos || (cut && word.starts_with(stem));
}

// The example school with a solution, saved once with its settings file
// into a folder of its own; each case copies it.
class DamagedSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing::QtApp();
        base_ = std::make_unique<dbf::testing::TempDir>();
        const std::string source = std::string(ZW_SOURCE_DIR) + "/data/example/";
        std::filesystem::copy_file(source + "ejemplo.dat", base_->File("ejemplo.dat"));
        std::filesystem::copy_file(source + "ejemplo.CFG", base_->File("ejemplo.CFG"));
        RecordingHost host;
        std::unique_ptr<Program> p = Open(base_->path(), base_->File("ejemplo.dat"), host);
        ASSERT_TRUE(p);
        // The example holds no placed session: its solution is made here.
        if (PlacedSessions(p->model) == 0) {
            ASSERT_EQ(GenerateUnattended(p->model, 1), 1);
        }
        placed_ = PlacedSessions(p->model);
        ASSERT_GT(placed_, 0);
        ASSERT_EQ(SaveDataFile(p->model, base_->File("ejemplo.dat")), 1);
        EXPECT_EQ(host.messages, std::vector<std::string>{});
        p->model.host = &Host::Null();
    }
    static void TearDownTestSuite() { base_.reset(); }

    // A program as it starts that reads the school at `path` as the open
    // command does, telling `host`.
    static std::unique_ptr<Program> Open(const std::string& start, const std::string& path, RecordingHost& host)
    {
        auto p = std::make_unique<Program>(start);
        if (AllocateModel(p->model) != 1)
            return nullptr;
        p->model.host = &host;
        SharedSettingsDefaults(p->model, p->settings);
        if (!RebuildWorkTables(p->dm) || Leer(p->model, path) != 1)
            return nullptr;
        return p;
    }

    static std::string ExampleSettings() { return *ReadWholeFile(base_->File("ejemplo.CFG")); }
    static std::string ExampleData() { return *ReadWholeFile(base_->File("ejemplo.dat")); }

    // Every view of the solution laid out and drawn as its window paints it.
    static void DrawEveryView(Program& p)
    {
        SolutionEditor editor(p.model);
        GridSelection sel;
        TimetableViewEvents events;
        for (int kind = ViewTeacher; kind <= ViewAllRooms; ++kind) {
            SCOPED_TRACE("view " + std::to_string(kind));
            CellLayout* layout = p.settings.CurrentLayout(kind);
            ASSERT_NE(layout, nullptr);
            const std::vector<int32_t> rows = OverviewRows(ViewResources(p.model, kind));
            ASSERT_FALSE(rows.empty());
            TimetableGrid view(editor, sel, events);
            view.resize(640, 400);
            view.SetView(kind, layout, rows.front(), rows);
            const QImage picture = view.grab().toImage();
            EXPECT_FALSE(picture.isNull());
        }
    }

    // One page of each timetable report: the weekly timetables of the first
    // teacher, group and room by the unattended road, the overviews of one
    // row each, written as PDF files.
    static void PrintEveryReport(Program& p, const dbf::testing::TempDir& dir)
    {
        PrintState state;
        PrintContext ctx{p.model, p.settings, p.app, state};
        for (int kind = ViewTeacher; kind <= ViewAllRooms; ++kind) {
            SCOPED_TRACE("report " + std::to_string(kind));
            const std::vector<int32_t> rows = OverviewRows(ViewResources(p.model, kind));
            ASSERT_FALSE(rows.empty());
            const std::string pdf = dir.File("view" + std::to_string(kind) + ".pdf");
            if (IsSingleView(kind)) {
                const std::string abbreviation(
                    TextOf(ViewResources(p.model, kind)[static_cast<size_t>(rows.front())].ABREV));
                EXPECT_TRUE(PrintTimetablesOfKind(ctx, kind, "," + abbreviation + ",", pdf));
            } else {
                OverviewPrintSelection selection;
                const std::unique_ptr<report::Report> rep =
                    MakeFormHorarios(ctx, kind, *p.settings.CurrentLayout(kind), {rows.front()}, selection);
                ASSERT_TRUE(rep);
                ASSERT_GE(rep->PageCount(), 1);
                EXPECT_FALSE(report::RenderPage(*rep, 0, 0.25).isNull());
                EXPECT_TRUE(report::WritePdf(*rep, pdf));
            }
            EXPECT_TRUE(std::filesystem::exists(pdf));
        }
    }

    // What the user is told of a settings file whose values are out of
    // their ranges, and of one that is not a settings file, after its name.
    static constexpr const char* kOutOfRange = " no se pueden usar";
    static constexpr const char* kNotSettings = " no es un archivo de configuración";

    // The school with `settings` as its settings file: opened with the user
    // told once (naming the file whole, followed by `told`) or, `told`
    // null, not at all; drawn, printed, saved, and read back with nothing
    // more to tell and the settings as they were saved.
    static void OpenDrawPrintSaveReadBack(const std::string& settings, const char* told)
    {
        dbf::testing::TempDir dir;
        const std::string data = dir.File("escuela.dat"), cfg = dir.File("escuela.CFG");
        ASSERT_TRUE(AtomicWriteFile(data, ExampleData()));
        ASSERT_TRUE(AtomicWriteFile(cfg, settings));
        RecordingHost host;
        std::unique_ptr<Program> p = Open(dir.path(), data, host);
        ASSERT_TRUE(p);
        if (told) {
            ASSERT_EQ(host.messages.size(), 1u) << ::testing::PrintToString(host.messages);
            EXPECT_NE(host.messages[0].find(Utf8ToCp1252(cfg + told)), std::string::npos)
                << host.messages[0];
        } else {
            EXPECT_EQ(host.messages, std::vector<std::string>{});
        }
        host.messages.clear();
        DrawEveryView(*p);
        PrintEveryReport(*p, dir);
        ASSERT_EQ(SaveDataFile(p->model, data), 1);
        // A file of another kind is kept under an aside name first, named.
        if (told && std::string(told) == kNotSettings) {
            ASSERT_EQ(host.messages.size(), 1u) << ::testing::PrintToString(host.messages);
            EXPECT_NE(host.messages[0].find("se ha apartado"), std::string::npos) << host.messages[0];
        } else {
            EXPECT_EQ(host.messages, std::vector<std::string>{});
        }
        const std::string saved = SettingsImage(p->model, p->settings, p->app, DataSettings);
        EXPECT_EQ(*ReadWholeFile(cfg), saved);
        p->model.host = &Host::Null();
        p.reset();

        RecordingHost again;
        std::unique_ptr<Program> back = Open(dir.path(), data, again);
        ASSERT_TRUE(back);
        EXPECT_EQ(again.messages, std::vector<std::string>{});
        EXPECT_EQ(SettingsImage(back->model, back->settings, back->app, DataSettings), saved);
        DrawEveryView(*back);
        back->model.host = &Host::Null();
    }

    // What the elements of a layout say of the sessions in the weekly
    // timetables of `kind`: for every timetable, every cell of the periods
    // it prints that holds a session of its resource, and every session
    // there, the abbreviation (a subject's, a teacher's, a group's, a
    // room's) each element of the layout shows; an element in use whose
    // box the designer could not make is a failure. A word counts once a cell: identical lines print once.
    // What the layout leaves out is left out here too: periods it does not
    // print, and the periods after a lesson's first where it does not repeat
    // lessons.
    static std::map<std::string, int> WhatTheElementsSay(const Model& m, int kind, const CellLayout& layout)
    {
        const ResourceTable& table = ViewTable(m, kind);
        const PeriodRange shown = PrintedPeriods(layout, m.Periods);
        std::map<std::string, int> out;
        for (int32_t r = 0; r < table.Count; ++r) {
            const TimetableView view{kind, r, &layout};
            std::map<int, std::set<std::string>> cells;
            for (int32_t i = 0; i <= m.LastSession; ++i) {
                const Session& session = m.Sessions[static_cast<size_t>(i)];
                if (!IsRealMember(session) || session.cell < 0 || !SessionConcerns(m, session, table.Kind(), r))
                    continue;
                const int day = session.cell / (m.Periods * 2), half = session.cell % (m.Periods * 2);
                if (half / 2 + 1 < shown.first || half / 2 + 1 > shown.last)
                    continue;
                for (int e = 0; e < CellElementSlots; ++e) {
                    const CellElement element = ElementOfCode(layout.CellCodes[static_cast<size_t>(e)]);
                    const LayoutRect& box = layout.CellRects[static_cast<size_t>(e)];
                    if (element != CellElement::As4 && element != CellElement::Pr4 && element != CellElement::Gr &&
                        element != CellElement::Au4)
                        continue;
                    // An element prints from a box the designer makes, or
                    // the reader failed it.
                    if (!CellBoxFits(layout, box)) {
                        ADD_FAILURE() << "slot " << e << " of view " << kind << " in use with a box of "
                                      << box.left << "," << box.top << "," << box.right << "," << box.bottom;
                        continue;
                    }
                    const std::optional<std::string> text =
                        ElementText(element, CellContext(m, view, i, day, half, 0, layout.LineCount));
                    if (const std::string t = Trimmed(text.value_or("")); !t.empty())
                        cells[session.cell].insert(t);
                }
            }
            // A lesson of several periods prints once, at its first,
            // unless the layout repeats it in every cell.
            const int step = m.MediasHoras ? 1 : 2, day = m.Periods * 2;
            for (const auto& [cell, words] : cells) {
                const auto before = cells.find(cell - step);
                if (!layout.RepeatInEveryCell && before != cells.end() && before->first / day == cell / day &&
                    before->second == words)
                    continue;
                for (const std::string& w : words)
                    ++out[w];
            }
        }
        return out;
    }

    // Of `expected`, each word the pages print fewer times than it says,
    // with both counts (a printed word counts as Shows says).
    static std::vector<std::string> ShownFewerTimes(const std::map<std::string, int>& expected,
                                                    const std::vector<test::PdfPage>& pages)
    {
        std::vector<std::string> out;
        for (const auto& [word, times] : expected) {
            int printed = 0;
            for (const test::PdfPage& page : pages)
                for (const test::PdfWord& w : page.words)
                    printed += Shows(w.text, word);
            if (printed < times)
                out.push_back(word + ": " + std::to_string(printed) + " of " + std::to_string(times));
        }
        return out;
    }

    // For the weekly timetables of every teacher, of every group and of
    // every room (one map each), how many times each word holding an
    // abbreviation of a subject, a teacher or a group is printed (a page's
    // header names its resource, a cell its sessions). Every view shows
    // what its layout's elements say of each session (WhatTheElementsSay).
    // The school is opened with `settings` as its settings file (none: no
    // file), the user told as OpenDrawPrintSaveReadBack says, or, with
    // `told` kEitherWay, at most once.
    static constexpr const char* kEitherWay = "";
    using Printed = std::vector<std::map<std::string, int>>;
    static Printed SessionsPrinted(const std::optional<std::string>& settings, const char* told,
                                   int* wordsSaid = nullptr)
    {
        dbf::testing::TempDir dir;
        const std::string data = dir.File("escuela.dat"), cfg = dir.File("escuela.CFG");
        EXPECT_TRUE(AtomicWriteFile(data, ExampleData()));
        if (settings) {
            EXPECT_TRUE(AtomicWriteFile(cfg, *settings));
        }
        RecordingHost host;
        std::unique_ptr<Program> p = Open(dir.path(), data, host);
        if (!p) {
            ADD_FAILURE() << "the school does not open";
            return {};
        }
        if (told == kEitherWay) {
            EXPECT_LE(host.messages.size(), 1u) << ::testing::PrintToString(host.messages);
            for (const std::string& message : host.messages)
                EXPECT_NE(message.find(Utf8ToCp1252(cfg)), std::string::npos) << message;
        } else if (told) {
            EXPECT_EQ(host.messages.size(), 1u) << ::testing::PrintToString(host.messages);
            EXPECT_TRUE(!host.messages.empty() && host.messages[0].find(Utf8ToCp1252(cfg + told)) != std::string::npos)
                << ::testing::PrintToString(host.messages);
        } else {
            EXPECT_EQ(host.messages, std::vector<std::string>{});
        }
        std::set<std::string> abbreviations;
        auto add = [&](std::string_view text) {
            const std::string a = Trimmed(text);
            if (!a.empty() && a.find(' ') == std::string::npos)
                abbreviations.insert(a);
        };
        for (int32_t i = 0; i < SubjectNamesInUse(p->model); ++i)
            add(TextOf(p->model.SubjectNames[static_cast<size_t>(i)].ABREV));
        for (const ResourceTable* table : {&p->model.Teachers, &p->model.Groups})
            for (int32_t i = 0; i < table->Count; ++i)
                add(TextOf((*table)[static_cast<size_t>(i)].ABREV));
        PrintState state;
        PrintContext ctx{p->model, p->settings, p->app, state};
        Printed out;
        for (int kind = ViewTeacher; kind <= ViewRoom; ++kind) {
            SCOPED_TRACE("view " + std::to_string(kind));
            const std::string pdf = dir.File("horarios" + std::to_string(kind) + ".pdf");
            EXPECT_TRUE(PrintTimetablesOfKind(ctx, kind, "", pdf));
            std::map<std::string, int>& counts = out.emplace_back();
            const std::vector<test::PdfPage> pages = test::PdfWords(pdf);
            EXPECT_FALSE(pages.empty());
            const std::map<std::string, int> said = WhatTheElementsSay(p->model, kind, *p->settings.CurrentLayout(kind));
            EXPECT_EQ(ShownFewerTimes(said, pages), std::vector<std::string>{});
            if (wordsSaid)
                for (const auto& [word, times] : said)
                    *wordsSaid += times;
            for (const test::PdfPage& page : pages)
                for (const test::PdfWord& w : page.words)
                    if (std::any_of(abbreviations.begin(), abbreviations.end(),
                                    [&](const std::string& a) { return Shows(w.text, a); }))
                        ++counts[w.text];
        }
        p->model.host = &Host::Null();
        return out;
    }

    static std::unique_ptr<dbf::testing::TempDir> base_;
    static int placed_;                   // sessions placed in the example
};

std::unique_ptr<dbf::testing::TempDir> DamagedSettings::base_;
int DamagedSettings::placed_ = 0;

// The example's own settings file is whole: nothing is told.
TEST_F(DamagedSettings, TheExamplesOwnSettingsTellNothing)
{
    OpenDrawPrintSaveReadBack(ExampleSettings(), nullptr);
}

// The data file's bytes stand as its settings file (a copy of the data
// file under the settings file's name): they are no settings file, and the
// user is told so.
TEST_F(DamagedSettings, TheDataFilesBytesAsItsSettingsFile)
{
    OpenDrawPrintSaveReadBack(ExampleData(), kNotSettings);
}

// Each numeric field of each record set in turn to its extremes. For each
// field and value, set in the field of every record at once: told exactly
// when a value is out of its range; everything else read as the file holds
// it; what was read tells nothing once written and read again; every view
// lays out and draws. Then, for each value, every field at once: opened,
// drawn, printed, saved and read back.
TEST_F(DamagedSettings, EveryFieldAtItsExtremes)
{
    const std::string good = ExampleSettings();
    RecordingHost host;
    std::unique_ptr<Program> school = Open(base_->path(), base_->File("ejemplo.dat"), host);
    ASSERT_TRUE(school);
    ASSERT_EQ(host.messages, std::vector<std::string>{});
    const CellLayoutGrid schoolLayouts = school->settings.CellLayouts;
    const auto schoolModels = school->settings.CellLayoutModel;

    auto scratch = std::make_unique<Program>(base_->path());
    const auto read = [&](const std::string& image, bool& told) {
        told = false;
        EXPECT_EQ(LoadDataSettingsImage(image, scratch->model, scratch->settings, scratch->app, &told),
                  SettingsLoad::Read);
        return SettingsImage(scratch->model, scratch->settings, scratch->app, DataSettings);
    };
    bool told = false;
    const std::string goodRead = read(good, told);
    ASSERT_FALSE(told);

    const std::vector<Field> fields = Fields();
    for (const Extreme& e : kExtremes) {
        std::string all = good;
        for (const Field& f : fields) {
            if (e.floatingOnly && !IsFloating(f.kind))
                continue;
            SCOPED_TRACE(f.name + " = " + e.name);
            std::string patched = good;
            bool outOfRange = false;
            for (size_t at : PlacesOf(f)) {
                Put(patched, at, f.kind, e);
                Put(all, at, f.kind, e);
            }
            for (size_t at : PlacesOf(f))
                outOfRange = outOfRange || !f.inRange(patched, at);
            const std::string once = read(patched, told);
            EXPECT_EQ(told, outOfRange);
            // The rest of the file is read as it holds it; a value in range
            // stands as written (a font not applied stays the default), one
            // out of range and the fields it bounds (the last period, a
            // rectangle's other side, the margins) take their fallbacks.
            const std::string rest = once.substr(kLayoutsAt + kBlocks * CellLayoutBlockSize);
            std::string expected = goodRead;
            for (size_t at : PlacesOf(f)) {
                const size_t n = f.kind == Kind::Face ? FontFaceSize - 1 : SizeOf(f.kind);
                if (once.compare(at, n, patched, at, n) == 0)
                    expected.replace(at, n, patched, at, n);
            }
            if (!outOfRange)
                EXPECT_TRUE(once == expected);
            else if (f.inEveryBlock)
                EXPECT_TRUE(rest == expected.substr(kLayoutsAt + kBlocks * CellLayoutBlockSize));
            else {
                for (size_t at : PlacesOf(f))
                    expected.replace(at, SizeOf(f.kind), once, at, SizeOf(f.kind));
                EXPECT_TRUE(once == expected);
            }
            // Bounded once, the values tell nothing when read again.
            read(once, told);
            EXPECT_FALSE(told);
            // Every view of the school lays out and draws with them.
            school->settings.CellLayouts = scratch->settings.CellLayouts;
            school->settings.CellLayoutModel = scratch->settings.CellLayoutModel;
            FixedGridMeasure measure;
            for (int kind = ViewTeacher; kind <= ViewAllRooms; ++kind) {
                TimetableViewState view;
                view.ViewKind = kind;
                view.CurrentLayout = school->settings.CurrentLayout(kind);
                view.OverviewRowList = OverviewRows(ViewResources(school->model, kind));
                view.ResourceIndex = view.OverviewRowList.front();
                GridGeometry g;
                LayoutSolutionGrid(school->model, view, g, measure);
                DisplayList list;
                BuildTimetableDisplayList(school->model, view, g, list, 0, 1);
                EXPECT_FALSE(list.empty());
            }
        }
        SCOPED_TRACE(std::string("every field = ") + e.name);
        OpenDrawPrintSaveReadBack(all, kOutOfRange);
    }
    school->settings.CellLayouts = schoolLayouts;
    school->settings.CellLayoutModel = schoolModels;
    school->model.host = &Host::Null();
}

// The school printed with each damaged settings file shows every word of
// its timetables that it shows with the defaults (its own settings file
// holds them), counted from the PDFs' text, and the user is told once: its data file's
// bytes as its settings file (against no settings file at all), a
// teachers' header band of 44,624 and of 10,000 pixels, a groups' cell
// width of 51,068, an element's box inverted, an unknown element code, each
// in every model of its view.
TEST_F(DamagedSettings, EachDamagedFilePrintsWhatTheDefaultsPrint)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    int said = 0;
    const Printed none = SessionsPrinted(std::nullopt, nullptr, &said);
    ASSERT_EQ(none.size(), 3u);
    // A word at least for every session placed.
    EXPECT_GE(said, placed_);
    // The teachers' and the groups' timetables are printed.
    EXPECT_FALSE(none[0].empty());
    EXPECT_FALSE(none[1].empty());
    EXPECT_EQ(SessionsPrinted(ExampleData(), kNotSettings), none);
    const Printed own = SessionsPrinted(ExampleSettings(), nullptr);
    EXPECT_EQ(own, none);

    // The layout blocks of a model in stored order: group, all groups,
    // teacher, all teachers, room, all rooms.
    struct Case {
        const char* what;
        size_t block;                   // of model 0
        size_t at;
        int32_t value;
    } cases[] = {
        {"teachers' header band of 44624", 2, 12, 44624},
        {"teachers' header band of 10000", 2, 12, 10000},
        {"groups' cell width of 51068", 0, 8, 51068},
        // An element's box read inverted: the teachers' subject with its
        // bottom at -1, the groups' teacher with its right at -1.
        {"teachers' subject with its bottom at -1", 2, 172 + 12, -1},
        {"groups' teacher with its right at -1", 0, 172 + 16 + 8, -1},
        // The teachers' group code "Gr" read as "G".
        {"teachers' group code read as G", 2, 20 + 2 * ElementCodeSize, 'G'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string f = ExampleSettings();
        for (int model = 0; model < CellLayoutModels; ++model) {
            const size_t block = static_cast<size_t>(model * ViewKinds) + c.block;
            std::memcpy(f.data() + kLayoutsAt + block * CellLayoutBlockSize + c.at, &c.value, sizeof c.value);
        }
        EXPECT_EQ(SessionsPrinted(f, kOutOfRange), own);
    }

    // The user's room in a teacher cell's slot the defaults leave free, on
    // a cell widened for it, its box reaching far below the line: the room
    // prints in every teacher cell beside what the defaults print, and the
    // user is told once.
    std::string f = ExampleSettings();
    for (int model = 0; model < CellLayoutModels; ++model) {
        const size_t block = kLayoutsAt + static_cast<size_t>(model * ViewKinds + 2) * CellLayoutBlockSize;
        int32_t cellWidth = 0;
        std::memcpy(&cellWidth, f.data() + block + 8, sizeof cellWidth);
        const int32_t box[4] = {cellWidth, 4, cellWidth + 56, MaxLayoutCoordinate + 1};
        const int32_t wider = cellWidth + 60;
        std::memcpy(f.data() + block + 8, &wider, sizeof wider);
        std::memcpy(f.data() + block + 20 + ElementCodeSize, "Au4\0", 5);
        std::memcpy(f.data() + block + 172 + 16, box, sizeof box);
    }
    const Printed withRooms = SessionsPrinted(f, kOutOfRange);
    ASSERT_EQ(withRooms.size(), 3u);
    EXPECT_EQ(withRooms[1], own[1]);
    EXPECT_EQ(withRooms[2], own[2]);
}

// The layouts the teachers', groups' and rooms' timetables print with,
// 3% of the bytes of each (image and fonts) random, four times over (the
// bench's count in ZW_LAYOUT_SEEDS when set): the
// user is told at most once, and every view shows what its layout's
// elements say of each session.
TEST_F(DamagedSettings, LayoutsWithRandomBytesShowWhatTheirElementsSay)
{
    if (!test::CanReadPdfs())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    RecordingHost host;
    std::unique_ptr<Program> school = Open(base_->path(), base_->File("ejemplo.dat"), host);
    ASSERT_TRUE(school);
    // The blocks of a model in stored order: group, all groups, teacher,
    // all teachers, room, all rooms.
    const std::pair<int, size_t> views[] = {{ViewTeacher, 2}, {ViewGroup, 0}, {ViewRoom, 4}};
    for (int seed = 1; seed <= Seeds(4); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(static_cast<uint32_t>(seed));
        std::string f = ExampleSettings();
        for (const auto& [view, position] : views) {
            const size_t block = static_cast<size_t>(school->settings.CellLayoutModel[static_cast<size_t>(view - 1)]) *
                                     ViewKinds + position;
            std::vector<size_t> bytes(CellLayoutBlockSize);
            std::iota(bytes.begin(), bytes.end(), kLayoutsAt + block * CellLayoutBlockSize);
            std::shuffle(bytes.begin(), bytes.end(), random);
            bytes.resize(CellLayoutBlockSize * 3 / 100);
            for (size_t at : bytes)
                f[at] = static_cast<char>(random() & 0xFF);
        }
        SessionsPrinted(f, kEitherWay);
    }
    school->model.host = &Host::Null();
}

} // namespace
} // namespace zw
