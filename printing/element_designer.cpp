/*
 * Holds the elements a user places on a page header or in a timetable cell while they are edited,
 * and moves them between the layout record and the screen. The base designer owns a fixed set of
 * slots, the band's size, the slot waiting to be placed and the current target; the header and
 * cell designers load and store these and decide through Rules what a target may do. Adding takes
 * BeginAdd and then PlaceAt, while changes go through Select and then a move, size or delete.
 * CellLayoutEdit works on its own copy of the layouts, so the caller's change only at Commit.
 */
#include "printing/element_designer.h"

#include <algorithm>
#include <array>

#include "platform/codepage.h"

namespace zw {

// ---- The shared designer --------------------------------------------------------------

ElementDesigner::ElementDesigner(int slots, int grid) : elements(static_cast<size_t>(slots)), grid_(grid) {}

int ElementDesigner::FirstFreeSlot() const
{
    for (int i = 0; i < Slots(); ++i) {
        if (!elements[static_cast<size_t>(i)].shown && i != pending)
            return i;
    }
    return -1;
}

// First half of adding an element; PlaceAt is the second. The slot is filled but stays hidden
// until then, so giving up needs only ResetPlacement. The font is not set here: the element takes
// the one the slot already holds. False means no slot was free, and the current target is then
// left alone.
bool ElementDesigner::BeginAdd(int tag, std::string text, int width, int height, bool grey)
{
    // A second button before the first element was placed takes the same
    // slot again.
    if (pending >= 0)
        ResetPlacement();
    const int slot = FirstFreeSlot();
    if (slot < 0) {
        ResetPlacement();
        return false;
    }
    DesignerElement& e = elements[static_cast<size_t>(slot)];
    e.tag = tag;
    e.text = std::move(text);
    e.grey = grey;
    e.rect = {0, 0, std::max(width, 1), std::max(height, 1)};
    pending = slot;
    bandTag = kBandPlacing;
    target = kBandTarget - 1;
    return true;
}

// Needs a BeginAdd before it. In a band 150 wide, an element 40 wide dropped at x = 130 lands at
// 110, so that its right edge is at 150.
bool ElementDesigner::PlaceAt(int x, int y)
{
    if (pending < 0 || pending >= Slots())
        return false;
    DesignerElement& e = elements[static_cast<size_t>(pending)];
    // The corner at the point, as far as the element stays inside the band;
    // one larger than the band takes the band's size.
    const int w = std::clamp(e.Width(), std::clamp(leastElement_, 1, std::max(1, bandWidth)), std::max(1, bandWidth));
    const int h = std::clamp(e.Height(), std::clamp(leastElement_, 1, std::max(1, bandHeight)), std::max(1, bandHeight));
    const int left = std::clamp(x, 0, std::max(0, bandWidth - w));
    const int top = std::clamp(y, 0, std::max(0, bandHeight - h));
    e.rect = {left, top, left + w, top + h};
    e.shown = true;
    ResetPlacement();
    return true;
}

// Leaves the band idle rather than opened, and HeaderDesigner::Rules lets the header band be sized
// only while opened. An abandoned slot needs no clearing: it is still hidden, which makes it free.
void ElementDesigner::ResetPlacement()
{
    pending = -1;
    bandTag = kBandIdle;
}

// A value below kBandTarget clears the selection and succeeds; a refused target returns false and
// keeps the previous one.
bool ElementDesigner::Select(int t)
{
    if (t < kBandTarget) {
        target = kBandTarget - 1;
        return true;
    }
    if (t >= Slots() || !Rules(t).allowed)
        return false;
    target = t;
    return true;
}

namespace {

// The slots of a designer from a layout's codes, rectangles and fonts: a
// slot whose code `tagOf` knows is a shown element.
template <size_t N, typename TagOf>
void LoadSlots(std::vector<DesignerElement>& elements, const std::array<ElementCode, N>& codes,
               const std::array<LayoutRect, N>& rects, const std::array<FontRecord, N>& fonts, TagOf tagOf)
{
    for (size_t i = 0; i < N && i < elements.size(); ++i) {
        DesignerElement& e = elements[i];
        e = DesignerElement{};
        // An unknown code, "." among them, gives tag 0 and so a free slot, which is how a slot
        // hidden by StoreSlots comes back hidden.
        e.tag = tagOf(CodeText(codes[i]));
        e.font = fonts[i];
        e.rect = rects[i];
        e.shown = e.tag != 0;
    }
}

// The slots into the layout: a shown element gives its code, rectangle and
// font; a hidden one "." and the other-texts font, its rectangle staying.
template <size_t N, typename CodeOf>
void StoreSlots(const std::vector<DesignerElement>& elements, std::array<ElementCode, N>& codes,
                std::array<LayoutRect, N>& rects, std::array<FontRecord, N>& fonts, const FontRecord& other,
                CodeOf codeOf)
{
    for (size_t i = 0; i < N && i < elements.size(); ++i) {
        const DesignerElement& e = elements[i];
        const std::string_view code = e.shown ? codeOf(e.tag) : std::string_view();
        if (!code.empty()) {
            SetCode(codes[i], code);
            rects[i] = e.rect;
            fonts[i] = e.font;
        } else {
            SetCode(codes[i], ".");
            fonts[i] = other;
        }
    }
}

// Rounds to the nearest multiple of the grid, halves away from zero. With a grid of 8, 11 gives 8,
// 12 gives 16 and -12 gives -16; the division cuts toward zero, so negative values need the half
// step subtracted. A grid of 0 or 1 turns snapping off, as in the header.
int Snap(int v, int grid)
{
    if (grid <= 1)
        return v;
    return (v >= 0 ? v + grid / 2 : v - grid / 2) / grid * grid;
}

} // namespace

// The clamp comes after the snap, so the band's edge wins over the grid: with a grid of 8 and a
// band 150 wide, an element 45 wide asked to go to 108 snaps to 112 and ends at 105.
void ElementDesigner::MoveTarget(int left, int top)
{
    if (target < 0 || target >= Slots() || !Rules(target).move)
        return;
    DesignerElement& e = elements[static_cast<size_t>(target)];
    const int w = e.Width(), h = e.Height();
    left = std::clamp(Snap(left, grid_), 0, std::max(0, bandWidth - w));
    top = std::clamp(Snap(top, grid_), 0, std::max(0, bandHeight - h));
    e.rect = {left, top, left + w, top + h};
}

// For the band only the width and height of r count. For an element each edge of r that differs
// from the present one counts as dragged, and the others are not snapped. Snap, minimum size and
// band limit run in that order, so the later ones win.
void ElementDesigner::SizeTarget(LayoutRect r)
{
    if (!HasTarget() || target >= Slots())
        return;
    const TargetRules rules = Rules(target);
    if (target == kBandTarget) {
        bandWidth = std::clamp(Snap(r.right - r.left, grid_), std::min(rules.minWidth, mostBandWidth_), mostBandWidth_);
        bandHeight = std::clamp(Snap(r.bottom - r.top, grid_), std::min(rules.minHeight, mostBandHeight_), mostBandHeight_);
        // A cell's elements stay inside its line: moved back as far as it
        // needs, then cut to it.
        for (DesignerElement& e : fitsElementsToBand_ ? std::span(elements) : std::span<DesignerElement>()) {
            // Reached only with fitsElementsToBand_ set, and for hidden slots too. A band cut to
            // 100 moves an element from 60..130 to 30..100, and a band cut to 50 leaves it at
            // 0..50.
            LayoutRect& box = e.rect;
            const int w = std::clamp(e.Width(), std::min(leastElement_, bandWidth), bandWidth);
            const int h = std::clamp(e.Height(), std::min(leastElement_, bandHeight), bandHeight);
            box.left = std::clamp(box.left, 0, bandWidth - w);
            box.top = std::clamp(box.top, 0, bandHeight - h);
            box.right = box.left + w;
            box.bottom = box.top + h;
        }
        return;
    }
    DesignerElement& e = elements[static_cast<size_t>(target)];
    const LayoutRect old = e.rect;
    LayoutRect n = old;
    if (r.left != old.left)
        n.left = std::max(0, Snap(r.left, grid_));
    if (r.top != old.top)
        n.top = std::max(0, Snap(r.top, grid_));
    if (r.right != old.right)
        n.right = std::min(Snap(r.right, grid_), MaxLayoutCoordinate);
    if (r.bottom != old.bottom)
        n.bottom = std::min(Snap(r.bottom, grid_), MaxLayoutCoordinate);
    // The edge that moved gives way to the minimum size.
    if (n.right - n.left < rules.minWidth) {
        // With a minimum of 10 and the right edge at 50, a left edge dragged to 45 goes back to
        // 40. Where it meets 0 before there is room enough, the right edge is pushed out instead.
        if (n.left != old.left)
            n.left = std::max(0, n.right - rules.minWidth);
        n.right = n.left + rules.minWidth;
    }
    if (n.bottom - n.top < rules.minHeight) {
        if (n.top != old.top)
            n.top = std::max(0, n.bottom - rules.minHeight);
        n.bottom = n.top + rules.minHeight;
    }
    // The element stays inside the band: its far edges stop at the band's,
    // the near ones giving way to keep the minimum where the band allows.
    if (n.right > bandWidth) {
        // In a band 650 wide with a minimum of 10, an element at 645..700 becomes 640..650.
        n.right = std::max(1, bandWidth);
        n.left = std::min(n.left, std::max(0, n.right - rules.minWidth));
    }
    if (n.bottom > bandHeight) {
        n.bottom = std::max(1, bandHeight);
        n.top = std::min(n.top, std::max(0, n.bottom - rules.minHeight));
    }
    e.rect = n;
}

// Hiding the slot is what makes it free for FirstFreeSlot; its text, rectangle and font are left
// in place.
bool ElementDesigner::DeleteTarget()
{
    if (target < 0 || target >= Slots() || !Rules(target).deletable)
        return false;
    DesignerElement& e = elements[static_cast<size_t>(target)];
    e.shown = false;
    e.tag = 0;
    target = kBandTarget - 1;
    return true;
}

// ---- The page header ---------------------------------------------------------------

namespace {

// The tag of an element is its place here plus one, "Tit" being 3. Layouts store the code, so a
// changed code would make stored elements load as free slots, and a changed order would no longer
// match the tags in kHeaderButtons and HeaderLabelText.
constexpr std::array<std::string_view, kHeaderTags> kHeaderCodes = {
    "ZWM", "Cen", "Tit", "Pag", "Num", "Abr", "Nom", "TNCG", "Dep", "Tut", "Log1", "Log2", "Log3", "Log4"};

constexpr std::array<HeaderButton, 12> kHeaderButtons = {{
    {"BTitulo", "Título", 3, "Título"},
    {"BPagina", "Página", 4, "Página"},
    {"BNumero", "Número", 5, "Número"},
    {"BAbrev", "Abreviatura", 6, "Abrev"},
    {"BNombre", "Nombre", 7, "Nombre"},
    {"BTNCG", "Tur/Niv/Cur/Gru", 8, "Tur/Niv/Cur/Gru"},
    {"BDepartamento", "Departamento", 9, "Departamento"},
    {"BTutor", "Tutor", 10, "Tutor"},
    {"BLogo1", "Logo1", 11, "Logo1"},
    {"BLogo2", "Logo2", 12, "Logo2"},
    {"BLogo3", "Logo3", 13, "Logo3"},
    {"BLogo4", "Logo4", 14, "Logo4"},
}};

} // namespace

std::string_view HeaderCode(int tag)
{
    return tag >= 1 && tag <= kHeaderTags ? kHeaderCodes[static_cast<size_t>(tag - 1)] : std::string_view();
}

int HeaderTag(std::string_view code)
{
    for (size_t i = 0; i < kHeaderCodes.size(); ++i) {
        if (kHeaderCodes[i] == code)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

std::span<const HeaderButton> HeaderButtons()
{
    return kHeaderButtons;
}

// Must agree with HeaderLabelText, which gives an empty text for tags 5 to 10 where they are
// refused here. The three named views do not check the range of the tag; HeaderTagOnPage does
// that.
bool HeaderButtonEnabled(int tag, int viewKind)
{
    // An element the page's print has no text for is not offered: the
    // tutor line is a group's.
    switch (viewKind) {
    case ViewTeacher: return tag != 8 && tag != 10;
    case ViewGroup: return tag != 7 && tag != 9;
    case ViewRoom: return tag != 8 && tag != 9 && tag != 10;
    default: return !(tag == 0 || (tag >= 5 && tag <= 10));
    }
}

bool HeaderTagOnPage(int tag, int viewKind)
{
    return tag == 1 || tag == 2 || (tag > 2 && tag <= kHeaderTags && HeaderButtonEnabled(tag, viewKind));
}

// Texts shown while designing, with "--" in place of a number. A kind that is neither group nor
// room takes the teacher's word.
std::string HeaderLabelText(int tag, int viewKind, const HeaderTexts& t)
{
    const bool single = IsSingleView(viewKind);
    const ResourceKind kind = ViewResourceKind(viewKind);
    const std::string& kindWord = kind == ResourceKind::Group  ? t.groupWord
                                  : kind == ResourceKind::Room ? t.roomWord
                                                               : t.teacherWord;
    switch (tag) {
    case 1: return "Zentawin";
    case 2: return t.centre;
    case 3: return t.timetableWord + (single ? " - " : " x ") + kindWord;
    case 4: return "Pag: --";
    case 5: return single ? t.number + ": --" : std::string();
    case 6: return single ? t.abbreviation : std::string();
    case 7:
        if (viewKind == ViewTeacher)
            return t.name + " " + t.teacherWord;
        return viewKind == ViewRoom ? t.name + " " + t.roomWord : std::string();
    case 8: return viewKind == ViewGroup ? std::string("Tur/Niv/Cur/Gru") : std::string();
    case 9: return viewKind == ViewTeacher ? t.department : std::string();
    case 10: return viewKind == ViewGroup ? t.tutor : std::string();
    default:
        if (tag >= kHeaderLogoTag && tag <= kHeaderTags)
            return t.logo + std::to_string(tag - kHeaderLogoTag + 1);
        return {};
    }
}

HeaderDesigner::HeaderDesigner() : ElementDesigner(HeaderElementSlots, 0) {}

void HeaderDesigner::Build(const CellLayout& l, int viewKind, const HeaderTexts& texts)
{
    // A stored width or height below 10 is replaced, each on its own, and Store later writes the
    // replacement back like an edited size.
    bandWidth = l.HeaderWidth < 10 ? 650 : l.HeaderWidth;
    bandHeight = l.HeaderHeight < 10 ? 100 : l.HeaderHeight;
    mostBandWidth_ = MaxLayoutCoordinate;
    mostBandHeight_ = std::max(1, HeaderHeightRange(l).most);
    pending = -1;
    target = kBandTarget - 1;
    // An element the page does not print is a free slot: what the band
    // shows is what the page prints, and OK keeps no more.
    LoadSlots(elements, l.HeaderCodes, l.HeaderRects, l.HeaderFonts, [viewKind](std::string_view code) {
        const int tag = HeaderTag(code);
        return HeaderTagOnPage(tag, viewKind) ? tag : 0;
    });
    // The print places one label per element kind, the last of the slots
    // that name it: an earlier one is a free slot too.
    for (size_t i = 0; i < elements.size(); ++i) {
        // Only the earlier slot is freed: with "Tit" in slots 2 and 5, slot 5 stays. The loop
        // stops as soon as the slot is hidden.
        for (size_t later = i + 1; later < elements.size() && elements[i].shown; ++later) {
            if (elements[later].shown && elements[later].tag == elements[i].tag) {
                elements[i].shown = false;
                elements[i].tag = 0;
            }
        }
    }
    for (DesignerElement& e : elements) {
        // Has to follow the freeing above: a freed slot has tag 0 and so gets an empty text.
        e.text = HeaderLabelText(e.tag, viewKind, texts);
        e.grey = e.tag >= kHeaderLogoTag;
    }
}

bool HeaderDesigner::Shows(int tag) const
{
    return std::any_of(elements.begin(), elements.end(),
                       [tag](const DesignerElement& e) { return e.shown && e.tag == tag; });
}

void HeaderDesigner::Store(CellLayout& l) const
{
    l.HeaderHeight = bandHeight;
    l.HeaderWidth = bandWidth;
    StoreSlots(elements, l.HeaderCodes, l.HeaderRects, l.HeaderFonts, l.OtherFont, HeaderCode);
}

TargetRules HeaderDesigner::Rules(int t) const
{
    TargetRules r;
    if (t == kBandTarget) {
        // The band is sized only until the first element is placed.
        r.allowed = bandTag == kBandOpened;
        r.minWidth = 400;
        r.minHeight = 40;
        return r;
    }
    if (t < 0 || t >= Slots())
        return r;
    const DesignerElement& e = elements[static_cast<size_t>(t)];
    // Free slots and the product name never take the handles.
    if (!e.shown || e.tag <= 1)
        return r;
    r.allowed = true;
    if (e.tag == 2) {
        // The centre's name is sized, never moved or deleted.
        r.minWidth = 100;
        r.minHeight = 18;
        r.fontControls = true;
        return r;
    }
    r.move = true;
    r.minWidth = 10;
    r.minHeight = 10;
    r.fontControls = e.tag < kHeaderLogoTag;
    r.deletable = true;
    return r;
}

// ---- The cell line -------------------------------------------------------------------

namespace {

// The place in the table gives the tag, As4 being 2, and the code is what a layout stores. For a
// code no longer listed CellTag returns 0, so stored elements of that kind load as free slots.
constexpr std::array<CellButton, kCellTags> kCellButtons = {{
    {"BPreferencias", "Preferencias", "Pref", "PREF"},
    {"BAbrevAsig", "Asignatura (Abrev)", "As4", "ASIG"},
    {"BAbrevLargaAsig", "Asignatura (Abrev. larga)", "As8", "ASIGNAT"},
    {"BNombreAsig", "Asignatura (nombre)", "As40", "ASIGNATURA"},
    {"BAbrevProf", "Profesor (Abrev)", "Pr4", "PROF"},
    {"BNombreProf", "Profesor (Nombre)", "Pr40", "NOMBRE PROFESOR"},
    {"BDepartamento", "Departamento", "Dep", "DEPARTAMENTO"},
    {"BGrupoInterno", "Grupo (Nombre interno)", "Gr", "GRUPO"},
    {"BTurno", "Turno", "Tur", "TUR"},
    {"BNivel", "Nivel", "Niv", "NIV"},
    {"BCurso", "Curso", "Cur", "CUR"},
    {"BGrupo", "Grupo", "Gru", "GRU"},
    {"BAbrevAula", "Aula (Abrev)", "Au4", "AULA"},
    {"BNombreAula", "Aula (Nombre)", "Au40", "NOMBRE AULA"},
    {"BEdificio", "Edificio", "Edif", "EDIFICIO"},
    {"BConexion", "Conexión", "Con", "CONEXION"},
    {"BHoraInicio", "Hora de inicio", "Hora", "HORA DE INICIO"},
    {"BDuracion", "Duración de la sesión", "Dura", "DURACION DE LA SESION"},
    {"BNumAlum", "Número de alumnos", "NAI", "NUMERO DE ALUMNOS"},
    {"BDescripGrup", "Descripción del grupo", "DG", "DESCRIPCIÓN DEL GRUPO"},
    {"BHora", "Hora", "HorD", "HORA"},
}};

} // namespace

std::span<const CellButton> CellButtons()
{
    return kCellButtons;
}

std::string_view CellCode(int tag)
{
    return tag >= 1 && tag <= kCellTags ? std::string_view(kCellButtons[static_cast<size_t>(tag - 1)].code)
                                        : std::string_view();
}

int CellTag(std::string_view code)
{
    for (size_t i = 0; i < kCellButtons.size(); ++i) {
        if (code == kCellButtons[i].code)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Cells snap to a grid of 8, and their elements are kept inside the line when SizeTarget shrinks
// it.
CellDesigner::CellDesigner() : ElementDesigner(CellElementSlots, 8)
{
    fitsElementsToBand_ = true;
    leastElement_ = LeastElementBox;
}

// The limits come first because the default band depends on them: a width or height under
// MinCellBand becomes 150 or 25, or less if the limit is lower. Unlike the header, a cell takes
// each known code whatever the view, and keeps repeated ones.
void CellDesigner::Load(const CellLayout& l)
{
    mostBandWidth_ = std::max(1, CellWidthRange(l).most);
    mostBandHeight_ = std::max(1, LineHeightRange(l).most);
    bandWidth = l.CellWidth < MinCellBand ? std::min(150, mostBandWidth_) : l.CellWidth;
    bandHeight = l.LineHeight < MinCellBand ? std::min(25, mostBandHeight_) : l.LineHeight;
    pending = -1;
    target = kBandTarget - 1;
    LoadSlots(elements, l.CellCodes, l.CellRects, l.CellFonts, CellTag);
    for (DesignerElement& e : elements) {
        if (e.tag > 0)
            e.text = Utf8ToCp1252(kCellButtons[static_cast<size_t>(e.tag - 1)].text);
    }
}

// The new line height and cell width go in before LineCountRange is given the record, so the line
// count is checked against the edited sizes.
void CellDesigner::Store(CellLayout& l) const
{
    l.LineHeight = bandHeight;
    l.CellWidth = bandWidth;
    l.LineCount = std::clamp(l.LineCount, 1, LineCountRange(l).most);
    StoreSlots(elements, l.CellCodes, l.CellRects, l.CellFonts, l.OtherFont, CellCode);
}

TargetRules CellDesigner::Rules(int t) const
{
    TargetRules r;
    r.minWidth = 5;
    r.minHeight = 5;
    if (t == kBandTarget) {
        // The band can be sized whenever no element is waiting to be placed, while the header's
        // needs the opened state.
        r.allowed = bandTag != kBandPlacing;
        return r;
    }
    if (t < 0 || t >= Slots() || !elements[static_cast<size_t>(t)].shown || elements[static_cast<size_t>(t)].tag == 0)
        return r;
    r.allowed = true;
    r.move = true;
    r.fontControls = true;
    r.deletable = true;
    return r;
}

// Periods are taken as stored; StoreCellOptions is what forces them into range.
CellOptions CellOptionsOf(const CellLayout& l)
{
    CellOptions o;
    o.lineCount = std::clamp(l.LineCount, 1, MaxCellLines);
    o.firstPeriod = l.FirstPeriod;
    o.lastPeriod = l.LastPeriod;
    o.accumulateGroups = l.AccumulateGroups != 0;
    o.colour = (l.ColourFlags & 1) != 0;
    o.repeatInEveryCell = l.RepeatInEveryCell != 0;
    o.hideHoursColumn = l.HideHoursColumn != 0;
    o.otherFont = l.OtherFont;
    return o;
}

void StoreCellOptions(CellLayout& l, const CellOptions& o, int periods)
{
    const int last = std::clamp(periods, 1, MaxPeriods);
    l.LineCount = std::clamp(o.lineCount, 1, MaxCellLines);
    l.LineCount = std::clamp(l.LineCount, 1, LineCountRange(l).most);
    // The first period is settled before the last, which takes it as its lower limit: with 6
    // periods, a choice of 4 to 2 is stored as 4 to 4, and 4 to 9 as 4 to 6.
    l.FirstPeriod = std::clamp(o.firstPeriod, 1, last);
    l.LastPeriod = std::clamp(o.lastPeriod, l.FirstPeriod, last);
    l.AccumulateGroups = o.accumulateGroups;
    // The bit of value 2 is not among the options and has to survive: 3 with colour off becomes 2.
    // Higher bits are cleared.
    l.ColourFlags = static_cast<uint8_t>((l.ColourFlags & 2) | (o.colour ? 1 : 0));
    l.RepeatInEveryCell = o.repeatInEveryCell;
    l.HideHoursColumn = o.hideHoursColumn;
    l.OtherFont = o.otherFont;
}

// ---- The designer's records ---------------------------------------------------------------

CellLayoutEdit::CellLayoutEdit(const CellLayoutGrid& layouts, int viewKind, int model, int periods)
    : copy_(layouts),
      viewKind_(IsViewKind(viewKind) ? viewKind : ViewTeacher),
      model_(std::clamp(model, 0, CellLayoutModels - 1)),
      periods_(periods)
{
}

// The edits on screen are stored before model_ changes, or they would land in the record of the
// newly chosen model. A model out of range changes nothing.
void CellLayoutEdit::SwitchModel(int model, CellDesigner& designer, CellOptions& options)
{
    if (model < 0 || model >= CellLayoutModels)
        return;
    // Options go in before the designer's Store, so that its clamp of LineCount, made with the
    // edited line height, comes last.
    StoreCellOptions(Current(), options, periods_);
    designer.Store(Current());
    model_ = model;
    designer.Load(Current());
    options = CellOptionsOf(Current());
}

// Works on the copy only and does not store what is on screen first, so edits to the current model
// give way to the defaults.
void CellLayoutEdit::Defaults(CellDesigner& designer, CellOptions& options)
{
    ViewCellLayoutDefaults(copy_, viewKind_, model_, LayoutCellPart, periods_);
    designer.Load(Current());
    options = CellOptionsOf(Current());
}

void CellLayoutEdit::Commit(const CellDesigner& designer, const CellOptions& options, CellLayoutGrid& layouts,
                            std::array<int32_t, ViewKinds>& models)
{
    StoreCellOptions(Current(), options, periods_);
    designer.Store(Current());
    // viewKind_ counts from 1, and the constructor replaces an invalid one by ViewTeacher. The
    // whole view is copied out, so edits kept by an earlier SwitchModel go along, while the
    // caller's other views stay as they were.
    const size_t v = static_cast<size_t>(viewKind_ - 1);
    layouts[v] = copy_[v];
    models[v] = model_;
}

} // namespace zw
