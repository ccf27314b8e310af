#pragma once

// The preference grid editor without its widgets: the four blocks (subject
// line, teacher, group, room) of what the data frame has selected, each with
// its name, its preference expression and its condition grid, and every rule
// of editing them: the keys typed into a grid, the storing of a cell, the
// storing of an expression box, the clipboard with "Pegar en", and the name
// and count labels. Every change is written straight into the model's records;
// the working tables' PREF, CUAD1 and CUAD2 columns are copies rewritten from
// the model and are not touched here.
//
// The window (conditions/ui/form_pref.h, `TFormPref`) owns one editor, shows
// its state and hands it the user's actions. The data frame fills the blocks
// (Clear, SetBlock, SetLine) and then calls LoadPreferenceGrids.
//
// A grid shows rows 1..Periods (the periods) and columns 1..14 (the
// half-slots, two per day from Monday on); the cell of row r and column c is
// day x Periods x 2 + (r - 1) x 2 + half, with day = (c - 1) / 2 and half =
// (c - 1) % 2. Columns beyond Days x 2 are hidden, and without half periods
// the second column of every day as well. Texts are Windows-1252.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "model/records.h"

namespace zw {

enum class PrefBlock : int { None = -1, Line = 0, Teacher = 1, Group = 2, Room = 3 };
inline constexpr int kPrefBlockCount = 4;
inline constexpr std::array<PrefBlock, kPrefBlockCount> kPrefBlocks = {PrefBlock::Line, PrefBlock::Teacher,
                                                                      PrefBlock::Group, PrefBlock::Room};

// The block's letter: 's' subject line, 'p' teacher, 'g' group, 'a' room; 0
// for none.
char PrefBlockLetter(PrefBlock b);

// The longest expression a block keeps and the longest its box shows.
inline constexpr size_t kPrefTextSize = 99;
inline constexpr size_t kPrefBoxSize = 80;
// The legend's widths: the codes, and the codes with the room capacities.
inline constexpr int kLegendWidth = 82;
inline constexpr int kRoomLegendWidth = 186;

// ---- The grid's layout --------------------------------------------------------------

inline constexpr int kPrefGridColumns = 14;
// The heading letter of a column 1..14 ("L" "u" "M" "a" ... "D" "o"): each
// day's two columns read as its two-letter abbreviation.
const char* PrefColumnHeading(int column);
bool PrefColumnVisible(const Model& m, int column);
// The cell of row 1..Periods and column 1..Days x 2; -1 outside.
int PrefGridCell(const Model& m, int row, int column);
// Where the cursor goes after a cell has been typed into: the next visible
// column of the row, else column 1 of the next row; the last cell stays.
struct PrefGridPosition {
    int row = 1;
    int column = 1;
    bool operator==(const PrefGridPosition&) const = default;
};
PrefGridPosition NextPrefGridPosition(const Model& m, PrefGridPosition at);

// ---- Codes and colours --------------------------------------------------------------------

// The colours of a code (Windows colour values, blue in the high byte).
struct PrefCellColours {
    uint32_t background = 0xC0C0C0;
    uint32_t text = 0x000000;
};
PrefCellColours PreferenceCellColours(char code);
// The colours of the name and count labels: of the focused block and of the
// others.
inline constexpr uint32_t kFocusedLabelColour = 0xFFFF80;
inline constexpr uint32_t kLabelColour = 0xFDECDD;

// The next code when space is pressed: '.' 'p' 'x' 'z' 'a' 'd' 'o' and back
// to '.'; in a room grid 'o' goes on to '1' .. '9' and then '.'.
char NextPreferenceCode(char code, bool room);
// The code a typed character gives: the codes themselves ("1".."9" only in a
// room grid), the capital letters of the codes in lower case, '.' for
// anything else.
char TypedPreferenceCode(char key, bool room);

// An expression as a box of a teacher, group or room block keeps it: every
// "Alt" (any case) becomes "---" (alternation is a rule of subject lines),
// and in a room block every term whose type is a digit loses its scope, its
// type and its "(" to blanks (the room's capacities are typed into its grid).
std::string RuleOutForBlock(PrefBlock b, std::string_view text);

// The text of `text` compiled and rendered again: at most kPrefBoxSize
// characters, cut before the first term that would not fit.
std::string NormalisedExpression(const Model& m, std::string_view text);

// ---- The editor ------------------------------------------------------------------------------

struct PrefBlockState {
    std::string name;        // ABREV of the subject, teacher, group or room; empty: not loaded
    std::string text;        // the expression, CR LF between lines
    PreferenceGrid stored{}; // the block's own grid as last loaded or edited
    PreferenceGrid stamped{};// the expression stamped onto '.' (mode 1)
    PreferenceGrid shown{};  // teacher, group, room: stamped over stored; line: its merged availability
    bool visible = false;    // its panel shows
    std::string nameLabel;   // what PreferenceCounts wrote
    std::string countLabel;
};

// What the window's buttons may do now.
struct PrefCommands {
    bool cut = false;        // BCortar
    bool copy = false;       // BCopiar
    bool paste = false;      // BPegar
    bool pasteInto = false;  // BPegarEn
    bool assistant = false;  // BAsistente
    bool operator==(const PrefCommands&) const = default;
};

class PreferenceEditor {
public:
    explicit PreferenceEditor(Model& m);

    Model& model() { return m_; }
    const Model& model() const { return m_; }

    // ---- Filling --------------------------------------------------------------------
    // Every block empty (no name, no text, a grid of '.'), no line, no block
    // focused.
    void Clear();
    // A block's name, its expression rendered from `code` and the first
    // Days x Periods x 2 cells of `grid`.
    void SetBlock(PrefBlock b, std::string_view name, const DistributionCode& code, const PreferenceGrid& grid);
    // The subject line of the line block (a model slot; kNone: none).
    void SetLine(int32_t slot) { line_ = slot; }
    int32_t Line() const { return line_; }
    SubjectAssignment* LineRecord();

    // Shows the blocks as filled: the stamped and shown grids worked out,
    // the blocks with a name made visible (teacher and room not for "*"),
    // the typed codes of the line forgotten, and the labels counted.
    void LoadPreferenceGrids();
    bool BlocksLoaded() const { return loaded_; }

    const PrefBlockState& Block(PrefBlock b) const { return blocks_[Index(b)]; }
    PrefBlock Focused() const { return focused_; }
    // The block whose labels are painted as focused: the focused one while
    // its box or grid has the focus, none after leaving it.
    PrefBlock Highlighted() const { return highlighted_ ? focused_ : PrefBlock::None; }
    // The code a grid shows in a cell (the codes typed into the line's grid
    // since the last loading, else its merged availability).
    char Displayed(PrefBlock b, int cell) const;
    int LegendWidth() const { return legendWidth_; }
    const PrefCommands& Commands() const { return commands_; }

    // ---- Typing into a grid ------------------------------------------------------
    struct KeyResult {
        char code = 0;         // the code now in the cell (0: the key changed nothing)
        bool advance = false;  // the cursor moves on
    };
    // A character typed into `cell` of a block's grid: space cycles the
    // code (and the cursor stays), '\r' moves on, anything else becomes a
    // code. The cell is stored at once (StoreCell). Sets DataModified.
    KeyResult TypeKey(PrefBlock b, int cell, char key);
    // The done-edit of a cell: the code typed reaches the block's grid and
    // its record, unless the block's expression covers the cell.
    void StoreCell(PrefBlock b, int cell);

    // ---- Boxes and focus -------------------------------------------------------------
    // A block's box or grid was entered: it becomes the focused one.
    void Enter(PrefBlock b, bool grid);
    // The focused block's box was left with this text: stored (see
    // StoreExpression).
    void LeaveBox(std::string_view boxText);
    // A grid was left: nothing is stored.
    void LeaveGrid();
    // The block's expression becomes `text` (its first 80 characters, with
    // the block's rules), normalised, and its code is stored in the record:
    // the subject line's for the line block, else the teacher's, group's or
    // room's found by the block's name. Then LoadPreferenceGrids.
    void StoreExpression(PrefBlock b, std::string_view text);

    // ---- The clipboard -----------------------------------------------------------------
    void Cut();
    void Copy();
    void Paste();
    // "Pegar en": the records of the focused block's kind named in `names`
    // receive the buffer's grid and its expression compiled unchanged.
    // Returns how many were written.
    int PasteInto(const std::vector<std::string>& names);
    bool BufferFilled() const { return bufferFilled_; }
    const std::string& BufferText() const { return bufferText_; }
    const PreferenceGrid& BufferGrid() const { return bufferGrid_; }
    // The text the assistant gave back becomes the focused block's
    // expression (at most 99 characters) and is stored.
    void TakeAssistantText(std::string_view text);

    // ---- Labels ----------------------------------------------------------------------------
    // The name and count labels of every block and the legend's width.
    void PreferenceCounts();

private:
    static size_t Index(PrefBlock b) { return static_cast<size_t>(b); }
    PrefBlockState& BlockRef(PrefBlock b) { return blocks_[Index(b)]; }
    ResourceTable* TableOf(PrefBlock b);
    Resource* ResourceOf(PrefBlock b);
    void Stamp(PrefBlockState& s);
    void RebuildShown(PrefBlock b);
    void RebuildLineShown(const PreferenceGrid& start);
    // The block's stored grid into its record.
    void WriteGrid(PrefBlock b);
    void WriteCode(PrefBlock b);
    void CountBlock(PrefBlock b);

    Model& m_;
    std::array<PrefBlockState, kPrefBlockCount> blocks_;
    PreferenceGrid lineEdits_{};
    int32_t line_ = kNone;
    PrefBlock focused_ = PrefBlock::None;
    bool loaded_ = false;
    bool highlighted_ = false;
    bool autoAdvance_ = false;
    int legendWidth_ = 0;
    PrefCommands commands_;
    PreferenceGrid bufferGrid_{};
    std::string bufferText_;
    bool bufferFilled_ = false;
};

} // namespace zw
