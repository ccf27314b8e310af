#include "app/program_windows.h"

#include "conditions/ui/side_panels.h"
#include "conditions/ui/template_windows.h"
#include "dataentry/ui/form_asistente_entrar_datos.h"
#include "dataentry/ui/depart_panel.h"
#include "dataentry/ui/form_para_gen.h"
#include "dataentry/ui/marco_datos.h"
#include "exchange/ui/config_red_form.h"
#include "exchange/ui/exchange_commands.h"
#include "exchange/ui/exchange_ui.h"
#include "printing/ui/print_command.h"
#include "printing/ui/subject_timetable_print.h"
#include "shell/ui/generation_windows.h"
#include "shell/ui/main_form.h"
#include "solution/ui/info_sesion_form.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/move_check.h"

namespace zw {

void RegisterProgramWindows()
{
    RegisterGenerationWindows();
    RegisterSolutionFrame();
    RegisterSessionPanel();
    RegisterDataFrame();
    RegisterDepartmentPlanning();
    RegisterGeneralParameters();
    RegisterSidePanels();
    RegisterExchangeWindows();
    RegisterTemplateWindows();
    RegisterDataEntryWizard();
    RegisterSubjectTimetable();
}

void InstallProgramCommands(TMainForm& main)
{
    // The solution editor with its windows, installed on the model.
    SolutionToolsOf(main);
    // The print command and its reports.
    RegisterPrintCommand(main);
    // The network settings in both "Utilidades" menus.
    InstallNetworkSettingsCommand(main);
    // The import, export and merge commands.
    RegisterExchangeCommands(main);
}

} // namespace zw
