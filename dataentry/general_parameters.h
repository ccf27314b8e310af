#pragma once

// The general parameters of a timetable (the dialog TFormParaGen): the
// shape of the week, the breaks, the teachers' daily hour limits and the
// option flags, with the period texts of both time frames, which the dialog
// edits in place. The logic here is the dialog's without its widgets:
//
//   GeneralParameterValues v = LoadGeneralParameters(m);   // FormCreate
//   ... the user edits v ...
//   switch (ApplyGeneralParameters(m, v, settings.CellLayouts, tables)) {   // BOKClick
//   case ParaGenAccepted: ...   // 1: stored
//   case ParaGenCancelled: ...  // 2: a refusal; what was stored before it stays
//   case ParaGenShowAgain: ...  // 3: shown again with `v`
//   }
//
// Messages and the removal question go through m.host.

#include <array>
#include <string>

#include "model/cell_layout.h"
#include "model/model.h"

namespace zw {

class ValidationTables;

// The results of the dialog (its modal results).
enum ParaGenResult : int { ParaGenAccepted = 1, ParaGenCancelled = 2, ParaGenShowAgain = 3 };

// What the dialog's controls hold.
struct GeneralParameterValues {
    int days = 5;                      // EdDias, 1..7
    int periods = 6;                   // EdHoras, 1..20
    std::array<int, 6> cortes = {};    // EdCorte1..EdCorte6, 0..20
    int maxHoras = 5;                  // EdMaxHoras, 0..20
    int minHoras = 2;                  // EdMinHoras, 0..20
    bool mediasHoras = false;          // CBMediasHoras
    bool prGrAs = false;               // CBPrGrAs
    bool profIndet = false;            // CBProfIndet
    bool aulaIndet = false;            // CBAulaIndet
    bool aulasAlter = false;           // CBAulasAlter
    bool conexFlex = false;            // CBConexFlex
    bool macrosPref = false;           // CBMacrosPref
    bool noNuevos = false;             // CBNoNuevosNomasgProfGrupAula
    bool usarBandas = false;           // CBUsarBandas
    bool usarNombresAsig = false;      // CBUsarNombresAsig

    bool operator==(const GeneralParameterValues&) const = default;
};

// The ranges of the spin edits.
inline constexpr int kMaxBreak = 20;
inline constexpr int kMaxDailyHours = 20;

// The model's values (FormCreate). The day names are reloaded from the
// language through m.host (keys "SLunes" .. "SDomingo").
GeneralParameterValues LoadGeneralParameters(Model& m);

// The days and periods are edited here only while there is no solution;
// with one, the structure dialog changes the week.
inline bool DaysAndPeriodsEditable(const Model& m) { return m.SolutionExists == 0; }

// "Usar dos marcos horarios" clicked: UsarBandas inverted at once, but kept
// on while a group uses time frame 1. Returns the new value (the box shows
// it, and so does the "Marco 1" tab).
bool ToggleTwoTimeFrames(Model& m);

// Stores `values` in the model in the dialog's order (each value as it is
// read), with the flags the data need forced on (and ticked in `values`):
// alternative rooms for a line that names two rooms, undetermined rooms and
// teachers, flexible connections, preference expressions. Refuses breaks
// that are not filled from the left (message, result 3: the model keeps its
// breaks and blocks), switching half periods off while lines, sessions or
// free texts use them (message, result 2, half periods stay on), and a
// smaller week that would take placed sessions out when the user cancels
// the question (result 2, the week unchanged). A new number of days or
// periods re-lays every grid (model/week_shape.h) and shows the whole day in
// the thirty cell layouts. Ends with the time-frame checks into the errors
// table: their findings are shown and give result 3.
int ApplyGeneralParameters(Model& m, GeneralParameterValues& values, CellLayoutGrid& layouts,
                           ValidationTables& tables);

// ---- The period tables of a time frame ------------------------------------------------

// The columns of a frame's period table and their widths.
enum PeriodColumn : int { PeriodLabelColumn = 0, PeriodTextColumn = 1, PeriodStartColumn = 2, PeriodLengthColumn = 3 };
inline constexpr int kPeriodTextMax = 15;    // the text and the per-day texts
inline constexpr int kPeriodStartMax = 5;    // "hh:mm"
inline constexpr int kPeriodLengthMax = 3;   // minutes

// The half-slot rows a frame's tables show: 2 x Periods.
int FrameTableRows(const Model& m);
// Whether a half-slot row is shown: every row with half periods, only the
// first half of each period without.
bool FrameRowShown(const Model& m, int halfSlot);

// The text (Windows-1252) of a cell of the period table of `frame`, and its
// edit: the text cut to 15 characters, the start time to 5, the length to 3
// without blanks; the label cannot be edited. The edit takes effect at once
// (DataChanged is set, so that the period times are derived again). False
// for a cell outside the table, and for a start that is no time of day
// (PeriodStartIsTimeOfDay), which leaves the row as it was.
std::string PeriodCell(const Model& m, int frame, int halfSlot, int column);
bool SetPeriodCell(Model& m, int frame, int halfSlot, int column, std::string_view text);

// Whether a typed start (cut to its 5 characters) is a time of day
// (StartTimeOfDay, model/time_frames.h): "hh:mm" or "h:mm", the hours 0 to
// 23 and the minutes 00 to 59; "0730" or "99:99" are none. An accepted start
// is kept as "hh:mm".
bool PeriodStartIsTimeOfDay(std::string_view text);
// What the user is told when such a start is refused (through m.host).
std::string PeriodStartRefusal(Model& m, std::string_view text);

// The same for the per-day texts of a frame: day 0..6.
std::string DayPeriodCell(const Model& m, int frame, int halfSlot, int day);
bool SetDayPeriodCell(Model& m, int frame, int halfSlot, int day, std::string_view text);

} // namespace zw
