#pragma once

// The engine's seams over the dBase working tables: the data checks' tables
// (errors table, row walks, the numbering of the subject lines), the
// incidences of a generation run and the weights table. The engine knows
// none of the tables; the program builds these objects over its data module
// at start-up and hands them to the engine.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generation/incidences.h"
#include "generation/validation.h"
#include "generation/weights_table_dbf.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_types.h"
#include "tables/data_module.h"
#include "tables/incidences_table.h"

namespace zw {

// What the data checks ask of the data-entry frame beyond its tables. The
// frame implements it; the default does nothing (no frame shown).
class ValidationFrame {
public:
    virtual ~ValidationFrame() = default;

    // The frame's current table: the subject lines are walked in the order
    // of "ASIG" when it is the structures grid's cursor. Null when none.
    virtual const dbf::Cursor* CurrentTable() { return nullptr; }
    // Shows or hides the error pane after the errors table changed.
    virtual void AdjustErrorPane() {}
    // The subject lines were checked: the filter panel of the subject-line
    // grid, its filter commands and the active tab (see
    // ValidationTables::SubjectLinesChecked).
    virtual void SubjectLinesChecked(bool /*linesInError*/) {}
    // Shows the tab of the subject-teacher rows when it is hidden.
    virtual void ShowTeacherAssignmentsTab() {}
    // The order (an index of asig.dbf) in which the frame numbers the
    // subject lines when it shows them whole; "" keeps the table's own.
    virtual std::string SubjectLineOrder() { return {}; }

    static ValidationFrame& Null();
};

// The data checks' tables over the data module: findings go to errores.dbf
// (TablaErrores), rows are numbered from the cursors TablaNomAsg, TablaGrup,
// TablaProf, TablaAula, TablaAsig and TablaAsigProf as the user sees them.
class DbfValidationTables final : public ValidationTables {
public:
    // `frame` null: no frame. Both must outlive this object.
    explicit DbfValidationTables(DataMod& dm, ValidationFrame* frame = nullptr);

    void SetFrame(ValidationFrame* frame) { frame_ = frame ? frame : &ValidationFrame::Null(); }

    void ClearErrorRows() override;
    void AppendErrorRow(std::string_view text, std::string_view section, int line, int item) override;
    void SuspendErrorList(bool suspend) override;
    void AdjustErrorPane() override { frame_->AdjustErrorPane(); }
    void SetValidating(bool on) override;
    bool RowIds(WorkingTable table, std::vector<int32_t>& ids) override;
    bool NumberSubjectLinesByAbbreviation(std::vector<int32_t>& ids) override;
    void SubjectLinesChecked(bool linesInError) override { frame_->SubjectLinesChecked(linesInError); }
    void ShowTeacherAssignmentsTab() override { frame_->ShowTeacherAssignmentsTab(); }

    // The cursor a working table is walked through.
    dbf::Cursor& CursorOf(WorkingTable table);

    // The last failure to open, empty or write a table ("" when none). The
    // checks go on without the rows that could not be written.
    const std::string& LastError() const { return lastError_; }

private:
    // The ID of every row `c` shows, in its order, without moving it.
    static std::vector<int32_t> VisibleIds(dbf::Cursor& c);
    // Posts a pending edit of an open cursor; false (the edit kept) when the
    // row cannot be posted.
    bool PostPending(dbf::Cursor& c);
    bool Fail(std::string message);

    DataMod& dm_;
    ValidationFrame* frame_;
    std::string lastError_;
};

// The engine's incidence sink over inciden.dbf.
using DbfIncidenceSink = TableIncidenceSink<IncidenceSink>;

// The incidences table with the engine's sink over it, for a run's
// `GenerationRun::incidences`. Close the table (or destroy this) before the
// working tables are rebuilt.
class EngineIncidences {
public:
    explicit EngineIncidences(DataMod& dm) : table_(dm), sink_(table_) {}
    IncidenceSink& Sink() { return sink_; }
    IncidencesTable& Table() { return table_; }

private:
    IncidencesTable table_;
    DbfIncidenceSink sink_;
};

// The engine's seams over one data module, made once at start-up (after
// ConfigureDataModule) and handed to the engine: the data checks' tables and
// the checks the check before a generation runs through them, the incidence
// sink of a run, and the weights table over the data module's cursor on
// confgen.DBF (opened by whoever shows or reads it).
struct EngineTables {
    explicit EngineTables(DataMod& dm, ValidationFrame* frame = nullptr)
        : validation(dm, frame), checks(validation), incidences(dm), weights(dm.TablaConfGen)
    {
    }
    DbfValidationTables validation;
    ValidationEntityChecks checks;
    EngineIncidences incidences;
    DbfWeightsTable weights;
};

// Gives the data module what it needs of the engine before the first
// rebuild: the layout and the default rows of the weights table confgen.DBF,
// so that a rebuild creates it when it is missing.
void ConfigureDataModule(DataMod& dm);

// Appends the shipped rows of the weights table to `table` (open, empty);
// false when a row could not be stored.
bool FillDefaultWeightsRows(dbf::Cursor& table);

} // namespace zw
