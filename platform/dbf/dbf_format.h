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
// A table holds at most this many fields.
inline constexpr std::size_t kMaxFields = 1024;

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
    std::string header; // the header bytes as read or built
    // The records one after another, each exactly recordLength bytes: one
    // buffer, so that a table of many short rows costs no more than its file.
    std::string rows;
    std::uint32_t rowCount = 0;
    bool HasMemo() const;
    std::string_view Row(std::uint32_t recno) const
    {
        return std::string_view(rows).substr(static_cast<std::size_t>(recno) * recordLength, recordLength);
    }
    char* RowData(std::uint32_t recno) { return rows.data() + static_cast<std::size_t>(recno) * recordLength; }
};

// Reads a whole .dbf image. A damaged or truncated image (lengths that do not
// add up, a record count beyond the end, a field past the record, a field of
// width 0, more than kMaxFields fields) fails with a message; nothing is read
// outside `bytes`.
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

// The memo file of an empty table: dBase III tables keep blocks of 512 bytes
// with no size in the header; dBase IV and level 7 tables name their block
// size in the header and start each memo with its length.
std::string EmptyMemoFile(MemoFormat format = MemoFormat::Dbase3, std::uint32_t blockSize = kMemoBlockSize);
// The memo format that belongs to a table of that kind.
MemoFormat MemoFormatFor(bool level7);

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

// Reads `n` bytes at `offset` of a memo file into `out` (fewer at its end);
// false when the file cannot be read.
using MemoReadAt = bool (*)(void* context, std::uint64_t offset, std::size_t n, std::string* out);

// A memo file seen through its header and its size: the texts are read block
// by block on demand, never the whole file.
struct MemoFile {
    MemoFormat format = MemoFormat::Dbase3;
    std::uint32_t blockSize = kMemoBlockSize;
    std::uint64_t size = 0; // the file's length in bytes

    // Format and block size from the first bytes of the file (up to 512).
    static MemoFile FromHeader(std::string_view head, std::uint64_t fileSize);
    // The text of the memo starting at `block`; empty when the block lies
    // outside the file, the file cannot be read, or the text is longer than
    // kMaxMemoBytes.
    // At most `limit` bytes of a longer text are read and given (a text cut
    // there is not taken for damage).
    std::string Read(std::uint32_t block, MemoReadAt readAt, void* context,
                     std::size_t limit = kMaxMemoBytes) const;
    // The block where the next memo goes: the first block past the end of
    // the file. The number the header names is not trusted: a damaged one
    // would send the next write far past the end.
    std::uint32_t NextFreeBlock() const;
    // The bytes to write at the next free block for `text`: the memo in this
    // file's format, padded to whole blocks.
    std::string BlocksFor(std::string_view text) const;
};

// A memo file held in memory (the whole file), for tests and small tools.
struct MemoBytes {
    MemoFile file;
    std::string bytes;
    static MemoBytes Parse(std::string bytes);
    std::string Read(std::uint32_t block) const;
};

// The block number a memo field holds (0 when blank or not a number).
std::uint32_t MemoBlockOf(std::string_view raw);
void EncodeMemoBlock(std::uint32_t block, std::string& raw);

std::uint32_t ReadLe32(std::string_view bytes, std::size_t at);
void WriteLe32(std::string& bytes, std::size_t at, std::uint32_t value);

} // namespace zw::dbf
