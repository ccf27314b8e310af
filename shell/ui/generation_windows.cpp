#include "shell/ui/generation_windows.h"

#include "generation/incidences.h"
#include "platform/dbf/dbf_cursor.h"
#include "shell/program.h"
#include "shell/ui/frames.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/generation_form.h"
#include "shell/ui/incidences_form.h"
#include "shell/ui/main_form.h"
#include "shell/ui/sound.h"
#include "shell/ui/wizard_form.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The end-of-run sounds, from the start folder.
class StartFolderSounds final : public GenerationSounds {
public:
    explicit StartFolderSounds(std::string folder) : folder_(std::move(folder)) {}
    void Play(const std::string& file) override { (void)PlaySoundFile(folder_, file, true); }

private:
    std::string folder_;
};

} // namespace

std::vector<int32_t> GroupRowsInTableOrder(DataMod& dm)
{
    std::vector<int32_t> rows;
    dbf::Cursor c(dm.Engine(), dm.TablaGrup.DatabaseName(), dm.TablaGrup.TableName(), dm.TablaGrup.IndexName());
    if (!c.Open())
        return rows;
    for (c.First(); !c.Eof(); c.Next()) {
        const std::int64_t id = c.FieldByName("ID").AsInteger();
        if (id >= 0 && id < MaxGroups)
            rows.push_back(static_cast<int32_t>(id));
    }
    return rows;
}

void RegisterGenerationWindows()
{
    Windows().generationWindow = [](TMainForm& main, Model& m, GenerationRun& run, bool applyPreset) {
        Program& program = main.program;
        GenerationWindowContext context;
        context.language = program.app.LanguageFile.File();
        const bool weightsWereOpen = program.dm.TablaConfGen.Active();
        if (weightsWereOpen || program.dm.TablaConfGen.Open())
            context.weights = &program.tables.weights;
        context.groupRows = GroupRowsInTableOrder(program.dm);
        if (applyPreset)
            context.preset = ActiveWizardPreset();
        StartFolderSounds sounds(program.app.StartFolder);
        context.sounds = &sounds;
        // The commands of the main window wait for the run: the changes
        // window's "Salvar estado actual" calls the command itself.
        context.saveState = [&main] { SaveStateCommand(main); };
        RunGenerationForm(&main, m, run, context);
        if (!weightsWereOpen)
            program.dm.TablaConfGen.Close();
    };
    Windows().incidencesWindow = [](TMainForm& main, const std::vector<IncidenceRow>& rows) {
        // "&Imprimir" prints through the main window's print command, once
        // the incidences list is one of its reports (it prints this list
        // while the window shows).
        std::function<void()> print;
        if (main.Commands().HasHandler("FilePrint") && main.IncidencesPrintAvailable &&
            main.IncidencesPrintAvailable())
            print = [&main] { (void)main.Commands().Run("FilePrint"); };
        (void)ShowIncidencesWindow(&main, rows, main.program.app.LanguageFile.File(), std::move(print));
    };
}

} // namespace zw
