#pragma once

// Teachers and rooms added in numbers: the logic of the two twin dialogs
// "Añadir profesores" and "Añadir aulas". Opening copies every teacher
// (room) of the working table into its scratch twin (proftemp.dbf,
// aulatemp.dbf), which the dialog's grid edits; rows are added there one by
// one or as a numbered block; confirming writes the scratch rows back into
// the working table: a row whose abbreviation the working table has
// updates that teacher (room), any other becomes a new one whose ID is a
// free model slot. The model itself is not touched: the data-entry frame
// reads the working table into it when the dialog has closed, and each row
// lands at the slot its ID names.
//
// Blocks: the abbreviations are the prefix followed by a number of at least
// two digits ("Pr01", "Pr02" ...), the names the name prefix, a blank and the
// same number; a number whose abbreviation the working table or the
// scratch table already holds is skipped, so a block never meets an
// existing teacher (room). A prefix that the abbreviation field (10
// characters) would cut is refused, and so is a block whose numbers would
// no longer fit, before anything is added.
//
// Confirming checks first that every new row can have a model slot and a
// place in the table; when not, nothing is written and the message says so.

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/dbf/dbf_cursor.h"

namespace zw {

class DataMod;

// The inputs of a block.
struct ResourceBlock {
    int count = 5;
    std::string abbreviationPrefix; // Windows-1252
    std::string namePrefix;
    std::string department;         // teachers
    std::string building;           // rooms (one character is kept)
    int maxPupils = 40;             // rooms
};

class BulkResources {
public:
    // `kind`: ResourceKind::Teacher or ResourceKind::Room.
    BulkResources(Model& m, DataMod& dm, ResourceKind kind);

    ResourceKind Kind() const { return kind_; }
    // prof.dbf or aula.dbf through the data module (TablaProf, TablaAula),
    // and the scratch twin the dialog's grid shows (TablaProfTemp,
    // TablaAulaTemp).
    dbf::Cursor& Working();
    dbf::Cursor& Scratch();
    int Limit() const;

    // The default prefixes: "Pr" and the translation of "SProfe"
    // ("Profesor"); rooms "Au" and "SAula" ("Aula").
    std::string DefaultAbbreviationPrefix() const;
    std::string DefaultNamePrefix() const;
    // The prefixes a department gives: its first two characters, and the
    // name prefix followed by a blank and the department.
    std::string DepartmentAbbreviationPrefix(const std::string& department) const;
    std::string DepartmentNamePrefix(const std::string& department) const;

    // Opening: a working table whose only row has no name loses it (through
    // the data module, whose delete handler runs); the scratch table is
    // emptied and receives a copy of every row of the working table, in its
    // order, up to the model's limit.
    dbf::Result Open();

    // The abbreviations and numbers a block would add (nothing is added).
    // Fails with the message (Windows-1252) when the block is refused.
    struct Candidate {
        std::string abbreviation;
        int number = 0;
    };
    dbf::Result Candidates(const ResourceBlock& block, std::vector<Candidate>* out);
    // Adds the rows of a block to the scratch table; refused blocks add
    // nothing.
    dbf::Result AddBlock(const ResourceBlock& block);

    // Writes the scratch rows into the working table (rows without any text
    // are passed over). Teachers: the departments they name are added to
    // the department table. Fails with nothing written when a row has no
    // abbreviation or the new rows would not fit.
    dbf::Result Confirm();

    // The department table's rows (teachers).
    std::vector<std::string> Departments();

private:
    // The model slots the confirmation may give, lowest first: free in the
    // model and named by no row of the working table; a slot that sessions
    // still name after every other (model/line_sessions.h).
    std::vector<int32_t> FreeSlots(int32_t wanted);
    dbf::Result AddDepartment(const std::string& department);
    std::string Text(std::string_view key, std::string_view utf8Default) const;

    Model& m_;
    DataMod& dm_;
    ResourceKind kind_;
};

// The fields the opening copies into the scratch table and the
// confirmation writes back.
const std::vector<std::string>& BulkCopiedFields(ResourceKind kind);

} // namespace zw
