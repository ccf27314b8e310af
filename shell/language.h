#pragma once

// The interface language: message lookup by key in the language file, the
// section of a form, and the folding of names to plain characters.
//
// A language file is an INI file in the start folder named after the
// language with the extension "IDI", in Windows-1252: one section per form
// (keys are the names of its components, values their captions) and the
// section "Otros" for messages and global texts. A value writes a line break
// as backslash-n.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "model/host.h"

namespace zw {

class IniFile;

inline constexpr const char* MessageSection = "Otros";
inline constexpr const char* LanguageFileExtension = ".IDI";
inline constexpr const char* PristineLanguageExtension = ".INI";
inline constexpr const char* DefaultLanguageName = "Castellano";

// The path of the language file `languageName` (Windows-1252) in
// `startFolder`: the existing file whatever the case of its name, else the
// name as written. Empty for a name that is not a plain file name (empty, or
// holding a path separator, or "." or "..").
std::string LanguageFilePath(const std::string& startFolder, std::string_view languageName);

// The open language file of the program (the main window's LanguageFile).
class Language {
public:
    Language();
    ~Language();
    Language(Language&&) noexcept;
    Language& operator=(Language&&) noexcept;

    // Opens the file at `path` (a missing file reads as empty). An empty path
    // closes the language.
    void Open(const std::string& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    // The file, for the dialogs that write through it; null while closed.
    IniFile* File() { return file_.get(); }
    const IniFile* File() const { return file_.get(); }

    // The text of `key` in the section "Otros", or `utf8Default` (converted
    // to Windows-1252) when no file is open, the key is missing or its value
    // is empty. The whole text is returned; `out`, when given, receives it as
    // a message buffer does (at most 499 characters and never more than
    // `out` holds, each backslash-n a blank and a line feed).
    std::string Translate(std::string_view key, std::string_view utf8Default, std::span<char> out = {}) const;
    // The same lookup in `section`.
    std::string TranslateSection(std::string_view section, std::string_view key, std::string_view utf8Default,
                                 std::span<char> out = {}) const;

private:
    std::unique_ptr<IniFile> file_;
};

// The language-file section of a form named `formName`: the name up to its
// first "_", without a leading "Form" and then a leading "Marco" (at most 50
// characters after a dropped prefix); "Soluc" becomes "Soluciones" and the
// main window "MainForm" reads from "Menu". Empty for an empty name.
std::string FormSection(std::string_view formName);

// `name` (Windows-1252, at most 99 characters are kept) with accented
// letters folded to plain ones and the symbols that do not belong in a file
// name turned into "-".
std::string StripAccents(std::string_view name);

// The shared allocation-failure warning: "MEMORIA INSUFICIENTE " (key
// "SMemoriaInsuf") followed by `detail`, at most 499 characters, in a
// warning box under the caption "Atención". Returns the box's answer.
int ShowOutOfMemory(Host& host, std::string_view detail);

// A host whose messages come from a language. Message boxes, the status line
// and the busy cursor are left to the user interface that derives from it.
class LanguageHost : public Host {
public:
    explicit LanguageHost(const Language& language) : language_(language) {}

    std::string Translate(std::string_view key, std::string_view utf8Default) override;
    void ShowOutOfMemory(std::string_view placeTag) override;

protected:
    const Language& language_;
};

} // namespace zw
