#pragma once

// What a generation run asks of the program around it, over the working
// tables: the tables read back into the model before a run, the data checks
// writing into errores.dbf, the subject lines written back, inciden.dbf
// emptied and listed, the entity checks of the preparation, and the backup
// copy named by the settings. What only the windows can do (the generation
// window itself, the solution and data frames, the incidences window, the
// main window's caption and save command) goes through `GenerationFrames`,
// which the main window implements; without one nothing is shown.

#include <string>
#include <vector>

#include "generation/incidences.h"
#include "generation/run.h"
#include "generation/run_state.h"
#include "model/model.h"
#include "shell/engine_tables.h"
#include "shell/settings.h"
#include "tables/data_frame_services.h"
#include "tables/data_module.h"

namespace zw {

// The windows' side of a generation run. The default shows nothing and
// reads nothing.
class GenerationFrames {
public:
    virtual ~GenerationFrames() = default;

    // Creates the generation window, translates it, applies the wizard's
    // preset when `applyPreset`, shows it modally and frees it on close.
    virtual void RunGenerationWindow(Model&, GenerationRun&, bool /*applyPreset*/) {}
    virtual bool GenerationWizardOpen() { return false; }
    virtual bool SolutionFrameOpen() { return false; }
    virtual void OpenSolutionFrame() {}
    // The incidences window over these rows (never called without a row).
    virtual void ShowIncidences(const std::vector<IncidenceRow>& /*rows*/) {}
    // The data frame, after a preparation the checks refused.
    virtual void ShowDataFrame() {}
    // The data frame's first tab (subject names) becomes the active one.
    virtual void ShowSubjectNamesTab() {}
    virtual void UpdateCaption() {}
    // "Salvar datos" of the main window.
    virtual void SaveCurrentData(Model&) {}
    // What the data-entry frame reads back besides the tables the copies
    // handle: the department lines of AsigDepart.DBF, and the comment
    // tab's memo into the data comment.
    virtual void ReadDepartmentLines(Model&) {}
    virtual void ReadDataComment(Model&) {}
    // Whether a data frame holds the working tables. While none does (the
    // windows were closed to load another data set), the tables are not
    // the data set's and the model is not read back from them.
    virtual bool DataFrameHoldsTables() { return true; }

    static GenerationFrames& Null();
};

class ShellGenerationServices final : public GenerationServices {
public:
    // Every argument must outlive this object. `frame` is the data-entry
    // frame the copies work through (null: one of its own, without grids);
    // `frames` null: no windows.
    ShellGenerationServices(DataMod& dm, EngineTables& tables, Settings& settings, DataFrameServices* frame = nullptr,
                            GenerationFrames* frames = nullptr);

    void SetFrames(GenerationFrames* frames) { frames_ = frames ? frames : &GenerationFrames::Null(); }
    // The data-entry frame the copies work through; null: one of its own.
    void SetDataFrame(DataFrameServices* frame) { frame_ = frame ? frame : &ownFrame_; }
    DataFrameServices& DataFrame() { return *frame_; }

    // Subject names, teachers, groups, rooms, subject lines, subject-teacher
    // rows, then the department lines and the comment through the frames.
    // The tables are opened when they are closed and left open (the checks
    // and the numbering of the lines walk them next); the frame's current
    // table is given back. A table that cannot be read leaves its part of
    // the model as it was, is shown to the user, and makes the next
    // CheckAllData refuse the run. Nothing is read while no data frame
    // holds the tables.
    void ReadAllTablesIntoModel(Model& m) override;
    // Every data check into errores.dbf. 1 when a check found an error (the
    // error pane adjusted), or when the last read-back failed; 0 clears the
    // data module's EditsPendingCheck and marks the data modified.
    int CheckAllData(Model& m) override;
    // Rewrites asig.dbf from the model; the data frame shows its first tab.
    void WriteSubjectLines(Model& m) override;
    void EmptyIncidences() override;
    void RunGenerationWindow(Model& m, GenerationRun& run, bool applyPreset) override
    {
        frames_->RunGenerationWindow(m, run, applyPreset);
    }
    bool GenerationWizardOpen() override { return frames_->GenerationWizardOpen(); }
    bool SolutionFrameOpen() override { return frames_->SolutionFrameOpen(); }
    void OpenSolutionFrame() override { frames_->OpenSolutionFrame(); }
    // The incidences window when the run's sink lists a row.
    void ShowIncidences(GenerationRun& run) override;
    void ShowDataFrame() override { frames_->ShowDataFrame(); }
    void UpdateCaption() override { frames_->UpdateCaption(); }
    void SaveCurrentData(Model& m) override { frames_->SaveCurrentData(m); }
    EntityChecks& Checks() override { return tables_.checks; }
    // The settings' backup name as a file name (UTF-8); "RESPALDO" when it
    // is empty or names a folder (shell/backup.h).
    std::string BackupName() override;
    // The copy at the end of a run: "<backup name>.DAT" in the start folder,
    // written as a copy only (the data set stays modified and keeps its
    // name, settings file and recent files; shell/backup.h).
    int SaveBackup(Model& m, const std::string& path) override;

    // What the last read-back or write could not do ("" when nothing).
    const std::string& LastError() const { return lastError_; }

private:
    void Failed(const std::string& what);

    DataMod& dm_;
    EngineTables& tables_;
    Settings& settings_;
    DataFrameServices ownFrame_;
    DataFrameServices* frame_;
    GenerationFrames* frames_;
    std::string lastError_;
    bool readFailed_ = false;
};

} // namespace zw
