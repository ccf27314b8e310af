#pragma once

// The logic of the two layout designers without their widgets: the page
// header of the print-selection dialog (20 header elements on a band of
// HeaderWidth x HeaderHeight pixels) and the cell-layout designer (10 cell
// elements on one cell line of CellWidth x LineHeight pixels). The user
// adds an element with its button and a click on the band, moves and sizes
// elements and the band with size handles, changes fonts and deletes
// elements. The designers work on their own copy of the layouts: the
// dialog's OK writes it back, Cancel leaves the layouts as they were.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/cell_layout.h"

namespace zw {

// One element label on the band.
struct DesignerElement {
    int tag = 0;                          // the element's code number; 0 a free slot
    std::string text;                     // Windows-1252
    LayoutRect rect;                      // band pixels
    FontRecord font;
    bool shown = false;                   // a shown label is a slot in use
    bool grey = false;                    // a logo: grey, opaque background
    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
};

// What the size handles may do with a target.
struct TargetRules {
    bool allowed = false;
    bool move = false;                    // moves as well as sizes
    int minWidth = 0, minHeight = 0;
    bool fontControls = false;            // font button, face and size boxes
    bool deletable = false;
};

// The band's state values.
inline constexpr int kBandOpened = 100;   // as the dialog opened
inline constexpr int kBandPlacing = 0;    // an element waits to be placed
inline constexpr int kBandIdle = 1;       // after a placement or a reset

// The band as a target of the size handles (elements are 0..slots-1).
inline constexpr int kBandTarget = -1;

class ElementDesigner {
public:
    ElementDesigner(int slots, int grid);
    virtual ~ElementDesigner() = default;

    std::vector<DesignerElement> elements;
    int bandWidth = 0, bandHeight = 0;
    int bandTag = kBandOpened;
    int pending = -1;                     // the slot waiting to be placed
    int target = kBandTarget - 1;         // the size handles' target; none below kBandTarget

    int Slots() const { return static_cast<int>(elements.size()); }
    bool HasTarget() const { return target >= kBandTarget; }
    // The first slot whose label is hidden; -1 when all are in use.
    int FirstFreeSlot() const;

    // An element button: the first free slot takes the element, sized
    // `width` x `height`, and waits to be placed. With every slot in use the
    // placement is reset and false returned.
    bool BeginAdd(int tag, std::string text, int width, int height, bool grey = false);
    // A mouse-down on the band: the pending label's top-left corner goes to
    // the point, as far as the label stays inside the band (a label larger
    // than the band takes its size), and it is shown. False when none was
    // pending.
    bool PlaceAt(int x, int y);
    // Ends a pending placement (band idle).
    void ResetPlacement();

    // Whether the size handles may take `t`, and how.
    virtual TargetRules Rules(int t) const = 0;
    // Takes the target when the rules allow it (kBandTarget - 1 drops it).
    bool Select(int t);
    // Moves the target's top-left corner, snapped to the grid and kept
    // inside the band; nothing when it may not move.
    void MoveTarget(int left, int top);
    // Sizes the target to `r`: the edges that change snap to the grid, the
    // size keeps the target's minimum, and an element stays inside the band;
    // the cell band sized smaller brings its elements inside it.
    void SizeTarget(LayoutRect r);
    // Hides the target element and frees its slot.
    bool DeleteTarget();

    int Grid() const { return grid_; }
    // The band's largest size: what the layout's page holds (the ranges of
    // the layout's values), at most MaxLayoutCoordinate.
    int MostBandWidth() const { return mostBandWidth_; }
    int MostBandHeight() const { return mostBandHeight_; }

protected:
    int grid_;
    int mostBandWidth_ = MaxLayoutCoordinate, mostBandHeight_ = MaxLayoutCoordinate;
    int leastElement_ = 1;                // an element's least size each way
    bool fitsElementsToBand_ = false;     // a band sized smaller brings its elements inside
};

// ---- The page header ---------------------------------------------------------------
// Tags 1..14 of the header elements: "ZWM", "Cen", "Tit", "Pag", "Num",
// "Abr", "Nom", "TNCG", "Dep", "Tut", "Log1".."Log4".
inline constexpr int kHeaderTags = 14;
inline constexpr int kHeaderLogoTag = 11;
// The code of a tag ("" outside 1..14) and the tag of a code (0 for none).
std::string_view HeaderCode(int tag);
int HeaderTag(std::string_view code);

// The header element buttons: objectName, caption (UTF-8), tag, and the
// text a new label takes (UTF-8).
struct HeaderButton {
    const char* name;
    const char* caption;
    int tag;
    const char* text;
};
std::span<const HeaderButton> HeaderButtons();
// Whether a header button (by tag), or the list font button (tag 0), works
// on the page of view kind `viewKind`.
bool HeaderButtonEnabled(int tag, int viewKind);
// Whether the print of the page of `viewKind` shows a header element of
// that tag: the product and centre names always, the others where their
// buttons work.
bool HeaderTagOnPage(int tag, int viewKind);

// The texts the header labels show (Windows-1252): the centre's name, the
// printed words and the translated captions.
struct HeaderTexts {
    std::string centre;
    std::string timetableWord = "HORARIO", teacherWord = "PROFESOR", groupWord = "GRUPO", roomWord = "AULA";
    std::string number = "N\xBA", abbreviation = "Abrev", name = "Nombre", department = "Departamento:",
                tutor = "Tutor:", logo = "Logo";
};
// The text of a header label of that tag on the page of `viewKind` ("" for
// a tag the page does not show).
std::string HeaderLabelText(int tag, int viewKind, const HeaderTexts& texts);

// The logos' size and the band's fallback size.
inline constexpr int kLogoWidth = 65, kLogoHeight = 75;

class HeaderDesigner : public ElementDesigner {
public:
    HeaderDesigner();
    // The band and the 20 labels from the layout's page part: the elements
    // the page prints (HeaderTagOnPage), each kind once, in the last slot
    // that names it. The band is sized up to half the height of the
    // layout's page (HeaderHeightRange).
    void Build(const CellLayout& layout, int viewKind, const HeaderTexts& texts);
    // Whether an element of `tag` is on the band (its button then adds no
    // second one: the print has one label per kind).
    bool Shows(int tag) const;
    // The band size and the 20 slots into the layout: a shown label gives
    // its code, rectangle and font; a hidden one "." and the other-texts
    // font, its rectangle staying.
    void Store(CellLayout& layout) const;
    TargetRules Rules(int t) const override;
};

// ---- The cell line -------------------------------------------------------------------
// Tags 1..21 of the cell elements, in the order of the designer's buttons.
inline constexpr int kCellTags = 21;
struct CellButton {
    const char* name;                     // objectName
    const char* caption;                  // UTF-8
    const char* code;
    const char* text;                     // the label's text (UTF-8)
};
std::span<const CellButton> CellButtons();
std::string_view CellCode(int tag);
int CellTag(std::string_view code);

class CellDesigner : public ElementDesigner {
public:
    CellDesigner();
    // The band (CellWidth x LineHeight; 150 x 25 for a value below
    // MinCellBand) and
    // the ten labels from the layout's cell elements. The band is sized up
    // to what the layout's page holds (CellWidthRange, LineHeightRange),
    // an element down to LeastElementBox.
    void Load(const CellLayout& layout);
    // The band and the ten slots into the layout; the lines of a cell at
    // most what the page holds of lines of the band's height
    // (LineCountRange).
    void Store(CellLayout& layout) const;
    TargetRules Rules(int t) const override;
};

// The options of the cell-layout designer besides its elements.
struct CellOptions {
    int lineCount = 2, firstPeriod = 1, lastPeriod = 1;
    bool accumulateGroups = false, colour = false, repeatInEveryCell = false, hideHoursColumn = false;
    FontRecord otherFont;
};
CellOptions CellOptionsOf(const CellLayout& layout);
// The options into the layout (the lines 1..10, as many as the page holds
// of the layout's line height (LineCountRange); the periods 1..`periods`,
// the last not before the first). The flags the designer does not show
// stay as they are.
void StoreCellOptions(CellLayout& layout, const CellOptions& options, int periods);

// The cell-layout designer's records: its own copy of the five models of
// one view kind, the model shown, and what OK writes back.
class CellLayoutEdit {
public:
    CellLayoutEdit(const CellLayoutGrid& layouts, int viewKind, int model, int periods);

    int ViewKind() const { return viewKind_; }
    int Model() const { return model_; }
    CellLayout& Current() { return *LayoutAt(copy_, viewKind_, model_); }
    const CellLayout& Current() const { return *LayoutAt(copy_, viewKind_, model_); }
    int Periods() const { return periods_; }

    // The model switch: the designer's state is stored into the model shown
    // so far, and the designer loads model `model` (0..4).
    void SwitchModel(int model, CellDesigner& designer, CellOptions& options);
    // The cell-part defaults of the model shown (with the model's own
    // values), loaded into the designer.
    void Defaults(CellDesigner& designer, CellOptions& options);
    // OK: the designer into the model shown, then the view kind's five
    // models and its current model into `layouts` and `models`.
    void Commit(const CellDesigner& designer, const CellOptions& options, CellLayoutGrid& layouts,
                std::array<int32_t, ViewKinds>& models);

private:
    CellLayoutGrid copy_;
    int viewKind_;
    int model_;
    int periods_;
};

} // namespace zw
