#pragma once

// Curriculum templates: which subjects each level and course of a curriculum
// has, with their hours, session lengths and whether each is common ("C")
// or optional, independently of any school's data. A template is a folder
// under the start folder's templates folder ("plantillas", found whatever
// its case) holding three tables:
//
//   NomAsgpl.dbf   the template's subject names (N, ABREV, ABREV8, NOMBRE,
//                  POND, COLORFUENT, COLORFONDO, ESTILOFOND)
//   NivCurPl.dbf   its levels and courses (NIVCUR = NIVEL followed by CURSO)
//   AsigCurPl.DBF  the subjects of each course (N, NIVCUR, ABREV, BLOQUE,
//                  NHORAS, SESIONES)
//
// New templates are copies of the base tables that lie in the templates
// folder itself. The data module's template database (alias ZentasPl) points
// at the template open; its five cursors (the three tables and the look-up
// copies of the subject names and courses) are opened here.
//
// A template's name becomes a folder name: it must be a plain name (no
// separator, not "." or ".."), not that of a hidden folder (a leading "."),
// at most 40 characters, as the settings files keep it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_types.h"

namespace zw {

class DataMod;
class Host;

// ---- The three tables ------------------------------------------------------------

dbf::TableDef NomAsgPlDefinition();
dbf::TableDef NivCurPlDefinition();
dbf::TableDef AsigCurPlDefinition();

inline constexpr std::string_view kNomAsgPlTable = "NomAsgpl.dbf";
inline constexpr std::string_view kNivCurPlTable = "NivCurPl.dbf";
inline constexpr std::string_view kAsigCurPlTable = "AsigCurPl.DBF";
inline constexpr std::string_view kTemplatesFolderName = "plantillas";
// The longest template name the settings files keep.
inline constexpr size_t kMaxTemplateName = 40;

// Creates the three tables empty in `folder` (an existing file is replaced).
dbf::Result CreateTemplateTables(dbf::Engine& engine, const std::string& folder);

// ---- Folders and names -----------------------------------------------------------

// The templates folder of the start folder, whatever the case of its name;
// <start>/plantillas when there is none yet.
std::string TemplatesFolder(const std::string& startFolder);
// The template folders, in name order (the base tables' folder holds files
// only; its sub-folders are the templates). Hidden folders are no templates;
// a folder whose three tables are not all there and whole is left out and
// named in `unreadable` (when given).
std::vector<std::string> TemplateNames(const std::string& startFolder,
                                       std::vector<std::string>* unreadable = nullptr);
// The message that names the template folders left out of the list
// (Windows-1252); "" when there are none.
std::string UnreadableTemplatesText(Host& host, const std::vector<std::string>& unreadable);
// The folder of a template, whatever its case; "" for a name that is not
// acceptable or no such folder.
std::string TemplateFolder(const std::string& startFolder, std::string_view name);

enum class TemplateNameCheck { Ok, Empty, TooLong, NotPlain, Hidden, Control };
// Whether `name` (Windows-1252) may name a template folder.
TemplateNameCheck CheckTemplateName(std::string_view name);
// The message that says why a name is refused (Windows-1252); "" for Ok.
std::string TemplateNameMessage(Host& host, TemplateNameCheck check);

// `current` when it is among `names`, else the first name, else "".
std::string ChooseTemplate(const std::vector<std::string>& names, std::string_view current);

// Creates the template `name` from the base tables: a copy of every table
// and index file of the templates folder, made in a hidden folder beside the
// templates and renamed to the template's name only when every copy
// succeeded (hidden folders that an unfinished creation left are removed
// first). Without base tables the three tables are created empty. Fails,
// with nothing left behind, when the name is not acceptable, the template
// (or any folder of that name) exists, or a folder or file cannot be made;
// the message says why (Windows-1252). A hidden folder that stays because
// it holds files the program did not write is named to the user once:
// `left` (when given) gets it, with those files.
dbf::Result CreateTemplate(dbf::Engine& engine, Host& host, const std::string& startFolder,
                           const std::string& name, std::vector<std::string>* left = nullptr);
// The notice of such folders (Windows-1252).
std::string LeftTemplateStagingText(Host& host, const std::vector<std::string>& left);

// ---- Opening a template ------------------------------------------------------------

// Closes the five template cursors, points the template database at the
// template `name` and opens the five cursors on it (the subject names by N,
// the look-up copy by ABREV, the courses and their look-up copy by NIVCUR,
// the course subjects by NIVCUR). A template whose tables cannot be opened
// fails with the cursors closed.
dbf::Result OpenTemplate(DataMod& dm, const std::string& name);
// Closes the five template cursors.
void CloseTemplate(DataMod& dm);

// ---- Editing --------------------------------------------------------------------------

// N of the rows `t` shows (its filter applied) 1, 2, 3 ... in its current
// order; the table is left on its N index and on the row it stood on.
dbf::Result RenumberTemplateRows(DataMod& dm, dbf::Cursor& t);

// The course subjects show the subjects of one course: the filter
// NIVCUR = `course` (the value compared, never parsed), renumbered.
dbf::Result ShowCourseSubjects(DataMod& dm, const std::string& course);

// The sort key of a template grid: the table's name followed by the field,
// compared without regard to case.
std::string TemplateSortKey(const dbf::Cursor& t, std::string_view field);
bool SameSortKey(std::string_view a, std::string_view b);

} // namespace zw
