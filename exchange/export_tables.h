#pragma once

// The exports: `Exportar` fills the Export folder with copies of the working
// tables (without the "*" rows of teachers and rooms) and the solution
// table; `Exportar2` completes the catalogue tables of the exchange folder
// with the codes the timetable uses, writes the solution table there (with
// the activity of each session and, with half periods, one row per period a
// session touches) and writes the day and period texts into DiasHorast.
//
// Each export computes every row and checks every value before it writes;
// the tables are built aside and replace their targets together. A failure
// is shown through the model's host and leaves the targets as they were.
// Neither export changes the model.

#include <string>
#include <vector>

#include "exchange/exchange_tables.h"
#include "model/model.h"

namespace zw {

class DataMod;

// One row of the solution table.
struct SolutionRow {
    std::string ASIG, PROF, CODGRUPO, TURNO, NIVEL, CURSO, GRUPO, AULA, TAREA;
    int DIA = 0;
    double HORA = 0;
    double SESIONES = 0;
    std::string NALUM, MARCO;
};

// The rows of every real session (connection fillers left out). For the
// exchange folder (`exchange` true) TAREA is filled and, with half periods,
// SESIONES counts the half periods a block covers in each period, the rows
// of the second halves that continue a period being left out.
std::vector<SolutionRow> SolutionRows(Model& m, bool exchange);

// "hh:mm" of a start "h:mm" plus `minutes` (a number text), past midnight
// wrapping; "" when the start is not a time or is 00:00. False when the
// start is a time and the minutes are not a number.
bool PeriodEndTime(std::string_view start, std::string_view minutes, std::string& end);

ExchangeResult Exportar(Model& m, DataMod& dm);
ExchangeResult Exportar2(Model& m, DataMod& dm);

} // namespace zw
