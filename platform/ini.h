#pragma once

// INI profile files read and written the way the Windows profile functions
// (and the class library's INI-file class over them) do: the program-wide
// INI file, the language files and the converter handshake.
//
// - Bytes are kept as they are (Windows-1252 text); nothing is converted.
// - Section and key names are found without regard to ASCII case, and names
//   (those in the file and those asked for) are compared with the blanks
//   around them removed. The first section of a name is the one used, and in
//   it the first key of a name.
// - A value is read with the blanks and tabs around it removed; a value held
//   between a pair of equal quotes (' or ") is read without them.
// - A line starting with ';' is a comment. A line in a section that is neither
//   a comment nor "name=value" counts as a key with an empty value, as it does
//   for the Windows functions.
// - Writing keeps every other line as it was: order, comments, blank lines,
//   unknown lines and line endings. A new key goes after the last non-blank
//   line of its section; a new section goes at the end of the file.
// - A value written reads back as it was given: one with blanks at an end,
//   or held between equal quotes, is written between double quotes.
//
// Changes stay in memory until Save(), which writes the whole file to a
// temporary file beside it and renames it over the old one.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zw {

class IniFile {
public:
    IniFile() = default;
    // Loads `path` (see Load).
    explicit IniFile(const std::string& path);

    // Reads the file at `path`, resolved without regard to the case of its
    // names. A missing file reads as empty and is created by Save(). False
    // only when the file exists but cannot be read (the contents are empty
    // then too). The path is kept for Save().
    bool Load(const std::string& path);
    // Replaces the contents with the given file bytes (the path is kept).
    void LoadFromBytes(std::string_view bytes);
    // The file as Save() would write it.
    std::string ToBytes() const;
    // Writes the file atomically to the loaded path; false when it could not
    // be written (the file on disk is left as it was).
    bool Save();
    bool SaveAs(const std::string& path);

    const std::string& Path() const { return path_; }
    // True when something was written or erased since the last load or save.
    bool Modified() const { return modified_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // The value as a whole decimal number, or hexadecimal after "0x" or "$",
    // with an optional sign; `defaultValue` when the key is missing or its
    // value is not such a number or does not fit in 32 bits.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Sets the key's value, adding the section and the key when missing. Line
    // breaks in the value would split the line and are written as blanks;
    // a value that reading would trim or unquote is written quoted.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Removes every line of the key in the section.
    void EraseKey(std::string_view section, std::string_view key);
    // Removes the section's header and every line up to the next header.
    void EraseSection(std::string_view section);

    bool SectionExists(std::string_view section) const;
    bool KeyExists(std::string_view section, std::string_view key) const;
    // Section names in file order, each name once (the spelling of its first
    // header).
    std::vector<std::string> SectionNames() const;
    // Key names of the section in file order (comments and blank lines left
    // out).
    std::vector<std::string> KeyNames(std::string_view section) const;
    // The section's keys and values in file order, values read as ReadString
    // reads them.
    std::vector<std::pair<std::string, std::string>> SectionValues(std::string_view section) const;

private:
    enum class LineKind : std::uint8_t { Blank, Comment, Section, Key };
    enum class Eol : std::uint8_t { None, CrLf, Lf, Cr };
    // One line of the file, or a run of equal blank lines. The bytes stay in
    // `text_` (the file as read, then the text of changed lines appended), so
    // a line costs a few integers whatever the file holds.
    struct Line {
        std::uint64_t start = 0;   // the line's text in text_, without its ending
        std::uint32_t length = 0;
        std::uint32_t nameStart = 0; // section or key name, blanks removed, from start
        std::uint32_t nameLength = 0;
        std::uint32_t repeat = 1;  // how many equal lines this entry stands for
        Eol eol = Eol::None;
        LineKind kind = LineKind::Blank;
    };
    struct Range {
        size_t header;      // index of the section header line
        size_t end;         // one past the section's last line
    };

    Line AddLine(std::string_view text, Eol eol);
    void Append(std::string_view text, Eol eol);
    std::string_view TextOf(const Line& l) const;
    std::string_view NameOf(const Line& l) const;
    std::string ValueOf(const Line& l) const;
    bool FindSection(std::string_view section, Range& range) const;
    // Index of the key line in the section, or npos.
    size_t FindKey(const Range& range, std::string_view key) const;
    Eol NewLineEnding() const;
    void BuildIndex() const;
    void Changed() { indexValid_ = false; }

    std::string path_;
    std::string text_;
    std::vector<Line> lines_;
    bool modified_ = false;

    // Lookups go through sorted indexes of the lines, built when first needed
    // after a change of the line list.
    mutable bool indexValid_ = false;
    mutable std::vector<std::uint32_t> sections_;      // header lines in file order
    mutable std::vector<std::uint32_t> sectionsByName_; // by name, then line
    mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> keysByName_; // (section header, key line) by section, name, line
    mutable std::uint64_t crlfCount_ = 0, lfCount_ = 0;
};

} // namespace zw
