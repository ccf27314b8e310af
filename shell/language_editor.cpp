/*
 * Works on language files for the dialogs: finding them, checking them, editing one section and
 * exchanging the printed texts with settings and model. LanguageEditor keeps only a path, a
 * section name and rows in memory; it reads the file again for each operation that needs it, so
 * SetFile and then ShowSection must come before rows can be changed and saved. The printed texts
 * take another path, through the IniFile the open Language owns, and are copied into fixed-size
 * fields.
 */
#include "shell/language_editor.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "model/text.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "shell/language.h"
#include "shell/program.h"
#include "shell/settings.h"

namespace zw {

namespace fs = std::filesystem;

std::vector<std::string> ListLanguages(const std::string& startFolder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms do not throw: a folder that cannot be opened gives an empty list, and
    // an error midway ends the loop with the names found so far.
    fs::directory_iterator it(startFolder.empty() ? fs::path(".") : fs::path(startFolder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string file = it->path().filename().string();
        // The size test leaves out a file named just ".IDI" and keeps the subtraction from
        // wrapping round.
        if (file.size() <= 4 || UpperAscii(std::string_view(file).substr(file.size() - 4)) != LanguageFileExtension)
            continue;
        const std::string stem = file.substr(0, file.size() - 4);
        const std::string name = Utf8ToCp1252(stem);
        // The name must come back as the same file name, and fit.
        if (name.empty() || name.size() > MaxLanguageNameLength || Cp1252ToUtf8(name) != stem ||
            name.find('\0') != std::string::npos)
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = UpperAscii(a), ub = UpperAscii(b);
        // Names differing only in case are ordered by their bytes, "ABC" before "abc", so the
        // result does not depend on the order of the directory.
        return ua != ub ? ua < ub : a < b;
    });
    return names;
}

std::string PristineLanguagePath(const std::string& startFolder, std::string_view languageName)
{
    std::string path = LanguageFilePath(startFolder, languageName);
    // A refused language name arrives here as an empty path.
    if (path.size() < 4)
        return {};
    // Both extensions are four characters long: "Castellano.IDI" becomes "Castellano.INI". The
    // search is repeated because the copy's name may differ in case from the language file's.
    path.resize(path.size() - 4);
    path += PristineLanguageExtension;
    const std::string found = FindPathNoCase(path);
    return found.empty() ? path : found;
}

LanguageFileState CheckLanguageFile(const std::string& path)
{
    const std::string found = path.empty() ? std::string() : FindPathNoCase(path);
    if (found.empty())
        return LanguageFileState::Missing;
    std::error_code ec;
    if (!fs::is_regular_file(found, ec))
        return LanguageFileState::Unreadable;
    const std::optional<std::string> bytes = ReadWholeFile(found);
    if (!bytes)
        return LanguageFileState::Unreadable;
    if (bytes->find('\0') != std::string::npos)
        return LanguageFileState::Damaged;
    IniFile file;
    // Parses the bytes already checked instead of reading the file again, so both tests judge the
    // same content.
    file.LoadFromBytes(*bytes);
    return file.SectionNames().empty() ? LanguageFileState::Damaged : LanguageFileState::Usable;
}

// ---- Editor ---------------------------------------------------------------------------

void LanguageEditor::SetFile(std::string path)
{
    path_ = std::move(path);
    // The rows' stored texts belong to the previous file; kept, they could be saved into the new
    // one. The section name stays, so ShowSection is needed to fill them again.
    rows_.clear();
}

std::vector<std::string> LanguageEditor::Sections() const
{
    if (path_.empty())
        return {};
    return IniFile(path_).SectionNames();
}

void LanguageEditor::ShowSection(std::string_view section)
{
    section_ = std::string(section);
    rows_.clear();
    if (path_.empty() || section_.empty())
        return;
    const IniFile file(path_);
    std::vector<std::string> seen;
    for (auto& [key, value] : file.SectionValues(section_)) {
        // A key written twice is one key: its first value is the one read.
        const std::string upper = UpperAscii(key);
        if (key.empty() || std::find(seen.begin(), seen.end(), upper) != seen.end())
            continue;
        seen.push_back(upper);
        const std::string text = file.ReadString(section_, key, "");
        // Text and stored start equal; Save takes a difference between them as the sign of an
        // edit.
        rows_.push_back({key, text, text});
    }
}

bool LanguageEditor::SetText(size_t row, std::string text)
{
    if (row >= rows_.size())
        return false;
    rows_[row].text = std::move(text);
    return true;
}

bool LanguageEditor::RecoverLine(size_t row, const std::string& pristinePath)
{
    if (row >= rows_.size())
        return false;
    IniFile pristine;
    if (!pristinePath.empty())
        pristine.Load(pristinePath);
    // With no pristine value the row becomes empty. Once saved, an empty value makes Language fall
    // back to the caller's default.
    rows_[row].text = pristine.ReadString(section_, rows_[row].key, "");
    return true;
}

LanguageEditor::SaveResult LanguageEditor::Save()
{
    if (path_.empty() || section_.empty())
        return SaveResult::Nothing;
    IniFile file;
    // Loaded afresh, so changes made on disk since ShowSection survive outside the edited rows. A
    // failed load must stop here, or the save would start from an empty file.
    if (!file.Load(path_))
        return SaveResult::Failed;
    for (const LanguageRow& row : rows_) {
        if (!row.key.empty() && row.text != row.stored)
            file.WriteString(section_, row.key, row.text);
    }
    if (!file.Modified())
        return SaveResult::Nothing;
    if (!file.Save())
        return SaveResult::Failed;
    // Done only after a successful save: after a failure the rows still differ from their stored
    // texts and the next Save tries them again.
    for (LanguageRow& row : rows_)
        row.stored = row.text;
    return SaveResult::Saved;
}

// ---- Printed words and day names ---------------------------------------------------

namespace {

struct TextKey {
    const char* key;
    const char* utf8Default;
};
// The order is shared with WordFields and PrintedTexts::words, which are matched by index; change
// all three together.
constexpr TextKey kWordKeys[PrintedWordCount] = {
    {"SHorario", "Horario"}, {"SProfe", "Profesor"}, {"SGrupo", "Grupo"}, {"SAula", "Aula"}};
// The index is also that of Model::DayNames, with Monday at 0.
constexpr TextKey kDayKeys[MaxDays] = {{"SLunes", "Lunes"},     {"SMartes", "Martes"}, {"SMiercoles", "Miercoles"},
                                       {"SJueves", "Jueves"},   {"SViernes", "Viernes"}, {"SSabado", "Sabado"},
                                       {"SDomingo", "Domingo"}};

// The pointers lead into `s` and hold only while it lives.
std::array<char*, PrintedWordCount> WordFields(Settings& s)
{
    return {s.TimetableWord, s.TeacherWord, s.GroupWord, s.RoomWord};
}

} // namespace

std::string CutPrintedText(std::string_view text)
{
    // Stops at a NUL, then at 20 bytes, which are 20 characters in Windows-1252.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    return std::string(text.substr(0, PrintedTextLength));
}

PrintedTexts LoadPrintedTexts(const Language& language)
{
    PrintedTexts texts;
    for (int i = 0; i < PrintedWordCount; ++i)
        texts.words[i] = CutPrintedText(language.Translate(kWordKeys[i].key, kWordKeys[i].utf8Default));
    for (int d = 0; d < MaxDays; ++d)
        texts.days[d] = CutPrintedText(language.Translate(kDayKeys[d].key, kDayKeys[d].utf8Default));
    return texts;
}

void ApplyPrintedTexts(const PrintedTexts& texts, Settings& s, Model& m)
{
    // As pointers the fields have lost their array sizes, so TimetableWord's size serves for all
    // four, which must stay equally long. The texts are cut again because a caller may have filled
    // them itself.
    const auto fields = WordFields(s);
    for (int i = 0; i < PrintedWordCount; ++i)
        CopyText(fields[i], sizeof s.TimetableWord, CutPrintedText(texts.words[i]));
    for (int d = 0; d < MaxDays; ++d)
        CopyText(m.DayNames[d], CutPrintedText(texts.days[d]));
}

bool WritePrintedTexts(Language& language, const PrintedTexts& texts)
{
    // This is the object Translate reads, so later lookups find the new words without reopening
    // the file.
    IniFile* file = language.File();
    if (!file)
        return false;
    for (int i = 0; i < PrintedWordCount; ++i)
        file->WriteString(MessageSection, kWordKeys[i].key, CutPrintedText(texts.words[i]));
    for (int d = 0; d < MaxDays; ++d)
        file->WriteString(MessageSection, kDayKeys[d].key, CutPrintedText(texts.days[d]));
    return file->Save();
}

void ReloadLanguageTexts(const Language& language, Settings& s, Model& m)
{
    // Settings and model hold copies of these texts, which a change in the language file does not
    // reach by itself.
    ApplyPrintedTexts(LoadPrintedTexts(language), s, m);
}

// ---- Screen font ------------------------------------------------------------------------

int ParseFontSizeText(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    int n = 0;
    bool digit = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digit = true;
        n = n * 10 + (text[i] - '0');
        // Leaving inside the loop also keeps a long run of digits from overflowing: n never passes
        // 4009. " 12pt" gives 12, "401" gives 0.
        if (n > 400)
            return 0;
    }
    return digit ? n : 0;
}

} // namespace zw
