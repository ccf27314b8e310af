/*
 * Carries the data of a generation run between the working tables and the model, and passes
 * checks, incidences and backups on to their own modules. The tables are read into the model
 * first; the check that follows relies on the failure flag this read leaves behind. Read failures
 * are gathered into one text, shown once at the end when there is a host.
 */
#include "shell/generation_services.h"

#include <string_view>
#include <utility>

#include "generation/validation.h"
#include "model/host.h"
#include "shell/backup.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"
#include "tables/copy_subject_teachers.h"

namespace zw {

namespace {

// The copies read only from an open cursor; the data-entry frame keeps them
// open, a program without it opens them here.
dbf::Result EnsureOpen(dbf::Cursor& c)
{
    if (c.Active())
        return {};
    return c.Open();
}

// Gives the frame back the table it had when the scope began.
class CurrentTableKept {
public:
    // The table is noted at construction and set again by the destructor, so each way out of the
    // scope restores it, an exception included.
    explicit CurrentTableKept(DataFrameServices& frame) : frame_(frame), saved_(frame.CurrentTable()) {}
    ~CurrentTableKept() { frame_.SetCurrentTable(saved_); }
    CurrentTableKept(const CurrentTableKept&) = delete;
    CurrentTableKept& operator=(const CurrentTableKept&) = delete;

private:
    DataFrameServices& frame_;
    dbf::Cursor* saved_;
};

class Busy {
public:
    // Without a host nothing is signalled; with one, the destructor lowers the busy state on early
    // returns too.
    explicit Busy(Host* host) : host_(host)
    {
        if (host_)
            host_->SetBusy(true);
    }
    ~Busy()
    {
        if (host_)
            host_->SetBusy(false);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Host* host_;
};

} // namespace

GenerationFrames& GenerationFrames::Null()
{
    static GenerationFrames none;
    return none;
}

// A null frame falls back to the object's own one and null frames to the shared do-nothing
// instance, so the methods use both without testing them. Objects passed in are held by pointer
// and must outlive this one.
ShellGenerationServices::ShellGenerationServices(DataMod& dm, EngineTables& tables, Settings& settings,
                                                 DataFrameServices* frame, GenerationFrames* frames)
    : dm_(dm), tables_(tables), settings_(settings), frame_(frame ? frame : &ownFrame_),
      frames_(frames ? frames : &GenerationFrames::Null())
{
}

void ShellGenerationServices::Failed(const std::string& what)
{
    // The flag stays up until the next read of the tables starts, and the messages pile up one per
    // line.
    readFailed_ = true;
    if (!lastError_.empty())
        lastError_ += "\n";
    lastError_ += what;
}

void ShellGenerationServices::ReadAllTablesIntoModel(Model& m)
{
    // Cleared before the early return, so an old failure does not block the check when the frame
    // holds no tables.
    lastError_.clear();
    readFailed_ = false;
    if (!frames_->DataFrameHoldsTables())
        return;
    Busy busy(m.host);
    // Edits are committed before the first table is read, so that the readers work on the rows as
    // the user left them.
    frame_->CommitPendingEdits();
    CurrentTableKept kept(*frame_);

    // A failure is recorded and the remaining tables are still read, so one message can name
    // several of them. A table that cannot be opened is not passed to its reader.
    auto read = [&](dbf::Cursor& c, auto&& reader) {
        if (dbf::Result r = EnsureOpen(c); !r) {
            Failed(c.TableName() + ": " + r.message());
            return;
        }
        if (dbf::Result r = reader(m, dm_, *frame_); !r)
            Failed(c.TableName() + ": " + r.message());
    };

    read(dm_.TablaNomAsg, ReadNomAsgTable);
    // The structures grid shows every line again before each resource read.
    for (auto [cursor, reader] : {std::pair{&dm_.TablaProf, &ReadProfTable}, std::pair{&dm_.TablaGrup, &ReadGrupTable},
                                  std::pair{&dm_.TablaAula, &ReadAulaTable}}) {
        dm_.TablaAsigEstruct.SetFiltered(false);
        (void)EnsureOpen(dm_.TablaAsigEstruct);
        read(*cursor, *reader);
    }
    // The current table is switched before each of these two reads; the guard above puts the
    // earlier one back on return.
    frame_->SetCurrentTable(&dm_.TablaAsig);
    read(dm_.TablaAsig, ReadAsigTable);
    frame_->SetCurrentTable(&dm_.TablaAsigProf);
    read(dm_.TablaAsigProf, ReadAsigProfTable);
    frames_->ReadDepartmentLines(m);
    frames_->ReadDataComment(m);
    frame_->AfterReadBack();

    // Without a host the failure is still kept in the flag and the text.
    if (readFailed_ && m.host) {
        const std::string text =
            MessageText(*m.host, "SErrLeerTablas", "No se han podido leer las tablas de trabajo:") + "\n"
            + Utf8ToCp1252(lastError_);
        m.host->ShowMessage(text, CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
    }
}

int ShellGenerationServices::CheckAllData(Model& m)
{
    // Data the model could not take from the tables are not checked, and
    // no run may start on what the model held before.
    if (readFailed_)
        return 1;
    Busy busy(m.host);
    // The qualifier is needed: inside the class the plain name finds this method, which hides the
    // function of the namespace.
    const int errors = zw::CheckAllData(m, tables_.validation);
    if (errors) {
        tables_.validation.AdjustErrorPane();
    } else {
        // Only a check with no errors clears the pending mark; after findings it keeps its value.
        dm_.EditsPendingCheck = 0;
        m.DataModified = 1;
    }
    return errors;
}

void ShellGenerationServices::WriteSubjectLines(Model& m)
{
    if (dbf::Result r = WriteAsigTable(m, dm_, *frame_); !r)
        lastError_ = "asig.dbf: " + r.message();
    frames_->ShowSubjectNamesTab();
}

void ShellGenerationServices::EmptyIncidences()
{
    IncidencesTable& table = tables_.incidences.Table();
    if (dbf::Result r = table.Empty(); !r)
        lastError_ = std::string(kIncidencesTable) + ": " + r.message();
}

void ShellGenerationServices::ShowIncidences(GenerationRun& run)
{
    // The run must have its incidence sink set, since it is used here without a test.
    const std::vector<IncidenceRow> rows = run.incidences->ListRows();
    if (!rows.empty())
        frames_->ShowIncidences(rows);
}

std::string ShellGenerationServices::BackupName()
{
    return BackupBaseName(settings_);
}

int ShellGenerationServices::SaveBackup(Model& m, const std::string& /*path*/)
{
    // The path passed in is ignored: the target comes from the start folder and the settings.
    // Returns 1 when the copy was written, else 0.
    return WriteBackupCopy(m, BackupFilePath(dm_.StartFolder, settings_)) ? 1 : 0;
}

} // namespace zw
