#pragma once

// The bytes of .dbf and .dbt files: header and field descriptors of dBase
// III, III+, IV and level 7 tables, record values, and memo blocks.
// Everything here works on byte strings in memory; nothing touches a file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_types.h"

namespace zw::dbf {

// The code page mark written into byte 29 of the header: Windows ANSI
// (Windows-1252), the mark of the "ANSI" language driver.
inline constexpr std::uint8_t kCodePageAnsi = 0x57;
inline constexpr std::size_t kMemoBlockSize = 512;
// Longer memo texts are taken for damage and read as empty; a table's memo
// texts together may not exceed the second bound.
inline constexpr std::size_t kMaxMemoBytes = 16u << 20;
inline constexpr std::size_t kMaxMemoBytesPerTable = 512u << 20;

struct FieldLayout : FieldDef {
    int offset = 0; // from the start of the record; byte 0 is the delete flag
};

enum class MemoFormat {
    Dbase3, // blocks of 512 bytes, text ended by 0x1A 0x1A
    Dbase4, // blocks of the size in the header, each memo with a length
};

struct TableImage {
    std::uint8_t version = 0x03;
    bool level7 = false;
    std::uint8_t codePage = kCodePageAnsi;
    bool productionIndex = false;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    std::vector<FieldLayout> fields;
    std::string header;               // the header bytes as read or built
    std::vector<std::string> records; // each exactly recordLength bytes
    bool HasMemo() const;
};

// Reads a whole .dbf image. A damaged or truncated image (lengths that do not
// add up, a record count beyond the end, a field past the record) fails with
// a message; nothing is read outside `bytes`.
Result ParseTable(std::string_view bytes, TableImage* out);

// Checks a definition before a table is created: names (letters, digits and
// '_', at most 31 characters, no duplicates), types, widths and decimals. A
// character field of width 0 gets width 1. `level7` tells whether a name is
// longer than 10 characters, which needs the level 7 format.
Result NormaliseDefinition(std::vector<FieldDef>& fields, bool* level7);

// Builds the header of an empty table of the given fields (already
// normalised). The production-index flag is clear.
TableImage BuildImage(const std::vector<FieldDef>& fields, bool level7);

// Writes the record count and today's date into `header`.
void StampHeader(std::string& header, std::uint32_t recordCount);

// A blank record (delete flag ' ', every field blank).
std::string BlankRecord(const TableImage& image);

// The memo file of an empty table of the dBase III kind.
std::string EmptyMemoFile();

// ---- field values (raw = the field's bytes inside a record) ----

// Text of a value as the data-access classes show it: character fields
// without trailing blanks; numbers in plain decimal notation without
// trailing zeros ("" when blank); logical "True", "False" or ""; dates as
// stored ("YYYYMMDD", "" when blank); other types as their raw bytes.
std::string DecodeText(const FieldLayout& f, std::string_view raw);
// The number of a numeric, float, long or double field, or the number that a
// character field holds (surrounding blanks ignored); nothing when blank or
// not a number.
std::optional<double> DecodeNumber(const FieldLayout& f, std::string_view raw);
// True, false or nothing (blank or unknown).
std::optional<bool> DecodeLogical(std::string_view raw);
bool IsBlank(const FieldLayout& f, std::string_view raw);

// Encoders write the field's bytes into `raw` (which has the field's width)
// and fail, leaving `raw` alone, when the value does not fit the type.
// `maxChars` cuts a character value to a declared width shorter than the
// field (0: the field's width).
bool EncodeText(const FieldLayout& f, std::string_view text, int maxChars, std::string& raw);
bool EncodeNumber(const FieldLayout& f, double value, std::string& raw);
bool EncodeLogical(const FieldLayout& f, bool value, std::string& raw);
void EncodeBlank(const FieldLayout& f, std::string& raw);

// Parses a number written in plain decimal notation (point as separator,
// surrounding blanks ignored); independent of the C locale.
std::optional<double> ParseNumber(std::string_view text);
// A number in the shortest plain decimal form ("7.5", "12", "-0.25").
std::string FormatNumber(double value);

// ---- memo files ----

struct MemoFile {
    MemoFormat format = MemoFormat::Dbase3;
    std::uint32_t blockSize = kMemoBlockSize;
    std::string bytes;

    static MemoFile Parse(std::string bytes);
    // The text of the memo starting at `block`; empty when the block lies
    // outside the file or the text is longer than kMaxMemoBytes.
    std::string Read(std::uint32_t block) const;
    // The block number the file's header names as the next free one.
    std::uint32_t NextFreeBlock() const;
    // The bytes to write at the next free block for `text`: the memo in this
    // file's format, padded to whole blocks.
    std::string BlocksFor(std::string_view text) const;
};

// The block number a memo field holds (0 when blank or not a number).
std::uint32_t MemoBlockOf(std::string_view raw);
void EncodeMemoBlock(std::uint32_t block, std::string& raw);

std::uint32_t ReadLe32(std::string_view bytes, std::size_t at);
void WriteLe32(std::string& bytes, std::size_t at, std::uint32_t value);

} // namespace zw::dbf
