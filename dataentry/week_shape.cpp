/*
 * Offers the positions for a change of the week's shape, tells whether the change is possible, and
 * carries it out. ChangeWeekStructure first refuses to delete the last day or period, then lets
 * the model move its data, regenerates the sessions if there is a solution, and reports what lost
 * its place. It does not compare the index with the week's size itself, so
 * StructureOperationEnabled should be asked first.
 */
#include "dataentry/week_shape.h"

#include <vector>

#include "generation/pre_generation_check.h"
#include "generation/run.h"
#include "model/host.h"
#include "model/ordering.h"
#include "model/regenerate.h"

namespace zw {

std::vector<std::string> StructurePositions(int count)
{
    std::vector<std::string> texts;
    // A count of 3 gives "1" to "4": entry i stands for the 0-based position i, and "4" is the
    // place after the end.
    for (int n = 1; n <= count + 1; ++n)
        texts.push_back(std::to_string(n));
    return texts;
}

bool StructureOperationEnabled(const Model& m, StructureOperation op, int index)
{
    // An insertion accepts an index equal to the present count, a deletion does not: with 5 days,
    // 5 is a place to insert at, but only 0 to 4 can be deleted.
    switch (op) {
    case StructureOperation::InsertPeriod:
        return m.Periods < MaxPeriods && index >= 0 && index <= m.Periods;
    case StructureOperation::DeletePeriod:
        return index >= 0 && index < m.Periods;
    case StructureOperation::InsertDay:
        return m.Days < MaxDays && index >= 0 && index <= m.Days;
    case StructureOperation::DeleteDay:
        return index >= 0 && index < m.Days;
    }
    return false;
}

StructureChange ChangeWeekStructure(Model& m, GenerationRun& run, StructureOperation op, int index)
{
    StructureChange c;
    if (op == StructureOperation::DeletePeriod && m.Periods <= 1) {
        m.host->ShowMessage(MessageText(*m.host, "SUnicaHora", "El horario debe tener al menos una hora."),
                            CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Warning);
        c.refused = true;
        return c;
    }
    if (op == StructureOperation::DeleteDay && m.Days <= 1) {
        m.host->ShowMessage(MessageText(*m.host, "SUnicoDia", "El horario debe tener al menos un día."),
                            CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Warning);
        c.refused = true;
        return c;
    }
    switch (op) {
    case StructureOperation::InsertPeriod:
        c.result = InsertPeriod(m, index);
        break;
    case StructureOperation::DeletePeriod:
        c.result = DeletePeriod(m, index);
        break;
    case StructureOperation::InsertDay:
        c.result = InsertDay(m, index);
        break;
    case StructureOperation::DeleteDay:
        c.result = DeleteDay(m, index);
        break;
    }
    if (!c.result.changed)
        return c;

    // The sessions rebuilt from the data, the moved placements carried over.
    if (m.SolutionExists && m.LastSession >= 0 && m.SubjectAssignmentCount > 0) {
        // The preparation works on the caller's run. newOfOld links the old session numbers to the
        // new ones, and the run's selections are renumbered only after Regenerate succeeds, as the
        // map belongs to the new sessions.
        GenerationPreparation preparation(run, run.services->Checks());
        AssignmentOrder order;
        std::vector<int32_t> newOfOld;
        if (Regenerate(m, preparation, order, false, &newOfOld)) {
            RenumberRunSelections(m, run, newOfOld);
            c.regenerated = true;
        }
    }
    // The counts come from the model's operation and not from the regeneration, so the message
    // also appears when no sessions were rebuilt.
    if (c.result.sessionsUnplaced > 0 || c.result.textsFreed > 0) {
        m.host->ShowMessage(FormattedMessage(*m.host, "SEstructQuitadas",
                                             "Con la nueva estructura del horario se han quitado %d sesiones y se "
                                             "han liberado %d textos libres que ya no tenían sitio.",
                                             c.result.sessionsUnplaced, c.result.textsFreed),
                            CaptionInformacion(*m.host), MessageButtons::Ok, MessageIcon::Information);
    }
    return c;
}

} // namespace zw
