/*
 * Carries the general parameters between the model and a set of values, and reads and writes the
 * texts of the period tables. LoadGeneralParameters fills the values from the model within their
 * limits; ApplyGeneralParameters stores them back in numbered steps that rely on their order:
 * rooms before option flags, breaks before blocks, the new week before the time frame check. It
 * can stop early, and what the steps before that point stored stays in the model, except for a
 * value the refusal itself puts back. The cell functions address a row by time frame and half
 * slot, check both before touching the arrays, and mark the data changed after a successful write.
 */
#include "dataentry/general_parameters.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "generation/validation.h"
#include "model/host.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "model/time_frames.h"
#include "model/week_shape.h"

namespace zw {

namespace {

// The errors table, with the texts of the rows written through it kept, so
// that the findings of the checks can be shown in one message.
class RecordingTables final : public ValidationTables {
public:
    // The checks work on this object's own copy of positions, because it is a plain member of the
    // base and cannot be forwarded like the calls. Until the destructor copies it back, the inner
    // tables hold the old positions.
    explicit RecordingTables(ValidationTables& inner) : inner_(inner) { positions = inner.positions; }
    // Runs on whichever return leaves the scope, so the inner tables, which must outlive this
    // object, get the positions back even when errors were found.
    ~RecordingTables() override { inner_.positions = positions; }

    void ClearErrorRows() override
    {
        // Forgotten together with the rows, so that texts holds just the findings added since the
        // last clearing.
        texts.clear();
        inner_.ClearErrorRows();
    }
    void AppendErrorRow(std::string_view text, std::string_view section, int line, int item) override
    {
        texts.emplace_back(text);
        inner_.AppendErrorRow(text, section, line, item);
    }
    void SuspendErrorList(bool suspend) override { inner_.SuspendErrorList(suspend); }
    void AdjustErrorPane() override { inner_.AdjustErrorPane(); }
    void SetValidating(bool on) override { inner_.SetValidating(on); }
    bool RowIds(WorkingTable table, std::vector<int32_t>& ids) override { return inner_.RowIds(table, ids); }
    bool NumberSubjectLinesByAbbreviation(std::vector<int32_t>& ids) override
    {
        return inner_.NumberSubjectLinesByAbbreviation(ids);
    }
    void SubjectLinesChecked(bool linesInError) override { inner_.SubjectLinesChecked(linesInError); }
    void ShowTeacherAssignmentsTab() override { inner_.ShowTeacherAssignmentsTab(); }

    std::vector<std::string> texts;

private:
    ValidationTables& inner_;
};

void Warn(Model& m, std::string_view key, std::string_view text)
{
    m.host->ShowMessage(MessageText(*m.host, key, text), CaptionAtencion(*m.host), MessageButtons::Ok,
                        MessageIcon::Warning);
}

// The code is a zero-terminated array, so an empty expression has the terminator as its first
// character.
bool HasCode(const DistributionCode& code) { return code[0] != '\0'; }

// Any subject line, group, teacher or room with a preference expression.
bool ExpressionsInUse(const Model& m)
{
    // Stops at the first expression found, lines first, then the three resource tables. A record
    // whose id is kNone is a free place and does not count, even if an old expression is still in
    // it.
    for (int32_t i = 0; i < SubjectLinesInUse(m); ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id != kNone && HasCode(a.distribution))
            return true;
    }
    for (const ResourceTable* t : {&m.Groups, &m.Teachers, &m.Rooms}) {
        if (!t->Allocated())
            continue;
        // Count is held within the table's limit, so a wrong count cannot lead the loop past the
        // records.
        const int32_t count = std::clamp<int32_t>(t->Count, 0, t->Limit());
        for (int32_t i = 0; i < count; ++i) {
            const Resource& r = (*t)[static_cast<size_t>(i)];
            if (r.id != kNone && HasCode(r.distribution))
                return true;
        }
    }
    return false;
}

// A break of 0 before a set one.
bool BreaksFilledFromTheLeft(const std::array<int32_t, 6>& cortes)
{
    // Set at the first break of 0 or less; a later positive one then fails the test. Breaks 3, 5,
    // 0, 0, 0, 0 pass, 3, 0, 5, 0, 0, 0 do not, and six zeros pass.
    bool gap = false;
    for (int32_t b : cortes) {
        if (b <= 0)
            gap = true;
        else if (gap)
            return false;
    }
    return true;
}

int ToFlag(bool b) { return b ? 1 : 0; }

} // namespace

GeneralParameterValues LoadGeneralParameters(Model& m)
{
    // Numbers are clamped on the way out, so the caller gets values within range even if the model
    // holds others; the model's own numbers stay as they are.
    GeneralParameterValues v;
    v.days = std::clamp(m.Days, 1, MaxDays);
    v.periods = std::clamp(m.Periods, 1, MaxPeriods);
    for (size_t i = 0; i < v.cortes.size(); ++i)
        v.cortes[i] = std::clamp(m.Cortes[i], 0, kMaxBreak);
    v.maxHoras = std::clamp(m.MaxHorasDia, 0, kMaxDailyHours);
    v.minHoras = std::clamp(m.MinHorasDia, 0, kMaxDailyHours);
    v.mediasHoras = m.MediasHoras != 0;
    v.prGrAs = m.PrGrAs != 0;
    v.profIndet = m.ProfIndet != 0;
    v.aulaIndet = m.AulaIndet != 0;
    v.aulasAlter = m.AulasAlter != 0;
    v.conexFlex = m.ConexFlex != 0;
    v.macrosPref = m.MacrosPref != 0;
    v.noNuevos = m.NoNuevosNomasgProfGrupAula != 0;
    v.usarBandas = m.UsarBandas != 0;
    v.usarNombresAsig = m.UsarNombresAsig != 0;

    static constexpr const char* kKeys[MaxDays] = {"SLunes", "SMartes", "SMiercoles", "SJueves",
                                                   "SViernes", "SSabado", "SDomingo"};
    static constexpr const char* kDefaults[MaxDays] = {"Lunes", "Martes", "Miercoles", "Jueves",
                                                       "Viernes", "Sabado", "Domingo"};
    // The day names go into the model and not into the returned values: loading the parameters
    // also renews the names in the current language.
    for (int d = 0; d < MaxDays; ++d)
        CopyText(m.DayNames[d], m.host->Translate(kKeys[d], kDefaults[d]));
    return v;
}

bool ToggleTwoTimeFrames(Model& m)
{
    // Switching on always succeeds. Switching off is undone when a group in use has a time frame
    // above 0, since that group still needs the second one; the result is the state actually
    // reached, which may be the one before the call.
    m.UsarBandas = m.UsarBandas ? 0 : 1;
    if (!m.UsarBandas && m.Groups.Allocated()) {
        const int32_t count = std::clamp<int32_t>(m.Groups.Count, 0, m.Groups.Limit());
        for (int32_t i = 0; i < count; ++i) {
            const Resource& g = m.Groups[static_cast<size_t>(i)];
            if (g.id != kNone && g.timeFrame > 0) {
                m.UsarBandas = 1;
                break;
            }
        }
    }
    return m.UsarBandas != 0;
}

// `v` goes both ways: boxes that the data needs are switched on in it, so that a form shown again
// displays what was really stored. The result tells the caller whether to show the form again,
// treat it as cancelled or accept it.
int ApplyGeneralParameters(Model& m, GeneralParameterValues& v, CellLayoutGrid& layouts, ValidationTables& tables)
{
    // 1. The new week aside; the breaks, hour limits and first flags stored.
    const int newDays = v.days, newPeriods = v.periods;
    // Kept because the new breaks are stored before step 5 tests them.
    const std::array<int32_t, 6> formerBreaks = m.Cortes;
    for (size_t i = 0; i < m.Cortes.size(); ++i)
        m.Cortes[i] = std::clamp(v.cortes[i], 0, kMaxBreak);
    m.MaxHorasDia = std::clamp(v.maxHoras, 0, kMaxDailyHours);
    m.MinHorasDia = std::clamp(v.minHoras, 0, kMaxDailyHours);
    m.MediasHoras = ToFlag(v.mediasHoras);
    m.PrGrAs = ToFlag(v.prGrAs);

    // 2. The rooms of every line from its names; the boxes the lines need.
    const int32_t lines = SubjectLinesInUse(m);
    for (int32_t i = 0; i < lines; ++i) {
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id == kNone)
            continue;
        // Must come before the test for kSeveral just below, which would otherwise judge the room
        // by a value from before the names were last read.
        a.room = RoomFromNames(m, a);
        v.aulaIndet = v.aulaIndet || a.room == kSeveral;
        v.profIndet = v.profIndet || a.teacher == kSeveral;
        v.conexFlex = v.conexFlex || a.NCONFLEX < kSeveral;
    }

    // 3. The boxes, with what the lines need forced on.
    m.ProfIndet = ToFlag(v.profIndet);
    m.AulaIndet = ToFlag(v.aulaIndet);
    m.AulasAlter = ToFlag(v.aulasAlter);
    m.ConexFlex = ToFlag(v.conexFlex);
    m.UsarBandas = ToFlag(v.usarBandas);
    // Comes after the flags are stored from the boxes; in the other order those assignments would
    // wipe out what the lines raise. The values are then read back from the model.
    for (int32_t i = 0; i < lines; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id != kNone)
            RaiseLineOptionFlags(m, a);
    }
    v.profIndet = m.ProfIndet != 0;
    v.aulaIndet = m.AulaIndet != 0;
    v.aulasAlter = m.AulasAlter != 0;
    v.conexFlex = m.ConexFlex != 0;

    // 4. Preference expressions, on while any record has one.
    m.MacrosPref = ToFlag(v.macrosPref || ExpressionsInUse(m));
    v.macrosPref = m.MacrosPref != 0;
    m.NoNuevosNomasgProfGrupAula = ToFlag(v.noNuevos);
    m.UsarNombresAsig = ToFlag(v.usarNombresAsig);

    // 5. Breaks filled from the left; refused, the model keeps the breaks
    // its blocks were made from.
    if (!BreaksFilledFromTheLeft(m.Cortes)) {
        m.Cortes = formerBreaks;
        Warn(m, "SCortesAcumulados", "Los cortes deben estar acumulados a la izquierda");
        return ParaGenShowAgain;
    }
    // 6. The blocks of the day.
    RecomputeBlocks(m);

    // 7. Half periods switched off while something uses them.
    if (!m.MediasHoras) {
        // Asked only when half periods are off. 0 means nothing uses them; any other result picks
        // the message, and the option goes back on in both the model and `v`.
        const int use = HalfPeriodsInUse(m);
        if (use != 0) {
            if (use == 1)
                Warn(m, "SAsigMediasHoras",
                     "Se ha encontrado alguna asignatura que utiliza medias horas.\\n No se puede cambiar esta opción.");
            else if (use == 2)
                Warn(m, "SSesEnMedio",
                     "Se han encontrado sesiones puestas en medias horas.\\n No se puede cambiar esta opción.");
            else
                Warn(m, "STextEnMedio",
                     "Se ha encontrado textos libres puestos en medias horas.\\n No se puede cambiar esta opción.");
            m.MediasHoras = 1;
            v.mediasHoras = true;
            return ParaGenCancelled;
        }
    }

    // 8. A new shape of the week.
    if (newDays != m.Days || newPeriods != m.Periods) {
        // Describes the new week without applying it, so that the sessions it would drop can be
        // counted and the user asked while the old week is still whole. Any answer but OK leaves
        // days and periods unchanged.
        const WeekShapeChange change = WeekShapeChange::Resize(m, newDays, newPeriods);
        if (PlacedSessionsDropped(m, change) > 0) {
            const int answer = m.host->ShowMessage(
                MessageText(*m.host, "SQuitarSesiones", "Se han quitarán algunas sesiones."), CaptionAtencion(*m.host),
                MessageButtons::OkCancel, MessageIcon::Question);
            if (answer != IDOK)
                return ParaGenCancelled;
        }
        // The layouts are reset and the data marked as modified only when the resize reports a
        // change.
        if (Redimensiona(m, newDays, newPeriods).changed) {
            ShowWholeDay(layouts, m.Periods);
            m.DataModified = 1;
        }
    }

    // 9. The time frames checked with the period times derived again.
    RecordingTables recording(tables);
    // Old findings go first, so the message below lists those of this check alone.
    ClearErrorsTable(m, recording);
    m.DataChanged = 1;
    AsignaClav(m);
    CheckTimeFrames(m, recording);
    if (m.DataErrors) {
        std::string text;
        // One finding per line, in the order the check wrote them.
        for (const std::string& row : recording.texts)
            text += row + "\n";
        m.host->ShowMessage(text, CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Warning);
        return ParaGenShowAgain;
    }
    return ParaGenAccepted;
}

// ---- The period tables ------------------------------------------------------------------

namespace {

// Null for a frame or half slot outside the arrays; the other cell functions use it as their range
// test.
const PeriodRow* RowAt(const Model& m, int frame, int halfSlot)
{
    if (frame < 0 || frame >= TimeFrames || halfSlot < 0 || halfSlot >= PeriodRowsPerFrame)
        return nullptr;
    return &m.PeriodTexts[frame][halfSlot];
}

// Strips blanks only, not tabs, from both ends: " 50 " gives "50", and a text of blanks gives an
// empty one.
std::string Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

// Two half slots per period: 5 periods give 10 rows.
int FrameTableRows(const Model& m) { return 2 * std::clamp(m.Periods, 1, MaxPeriods); }

bool FrameRowShown(const Model& m, int halfSlot)
{
    // Even half slots are the whole periods; odd ones show only with half periods on. With 5
    // periods and the option off, rows 0, 2, 4, 6 and 8 are shown.
    return halfSlot >= 0 && halfSlot < FrameTableRows(m) && (m.MediasHoras || halfSlot % 2 == 0);
}

std::string PeriodCell(const Model& m, int frame, int halfSlot, int column)
{
    const PeriodRow* row = RowAt(m, frame, halfSlot);
    if (!row)
        return {};
    switch (column) {
    case PeriodLabelColumn:
        return std::string(TextOf(row->label));
    case PeriodTextColumn:
        return std::string(TextOf(row->secondLabel));
    case PeriodStartColumn:
        // The length is stored beside the text, so the cell ends at the shorter of the two; the
        // bound by the array size guards against a stored length that is too large.
        return std::string(TextOf(row->start).substr(0, std::min<size_t>(row->startLength, sizeof row->start - 1)));
    case PeriodLengthColumn:
        return std::string(
            TextOf(row->duration).substr(0, std::min<size_t>(row->durationLength, sizeof row->duration - 1)));
    default:
        return {};
    }
}

namespace {

// A typed start as the period tables keep it: the text cut to its five
// characters, as a time of day.
std::optional<std::string> TypedStart(std::string_view text)
{
    return StartTimeOfDay(text.substr(0, std::min<size_t>(text.size(), kPeriodStartMax)));
}

} // namespace

bool PeriodStartIsTimeOfDay(std::string_view text) { return TypedStart(text).has_value(); }

std::string PeriodStartRefusal(Model& m, std::string_view text)
{
    return FormattedMessage(*m.host, "SHoraNoValida",
                            "\"%s\" no es una hora del día: escriba hh:mm o h:mm, con las horas de 0 a 23 y los "
                            "minutos de 00 a 59.",
                            std::string(text));
}

bool SetPeriodCell(Model& m, int frame, int halfSlot, int column, std::string_view text)
{
    if (!RowAt(m, frame, halfSlot))
        return false;
    const std::optional<std::string> start = TypedStart(text);
    // Tested before anything is written, so a refused start leaves the row and the changed mark
    // untouched. For other columns the parsed start is ignored.
    if (column == PeriodStartColumn && !start)
        return false;
    PeriodRow& row = m.PeriodTexts[frame][halfSlot];
    switch (column) {
    case PeriodTextColumn:
        CopyText(row.secondLabel, text.substr(0, std::min<size_t>(text.size(), kPeriodTextMax)));
        break;
    case PeriodStartColumn:
        // Kept as "hh:mm", however it was typed.
        CopyText(row.start, *start);
        // Text and length must change together, because PeriodCell cuts the text to this length.
        row.startLength = static_cast<uint8_t>(start->size());
        break;
    case PeriodLengthColumn: {
        // Cut first and trimmed after, so leading blanks count towards the limit.
        const std::string length = Trimmed(text.substr(0, std::min<size_t>(text.size(), kPeriodLengthMax)));
        CopyText(row.duration, length);
        row.durationLength = static_cast<uint8_t>(length.size());
        break;
    }
    default:
        // Reached for the label column too, which cannot be written here; the data is not marked
        // as changed.
        return false;
    }
    m.DataChanged = 1;
    return true;
}

std::string DayPeriodCell(const Model& m, int frame, int halfSlot, int day)
{
    // RowAt covers frame and half slot; the day is a third index and needs its own test.
    if (!RowAt(m, frame, halfSlot) || day < 0 || day >= MaxDays)
        return {};
    return std::string(TextOf(m.FrameDayPeriodTexts[frame][day][halfSlot]));
}

bool SetDayPeriodCell(Model& m, int frame, int halfSlot, int day, std::string_view text)
{
    if (!RowAt(m, frame, halfSlot) || day < 0 || day >= MaxDays)
        return false;
    // A longer text is cut to the limit, not refused, and the call still answers true.
    CopyText(m.FrameDayPeriodTexts[frame][day][halfSlot], text.substr(0, std::min<size_t>(text.size(), kPeriodTextMax)));
    m.DataChanged = 1;
    return true;
}

} // namespace zw
