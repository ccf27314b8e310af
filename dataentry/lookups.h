#pragma once

// The look-up lists of the data grids without their window: which list a
// field of a grid picks its value from (subject names, activities, teachers,
// groups, rooms, the levels and courses of nivcur.dbf), the columns it
// shows, and how the subject look-up narrows
// its list to the subjects of the line's level and course: from the level
// and course table a converter leaves in the exchange folder (MatIB.dbf),
// or, with its second button, from the subject names' own level (DENIVEL)
// and course (DECURSO). Every narrowing is a structured predicate.
//
// The lists are read through cursors of their own, so that narrowing a
// list never filters the tables the frame's grids and combos show.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataentry/data_pages.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_filter.h"

namespace zw {

class DataFrameCore;

enum class LookupKind { Subject, DepartSubject, Activity, Teacher, Group, Room, LevelCourse };

// A look-up of a grid field: the dialog's name (objectName, and the key of
// its translated title), the list's kind, the list's field whose value the
// grid field takes, and whether only a listed value may be chosen (the
// field is not typed into).
struct LookupRequest {
    std::string dialog;
    LookupKind kind = LookupKind::Subject;
    std::string listField = "ABREV";
    bool listOnly = false;
};
// The look-up that a field of a grid offers, or nothing.
std::optional<LookupRequest> LookupOf(DataGrid grid, const std::string& field);

// The rows a look-up list shows: its fields and, for each row, their values
// (Windows-1252).
struct LookupRows {
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;
    std::vector<uint32_t> records; // the list's record of each row
};

// The state of one look-up while its dialog is open.
class Lookup {
public:
    // The core must outlive it.
    Lookup(DataFrameCore& core, LookupRequest request);
    ~Lookup();
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    const LookupRequest& Request() const { return request_; }
    // The look-up is entered: the list and its filter for the current row
    // of the frame's current table.
    void Enter();
    // "Todo": every row of the list.
    void ShowAll();
    // "Niv<-->NivCur": the subject names of the level and of its course or of
    // none, then of the level and its course alone, in turns.
    void ToggleLevelCourse();

    // The texts of the two buttons of the subject look-ups ("" hidden).
    const std::string& Button1() const { return button1_; }
    const std::string& Button2() const { return button2_; }
    // The list now comes from the level and course table.
    bool FromLevelCourseTable() const { return fromMatIB_; }
    const std::string& Group() const { return group_; }
    const std::string& Level() const { return level_; }
    const std::string& Course() const { return course_; }
    int Tag() const { return tag_; }

    // The rows of the list as it is now, in its order.
    LookupRows Rows();
    // The list is closed on `record` of the list (a row chosen) or on none:
    // a level and course look-up fills the pair of the row being edited
    // (DataFrameCore's close-ups); the others leave it to the grid's editor.
    void CloseUp(std::optional<uint32_t> record);
    // The column titles of the list's fields (Rows().fields), in the
    // language's words.
    std::vector<std::string> Titles(const std::vector<std::string>& fields) const;

private:
    dbf::Cursor* List();
    void OpenList(const char* table);
    void LevelCourseFromGroup();
    void Filter(const dbf::Predicate& p);

    DataFrameCore& core_;
    LookupRequest request_;
    std::unique_ptr<dbf::Cursor> list_;
    bool fromMatIB_ = false;
    std::string button1_, button2_;
    std::string group_, level_, course_;
    int tag_ = 0;
};

} // namespace zw
