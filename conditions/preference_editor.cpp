/*
 * Holds the editing state of four condition blocks and carries their changes through to the model.
 * SetBlock and SetLine fill them, then LoadPreferenceGrids compiles the expressions into stamped
 * grids, lays these over the stored cells and counts the labels; after Clear nothing is visible,
 * and StoreCell stores nothing, until it has run. A typed key goes through TypeKey, StoreCell and
 * WriteGrid; an expression goes through StoreExpression, WriteCode and LoadPreferenceGrids.
 * Records are looked up again for each write, the line by slot and the others by name, so no
 * pointer to a record is kept between calls.
 */
#include "conditions/preference_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "model/distribution.h"
#include "model/duration.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/text.h"

namespace zw {

namespace {

constexpr const char* kHeadings[kPrefGridColumns] = {"L", "u", "M", "a", "X", "i", "J", "u", "V", "i", "S", "a", "D", "o"};

// Accepts either case. The cast matters because toupper is undefined for negative values, which
// accented Windows-1252 letters have where char is signed.
bool IsDayLetter(char c)
{
    switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'L': case 'M': case 'X': case 'J': case 'V': case 'S': case 'D': return true;
    default: return false;
    }
}

std::string Trimmed(std::string_view text)
{
    std::string s(text);
    TrimRight(s);
    return s;
}

// "%3.1f" of a number of half-slots.
std::string Hours(int halfSlots)
{
    char buffer[32];
    // Two half-slots make an hour: 3 gives "1.5", 4 gives "2.0" and 25 gives "12.5".
    std::snprintf(buffer, sizeof buffer, "%3.1f", halfSlots * 0.5);
    return buffer;
}

} // namespace

char PrefBlockLetter(PrefBlock b)
{
    switch (b) {
    case PrefBlock::Line: return 's';
    case PrefBlock::Teacher: return 'p';
    case PrefBlock::Group: return 'g';
    case PrefBlock::Room: return 'a';
    default: return 0;
    }
}

// ---- Layout ------------------------------------------------------------------------------

const char* PrefColumnHeading(int column)
{
    return column >= 1 && column <= kPrefGridColumns ? kHeadings[column - 1] : "";
}

bool PrefColumnVisible(const Model& m, int column)
{
    // With Days = 5, columns 11 to 14 are hidden whatever the half-period setting.
    if (column < 1 || column > kPrefGridColumns || column > m.Days * 2)
        return false;
    // Odd columns are the first halves of the days, so they are the ones that stay when half
    // periods are off.
    return m.MediasHoras != 0 || column % 2 == 1;
}

int PrefGridCell(const Model& m, int row, int column)
{
    if (row < 1 || row > m.Periods || row > MaxPeriods || column < 1 || column > m.Days * 2 ||
        column > kPrefGridColumns)
        return -1;
    // With Periods = 6, row 2 and column 4 give day 1 and half 1, so the cell is 1 x 12 + 2 + 1 =
    // 15. The grid runs day by day, and changing Periods moves the cells of every day but the
    // first.
    const int day = (column - 1) / 2;
    const int half = (column - 1) % 2;
    const int cell = day * m.Periods * 2 + (row - 1) * 2 + half;
    // The bounds above follow the model's sizes; this one keeps the result inside the fixed-size
    // grid arrays that it will index.
    return cell >= 0 && cell < GridCells ? cell : -1;
}

PrefGridPosition NextPrefGridPosition(const Model& m, PrefGridPosition at)
{
    // Starting one past the current column and testing visibility skips hidden halves and days.
    // With 5 days and no half periods, {1, 3} leads to {1, 5}, and {1, 9} finds nothing more and
    // leads to {2, 1}.
    for (int c = at.column + 1; c <= kPrefGridColumns; ++c)
        if (PrefColumnVisible(m, c))
            return {at.row, c};
    if (at.row < m.Periods)
        return {at.row + 1, 1};
    return at;
}

// ---- Codes -----------------------------------------------------------------------------------

PrefCellColours PreferenceCellColours(char code)
{
    // With blue in the high byte, 0x0000FF for 'x' is red and 0xFFFF00 for 'd' is cyan. Reading
    // these values as RGB would swap the two ends.
    switch (code) {
    case '.': return {0xC0C0C0, 0x000000};
    case 'p': return {0x808080, 0xFFFFFF};
    case 'x': return {0x0000FF, 0xFFFFFF};
    case 'z': return {0x800080, 0xFFFFFF};
    case 'a': return {0x00FFFF, 0x000000};
    case 'd': return {0xFFFF00, 0x000000};
    case 'o': return {0x800000, 0xFFFFFF};
    default:
        if (code >= '1' && code <= '9')
            return {0x000000, 0xFFFFFF};
        // An unknown code looks just like an empty cell.
        return {0xC0C0C0, 0x000000};
    }
}

char NextPreferenceCode(char code, bool room)
{
    switch (code) {
    case '.': return 'p';
    case 'p': return 'x';
    case 'x': return 'z';
    case 'z': return 'a';
    case 'a': return 'd';
    case 'd': return 'o';
    case 'o': return room ? '1' : '.';
    default:
        // The test stops at '8' because '9' must fall through to '.', closing the cycle. A digit
        // found in a grid that is not a room's also falls through to '.', so one press of space
        // removes it.
        if (room && code >= '1' && code <= '8')
            return static_cast<char>(code + 1);
        return '.';
    }
}

char TypedPreferenceCode(char key, bool room)
{
    switch (key) {
    case '.': case 'p': case 'x': case 'z': case 'a': case 'd': case 'o': return key;
    case 'P': case 'X': case 'Z': case 'A': case 'D': case 'O':
        return static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
    default:
        if (room && key >= '1' && key <= '9')
            return key;
        // An unrecognised key therefore clears the cell and does not leave it as it was. Digits
        // outside a room grid end here too.
        return '.';
    }
}

std::string RuleOutForBlock(PrefBlock b, std::string_view text)
{
    std::string t(text);
    if (b == PrefBlock::Line || b == PrefBlock::None)
        return t;
    // Adding 3 to i, and not subtracting it from the size, keeps the unsigned arithmetic from
    // wrapping when the text is shorter than three characters.
    for (size_t i = 0; i + 3 <= t.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(t[i])) == 'a' &&
            std::tolower(static_cast<unsigned char>(t[i + 1])) == 'l' &&
            std::tolower(static_cast<unsigned char>(t[i + 2])) == 't') {
            // The replacement has the same length as the match, so the text keeps its size and
            // later positions hold. The extra step of 2 then moves past the dashes.
            t.replace(i, 3, "---");
            i += 2;
        }
    }
    if (b == PrefBlock::Room) {
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i] < '1' || t[i] > '9' || t[i + 1] != '(')
                continue;
            // The scope is the character before the type, either a day letter or a digit. "L3(2"
            // becomes three blanks and "2"; in " 3(2" there is no scope, and just the "3(" is
            // blanked.
            if (i > 0 && (IsDayLetter(t[i - 1]) || (t[i - 1] >= '1' && t[i - 1] <= '9')))
                t[i - 1] = ' ';
            t[i] = ' ';
            t[i + 1] = ' ';
        }
    }
    return t;
}

std::string NormalisedExpression(const Model& m, std::string_view text)
{
    // Going through the compiled code and back makes the box show what the record will hold, not
    // what was typed. The model is needed for compiling but not for rendering.
    DistributionCode code{};
    DistributionTextToCode(m, code, text);
    char rendered[kPrefBoxSize + 1] = {};
    DistributionCodeToText(code, rendered);
    return rendered;
}

// ---- The editor -----------------------------------------------------------------------------------

PreferenceEditor::PreferenceEditor(Model& m) : m_(m)
{
    // The clipboard grid is filled here and not in Clear, because Clear must leave a copied grid
    // in place when another record is loaded. A value-initialised grid holds zero bytes, which are
    // not the empty code '.'.
    bufferGrid_.fill('.');
    Clear();
}

// Forgets the blocks, the line and the focus but keeps the clipboard. The paste commands go off
// with the rest and return in Enter, which looks at bufferFilled_ again.
void PreferenceEditor::Clear()
{
    for (PrefBlockState& s : blocks_) {
        s = PrefBlockState{};
        // Assigning a fresh state leaves zero bytes in the grids. The code tests for '.' to find a
        // free cell, so a zero would pass for a code.
        s.stored.fill('.');
        s.stamped.fill('.');
        s.shown.fill('.');
    }
    lineEdits_.fill('.');
    line_ = kNone;
    focused_ = PrefBlock::None;
    highlighted_ = false;
    commands_ = PrefCommands{};
}

// Fills the name, text and stored cells and nothing else. The stamped and shown grids and the
// visible flag still belong to the previous content until LoadPreferenceGrids runs.
void PreferenceEditor::SetBlock(PrefBlock b, std::string_view name, const DistributionCode& code,
                                const PreferenceGrid& grid)
{
    if (b == PrefBlock::None)
        return;
    PrefBlockState& s = BlockRef(b);
    // The name is cut to 10 characters and loses its trailing blanks. ResourceOf later finds the
    // record by this text, so it must still match the record's name.
    s.name = Trimmed(name.substr(0, std::min<size_t>(name.size(), 10)));
    char text[DistributionTextBuffer] = {};
    DistributionCodeToText(code, text);
    s.text = text;
    s.stored.fill('.');
    // Cells past those in use stay '.', whatever the given grid holds there. The clamp keeps the
    // copy within both arrays.
    const int used = std::clamp(m_.CellsInUse(), 0, GridCells);
    std::copy_n(grid.begin(), used, s.stored.begin());
}

// Returns null when no line is set or the slot lies outside the model's line slots. Callers take
// null to mean that there is nothing to write or merge.
SubjectAssignment* PreferenceEditor::LineRecord()
{
    if (!IsRealIndex(line_) || line_ >= SubjectLineSlots(m_))
        return nullptr;
    return SubjectAssignmentAt(m_, line_);
}

ResourceTable* PreferenceEditor::TableOf(PrefBlock b)
{
    switch (b) {
    case PrefBlock::Teacher: return &m_.Teachers;
    case PrefBlock::Group: return &m_.Groups;
    case PrefBlock::Room: return &m_.Rooms;
    default: return nullptr;
    }
}

// Finds the record by the block's name at each call. It returns null for the line block, an empty
// name or a name without a record, which is how a block can be shown for a row that is not yet in
// the model.
Resource* PreferenceEditor::ResourceOf(PrefBlock b)
{
    ResourceTable* table = TableOf(b);
    const PrefBlockState& s = Block(b);
    if (!table || s.name.empty())
        return nullptr;
    const int32_t i = FindResourceByName(m_, *table, s.name, -1);
    if (!IsRealIndex(i) || i >= table->Limit())
        return nullptr;
    return &(*table)[static_cast<size_t>(i)];
}

char PreferenceEditor::Displayed(PrefBlock b, int cell) const
{
    if (b == PrefBlock::None || cell < 0 || cell >= GridCells)
        return '.';
    // In lineEdits_ a '.' means that nothing was typed, so typing '.' into the line's grid brings
    // the merged availability back into view.
    if (b == PrefBlock::Line && lineEdits_[static_cast<size_t>(cell)] != '.')
        return lineEdits_[static_cast<size_t>(cell)];
    return Block(b).shown[static_cast<size_t>(cell)];
}

// Compiles the block's text onto an empty grid. From then on, a stamped cell other than '.' counts
// as covered by the expression, and StoreCell refuses to change it.
void PreferenceEditor::Stamp(PrefBlockState& s)
{
    s.stamped.fill('.');
    DistributionCode code{};
    DistributionTextToCode(m_, code, s.text);
    StampCode(m_, s.stamped, code, 1);
}

void PreferenceEditor::RebuildShown(PrefBlock b)
{
    PrefBlockState& s = BlockRef(b);
    // The stamped codes go in first and stored codes fill just the gaps. With stamped "x.." and
    // stored "pp.", the result is "xp.".
    s.shown = s.stamped;
    const int used = std::clamp(m_.CellsInUse(), 0, GridCells);
    for (int c = 0; c < used; ++c) {
        const auto i = static_cast<size_t>(c);
        if (s.shown[i] == '.')
            s.shown[i] = s.stored[i];
    }
}

void PreferenceEditor::RebuildLineShown(const PreferenceGrid& start)
{
    PrefBlockState& s = BlockRef(PrefBlock::Line);
    // The caller chooses the grid that the merge starts from. With no line record that starting
    // grid is shown unmerged.
    s.shown = start;
    if (const SubjectAssignment* line = LineRecord())
        MergeAvailability(m_, *line, s.shown, 2);
}

void PreferenceEditor::LoadPreferenceGrids()
{
    // The typed codes are an overlay on the old availability; kept, they would hide the newly
    // merged one in Displayed.
    lineEdits_.fill('.');
    loaded_ = false;
    for (PrefBlockState& s : blocks_)
        s.visible = false;

    PrefBlockState& line = BlockRef(PrefBlock::Line);
    if (!line.name.empty()) {
        Stamp(line);
        PreferenceGrid free;
        free.fill('.');
        RebuildLineShown(free);
        line.visible = loaded_ = true;
    }
    for (PrefBlock b : {PrefBlock::Group, PrefBlock::Teacher, PrefBlock::Room}) {
        PrefBlockState& s = BlockRef(b);
        if (s.name.empty() || (b != PrefBlock::Group && s.name == "*"))
            continue;
        Stamp(s);
        RebuildShown(b);
        s.visible = loaded_ = true;
    }
    // Counting comes last because it skips the blocks that are not visible, and that flag has just
    // been set.
    PreferenceCounts();
}

// ---- Writing into the records ---------------------------------------------------------------------

void PreferenceEditor::WriteGrid(PrefBlock b)
{
    // The copy stops at the cells in use, so the tail of the record's grid keeps its content.
    // Without a record nothing is written and DataModified is left alone.
    const int used = std::clamp(m_.CellsInUse(), 0, GridCells);
    const PrefBlockState& s = Block(b);
    if (b == PrefBlock::Line) {
        if (SubjectAssignment* line = LineRecord()) {
            std::copy_n(s.stored.begin(), used, line->grid.begin());
            m_.DataModified = 1;
        }
        return;
    }
    if (Resource* r = ResourceOf(b)) {
        std::copy_n(s.stored.begin(), used, r->grid.begin());
        m_.DataModified = 1;
    }
}

// Compiles the block's current text, so the text has to be assigned before this is called.
void PreferenceEditor::WriteCode(PrefBlock b)
{
    DistributionCode code{};
    DistributionTextToCode(m_, code, Block(b).text);
    if (b == PrefBlock::Line) {
        if (SubjectAssignment* line = LineRecord()) {
            line->distribution = code;
            m_.DataModified = 1;
        }
        return;
    }
    if (Resource* r = ResourceOf(b)) {
        r->distribution = code;
        m_.DataModified = 1;
    }
}

// ---- Typing ----------------------------------------------------------------------------------------

PreferenceEditor::KeyResult PreferenceEditor::TypeKey(PrefBlock b, int cell, char key)
{
    if (b == PrefBlock::None || cell < 0 || cell >= std::min(m_.CellsInUse(), GridCells))
        return {};
    m_.DataModified = 1;
    autoAdvance_ = true;
    const auto i = static_cast<size_t>(cell);
    PrefBlockState& s = BlockRef(b);
    const bool room = b == PrefBlock::Room;
    // The line's shown grid holds availability merged from elsewhere, so its keys go into the
    // overlay lineEdits_. The other blocks take the key in the shown grid itself, from which
    // StoreCell reads it.
    char& target = b == PrefBlock::Line ? lineEdits_[i] : s.shown[i];
    if (key == '\r' || key == '\n')
        return {0, true};
    if (key == ' ') {
        // The cycle starts from the target. On a line cell with nothing typed that is '.', so the
        // first space gives 'p' even where the merged availability shows 'x'.
        target = NextPreferenceCode(target, room);
        autoAdvance_ = false;
    } else {
        target = TypedPreferenceCode(key, room);
    }
    StoreCell(b, cell);
    // The code is read back after storing, because StoreCell may have replaced the typed one with
    // the expression's.
    return {Displayed(b, cell), autoAdvance_};
}

void PreferenceEditor::StoreCell(PrefBlock b, int cell)
{
    const int used = std::clamp(m_.CellsInUse(), 0, GridCells);
    if (b == PrefBlock::None || cell < 0 || cell >= used)
        return;
    PrefBlockState& s = BlockRef(b);
    const bool isLine = b == PrefBlock::Line;
    // Picks the same grid as TypeKey does, so the code just typed is found where it was left.
    auto shownCell = [&](int c) -> char& {
        return isLine ? lineEdits_[static_cast<size_t>(c)] : s.shown[static_cast<size_t>(c)];
    };
    const auto i = static_cast<size_t>(cell);
    // With no block shown there is nothing to store into.
    if (!loaded_ || !s.visible) {
        // Undoes the typed code on screen: the line's overlay is emptied, and another block gets
        // back its stamped code or, where that is '.', its stored one.
        shownCell(cell) = isLine ? '.' : s.stamped[i];
        if (!isLine && s.stamped[i] == '.')
            shownCell(cell) = s.stored[i];
        return;
    }
    // The expression wins over the cell.
    if (s.stamped[i] != '.') {
        // The stored code stays untouched beneath, and it shows again once the expression no
        // longer covers the cell.
        shownCell(cell) = s.stamped[i];
        return;
    }
    const char code = shownCell(cell);
    s.stored[i] = code;
    // Without half periods a period is one cell of two halves.
    if (m_.MediasHoras == 0 && cell % 2 == 0 && cell + 1 < used) {
        // Typing 'x' into cell 6 also stores 'x' in cell 7. An odd cell is a second half and has
        // no partner to fill. The bound on used keeps the pair inside the copied range.
        s.stored[i + 1] = code;
        // The overlay needs the partner too; in the other blocks RebuildShown brings it in from
        // the stored grid.
        if (isLine)
            lineEdits_[i + 1] = code;
    }
    if (isLine) {
        if (LineRecord()) {
            WriteGrid(b);
            RebuildLineShown(s.stamped);
        }
    } else {
        // The typed cell has to reach the record before the line is merged again, because
        // MergeAvailability is given the model and the line, not this block. A change to a
        // teacher, group or room can alter what the line shows.
        RebuildShown(b);
        WriteGrid(b);
        if (const SubjectAssignment* line = LineRecord())
            RebuildLineShown(line->grid);
    }
    PreferenceCounts();
}

// ---- Boxes and focus --------------------------------------------------------------------------------

void PreferenceEditor::Enter(PrefBlock b, bool grid)
{
    if (b == PrefBlock::None)
        return;
    focused_ = b;
    highlighted_ = true;
    commands_.cut = commands_.copy = commands_.assistant = true;
    commands_.paste = bufferFilled_;
    if (b == PrefBlock::Room)
        legendWidth_ = kRoomLegendWidth;
    else if (grid)
        legendWidth_ = kLegendWidth;
    // Entering a box leaves this command as it was. The line block is excluded because it has no
    // resource table for PasteInto to write to.
    if (grid)
        commands_.pasteInto = bufferFilled_ && b != PrefBlock::Line;
}

// The focused block is kept after its box is left, so a paste that arrives once the focus has
// moved still has a target. The paste commands are not switched off either.
void PreferenceEditor::LeaveBox(std::string_view boxText)
{
    highlighted_ = false;
    commands_.cut = commands_.copy = commands_.assistant = false;
    if (focused_ != PrefBlock::None)
        StoreExpression(focused_, boxText);
}

// Needs no text or cell, because TypeKey has stored each accepted code as it was typed.
void PreferenceEditor::LeaveGrid()
{
    highlighted_ = false;
    commands_.cut = commands_.copy = commands_.assistant = false;
}

void PreferenceEditor::StoreExpression(PrefBlock b, std::string_view text)
{
    if (b == PrefBlock::None)
        return;
    // The text is cut before the rules run, and they replace characters one for one, so the result
    // stays within the box size.
    const std::string box = RuleOutForBlock(b, text.substr(0, std::min(text.size(), kPrefBoxSize)));
    // The order counts: WriteCode compiles this text, and LoadPreferenceGrids then stamps it and
    // merges the line from records that are already up to date.
    BlockRef(b).text = NormalisedExpression(m_, box);
    WriteCode(b);
    LoadPreferenceGrids();
}

// ---- The clipboard ----------------------------------------------------------------------------------

void PreferenceEditor::Copy()
{
    if (focused_ == PrefBlock::None)
        return;
    const PrefBlockState& s = Block(focused_);
    // The stored grid is copied, not the shown one, so codes that come from the expression are not
    // turned into cells. They travel as text in the buffer.
    bufferGrid_ = s.stored;
    bufferText_ = s.text;
    bufferFilled_ = true;
    commands_.paste = true;
    commands_.pasteInto = focused_ != PrefBlock::Line;
}

void PreferenceEditor::Cut()
{
    if (focused_ == PrefBlock::None)
        return;
    // The copy has to come before the block is emptied.
    Copy();
    PrefBlockState& s = BlockRef(focused_);
    s.stored.fill('.');
    s.text.clear();
    // The empty grid reaches the record first, so the reload inside StoreExpression already works
    // with it.
    WriteGrid(focused_);
    StoreExpression(focused_, "");
}

void PreferenceEditor::Paste()
{
    if (focused_ == PrefBlock::None || !bufferFilled_)
        return;
    PrefBlockState& s = BlockRef(focused_);
    s.stored = bufferGrid_;
    WriteGrid(focused_);
    // The buffer's text passes through the rules of the receiving block, so "Alt" copied from a
    // line arrives in a teacher block as "---".
    StoreExpression(focused_, bufferText_);
}

int PreferenceEditor::PasteInto(const std::vector<std::string>& names)
{
    // With the line block or no block focused there is no table, and the result is 0.
    ResourceTable* table = TableOf(focused_);
    if (!table || !bufferFilled_)
        return 0;
    DistributionCode code{};
    DistributionTextToCode(m_, code, bufferText_);
    const int used = std::clamp(m_.CellsInUse(), 0, GridCells);
    ResourceTable& records = *table;
    int written = 0;
    for (const std::string& name : names) {
        const int32_t i = FindResourceByName(m_, records, Trimmed(name), -1);
        // A name without a record is skipped and not counted. A name given twice is written and
        // counted twice.
        if (!IsRealIndex(i) || i >= records.Limit())
            continue;
        Resource& r = records[static_cast<size_t>(i)];
        r.distribution = code;
        std::copy_n(bufferGrid_.begin(), used, r.grid.begin());
        ++written;
    }
    if (written == 0)
        return 0;
    m_.DataModified = 1;
    // A block that shows one of them shows what it got.
    if (Resource* r = ResourceOf(focused_)) {
        // The block is filled again from its record, so its stored cells and text match what was
        // written. If its record was not among the names, it gets its own values back.
        const std::string name = Block(focused_).name;
        SetBlock(focused_, name, r->distribution, r->grid);
    }
    LoadPreferenceGrids();
    return written;
}

void PreferenceEditor::TakeAssistantText(std::string_view text)
{
    if (focused_ == PrefBlock::None)
        return;
    StoreExpression(focused_, text.substr(0, std::min(text.size(), kPrefTextSize)));
}

// ---- Labels -----------------------------------------------------------------------------------------

void PreferenceEditor::CountBlock(PrefBlock b)
{
    PrefBlockState& s = BlockRef(b);
    Host& h = *m_.host;
    const int lines = SubjectLinesInUse(m_);
    auto lineAt = [&](int i) -> const SubjectAssignment& { return m_.SubjectAssignments[static_cast<size_t>(i)]; };
    int tot = 0;
    int real = 0;
    bool realShown = true;
    int disp = 0;
    std::string kind;
    std::string description;

    // This first figure uses the block's own cells and expression. It stands for the line and for
    // a name without a record; otherwise the record's figure replaces it below.
    DistributionCode blockCode{};
    DistributionTextToCode(m_, blockCode, s.text);
    disp = CountUsableCells(m_, s.stored, &blockCode);

    if (b == PrefBlock::Line) {
        kind = MessageText(h, "SAsignat", "Asignatura");
        if (const int32_t n = FindSubjectName(m_, s.name, -1); IsRealIndex(n))
            if (const SubjectName* name = SubjectNameAt(m_, n))
                description = s.name + " >> " + std::string(TextOf(name->NOMBRE));
        // The hours of the lines with the subject, teacher and group of this one.
        std::string subject = s.name, teacher = Block(PrefBlock::Teacher).name, group = Block(PrefBlock::Group).name;
        // The line's record decides which names to match. Without one, the names in the teacher
        // and group blocks stand in.
        if (const SubjectAssignment* line = LineRecord()) {
            subject = TextOf(line->ASIG);
            teacher = TextOf(line->PROF);
            group = TextOf(line->GRUP);
        }
        for (int i = 0; i < lines; ++i) {
            const SubjectAssignment& l = lineAt(i);
            if (l.id != kNone && TextOf(l.ASIG) == subject && TextOf(l.PROF) == teacher && TextOf(l.GRUP) == group)
                tot += ParseDuration(l.NHORAS);
        }
        // No load is worked out for a line.
        realShown = false;
    } else {
        ResourceTable* table = TableOf(b);
        const int32_t index = FindResourceByName(m_, *table, s.name, -1);
        const Resource* r = IsRealIndex(index) && index < table->Limit() ? &(*table)[static_cast<size_t>(index)] : nullptr;
        switch (b) {
        case PrefBlock::Teacher:
            kind = MessageText(h, "SProfe", "Profesor");
            if (r)
                description = s.name + " >> " + std::string(TextOf(r->names));
            for (int i = 0; i < lines; ++i)
                if (lineAt(i).id != kNone && TextOf(lineAt(i).PROF) == s.name)
                    tot += ParseDuration(lineAt(i).NHORAS);
            for (int i = 0; i < SubjectTeacherRowsInUse(m_); ++i) {
                const SubjectTeacherRow& row = m_.SubjectTeacherRows[static_cast<size_t>(i)];
                if (row.id == kNone)
                    continue;
                // A matching entry adds the subject's hours times its own NGR value. With 6
                // half-slots and NGR 2 it adds 12, shown as 6.0 hours.
                for (size_t k = 0; k < 10; ++k)
                    if (TextOf(row.PR[k]) == s.name)
                        tot += SubjectHoursForCourse(m_, TextOf(row.ASIG), TextOf(row.NIVEL), TextOf(row.CURSO)) *
                               row.NGR[k];
            }
            if (r)
                real = TeacherLoad(m_, index);
            break;
        case PrefBlock::Group:
            kind = MessageText(h, "SGrupo", "Grupo");
            if (r)
                description = s.name + " >> " + std::string(TextOf(r->TURNO(), kTurnoSize)) + " " +
                              std::string(TextOf(r->NIVEL(), kNivelSize)) + " " +
                              std::string(TextOf(r->CURSO(), kCursoSize)) + " " +
                              std::string(TextOf(r->GRUPO(), kGrupoSize));
            for (int i = 0; i < lines; ++i)
                if (lineAt(i).id != kNone && TextOf(lineAt(i).GRUP) == s.name)
                    tot += ParseDuration(lineAt(i).NHORAS);
            if (r)
                real = GroupLoad(m_, index);
            break;
        default:
            kind = MessageText(h, "SAula", "Aula");
            if (r)
                description = s.name + " >> " + std::string(TextOf(r->names));
            for (int i = 0; i < lines; ++i) {
                const SubjectAssignment& l = lineAt(i);
                if (l.id == kNone)
                    continue;
                // The flag makes a line count once, even when several of its AULA entries name
                // this room.
                bool names = false;
                for (const auto& room : l.AULA)
                    names = names || TextOf(room) == s.name;
                if (names)
                    tot += ParseDuration(l.NHORAS);
            }
            if (r)
                real = RoomLoad(m_, index);
            break;
        }
        if (r)
            disp = CountUsableCells(m_, r->grid, &r->distribution);
    }
    s.nameLabel = kind + ":\n" + (description.empty() ? s.name : description);
    // Totals of 7, 6 and 50 half-slots give "Tot:3.5 Real:3.0 Disp:25.0 " with the default words.
    // For a line nothing follows "Real:".
    s.countLabel = MessageText(h, "STot", "Tot") + ":" + Hours(tot) + " " + MessageText(h, "SReal", "Real") + ":" +
                   (realShown ? Hours(real) : std::string()) + " " + MessageText(h, "SDisp", "Disp") + ":" +
                   Hours(disp) + " ";
}

void PreferenceEditor::PreferenceCounts()
{
    legendWidth_ = 0;
    for (PrefBlockState& s : blocks_)
        s.nameLabel.clear(), s.countLabel.clear();
    // The line comes last on purpose of the width: the last visible block sets it. A room alone
    // gives 186, but a room together with a line gives 82. With no block visible it stays 0.
    for (PrefBlock b : {PrefBlock::Teacher, PrefBlock::Group, PrefBlock::Room, PrefBlock::Line}) {
        if (!Block(b).visible)
            continue;
        legendWidth_ = b == PrefBlock::Room ? kRoomLegendWidth : kLegendWidth;
        CountBlock(b);
    }
}

} // namespace zw
