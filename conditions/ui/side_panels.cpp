/*
 * Keeps the window docked beside the data-entry frame in step with the page shown. The frame calls
 * in through hooks the constructor installs, and its lines grids through their focus signals. The
 * windows themselves are held in QPointer members of the main window, so several frames' code can
 * reach them and a destroyed one reads as null. Showing follows one path: hide the rivals, find or
 * make the window, translate, dock, fill. Docking has to precede filling for the preference
 * editor, because its refresh does nothing while it is hidden. linesGridFocused_ tells a fill
 * whether the current line of a lines grid counts too.
 */
#include "conditions/ui/side_panels.h"

#include <QLayout>
#include <QLabel>
#include <QWidget>

#include "conditions/ui/form_pref.h"
#include "dataentry/colour_choice.h"
#include "dataentry/cross_table.h"
#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/form_color.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/row_changes_ui.h"
#include "dataentry/ui/side_panel_windows.h"
#include "model/host.h"
#include "shell/program.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// The pages on which the preference editor may be docked. On any other page, such as NomAsg or
// Conex, UpdatePreferencePanel hides it and ShowPreferenceEditor does nothing.
bool PreferencePage(DataPage p)
{
    return p == DataPage::Profes || p == DataPage::Grupos || p == DataPage::Aulas || p == DataPage::Asig ||
           p == DataPage::PGA;
}

// Run each time a page docks its window, not only when the window is made, so a language chosen in
// between reaches a window that already exists. With no language file the texts stay as they are.
void Translate(TMainForm& main, QWidget& w)
{
    if (const IniFile* language = main.program.app.LanguageFile.File())
        TranslateForm(w, *language);
}

} // namespace

// Finds the object by its place as a direct child of the frame, which the constructor gives it; no
// separate registry is kept.
DataSidePanels* SidePanelsOf(TMarcoDatos& frame) { return frame.findChild<DataSidePanels*>(QString(), Qt::FindDirectChildrenOnly); }

void RegisterSidePanels()
{
    auto& extensions = DataFrameExtensions();
    // The result of new is not stored because the frame, as QObject parent, owns the panels and
    // deletes them.
    extensions.push_back([](TMarcoDatos& frame) { new DataSidePanels(frame); });
}

DataSidePanels::DataSidePanels(TMarcoDatos& frame) : QObject(&frame), frame_(frame), main_(frame.Main())
{
    setObjectName("SidePanels");
    DataFrameHooks& hooks = frame.Core().hooks;
    hooks.updatePreferencePanel = [this] { UpdatePreferencePanel(); };
    hooks.refreshPreferencePanel = [this] { RefreshPreferencePanel(); };
    hooks.showNomAsgColorPanel = [this] { ShowNomAsgColorPanel(); };
    hooks.showConexPanel = [this] { ShowConexPanel(); };
    hooks.hideSidePanels = [this](unsigned panels) { HideSidePanels(panels); };
    hooks.showPreferenceEditor = [this] { ShowPreferenceEditor(); };
    // The row changes run the lines grid's exit work before they refill the
    // blocks.
    frame.RowChanges().Handlers().hooks.linesGridExit = [this] { DBGridAsigEstructExit(); };
    // The connections grid shares the handlers of the three subject-line grids. What must not
    // happen on it, the automatic first line, is ruled out in the enter handler. A grid the frame
    // lacks is passed over.
    for (DataGrid g : {DataGrid::AsigProf, DataGrid::AsigGrup, DataGrid::AsigAula, DataGrid::Conex}) {
        DataGridView* grid = frame.Grid(g);
        if (!grid)
            continue;
        connect(grid, &DataGridView::entered, this, [this] { DBGridAsigEstructEnter(); });
        connect(grid, &DataGridView::exited, this, [this] { DBGridAsigEstructExit(); });
    }
}

DataSidePanels::~DataSidePanels()
{
    // The session panel FormInfoSesion is left alone here: this class never makes it, it only
    // hides it. A window already destroyed elsewhere reads as null, and deleting null does
    // nothing.
    for (QPointer<QWidget>* w : {&main_.FormPref, &main_.FormColorNomAsg, &main_.FormDistriConex}) {
        delete w->data();
        *w = nullptr;
    }
}

// ---- Docking -------------------------------------------------------------------------------------

void DataSidePanels::Dock(QWidget* w)
{
    if (!w || !main_.PanelInfo)
        return;
    // Qt hides a widget when its parent or its window flags change, which is why show() comes
    // last. Qt::Widget makes a former top-level window an ordinary child that the layout can
    // place.
    if (w->parentWidget() != main_.PanelInfo) {
        w->setParent(main_.PanelInfo);
        w->setWindowFlags(Qt::Widget);
    }
    // A hidden window stays in the layout, so docking it again must not add it a second time.
    if (QLayout* layout = main_.PanelInfo->layout(); layout && layout->indexOf(w) < 0)
        layout->addWidget(w);
    w->show();
}

void DataSidePanels::Hide(QPointer<QWidget>& w)
{
    if (w)
        w->hide();
}

// The bits combine: kConexPanel | kColorPanel hides those two and leaves the others as they are.
// Windows not yet made are skipped, so callers need not know which exist.
void DataSidePanels::HideSidePanels(unsigned panels)
{
    if (panels & kConexPanel)
        Hide(main_.FormDistriConex);
    if (panels & kColorPanel)
        Hide(main_.FormColorNomAsg);
    if (panels & kSessionPanel)
        Hide(main_.FormInfoSesion);
    if (panels & kPreferencePanel)
        Hide(main_.FormPref);
}

// Returns the one editor of the main window, making it at first need. The explicit hide() keeps it
// from appearing together with its parent before Dock() shows it, and callers read that hidden
// state to tell whether a fill is due.
TFormPref* DataSidePanels::EnsurePreferenceEditor()
{
    if (TFormPref* form = PreferenceEditorOf(main_))
        return form;
    auto* form = new TFormPref(main_, main_.PanelInfo);
    form->hide();
    main_.FormPref = form;
    return form;
}

TFormColorNomAsg* DataSidePanels::EnsureColourPanel()
{
    if (auto* panel = qobject_cast<TFormColorNomAsg*>(main_.FormColorNomAsg.data()))
        return panel;
    auto* panel = new TFormColorNomAsg(main_.host(), main_.program.dm.TablaNomAsg, main_.PanelInfo);
    panel->hide();
    // The panel gets a function instead of the file pointer, so it asks for the language file in
    // use at the moment it needs one.
    panel->language = [this] { return main_.program.app.LanguageFile.File(); };
    main_.FormColorNomAsg = panel;
    return panel;
}

// May return null: when no maker is registered under this name, or when the maker yields nothing.
// Nothing is stored then, so the next call tries again, and ShowConexPanel carries on with the
// parts that need no panel.
QWidget* DataSidePanels::ConnectionPanel()
{
    if (main_.FormDistriConex)
        return main_.FormDistriConex;
    const auto maker = Windows().windows.find("TFormDistriConex");
    if (maker == Windows().windows.end() || !maker->second)
        return nullptr;
    QWidget* panel = maker->second(main_);
    if (!panel)
        return nullptr;
    panel->hide();
    main_.FormDistriConex = panel;
    return panel;
}

// ---- The preference editor ---------------------------------------------------------------------------

void DataSidePanels::UpdatePreferencePanel()
{
    HideSidePanels(kConexPanel | kColorPanel | kSessionPanel);
    const DataPage page = frame_.Core().ActivePage();
    if (!PreferencePage(page)) {
        HideSidePanels(kPreferencePanel);
        return;
    }
    TFormPref* form = EnsurePreferenceEditor();
    // Must come before RefreshPreferencePanel below, which returns at once for a hidden editor.
    Dock(form);
    Translate(main_, *form);
    form->ShowState();
    // The blocks of the row shown; on the subject-line page they then follow
    // the grid's current cell.
    RefreshPreferencePanel();
}

void DataSidePanels::ShowPreferenceEditor()
{
    if (!PreferencePage(frame_.Core().ActivePage()))
        return;
    TFormPref* form = EnsurePreferenceEditor();
    // Read before Dock(), which shows the form and would make the answer false every time.
    const bool hidden = form->isHidden();
    Dock(form);
    // Rows moved while it was hidden: it shows the row of now.
    if (hidden)
        RefreshPreferencePanel();
}

// Two steps in fixed order: the blocks are filled from the page's data, then the form's grids are
// loaded from them. While tables are being loaded or checked the call is dropped, not postponed; a
// later call has to bring the editor up to date.
void DataSidePanels::RefreshPreferencePanel()
{
    DataMod& dm = main_.program.dm;
    TFormPref* form = PreferenceEditorOf(main_);
    if (dm.LoadingTables || dm.CheckingTables || !form || form->isHidden())
        return;
    LoadPreferencePanel();
    form->LoadPreferenceGrids();
}

// Gathers what the page shows into a PreferencePanelSource and lets the free function of the same
// name fill the editor and decide on its visibility. Unlike RefreshPreferencePanel it checks
// neither for a hidden form nor for tables being loaded, because the grid's exit handler calls it
// directly.
void DataSidePanels::LoadPreferencePanel()
{
    TFormPref* form = PreferenceEditorOf(main_);
    if (!form)
        return;
    DataFrameCore& core = frame_.Core();
    DataMod& dm = main_.program.dm;
    // What is typed into a box reaches the block it was typed for.
    form->CommitEdits();
    PreferencePanelSource source;
    source.page = core.ActivePage();
    source.currentTable = core.CurrentTable();
    source.entityTable = core.EntityTable();
    source.entityIsDepart = source.entityTable == &dm.TablaDepart;
    // This is why the exit handler lowers the flag only after its reload: the last fill still
    // counts the line being left.
    source.linesGridFocused = linesGridFocused_;
    if (DataGridView* grid = frame_.CurrentGridView())
        source.currentField = grid->CurrentField();
    if (source.page == DataPage::PGA)
        source.crossLine = core.Cross().CurrentLine();
    if (source.page == DataPage::Asig && core.CurrentTable() && main_.model().NoNuevosNomasgProfGrupAula) {
        core.Commands().Enable({EditCommand::Suppress, EditCommand::Insert, EditCommand::Duplicate,
                                EditCommand::Recover});
        frame_.StateChanged();
    }
    // The zw:: is needed: inside the class the plain name means this method, not the free
    // function. Unchanged leaves the form shown or hidden as it was.
    switch (zw::LoadPreferencePanel(form->Editor(), source)) {
    case PreferencePanelShow::Show: Dock(form); break;
    case PreferencePanelShow::Hide: form->hide(); break;
    case PreferencePanelShow::Unchanged: break;
    }
}

// ---- The lines grids under the record panels ----------------------------------------------------------

void DataSidePanels::DBGridAsigEstructEnter()
{
    // Raised before the append and the move of the current cell, so that a refill set off by
    // either would already count the grid as focused.
    linesGridFocused_ = true;
    DataFrameCore& core = frame_.Core();
    dbf::Cursor* lines = core.CurrentTable();
    // An empty grid gets its first line at once (the new-row handler
    // numbers it and gives it the entity).
    if (lines && lines->Active() && lines->RecNo() < 0 && lines == &main_.program.dm.TablaAsigEstruct)
        lines->Append();
    if (DataGridView* grid = frame_.CurrentGridView())
        grid->SetCurrentField("EDIFICIO");
}

void DataSidePanels::DBGridAsigEstructExit()
{
    // Runs while the flag is still up. The reload first commits what is typed in the editor's
    // boxes, then fills the blocks with the grid still counted as focused; lowering the flag
    // earlier would drop the line from that fill.
    LoadPreferencePanel();
    if (TFormPref* form = PreferenceEditorOf(main_))
        form->LoadPreferenceGrids();
    linesGridFocused_ = false;
    // The grid keeps its current cell: moving it would refill the blocks
    // without the line the user is about to edit.
    if (DataGridView* grid = frame_.CurrentGridView()) {
        grid->ClearSelection();
        grid->viewport()->update();
    }
    // Comes after the reload because on the Asig page LoadPreferencePanel can enable Recover;
    // disabling last leaves it off.
    frame_.Core().Commands().Disable({EditCommand::Paste, EditCommand::Cut, EditCommand::Copy, EditCommand::Recover,
                                      EditCommand::SendToDepart});
    frame_.StateChanged();
}

// ---- The subject colours and the connection panel -----------------------------------------------------

void DataSidePanels::ShowNomAsgColorPanel()
{
    HideSidePanels(kPreferencePanel | kConexPanel | kSessionPanel);
    // Without a data set (the hidden frame of start-up) there are no
    // subjects to show a colour of.
    if (frame_.Core().ActivePage() != DataPage::NomAsg || !main_.model().DataLoaded) {
        HideSidePanels(kColorPanel);
        return;
    }
    TFormColorNomAsg* panel = EnsureColourPanel();
    Translate(main_, *panel);
    Dock(panel);
    panel->ShowRowColours();
}

// On another page only the connection panel is hidden; the rest are left to the calls that manage
// them. On the connection page the label and the panel are set from the current row, and each
// early return below leaves whatever was done so far.
void DataSidePanels::ShowConexPanel()
{
    if (frame_.Core().ActivePage() != DataPage::Conex) {
        HideSidePanels(kConexPanel);
        return;
    }
    HideSidePanels(kPreferencePanel | kColorPanel | kSessionPanel);
    QWidget* panel = ConnectionPanel();
    if (panel) {
        Translate(main_, *panel);
        Dock(panel);
    }
    // Emptied before the checks, so a missing row, a blank abbreviation or a number out of range
    // leaves no text from the previous connection.
    if (frame_.LFlex)
        frame_.LFlex->setText(QString());
    dbf::Cursor& conex = main_.program.dm.TablaConex;
    if (!conex.Active() || conex.RecNo() < 0)
        return;
    const std::string abbreviation = FieldText(conex, "ABREV");
    if (abbreviation.find_first_not_of(' ') == std::string::npos)
        return;
    // The connection's number is taken from the start of its abbreviation and serves as index into
    // Connections. Only 1 to 999 is accepted, and the size is tested as well: with 10 entries,
    // number 12 passes the range but counts as not flexible.
    const int32_t number = LeadingNumber(abbreviation);
    if (number < 1 || number > 999)
        return;
    Model& m = main_.model();
    const bool flexible = static_cast<size_t>(number) < m.Connections.size() &&
                          m.Connections[static_cast<size_t>(number)].kind != 0;
    if (flexible && frame_.LFlex)
        frame_.LFlex->setText(FromCp1252(MessageText(main_.host(), "SFlexible", "Flexible")));
    if (!panel)
        return;
    // All four are shown first, then three are hidden again for a connection that is not flexible,
    // so the result does not depend on the row shown before. Draw3D8 stays visible in both cases.
    for (const char* name : {"BOtra", "BOtra2", "CBFijarConex", "Draw3D8"})
        if (QWidget* w = panel->findChild<QWidget*>(name))
            w->setVisible(true);
    if (!flexible)
        for (const char* name : {"BOtra", "BOtra2", "CBFijarConex"})
            if (QWidget* w = panel->findChild<QWidget*>(name))
                w->setVisible(false);
    auto* patterned = panel->findChild<ColourSample*>("ShapeMuestraConex");
    auto* solid = panel->findChild<ColourSample*>("ShapeMuestraSolidoConex");
    if (patterned && solid) {
        const int32_t back =
            SampleColour(FieldText(conex, "COLORFONDO"), patterned->BrushColour(), kDefaultSampleBackground);
        const int32_t text =
            SampleColour(FieldText(conex, "COLORFUENT"), patterned->TextColour(), kDefaultSampleText);
        // Both samples get the same colours; only the first takes the row's ESTILOFOND, while the
        // second keeps style 0.
        patterned->SetBrush(back, FieldInteger(conex, "ESTILOFOND"));
        solid->SetBrush(back, 0);
        patterned->SetTextColour(text);
        solid->SetTextColour(text);
    }
    // The maker hands back a plain QWidget, so the interface is asked for at run time; a panel
    // that does not implement it is simply not told the number.
    if (auto* window = dynamic_cast<ConnectionPanelWindow*>(panel))
        window->SelectConnection(number);
    if (QWidget* grid = panel->findChild<QWidget*>("DGConex"))
        grid->update();
}

} // namespace zw
