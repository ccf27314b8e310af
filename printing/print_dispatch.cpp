/*
 * Decides what a print command prints from where the user stands. DispatchPrint maps the active
 * frame and page names to a target by fixed precedence, without asking whether that target can be
 * printed. AvailablePrint calls it and then narrows the answer to the targets in the given set,
 * with None when nothing remains.
 */
#include "printing/print_dispatch.h"

#include <initializer_list>
#include <string_view>

namespace zw {

namespace {

// The match is exact, which matters because page names may differ by one letter: "TabProfe" leads
// to the weekly timetables, "TabProfes" to the overview.
bool OneOf(const std::string& page, std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names) {
        if (page == n)
            return true;
    }
    return false;
}

} // namespace

PrintTarget DispatchPrint(const PrintPlace& p)
{
    // Tested first, so active incidences win over whatever frame and page lie behind them.
    if (p.incidencesActive)
        return PrintTarget::Incidences;
    if (p.frame == WorkingFrame::Data) {
        // The focused errors grid takes precedence over the data page it is shown with.
        if (p.errorsGridFocused)
            return PrintTarget::Errors;
        if (p.dataPage == "TabConex")
            return PrintTarget::Connections;
        if (OneOf(p.dataPage, {"TabNomAsg", "TabAsig", "TabAsigProf"}))
            return PrintTarget::DataList;
        // An open choice between two targets, which AvailablePrint settles.
        if (OneOf(p.dataPage, {"TabProfes", "TabGrupos", "TabAulas"}))
            return PrintTarget::StructureOrList;
        if (p.dataPage == "TabResPref")
            return PrintTarget::PreferenceCount;
        if (p.dataPage == "TabPGA")
            return PrintTarget::CrossTable;
        return PrintTarget::None;
    }
    if (p.frame == WorkingFrame::Solution) {
        if (OneOf(p.solutionPage, {"TabProfe", "TabGrupo", "TabAula"}))
            return PrintTarget::WeeklyTimetables;
        if (OneOf(p.solutionPage, {"TabProfes", "TabGrupos", "TabAulas"}))
            return PrintTarget::OverviewTimetables;
        if (OneOf(p.solutionPage, {"TabSinColocar", "TabColocadas"}))
            return PrintTarget::SessionStateList;
        // The other pages (the comments too) print the list of the inner page
        // that is selected.
        if (OneOf(p.innerPage, {"TabFijas", "TabMarcadas", "TabNoProhib", "TabNoPrefer", "TabNoAlter", "TabLibres"}))
            return PrintTarget::SessionStateList;
        if (OneOf(p.innerPage, {"TabInfHorProf", "TabProfDisp", "TabAulasDisp"}))
            return PrintTarget::TeacherReportList;
    }
    return PrintTarget::None;
}

// The comments page is ruled out before dispatching, since DispatchPrint would answer with the
// list of its inner page.
PrintTarget AvailablePrint(const PrintPlace& place, const PrintTargetSet& existing)
{
    // The comments page has nothing of its own to print.
    if (!place.incidencesActive && place.frame == WorkingFrame::Solution && place.solutionPage == "TabComent")
        return PrintTarget::None;
    // The target's number is the index into the set, so the set needs a slot for each target
    // looked up.
    auto exists = [&](PrintTarget t) { return existing[static_cast<size_t>(t)]; };
    const PrintTarget t = DispatchPrint(place);
    // With both available the open choice is returned for the caller to settle; with one, that
    // one. The set's own entry for StructureOrList is never consulted.
    if (t == PrintTarget::StructureOrList) {
        const bool structure = exists(PrintTarget::Structure), list = exists(PrintTarget::DataList);
        if (structure && list)
            return t;
        return structure ? PrintTarget::Structure : list ? PrintTarget::DataList : PrintTarget::None;
    }
    return t != PrintTarget::None && exists(t) ? t : PrintTarget::None;
}

} // namespace zw
