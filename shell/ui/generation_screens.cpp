/*
 * Builds the generation dialogs one after another over a single loaded school and grabs each to a
 * PNG. AddGenerationScreens loads one Model, sets up one GenerationRun for it, then works through
 * separate blocks, so a dialog is destroyed before the next one opens. The pictures go through
 * Save, which shows the widget, lets the visitor see it and appends the path to the result. The
 * first block really runs a generation on the model, and the changes-window blocks later pick
 * their sessions from that same model, so the order of the blocks affects what is pictured.
 */
#include "shell/ui/generation_screens.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "generation/changes.h"
#include "generation/incidences.h"
#include "generation/manual_move.h"
#include "generation/run.h"
#include "generation/run_state.h"
#include "generation/weights_table.h"
#include "model/data_file.h"
#include "model/model.h"
#include "model/placement.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/qt/window_fit.h"
#include "shell/ui/changes_form.h"
#include "shell/ui/conditions_weights_form.h"
#include "shell/ui/generation_form.h"
#include "shell/ui/incidences_form.h"
#include "shell/ui/wizard_form.h"

namespace zw {

namespace {

// Stands in for the run's services: SaveBackup ignores its arguments and answers 1, so picturing
// the windows writes no backup through it.
class ScreensServices : public GenerationServices {
public:
    int SaveBackup(Model&, const std::string&) override { return 1; }
};

// The visitor of the AddGenerationScreens call in progress, not owned. It points at the caller's
// function object, so it must not outlive that call.
const std::function<void(QWidget&)>* g_visit = nullptr;

// Returns false only when the PNG can't be written, and then the path is not added. Callers here
// ignore the result, so a failed picture shows only as a path absent from the returned list.
bool Save(QWidget& w, const std::string& folder, const char* name, std::vector<std::string>& written)
{
    w.show();
    // Layout and painting requests queued by show() are handled here, so the visitor and the grab
    // get the window as laid out.
    QApplication::processEvents();
    if (g_visit && *g_visit)
        (*g_visit)(w);
    // The visitor has already run at this point, so an empty folder still takes it through the
    // windows.
    if (folder.empty())
        return true;
    const std::string path = (std::filesystem::path(folder) / name).string();
    if (!w.grab().save(QString::fromStdString(path)))
        return false;
    written.push_back(path);
    return true;
}

// The first placed real session whose ring leads (its own index), from `from`.
int32_t PlacedSession(const Model& m, int32_t from)
{
    // A negative start is raised to 0 and LastSession itself is included. A start beyond
    // LastSession skips the loop and gives -1, the same answer as finding no match.
    for (int32_t i = std::max(from, 0); i <= m.LastSession; ++i) {
        const Session& s = m.Sessions[static_cast<size_t>(i)];
        if (IsRealMember(s) && s.cell >= 0 && s.piece == 0)
            return i;
    }
    return -1;
}

} // namespace

std::vector<std::string> AddGenerationScreens(const std::string& folder, const std::string& dataFile,
                                              const std::function<void(QWidget&)>& visit)
{
    g_visit = &visit;
    // Clears g_visit on every way out, including the early return when the school can't be read.
    // Otherwise it would keep pointing at a function object the caller may have destroyed.
    struct Forget {
        ~Forget() { g_visit = nullptr; }
    } forget;
    std::vector<std::string> written;
    auto model = std::make_unique<Model>();
    Model& m = *model;
    // If the allocation fails, Leer is not tried; either failure returns the still empty list.
    if (!AllocateModel(m) || !Leer(m, dataFile))
        return written;

    // The day names the main window takes from the language file.
    const char* days[] = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
    // Only empty names are filled, so names already in the model stay. The literals are UTF-8 and
    // the model's text is CP1252, hence the conversion: the "é" of "Miércoles" goes from two bytes
    // to one.
    for (int d = 0; d < MaxDays; ++d) {
        if (TextOf(m.DayNames[d]).empty())
            CopyText(m.DayNames[d], Utf8ToCp1252(days[d]));
    }

    GenerationRun run;
    ScreensServices services;
    MemoryIncidenceSink incidences;
    MemoryWeightsTable weights(DefaultWeightsRows());
    // The run keeps plain pointers to these two locals, which therefore have to live as long as it
    // is used, to the end of this function.
    run.services = &services;
    run.incidences = &incidences;
    run.AdvancedGeneration = 1;
    run.MaxCombinations = 50;
    AllocateRunTables(m, run);
    ResetTeacherDayCache(run);
    run.GenerationMode = kModePlaceAll;
    // A fixed seed starts each call from the same point. The run is stopped by a timer, so how far
    // it gets can still vary.
    SeedGeneration(run, 11);

    // ---- The generation window during a run and once stopped --------------------
    {
        GenerationWindowContext context;
        context.weights = &weights;
        TFormGenerar form(nullptr, m, run, context);
        form.show();
        QApplication::processEvents();
        // Armed before BGenerarClick because the run takes place inside that call, and the shot
        // fires from the events handled during it. The form is the timer's context object, so a
        // shot still pending when the form is destroyed is dropped and never touches the captured
        // locals.
        QTimer::singleShot(1500, &form, [&] {
            Save(form, folder, "generacion_en_marcha.png", written);
            form.BPararClick();
        });
        form.BGenerarClick();
        Save(form, folder, "generacion_parada.png", written);
        GenerationWindowClosed(m, run);
    }

    // ---- The weights dialog --------------------------------------------------------
    {
        TFormConfGenAv2 dialog(nullptr, weights, GenerationWeights{100, 80, 50, 100, 50});
        Save(dialog, folder, "generacion_pesos.png", written);
    }

    // ---- The wizard's pages -----------------------------------------------------------
    {
        TFormAsistenteGenerar wizard(nullptr, m, 1, {});
        Save(wizard, folder, "asistente_pagina1.png", written);
        // The same wizard object moves on, so the second picture shows the page reached from the
        // first.
        wizard.Next();
        Save(wizard, folder, "asistente_pagina2.png", written);
    }

    // ---- The changes window over a manual move --------------------------------------
    {
        CombinationTable table;
        ChangesState state;
        state.mode = kChangesModeManualMove;
        int32_t held = -1;
        // Looks for the first real, unplaced session with piece 0. The loop condition ends the
        // search as soon as held is set.
        for (int32_t i = 0; i <= m.LastSession && held < 0; ++i) {
            const Session& s = m.Sessions[static_cast<size_t>(i)];
            if (IsRealMember(s) && s.cell < 0 && s.piece == 0)
                held = i;
        }
        // The target is the cell of the first placed session, which is then listed as displaced.
        // For example, if session 3 is held and session 0 sits in cell 17, CurrentSession is 3,
        // target is 17 and displaced[0] is 0.
        const int32_t other = PlacedSession(m, 0);
        m.CurrentSession = held >= 0 ? held : other;
        const int target = other >= 0 ? m.Sessions[static_cast<size_t>(other)].cell : 0;
        int blocked = 0, warned = 0;
        DisplacedList displaced;
        ClearDisplacedList(displaced);
        if (other >= 0)
            displaced[0] = other;
        // The moving session is not an argument, so m.CurrentSession is set beforehand. Nothing
        // here reads blocked or warned afterwards.
        CheckManualMove(m, state, table.MoveLog(), target, blocked, warned, displaced.data());
        // Added whatever the check found, so the pictured window has at least this message.
        state.messages.Add("Celda no deseada por el profesor");
        TFormVerCambios form(nullptr, m, table, state);
        form.PrepareShow();
        ResizeWithinScreen(form, 1280, 760);
        Save(form, folder, "cambios_movimiento.png", written);
        // Leaves no session current for the blocks that follow.
        m.CurrentSession = -1;
    }

    // ---- The changes window over combinations -----------------------------------------
    {
        CombinationTable table;
        table.CombinationCount = 3;
        int32_t s = 0;
        for (int r = 0; r < 3; ++r) {
            CombinationRecord& rec = table.records[static_cast<size_t>(r)];
            for (int k = 0; k < 3; ++k) {
                // The search goes on from the session after the last one used, so the records get
                // different sessions while there are enough. A miss leaves s at -1, and the next
                // record then starts again from session 0.
                s = PlacedSession(m, s + 1);
                if (s < 0)
                    break;
                const int32_t cell = m.Sessions[static_cast<size_t>(s)].cell;
                // One of the two cells lies twice HalfSlotsPerDay further on, wrapped to stay
                // below CellsInUse. With 12 half slots a day and 60 cells, cell 50 gives (50 + 24)
                // % 60 = 14.
                AppendMove(rec, s, (cell + 2 * m.HalfSlotsPerDay()) % m.CellsInUse(), cell);
            }
            // Made-up figures that differ by record, so the rows can be told apart: the third gets
            // gaps 42, prohibited 2 and score 4220.
            rec.gaps = 40.0f + r;
            rec.prohibited = static_cast<float>(r);
            rec.score = 4200.0f + 10 * r;
        }
        table.records[kStatisticsRecord].gaps = 44;
        table.records[kStatisticsRecord].score = 4400;
        ChangesState state;
        state.mode = kChangesModeCombinations;
        TFormVerCambios form(nullptr, m, table, state);
        form.Actualiza();
        ResizeWithinScreen(form, 1280, 760);
        Save(form, folder, "cambios_combinaciones.png", written);
    }

    // ---- The incidences window ----------------------------------------------------------
    {
        TFormIncidencias form(
            nullptr, {{12, Utf8ToCp1252("MAT        1A         *     No hay suficientes profesores para la conexión 4")},
                      {3, Utf8ToCp1252("LEN        1B         BEA   No hay suficientes profesores para la conexión 2")}});
        Save(form, folder, "incidencias.png", written);
    }
    return written;
}

} // namespace zw
