/*
 * Turns the state of the model into the choices of the wizard's first page and an option into the
 * mode to run. One pass counts the sessions; the counts, together with the stored and the edited
 * session, then settle which options are enabled and what their captions say. A fixed table
 * supplies the captions and the modes. Computing the page just reads the model, so it must be
 * computed again after the sessions change, while starting an option may overwrite StoredSession.
 */
#include "shell/ui/wizard_pages.h"

#include "generation/describe.h"
#include "model/model.h"
#include "model/placement.h"
#include "platform/codepage.h"

namespace zw {

namespace {

// The rows must stay in the order of WizardOption: Index() uses the enum value as the position,
// and the id field is not searched.
constexpr std::array<WizardOptionDef, kWizardOptionCount> kOptions = {{
    {WizardOption::PlaceAll, "RBPonerTodas", "Poner todas las sesiones.", "PonerTodas", false},
    {WizardOption::PlaceUnplaced, "RBPonerNoColocadas", "Poner las sesiones no colocadas.", "PonerNoColocadas", false},
    {WizardOption::PlaceEdited, "RBPonerEditada", "Poner sesión editada.", "PonerEditada", false},
    {WizardOption::PlaceCurrent, "RBPonerActual", "Poner sesión actual (de lista de no colocadas)", "PonerEditada", true},
    {WizardOption::MoveUnconditioned, "RBMoverNoCondic", "Mover las sesiones que no cumplen las condiciones.",
     "MoverNoCondic", false},
    {WizardOption::MoveMarked, "RBMoverMarcadas", "Mover las sesiones marcadas.", "MoverMarcadas", false},
    {WizardOption::MoveEdited, "RBMoverEditada", "Mover sesión editada.", "MoverEditada", false},
    {WizardOption::MoveCurrent, "RBMoverActual", "Mover sesión actual.", "MoverEditada", true},
}};

size_t Index(WizardOption o) { return static_cast<size_t>(o); }

std::string Design(WizardOption o) { return Utf8ToCp1252(kOptions[Index(o)].caption); }

// Whether session i is a real one and where it stands: 1 placed, 0 not, -1
// no such session.
int PlacedState(const Model& m, int32_t i)
{
    // The range check comes before the access, so a stale or negative index gives -1 and matches
    // neither state asked for below.
    if (!IsSessionIndex(m, i))
        return -1;
    return m.Sessions[static_cast<size_t>(i)].cell != -1 ? 1 : 0;
}

} // namespace

const std::array<WizardOptionDef, kWizardOptionCount>& WizardOptions() { return kOptions; }

WizardCounts CountWizardSessions(const Model& m)
{
    WizardCounts c;
    // LastSession is inclusive; a negative one leaves all three counts at 0.
    for (int32_t i = 0; i <= m.LastSession && i < static_cast<int32_t>(m.Sessions.size()); ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        // A session whose assignment is out of range counts as neither placed nor unplaced, yet
        // can still count as marked.
        if (s.assignment < MaxSubjectAssignments && s.assignment >= 0)
            ++(s.cell != -1 ? c.placed : c.unplaced);
        if (s.flags & kMarked)
            ++c.marked;
    }
    return c;
}

WizardPage1 ComputeWizardPage1(const Model& m)
{
    WizardPage1 p;
    // PlaceAll and MoveUnconditioned are not touched again and so stay enabled.
    p.enabled.fill(true);
    const WizardCounts counts = CountWizardSessions(m);
    p.noSessionPlaced = counts.placed == 0;
    auto withCount = [](const std::string& design, int n) { return design + " (" + std::to_string(n) + ")"; };
    auto withSession = [&](const std::string& design, int32_t s) { return design + " (" + DescribeSession(m, s) + ")"; };

    if (counts.unplaced > 0) {
        p.caption[Index(WizardOption::PlaceUnplaced)] = withCount(Design(WizardOption::PlaceUnplaced), counts.unplaced);
    } else {
        p.enabled[Index(WizardOption::PlaceUnplaced)] = false;
        p.enabled[Index(WizardOption::PlaceEdited)] = false;
        p.enabled[Index(WizardOption::PlaceCurrent)] = false;
    }
    // An option over one session: offered when the session stands as the
    // option needs it (placed or not), with the session in its caption.
    auto offerSession = [&](WizardOption o, int32_t session, int placed) {
        // Disabled first, so that this test alone decides, whatever was set above.
        p.enabled[Index(o)] = false;
        if (session != -1 && PlacedState(m, session) == placed) {
            p.caption[Index(o)] = withSession(Design(o), session);
            p.enabled[Index(o)] = true;
        }
    };
    offerSession(WizardOption::PlaceCurrent, m.EditedSession, 0);
    offerSession(WizardOption::PlaceEdited, m.StoredSession, 0);
    if (counts.marked > 0)
        p.caption[Index(WizardOption::MoveMarked)] = withCount(Design(WizardOption::MoveMarked), counts.marked);
    else
        p.enabled[Index(WizardOption::MoveMarked)] = false;
    offerSession(WizardOption::MoveEdited, m.StoredSession, 1);
    offerSession(WizardOption::MoveCurrent, m.EditedSession, 1);
    return p;
}

std::string StartWizardOption(Model& m, WizardOption option)
{
    const WizardOptionDef& d = kOptions[Index(option)];
    // PlaceCurrent and PlaceEdited both start "PonerEditada"; with EditedSession 12 and
    // StoredSession 5, PlaceCurrent stores 12 first, while PlaceEdited leaves 5.
    if (d.takesEditedSession)
        m.StoredSession = m.EditedSession;
    return std::string(d.mode);
}

} // namespace zw
