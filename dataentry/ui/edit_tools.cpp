/*
 * Gives the data-entry frame's edit commands their handlers and answers, as GridAccess, what those
 * commands ask of the grid in use. The constructor builds the command objects on the frame's core,
 * then hangs lambdas on the command table, on a core hook and on each grid's look-up runner.
 * Filter and look-up dialogs are made for one use, run modally and deleted, while the find window
 * is made once and kept. The lambdas hold `this`, so the destructor has to withdraw them before
 * the objects they use go.
 */
#include "dataentry/ui/edit_tools.h"

#include <QItemSelectionModel>
#include <QLineEdit>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/filter_dialog.h"
#include "dataentry/ui/form_buscar.h"
#include "dataentry/ui/lookup_dialog.h"
#include "dataentry/ui/marco_datos.h"
#include "platform/qt/window_fit.h"
#include "shell/program.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"

namespace zw {

namespace {

// Without a loaded language file the window keeps the texts it was built with.
void Translate(TMarcoDatos& frame, QWidget& w)
{
    if (const IniFile* language = frame.Main().program.app.LanguageFile.File())
        TranslateForm(w, *language);
}

} // namespace

DataEditTools::DataEditTools(TMarcoDatos& frame) : frame_(frame)
{
    DataFrameCore& core = frame.Core();
    commands_ = std::make_unique<LineCommands>(core, *this);
    commands_->InstallHandlers();
    filter_ = std::make_unique<AsigFilterDialog>(core);
    find_ = std::make_unique<FindReplace>(core, *this);

    // The dialog changes `conditions` directly; the returned flag is what tells RunFilterDialog
    // whether the user accepted it.
    core.Commands().SetHandler(EditCommand::Filter, [this] {
        filter_->RunFilterDialog([this](FilterConditions& conditions) {
            TFilterDialogAsig* d = MakeFilterDialog(conditions, &frame_);
            const bool accepted = d->exec() == QDialog::Accepted;
            delete d;
            return accepted;
        });
    });
    core.Commands().SetHandler(EditCommand::Search, [this] { MBuscarClick(); });
    core.hooks.hideFindDialog = [this] { HideFindDialog(); };

    for (DataGridView* grid : frame.Grids) {
        if (!grid)
            continue;
        const DataGrid g = grid->Grid();
        // `g` is captured by value because the runner is called long after this loop has ended. An
        // empty optional means either that the field has no look-up list or that CloseUp gave no
        // choice.
        grid->SetLookupRunner([this, g](const std::string& field, const QString& typed,
                                        const QString& letters) -> std::optional<QString> {
            const std::optional<LookupRequest> request = LookupOf(g, field);
            if (!request)
                return std::nullopt;
            TLookupDialog* d = MakeLookupDialog(*request, typed, &frame_);
            d->Search(letters);
            const bool accepted = d->exec() == QDialog::Accepted;
            // CloseUp is told how the dialog ended and must run before the delete, since the
            // answer comes out of the dialog.
            const std::optional<QString> chosen = d->CloseUp(accepted);
            delete d;
            return chosen;
        });
        // The connection is to the selection model the grid has at this moment. QAbstractItemView
        // makes a new one in setModel, so a grid given another model later would need connecting
        // again.
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { UpdateFindDialogCaption(); });
    }
    core.CommandsChanged();
}

// The core and the grids are still used here, so the frame must destroy this object before them.
DataEditTools::~DataEditTools()
{
    DataFrameCore& core = frame_.Core();
    core.Commands().SetHandler(EditCommand::Filter, nullptr);
    core.Commands().SetHandler(EditCommand::Search, nullptr);
    core.hooks.hideFindDialog = nullptr;
    for (DataGridView* grid : frame_.Grids)
        if (grid)
            grid->SetLookupRunner(nullptr);
    // The find window is a child of the main window and would outlive this object while built on
    // `*find_`, so it goes before find_. If the main window has already deleted it, the QPointer
    // is null and the delete does nothing.
    delete findWindow_.data();
    find_.reset();
    filter_.reset();
    commands_.reset();
}

// ---- Find ----------------------------------------------------------------------------------

void DataEditTools::MBuscarClick()
{
    // Also true again after the window has been destroyed elsewhere, because the QPointer clears
    // itself; a fresh one is then made.
    if (!findWindow_) {
        findWindow_ = new TFormBuscar(*find_, frame_.Main().window());
        // The replacement goes into the data: what the file cannot hold is
        // refused as it is typed.
        RefuseTextTheFileLoses(*findWindow_->TextoReemplazar, 0, frame_.Main().host());
        Translate(frame_, *findWindow_);
        // It opens over the middle of the main window; after that it stays
        // where the user puts it.
        findWindow_->adjustSize();
        // Centring comes after the translation and adjustSize, as both can change the size it
        // depends on.
        CentreOnParent(*findWindow_);
    }
    findWindow_->show();
    findWindow_->raise();
    // Whatever had the focus when it was last left, what is typed next goes
    // into the search box, over the text searched before.
    findWindow_->TextoBuscar->selectAll();
    findWindow_->TextoBuscar->setFocus(Qt::OtherFocusReason);
    findWindow_->activateWindow();
    UpdateFindDialogCaption();
}

void DataEditTools::HideFindDialog()
{
    if (findWindow_)
        findWindow_->hide();
}

void DataEditTools::UpdateFindDialogCaption()
{
    if (findWindow_)
        findWindow_->UpdateFindDialogCaption();
}

// ---- Dialogs ------------------------------------------------------------------------------------

TFilterDialogAsig* DataEditTools::MakeFilterDialog(FilterConditions& conditions, QWidget* parent)
{
    auto* d = new TFilterDialogAsig(frame_.Core(), conditions, parent);
    Translate(frame_, *d);
    return d;
}

TLookupDialog* DataEditTools::MakeLookupDialog(const LookupRequest& request, const QString& typed, QWidget* parent)
{
    auto* d = new TLookupDialog(frame_.Core(), request, typed, parent);
    Translate(frame_, *d);
    return d;
}

// ---- The current grid ----------------------------------------------------------------------------

std::vector<uint32_t> DataEditTools::SelectedRecords()
{
    // With no current grid the answer is an empty list; the other GridAccess methods likewise do
    // nothing or return an empty string.
    DataGridView* g = frame_.CurrentGridView();
    return g ? g->SelectedRecords() : std::vector<uint32_t>{};
}

void DataEditTools::ClearSelection()
{
    if (DataGridView* g = frame_.CurrentGridView())
        g->ClearSelection();
}

void DataEditTools::SetSelectedField(const std::string& field)
{
    if (DataGridView* g = frame_.CurrentGridView())
        g->SetCurrentField(field);
}

std::string DataEditTools::SelectedField()
{
    DataGridView* g = frame_.CurrentGridView();
    return g ? g->CurrentField() : std::string();
}

void DataEditTools::InsertingBeforeCurrent()
{
    if (DataGridView* g = frame_.CurrentGridView())
        g->Model().InsertNext();
}

void DataEditTools::Repaint()
{
    if (DataGridView* g = frame_.CurrentGridView())
        g->viewport()->update();
}

} // namespace zw
