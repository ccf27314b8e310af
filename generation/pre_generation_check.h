#pragma once

// The check of the data before sessions are prepared for a generation. It
// empties the errors table, runs the entity checks (section "ERRORES:"),
// numbers the subject lines in the order of their subject abbreviations,
// fills the loads, the usable cells of every line and the connection weights
// that the ordering and the cell tests read, and, for a run that places every
// session, offers capacity tests that compare what the data demand with the
// free cells of the week (section "ADVERTENCIAS"). Any finding tied to a row
// of a working table stops the preparation.
//
// `Numerar` (model/ordering.h) reaches the check through
// `GenerationPreparation`, which also owns the working tables of the run.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generation/run_state.h"
#include "model/model.h"
#include "model/ordering.h"

namespace zw {

// A row of the errors table.
struct ErrorRow {
    std::string text;     // Windows-1252
    std::string table;    // section code
    int line = -1;
    int item = -1;

    bool operator==(const ErrorRow&) const = default;
};

// Headings held back until a finding comes to stand under them, so that a
// list shows no heading with nothing under it. Level 0 heads a section
// ("ERRORES:", "ADVERTENCIAS"), level 1 a part of one (the entity checks'
// headings).
class HeldHeadings {
public:
    // Starts (true) or ends (false) holding; what is held is forgotten.
    void Hold(bool on);
    bool Holding() const { return holding_; }
    // A heading: held while holding, in place of the held ones of its level
    // and deeper (they had nothing under them); false when not holding, for
    // the caller to write it at once.
    bool Keep(ErrorRow row, int level);
    // The held headings a finding comes under, in order; none stays held.
    std::vector<ErrorRow> Release();

private:
    bool holding_ = false;
    std::vector<std::pair<ErrorRow, int>> held_;
};

// The errors table, the entity checks and the subject-line working table, as
// far as the check before a generation uses them.
class EntityChecks {
public:
    virtual ~EntityChecks() = default;

    // A heading row (no row of a table of its own) of level 0 or 1 (see
    // HeldHeadings): written at once, or held while headings are held.
    virtual void AddHeading(Model& m, std::string_view text, int level) = 0;
    // While on, headings wait for a finding under them; turning it off
    // forgets those still waiting.
    virtual void HoldEmptyHeadings(bool on) = 0;
    // The number of capacity-test findings (warnings) that alone stopped
    // the last check: the data hold no error, and the next generation may
    // skip those tests. 0 when none did; emptying the errors table clears
    // it.
    virtual void SetStoppingWarnings(int32_t count) = 0;
    virtual int32_t StoppingWarnings() const = 0;

    // Empties the errors table and clears m.DataErrors.
    virtual void ClearErrorsTable(Model& m) = 0;
    // Lets the data-entry frame show or hide its error pane.
    virtual void AdjustErrorPane(Model& m) = 0;
    // Appends one row: text (Windows-1252), section code, 0-based row of the
    // offending record (-1 none) and column code (-1 none). A row with
    // line >= 0 sets m.DataErrors.
    virtual void AddDataError(Model& m, std::string_view text, std::string_view table, int line, int item) = 0;

    virtual void CheckSubjectNames(Model& m) = 0;
    virtual void CheckSubjectLines(Model& m) = 0;
    // Adds the subject-teacher rows that lines with teacher '*' need.
    virtual void AddMissingAsigProfRows(Model& m) = 0;
    virtual void CheckTeacherAssignments(Model& m) = 0;
    // kind "Grup", "Prof" or "Aula"; index -1 checks every record. Clears
    // m.DataErrors first; 1 when a finding with a row was written.
    virtual int CheckGroupsTeachersRooms(Model& m, std::string_view kind, int index) = 0;

    // Numbers the rows of the subject-line working table 1, 2, 3 ... in the
    // order of their subject abbreviations, keeps that numbering in the table
    // and gives the line ids of its rows in that order. False, doing nothing,
    // when the table is not open.
    virtual bool NumberSubjectLines(Model& m, std::vector<int32_t>& rowIds) = 0;
    // The 1-based row of a group, teacher or room in its working table.
    virtual int32_t ResourceRow(const Model& m, ResourceKind kind, int32_t index) = 0;
};

// The errors table kept in memory, with the subject lines numbered from the
// model alone (stable order of their abbreviations) and every record's row
// taken as its index + 1. It runs none of the entity checks: it stands in
// where the working tables and the checks of the data-entry side are not
// there (tests, benchmarks).
class InMemoryEntityChecks : public EntityChecks {
public:
    void AddHeading(Model& m, std::string_view text, int level) override;
    void HoldEmptyHeadings(bool on) override { held_.Hold(on); }
    void SetStoppingWarnings(int32_t count) override { stoppingWarnings_ = count; }
    int32_t StoppingWarnings() const override { return stoppingWarnings_; }
    void ClearErrorsTable(Model& m) override;
    void AdjustErrorPane(Model&) override {}
    void AddDataError(Model& m, std::string_view text, std::string_view table, int line, int item) override;
    void CheckSubjectNames(Model&) override {}
    void CheckSubjectLines(Model&) override {}
    void AddMissingAsigProfRows(Model&) override {}
    void CheckTeacherAssignments(Model&) override {}
    int CheckGroupsTeachersRooms(Model& m, std::string_view kind, int index) override;
    bool NumberSubjectLines(Model& m, std::vector<int32_t>& rowIds) override;
    int32_t ResourceRow(const Model& m, ResourceKind kind, int32_t index) override;

    std::vector<ErrorRow> Rows;

private:
    HeldHeadings held_;
    int32_t stoppingWarnings_ = 0;
};

// The headings of the two sections the check writes to the errors table
// (rows without a table or a row of their own): "ERRORES:" and
// "ADVERTENCIAS", as translated.
std::string ErrorsHeading(Host& host);
std::string WarningsHeading(Host& host);

// The line ids of the subject lines 0 .. count-1 in the order of their
// subject abbreviations (byte order; equal ones keep their line order).
std::vector<int32_t> SubjectLinesByAbbreviation(const Model& m);

// The check; the errors table shows no heading without a finding under it.
// Fills run.GroupLoads, TeacherLoads and RoomLoads (sized by the
// caller; slots beyond their size are left out), every entry of `order` (line
// index; usable cells of the lines in use) and the connection weights; the
// resource weights only when the capacity tests run. m.FullChecksPending
// decides whether the capacity tests are offered; the question goes through
// m.host. Returns 1 when the sessions may be prepared; 0 when a finding with a
// row was written, when there is no subject line or subject name, or when a
// step failed (already reported). m.DataChanged is left set.
int CheckDataBeforeGeneration(Model& m, GenerationRun& run, EntityChecks& checks, AssignmentOrder& order,
                              OrderingWeights& weights);

// The seam through which Numerar reaches the run's working tables and the
// check.
class GenerationPreparation final : public PreparationChecks {
public:
    GenerationPreparation(GenerationRun& run, EntityChecks& checks) : run_(run), checks_(checks) {}

    // Sizes and zeroes the working tables of the run (AllocateRunTables);
    // out of memory is reported as "EN NUMERAR 6" .. "EN NUMERAR 11" after
    // the table that could not be had.
    int TakeWorkingTables(Model& m) override;
    void ReleaseWorkingTables(Model& m) override;
    int CheckDataBeforeGeneration(Model& m, AssignmentOrder& order, OrderingWeights& weights) override;
    int32_t GroupLoad(int32_t group) const override;
    void SetGroupDifficulty(int32_t group, uint8_t difficulty) override;

private:
    GenerationRun& run_;
    EntityChecks& checks_;
};

} // namespace zw
