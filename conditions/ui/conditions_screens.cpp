/*
 * Stages windows with sample contents for screenshots. The three Make functions build the
 * preference editor, the preference assistant and the colour picker and return them without
 * showing or saving them. AddSidePanelScreens instead drives the main form itself from page to
 * page and saves a PNG of it with each side panel. Both the editor and the teacher page take their
 * example from the subject line that ShowcaseLine picks out of the model.
 */
#include "conditions/ui/conditions_screens.h"

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QTabWidget>

#include "conditions/ui/form_pref.h"
#include "conditions/ui/form_pref_asist.h"
#include "conditions/ui/side_panels.h"
#include "dataentry/connection_panel.h"
#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/form_color.h"
#include "dataentry/ui/marco_datos.h"
#include "model/lookup.h"
#include "model/text.h"
#include "platform/qt/window_fit.h"
#include "shell/program.h"
#include "shell/ui/main_form.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// Runs the event queue several times because handling one event, such as a resize or a focus
// change, can post others that a single pass may not reach.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The first line with a real teacher, group and room, preferring one with an
// expression.
int32_t ShowcaseLine(Model& m)
{
    int32_t plain = kNone;
    for (int32_t i = 0; i < SubjectLinesInUse(m); ++i) {
        // Only the first room, AULA[0], counts here, as it is also the one FillForLine shows.
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id == kNone || !IsRealIndex(FindResourceByName(m, m.Teachers, TextOf(a.PROF), -1)) ||
            !IsRealIndex(FindResourceByName(m, m.Groups, TextOf(a.GRUP), -1)) ||
            !IsRealIndex(FindResourceByName(m, m.Rooms, TextOf(a.AULA[0]), -1)))
            continue;
        if (a.distribution[0] != '\0')
            return i;
        if (plain == kNone)
            plain = i;
    }
    return plain;
}

// `line` must be kNone or a valid index into SubjectAssignments. Clearing first means that kNone
// gives an empty editor and that a name matching no single record leaves its block empty.
void FillForLine(PreferenceEditor& e, Model& m, int32_t line)
{
    e.Clear();
    if (line == kNone)
        return;
    const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(line)];
    e.SetBlock(PrefBlock::Line, TextOf(a.ASIG), a.distribution, a.grid);
    e.SetLine(line);
    auto fill = [&](PrefBlock b, ResourceTable& table, std::string_view name) {
        const int32_t i = FindResourceByName(m, table, name, -1);
        if (IsRealIndex(i))
            e.SetBlock(b, name, table[static_cast<size_t>(i)].distribution, table[static_cast<size_t>(i)].grid);
    };
    fill(PrefBlock::Teacher, m.Teachers, TextOf(a.PROF));
    fill(PrefBlock::Group, m.Groups, TextOf(a.GRUP));
    fill(PrefBlock::Room, m.Rooms, TextOf(a.AULA[0]));
}

// The path is added only after a successful save, so a picture that could not be written is simply
// absent from the list.
bool Grab(QWidget& w, const std::string& file, std::vector<std::string>& written)
{
    if (!w.grab().save(QString::fromStdString(file), "PNG"))
        return false;
    written.push_back(file);
    return true;
}

} // namespace

// The window flag makes the form a top-level window even when it has a parent.
QWidget* MakePreferenceEditorScreen(TMainForm& main)
{
    auto* form = new TFormPref(main);
    form->setWindowFlag(Qt::Window);
    Model& m = main.model();
    FillForLine(form->Editor(), m, ShowcaseLine(m));
    form->LoadPreferenceGrids();
    form->resize(980, 460);
    return form;
}

QWidget* MakePreferenceAssistantScreen(TMainForm& main)
{
    auto* d = new TFormPrefAsist(main.model(), &main);
    d->SetSample("Lx(0,2),3p(5,6)");
    return d;
}

QWidget* MakeColourPickerScreen(TMainForm& main)
{
    auto* d = new TFormColor(main.host(), &main);
    d->SetChoice({0x00FFFF, 0x800000, 6});
    d->FormActivate();
    return d;
}

// Returns the paths of the pictures saved, none when the data frame or its side panels are absent.
// The page and window size are restored at the end, but the rows reached in the teachers and
// connections tables are not.
std::vector<std::string> AddSidePanelScreens(TMainForm& main, const std::string& folder)
{
    std::vector<std::string> written;
    auto* frame = qobject_cast<TMarcoDatos*>(main.MarcoDatos.data());
    if (!frame || !SidePanelsOf(*frame))
        return written;
    // The data frame alone, with the side panel beside it, as on a
    // 1366×768 screen.
    const QSize size = main.size();
    ResizeWithinScreen(main, 1366, 768);   // the screen a head of studies is likely to have
    Settle();
    main.MMarcoDatosClick();
    Settle();
    DataFrameCore& core = frame->Core();
    const DataPage initial = core.ActivePage();

    // A teacher with the blocks of the line its lines grid stands on.
    core.ChangePage(DataPage::Profes);
    if (core.hooks.updatePreferencePanel)
        core.hooks.updatePreferencePanel();
    Model& m = main.model();
    const int32_t line = ShowcaseLine(m);
    dbf::Cursor& teachers = main.program.dm.TablaProf;
    if (line != kNone) {
        const std::string teacher(TextOf(m.SubjectAssignments[static_cast<size_t>(line)].PROF));
        for (uint32_t rec : RowSnapshot(teachers))
            if (teachers.GotoRecNo(rec) && FieldText(teachers, "ABREV") == teacher)
                break;
        // The search moved the cursor directly, so the core is told of the new row here.
        core.DataChanged({DataSource::Prof, DataChangeKind::Moved});
        if (core.hooks.showPreferenceEditor)
            core.hooks.showPreferenceEditor();
    }
    Settle();
    if (DataGridView* lines = frame->DBGridAsigProf) {
        // The panel shows a line's blocks only while the lines grid has the focus, so the focus
        // change must be processed before the refresh.
        lines->setFocus();
        Settle();
        core.RefreshPreferencePanel();
    }
    Settle();
    Grab(main, folder + "/MainForm-FormPref-TabProfes.png", written);

    core.ChangePage(DataPage::Asig);
    // Row 3 is the fourth, hence the test for more than three rows; a shorter grid keeps its
    // current cell.
    if (DataGridView* grid = frame->DBGridAsig; grid && grid->Model().rowCount() > 3)
        grid->setCurrentIndex(grid->Model().index(3, grid->Model().ColumnOfField("ASIG")));
    Settle();
    core.RefreshPreferencePanel();
    Settle();
    Grab(main, folder + "/MainForm-FormPref-TabAsig.png", written);

    core.ChangePage(DataPage::NomAsg);
    Settle();
    Grab(main, folder + "/MainForm-FormColorNomAsg.png", written);

    // The connection panel on the first flexible connection with a grid.
    core.ChangePage(DataPage::Conex);
    Settle();
    dbf::Cursor& conex = main.program.dm.TablaConex;
    for (uint32_t rec : RowSnapshot(conex)) {
        if (!conex.GotoRecNo(rec))
            continue;
        const int32_t n = ConnectionNumberOf(FieldText(conex, "ABREV"));
        // The number comes from the record's text, so it is checked against kNone and the size of
        // Connections before it is used as an index.
        if (n != kNone && static_cast<size_t>(n) < m.Connections.size() &&
            m.Connections[static_cast<size_t>(n)].kind != 0 && !m.Connections[static_cast<size_t>(n)].grid.empty()) {
            core.DataChanged({DataSource::Conex, DataChangeKind::Moved});
            break;
        }
    }
    Settle();
    Grab(main, folder + "/MainForm-FormDistriConex.png", written);

    core.ChangePage(initial);
    main.resize(size);
    Settle();
    return written;
}

} // namespace zw
