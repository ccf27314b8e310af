#include "dataentry/entry_wizard.h"

#include <algorithm>

#include "dataentry/data_frame.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

constexpr EntryWizardStep kSteps[kEntryWizardSteps] = {
    // Each instruction says what the step's tab needs before a timetable
    // can be made of it (what the data checks ask for).
    {1, "LTextoNomAsg",
     "Escriba las abreviaturas y los nombres de todas las asignaturas que vaya a usar. Cada asignatura necesita una "
     "abreviatura que no tenga otra y una ponderación de 1 a 5.",
     DataPage::NomAsg, 1032},
    {2, "LTextoProfes",
     "Complete la ficha de todos los profesores, incluyendo las preferencias. Cada profesor necesita una abreviatura "
     "que no tenga otro.",
     DataPage::Profes, 1033},
    {3, "LTextoGrupos",
     "Complete la ficha de todos los grupos, incluyendo las preferencias. Cada grupo necesita una abreviatura que no "
     "tenga otro, un nivel, un curso y una letra de grupo.",
     DataPage::Grupos, 1034},
    {4, "LTextoAulas",
     "Complete la ficha de todas las aulas, incluyendo las preferencias. Cada aula necesita una abreviatura que no "
     "tenga otra.",
     DataPage::Aulas, 1035},
    {5, "LTextoDepart",
     "Escriba asignaturas de los departamentos. Consulte la ayuda para elegir entre las distintas vías posibles",
     DataPage::Depart, 1036},
    {6, "LTextoAsig",
     "Escriba una línea para cada asignatura de cada grupo, con su asignatura, su grupo, su profesor y sus horas. "
     "Las asignaturas, los grupos, los profesores y las aulas han de estar escritos antes en sus pestañas.",
     DataPage::Asig, 1038},
    {7, "LTextoConex", "Revise las conexiones.", DataPage::Conex, 1040},
    {8, "LTextoProfes2", "Revise las horas de todos los profesores, comprobando las sumas.", DataPage::Profes, 1033},
    {9, "LTextoGrupos2", "Revise las horas de todos los grupos, comprobando las sumas.", DataPage::Grupos, 1034},
    {10, "LTextoAulas2", "Revise las horas de todas las aulas, comprobando las sumas.", DataPage::Aulas, 1035},
};

} // namespace

std::span<const EntryWizardStep> EntryWizardSteps() { return kSteps; }

const EntryWizardStep& EntryWizardStepAt(int step)
{
    return kSteps[static_cast<size_t>(std::clamp(step, 1, kEntryWizardSteps) - 1)];
}

bool EntryWizardState::Previous()
{
    if (step_ <= 1)
        return false;
    --step_;
    return true;
}

bool EntryWizardState::Next()
{
    if (step_ >= kEntryWizardSteps)
        return false;
    ++step_;
    return true;
}

void ShowEntryWizardStep(DataFrameCore& core, int step) { core.ShowOnlyPage(EntryWizardStepAt(step).page); }

void RestoreDataTabsAfterWizard(DataFrameCore& core) { core.ShowAllPages(); }

// ---- The frame's side ---------------------------------------------------------------------

void DataFrameCore::ShowOnlyPage(DataPage page)
{
    // The page is entered while its tab still shows, then the others go;
    // the table handlers stay idle while the tabs change.
    onlyPage_ = static_cast<int>(page);
    pageVisible_[Index(page)] = true;
    const bool shown = page_ == page;
    ChangePage(page);
    // Lines left with errors keep the lines page in front (the change
    // moved there): its tab stays beside the step's so that it can be
    // mended.
    const DataPage active = page_;
    {
        ScopedFlag bulk(dm_.LoadingTables);
        for (const DataPageInfo& info : DataPages())
            pageVisible_[Index(info.page)] = info.page == page || info.page == active;
        Changed();
    }
    // The page was already in front (the first step over a new data set):
    // it offers its row for entry as entering it would.
    if (shown && page == DataPage::NomAsg && page_ == page && SubjectNamesInUse(m_) == 0 &&
        dm_.TablaNomAsg.Active() && dm_.TablaNomAsg.IsEmpty() && dm_.TablaNomAsg.State() == dbf::CursorState::Browse &&
        !m_.NoNuevosNomasgProfGrupAula)
        dm_.TablaNomAsg.Append();
}

void DataFrameCore::ShowAllPages()
{
    onlyPage_ = -1;
    ScopedFlag bulk(dm_.LoadingTables);
    pageVisible_.fill(true);
    pageVisible_[Index(DataPage::PGA)] = m_.PrGrAs != 0;
    pageVisible_[Index(DataPage::AsigProf)] = m_.ProfIndet != 0;
    Changed();
}

} // namespace zw
