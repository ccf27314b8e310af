#pragma once

// The logic behind the language dialogs, without widgets: the languages
// found in the start folder, the check of a language file before it is
// used, the rows of the language-file editor with "Recuperar línea", the
// global texts reloaded after a change of language, and the printed words
// and day names.
//
// Texts are Windows-1252 bytes, as the language files hold them; file names
// keep their case.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace zw {

class Language;
struct Settings;

// The longest language name a setting holds.
inline constexpr size_t MaxLanguageNameLength = 40;

// The languages of `startFolder`: the name (Windows-1252, case kept) of each
// file whose extension is ".IDI" in any case, without its extension, in
// name order ignoring case. Names that do not fit a setting, or that this
// system cannot write back as the same file name, are left out.
std::vector<std::string> ListLanguages(const std::string& startFolder);

// The pristine copy beside a language: "<name>.INI" in `startFolder`, the
// existing file whatever its case. Empty for a name that is not a plain
// file name.
std::string PristineLanguagePath(const std::string& startFolder, std::string_view languageName);

enum class LanguageFileState {
    Usable,
    Missing,          // no such file
    Unreadable,       // it exists but cannot be read (or is not a file)
    Damaged,          // no section at all, or binary bytes
};
// Whether the file at `path` can serve as the interface language.
LanguageFileState CheckLanguageFile(const std::string& path);

// One row of the editor: a key of the section and its text; `stored` is the
// text the file holds (what the row had when read or last saved).
struct LanguageRow {
    std::string key;
    std::string text;
    std::string stored;
};

// The rows of one section of a language file. The file is read when a
// section is shown and written by Save, which writes only the rows whose
// text changed, so every other line of the file keeps its bytes; the file
// is replaced only when the whole of it was written.
class LanguageEditor {
public:
    // The language file edited; the rows are dropped.
    void SetFile(std::string path);
    const std::string& File() const { return path_; }

    // The section names of the file, in file order.
    std::vector<std::string> Sections() const;

    // Reads the keys of `section` with their texts, in file order, each key
    // once. A section the file does not hold gives no rows.
    void ShowSection(std::string_view section);
    // Drops the rows (the section name stays).
    void ClearRows() { rows_.clear(); }
    const std::string& Section() const { return section_; }
    const std::vector<LanguageRow>& Rows() const { return rows_; }

    // Sets the text of a row; false for a row that does not exist.
    bool SetText(size_t row, std::string text);
    // "Recuperar línea": the row's text becomes the value of its key in the
    // same section of the pristine copy at `pristinePath` (empty when the
    // copy, the section or the key is missing). The language file changes
    // at the next Save only. False for a row that does not exist.
    bool RecoverLine(size_t row, const std::string& pristinePath);

    enum class SaveResult { Nothing, Saved, Failed };
    // Writes the changed rows into the section. Failed: the file on disk is
    // as it was and the rows keep their changes.
    SaveResult Save();

private:
    std::string path_;
    std::string section_;
    std::vector<LanguageRow> rows_;
};

// ---- Printed words and day names ---------------------------------------------------

inline constexpr size_t PrintedTextLength = 20;
inline constexpr int PrintedWordCount = 4;   // timetable, teacher, group, room

struct PrintedTexts {
    std::array<std::string, PrintedWordCount> words;
    std::array<std::string, MaxDays> days;
};

// `text` cut to the 20 characters a printed word or day name holds.
std::string CutPrintedText(std::string_view text);

// The words and day names of the language (section "Otros", keys
// "SHorario", "SProfe", "SGrupo", "SAula" and "SLunes" .. "SDomingo"; the
// lookup's defaults for missing keys), each cut to 20 characters.
PrintedTexts LoadPrintedTexts(const Language& language);
// The words into the settings, the day names into the model.
void ApplyPrintedTexts(const PrintedTexts& texts, Settings& s, Model& m);
// The words and day names written into the section "Otros" of the open
// language file, which is then saved. False when no language file is open
// or it could not be written (the file on disk is then as it was).
bool WritePrintedTexts(Language& language, const PrintedTexts& texts);

// After a change of language or of its file: the day names and the four
// printed words read again from the language.
void ReloadLanguageTexts(const Language& language, Settings& s, Model& m);

// ---- Screen font ------------------------------------------------------------------------

// The size typed in the font size box: blanks at the start skipped, then
// the decimal digits up to the first other character; 0 when there is no
// digit or the number is beyond any font size (more than 400 points).
int ParseFontSizeText(std::string_view text);

} // namespace zw
