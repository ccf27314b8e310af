#pragma once

// The row handlers of the data module's tables, which keep the model in
// step when the user starts or deletes a row in a data-entry grid:
// - a new row takes the first free model slot into ID, its number N and its
//   defaults; a new line under the teacher, group, room or connection tab is
//   tied to that tab's current entity, a new line of the line tab takes the
//   line filters; new teachers, groups and rooms are posted and read into
//   their slot at once;
// - deleting a row frees its slot; deleting a subject name, teacher, group
//   or room also clears every reference to it, and one that is in use is
//   deleted only after the user agrees ("SAsigUsada"), its sessions then
//   taken out of the timetable. The "*" row of the undetermined teachers or
//   rooms cannot be deleted. When the line or subject-teacher table cannot
//   be rewritten the failure is shown and nothing is deleted;
// - the template tables give new rows their number and defaults and refuse a
//   second course or subject with the same key.
//
// A handler refuses an operation by returning false: the data module then
// drops it without a message.

#include <cstdint>
#include <vector>

#include "model/model.h"
#include "platform/dbf/dbf_cursor.h"
#include "tables/data_frame_services.h"
#include "tables/data_module.h"

namespace zw {

class WorkingTableHandlers final : public DataModHandlers {
public:
    // Installs itself as the data module's handlers; the destructor gives
    // the data module back its default handlers. All three must outlive it.
    WorkingTableHandlers(Model& m, DataMod& dm, DataFrameServices& frame);
    ~WorkingTableHandlers() override;
    WorkingTableHandlers(const WorkingTableHandlers&) = delete;
    WorkingTableHandlers& operator=(const WorkingTableHandlers&) = delete;

    bool TablaNomAsgNewRecord(dbf::Cursor& c) override;
    bool TablaProfNewRecord(dbf::Cursor& c) override;
    bool TablaGrupNewRecord(dbf::Cursor& c) override;
    bool TablaAulaNewRecord(dbf::Cursor& c) override;
    bool TablaAsigNewRecord(dbf::Cursor& c) override;
    bool TablaAsigEstructNewRecord(dbf::Cursor& c) override;
    bool TablaAsigProfNewRecord(dbf::Cursor& c) override;
    bool TablaAsigDepartNewRecord(dbf::Cursor& c) override;

    bool TablaNomAsgBeforeDelete(dbf::Cursor& c) override;
    bool TablaProfBeforeDelete(dbf::Cursor& c) override;
    bool TablaGrupBeforeDelete(dbf::Cursor& c) override;
    bool TablaAulaBeforeDelete(dbf::Cursor& c) override;
    bool TablaAsigBeforeDelete(dbf::Cursor& c) override;
    bool TablaAsigEstructBeforeDelete(dbf::Cursor& c) override;
    bool TablaAsigProfBeforeDelete(dbf::Cursor& c) override;
    bool TablaAsigDepartBeforeDelete(dbf::Cursor& c) override;

    bool TablaNomAsgPlNewRecord(dbf::Cursor& c) override;
    bool TablaNomAsgPlBeforePost(dbf::Cursor& c) override;
    bool TablaNivCurPlBeforePost(dbf::Cursor& c) override;
    bool TablaAsigCurPlNewRecord(dbf::Cursor& c) override;
    bool TablaAsigCurPlBeforePost(dbf::Cursor& c) override;

private:
    bool NewResource(dbf::Cursor& c, ResourceKind kind);
    void AfterNewRow(dbf::Cursor& c);
    bool NewLine(dbf::Cursor& c, bool structures);
    bool DeleteResource(dbf::Cursor& c, ResourceKind kind);
    bool ResourceInUse(ResourceKind kind, int32_t id) const;
    // Clears the lines' (and for teachers the subject-teacher rows')
    // references to the resource and rewrites their tables; false, with
    // the model and the tables as they were, when a table cannot be written.
    bool ClearLineReferences(ResourceKind kind, int32_t id);
    // Takes the sessions of the resource out of the timetable and clears
    // their references to it.
    void ClearSessionReferences(ResourceKind kind, int32_t id);
    // Rewrites the line table, and the subject-teacher table when `rows`,
    // from the model. On a failure the lines and rows are put back as they
    // stood before the change (`lines`, `rowsBefore`), both tables written
    // again from them and the failure shown; false then.
    bool RewriteLineTables(bool rows, const std::vector<SubjectAssignment>& lines, int32_t lineCount,
                           const std::vector<SubjectTeacherRow>& rowsBefore, int32_t rowCount);
    // Drops the row being inserted and moves to the first row.
    static bool Abandon(dbf::Cursor& c);

    Model& m_;
    DataMod& dm_;
    DataFrameServices& frame_;
    // A new row that is posted as soon as the insert has begun (teachers,
    // groups, rooms, department lines), and the slot it took.
    dbf::Cursor* pendingPost_ = nullptr;
    int32_t pendingSlot_ = -1;
};

} // namespace zw
