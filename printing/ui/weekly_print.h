#pragma once

// The two roads of the weekly timetable print: the interactive one that
// asks for the print options and previews the report, and the unattended
// one that writes the PDF of the timetables of one kind to a file (the
// e-mail sender's).

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "model/model.h"
#include "platform/qt/report.h"
#include "printing/print_selection.h"
#include "printing/weekly_report.h"

class QWidget;

namespace zw {

class DataMod;
class Host;
class Language;
struct AppState;
struct Settings;

// What the print reads of the program and of the current solution window.
struct PrintContext {
    Model& m;
    Settings& settings;
    AppState& app;
    PrintState& state;
    DataMod* tables = nullptr;            // null: the model's own record order
    const Language* language = nullptr;   // null: the Spanish texts
    // The solution window: the kind of its single timetable page (1 teacher,
    // 2 group, 3 room, 0 another page), the abbreviation of the current
    // teacher, group and room, and its "Ver Marcos" boxes.
    int activePage = 0;
    std::array<std::string, 3> currentAbbreviation{};
    std::array<bool, TimeFrames> teacherFrames = {true, true};
    std::array<bool, TimeFrames> roomFrames = {true, true};
    std::string centreName{};
    Host* host = nullptr;                 // the print dialog's messages; null: none shown
};

// The report layer's font of a font record (its colour is apart).
QFont ReportFontOf(const FontRecord& font);

// A label or a shape of a timetable report as a report item.
report::TextItem ReportTextItem(const ReportLabel& label);
report::BoxItem ReportBoxItem(const ReportShape& shape);
// The paper and margins of a layout as a report's page, in `columns`
// columns.
report::PageSetup ReportPageOf(const CellLayout& layout, int columns);
// The timetable logos "logo1" to "logo4" of the start folder (".jpg",
// else ".bmp"); a missing or damaged file gives a null picture.
std::array<QImage, 4> LoadTimetableLogos(const AppState& app);

// Text measurement with the report layer's fonts.
class QtTextMeasure : public TextMeasure {
public:
    double Height(const FontRecord& font) override;
    double Width(const FontRecord& font, std::string_view text) override;
};

// The report of the timetables of `kind` (1..3) with `layout`, by the
// filters of the print state; null for another kind.
std::unique_ptr<report::Report> RenderWeeklyTimetables(PrintContext& ctx, int kind, const CellLayout& layout);

// The unattended road: the timetables of `kind` whose abbreviations `list`
// names (",A,B,"; empty: all) in the kind's selected layout, written as a
// PDF to `pdfPath`. No dialog, no message; the colour choice of the last
// confirmed dialog. False for a kind outside 1..3 or when the file could
// not be written.
bool PrintTimetablesOfKind(PrintContext& ctx, int kind, std::string_view list, const std::string& pdfPath);

// The values the print-selection dialog gives back on OK.
struct PrintDialogResult {
    int orientation = 0;
    double paperWidth = 210, paperHeight = 297;
    int columns = 1;
    double marginTop = 10, marginLeft = 10, marginBottom = 10, marginRight = 10;
    bool onlyCurrent = false;
    std::string from, to, list, department;   // as typed (Windows-1252)
};

// The page values of a layout as the dialog starts from them (the boxes
// empty), and the values the dialog gave back written into the layout.
PrintDialogResult PageResultOf(const CellLayout& layout);
void StorePageResult(CellLayout& layout, const PrintDialogResult& result);

// The preview window of a report over `parent`, modal, its messages in the
// language's words (null: Spanish).
void ShowReportPreview(const report::Report& report, const Language* language, QWidget* parent);
// The end of an interactive print: the report laid out under the busy
// cursor, then given to `preview`, or shown in the preview window when that
// is empty. Nothing is shown when no report was made.
void RenderAndPreview(const std::function<std::unique_ptr<report::Report>()>& render, const Language* language,
                      QWidget* parent, const std::function<void(const report::Report&)>& preview);

// The print-selection dialog as the interactive road sees it: shown with
// the layout's page values, it answers OK (true) with the values typed.
class PrintSelectionDialog {
public:
    virtual ~PrintSelectionDialog() = default;
    virtual bool Run(CellLayout& layout, int kind, PrintDialogResult& result) = 0;
};

// The interactive road: nothing unless the solution window shows a single
// timetable page; the dialog, then the report in the preview window.
// `preview` null shows the preview window; tests pass their own.
void PrepareTimetableReport(PrintContext& ctx, PrintSelectionDialog& dialog, QWidget* parent,
                            const std::function<void(const report::Report&)>& preview = {});

} // namespace zw
