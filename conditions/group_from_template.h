#pragma once

// A group created from a curriculum template, with its subject lines: the
// logic of the dialog "Añadir grupo". The user chooses a template and one
// of its levels/courses, types the shift, the group letter and the
// abbreviation (made from the first characters of shift, level, course and
// letter: shift M, ESO, 1, A give "ME1A"); the course's common subjects then
// make the group's subject list (the scratch table asigtemp.dbf, which the
// dialog's grid edits) and its optional subjects the optional list, from
// which they are moved over. Creating writes the group row, one subject line
// per subject of the list and the subject names the working tables lack
// (taken from the template) straight into grup.dbf, asig.dbf and
// NomAsg.dbf, each new row with the model slot it is to take as ID; a group
// that exists keeps its row and has its subject lines replaced. The model
// is not touched, except that the subject lines deleted are freed through
// the data module's delete handler: the data-entry frame reads the tables
// back into the model when the dialog has closed.
//
// Slots: a slot is free for the dialog when the model's record there is
// free, no row of the working table names it and the dialog has not handed
// it out yet in this opening; of those, the group and the lines take the
// lowest that no session names, and a slot that sessions still name only
// when no other is left (model/line_sessions.h). A group made again may
// take the slots of its own lines too, last of all. A creation that would
// run out of slots of any kind writes nothing and says so.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/line_sessions.h"
#include "model/model.h"
#include "platform/dbf/dbf_cursor.h"

namespace zw {

class DataMod;

// The rows of the optional list.
inline constexpr int kOptionalRows = 100;

class GroupFromTemplate {
public:
    GroupFromTemplate(Model& m, DataMod& dm);
    ~GroupFromTemplate();
    GroupFromTemplate(const GroupFromTemplate&) = delete;
    GroupFromTemplate& operator=(const GroupFromTemplate&) = delete;

    // ---- Opening ----------------------------------------------------------------------
    // The template folders (those that cannot be read left out and kept in
    // UnreadableTemplates), the template `current` (the first one when it
    // is not among them) selected, the created-groups table opened, the
    // slot lists emptied; a group table whose only row is the group "10"
    // loses it (through the data module, whose delete handler runs).
    dbf::Result Open(const std::string& current);
    const std::vector<std::string>& TemplateNames() const { return templates_; }
    // The template folders left out of the list because their tables cannot
    // be read.
    const std::vector<std::string>& UnreadableTemplates() const { return unreadable_; }
    const std::string& TemplateName() const { return template_; }
    // Opens another template at its first course; the lists are emptied.
    dbf::Result SelectTemplate(const std::string& name);

    // ---- The level and course ----------------------------------------------------------
    struct Course {
        std::string nivcur, level, course;
    };
    // The template's courses, in NIVCUR order.
    const std::vector<Course>& Courses() const { return courses_; }
    // Makes a course the chosen one (false when the template has none of
    // that NIVCUR).
    bool ChooseCourse(const std::string& nivcur);
    const Course& ChosenCourse() const { return chosen_; }
    // "ESO 1": the label of the chosen course.
    std::string CourseLabel() const;
    // The abbreviation of shift, chosen course and letter: the first
    // character of each that is not empty.
    std::string AbbreviationFor(const std::string& shift, const std::string& letter) const;

    // ---- The group's lists ---------------------------------------------------------------
    // The abbreviation was typed or written: GroupAbbrev, CourseKey (level
    // followed by course of the chosen course) and the lists loaded.
    dbf::Result AbbreviationChanged(const std::string& abbreviation);
    const std::string& GroupAbbrev() const { return groupAbbrev_; }
    const std::string& CourseKey() const { return courseKey_; }
    // The scratch table emptied and the optional list cleared.
    dbf::Result ClearGroupSubjectLists();
    // An existing group: its lines into the scratch table and the course's
    // subjects it lacks into the optional list; a new group: the course's
    // subjects (LoadCourseSubjects).
    dbf::Result LoadGroupSubjects();
    // The chosen course's common subjects into the scratch table, its others
    // into the optional list.
    dbf::Result LoadCourseSubjects();

    struct Optional {
        std::string abbreviation, name;
    };
    const std::vector<Optional>& Optionals() const { return optionals_; }
    // The subject lines of the group being composed (asigtemp.dbf).
    dbf::Cursor& GroupSubjects();

    // Moves the optional subject of `row` into the group's list with its
    // hours and sessions in the course the list was filled from; false when
    // there is none to move.
    bool MoveRight(int row);
    // Every optional subject the course has.
    void MoveAllRight();
    // The group list's current row back into the optional list (false when
    // it has no subject or the optional list is full).
    bool MoveLeft();
    void MoveAllLeft();

    // ---- Creating --------------------------------------------------------------------------
    // Creates (or, for a group of that abbreviation, rewrites) the group
    // from the lists; fails with the message (Windows-1252) when the
    // abbreviation is empty or slots are missing, with nothing written.
    dbf::Result CreateGroup(const std::string& shift, const std::string& letter, const std::string& abbreviation);

    // The groups of grup.dbf in N order (the created-groups grid).
    dbf::Cursor& CreatedGroups() { return *groups2_; }
    // Deletes the current row of the created groups with its subject lines.
    dbf::Result DeleteCreatedGroup();

    // How many slots of each kind this opening handed out.
    int IssuedGroups() const { return issuedGroups_; }
    int IssuedLines() const { return issuedLines_; }
    int IssuedNames() const { return issuedNames_; }

private:
    struct LineRow;
    dbf::Result LoadCourses();
    // The course subjects of a course, in N order.
    struct CourseSubject {
        std::string abbreviation, block, hours, sessions;
    };
    std::vector<CourseSubject> CourseSubjects(const std::string& nivcur) const;
    std::string TemplateSubjectName(const std::string& abbreviation) const;
    std::string WorkingSubjectName(const std::string& abbreviation) const;
    dbf::Result AppendGroupSubject(const std::string& abbreviation, const std::string& group, const std::string& hours,
                                   const std::string& sessions);
    bool AddOptional(const std::string& abbreviation, const std::string& name);
    // Which slots of a kind are free for the dialog (see the header
    // comment): model records `free`, not named in `table`'s ID column (rows
    // of `ignored` aside), not in `issued`.
    template <class IsFree>
    SlotAvailable FreeForDialog(int32_t limit, IsFree free, dbf::Cursor& table, const std::vector<bool>& issued,
                                const std::vector<uint32_t>& ignored);
    // Deletes the lines of `group` of asig.dbf, each through the data
    // module's delete handler.
    dbf::Result DeleteLinesOf(const std::string& group);

    Model& m_;
    DataMod& dm_;
    std::vector<std::string> templates_, unreadable_;
    std::string template_;
    std::vector<Course> courses_;
    Course chosen_;
    std::string groupAbbrev_, courseKey_;
    // The course the optional list was filled from.
    std::string optionalCourse_;
    std::vector<Optional> optionals_;
    std::unique_ptr<dbf::Cursor> groups2_;
    std::vector<bool> issuedGroupSlots_, issuedLineSlots_, issuedNameSlots_;
    int issuedGroups_ = 0, issuedLines_ = 0, issuedNames_ = 0;
};

} // namespace zw
