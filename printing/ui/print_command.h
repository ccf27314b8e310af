#pragma once

// The main window's print command "FilePrint" (menu entries and tool
// button, and the incidences window's "&Imprimir"): it prints the page the
// user works on, through the report that the dispatch table names
// (printing/print_dispatch.h). The weekly timetables of a solution window's
// teacher, group or room page and the incidences and errors lists are the
// command's own; every other report registers its runner in PrintReports()
// (the data-entry frame its data lists, the solution frame its overviews and
// report pages), and the command stays disabled on a page whose report is
// not registered.

#include <array>
#include <functional>

#include "printing/print_dispatch.h"
#include "printing/print_selection.h"
#include "printing/ui/weekly_print.h"

namespace zw {

class TMainForm;
class SolutionFrame;

// A report of the print command: prints what `place` shows in `main`.
using PrintReport = std::function<void(TMainForm& main, const PrintPlace& place)>;
// The program-wide runners by target (PrintTarget as index); main() or the
// libraries fill them before the main window is made.
std::array<PrintReport, kPrintTargets>& PrintReports();
// Which targets have a runner.
PrintTargetSet ExistingPrintReports();

// Where the user works in `main`: the working frame by the tool panel shown,
// its pages by their component names, the errors grid's focus and the
// incidences window.
PrintPlace CurrentPrintPlace(TMainForm& main);

// The print state of `main` (the filters and the colour choice of its last
// print), which lives as long as the window.
PrintState& MainPrintState(TMainForm& main);

// What the weekly print reads of the program and of solution frame
// `frame` (its page, current resources and "Ver Marcos" boxes).
PrintContext SolutionPrintContext(TMainForm& main, SolutionFrame* frame);

// Registers the command's handler and its own weekly timetables on `main`,
// and keeps the command (and the incidences window's button) enabled only
// where it prints something.
void RegisterPrintCommand(TMainForm& main);

// The command itself: the place's report, after the "SIncluirListAsig"
// question where both of its reports exist; nothing where none does.
void FilePrint(TMainForm& main);

} // namespace zw
