/*
 * Joins the data-entry frame's widgets to the row-change handlers and the error navigation, in
 * both directions. Cell moves, double clicks on the errors grid, resizes and splitter moves come
 * in; the view calls made by the handlers go out as changes to the frame's widgets. Work that may
 * edit rows, change the page or rebuild windows is posted with a zero timer, so it starts after
 * the current event has been handled. The frame's grids and error splitter must exist before the
 * constructor runs.
 */
#include "dataentry/ui/row_changes_ui.h"

#include <QDialog>
#include <QEvent>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSplitter>
#include <QTableView>
#include <QTimer>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/marco_datos.h"
#include "platform/codepage.h"
#include "platform/qt/dbf_table_model.h"
#include "shell/program.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"
#include "shell/ui/translate_form.h"
#include "tables/copy_common.h"
#include "tables/rebuild.h"

namespace zw {

RowChangesUi::RowChangesUi(TMarcoDatos& frame)
    : frame_(frame), handlers_(frame.Core(), *this),
      navigation_(frame.Core(), frame.Main().program.tables.validation, *this)
{
    // The cell rules run once the move that raised them has ended, so that
    // they never edit a row in the middle of the frame's own work.
    for (DataGridView* grid : frame_.Grids) {
        if (!grid || grid->Grid() == DataGrid::NomAsg)
            continue;
        const DataGrid g = grid->Grid();
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, grid, g](const QModelIndex& now, const QModelIndex&) {
                    // An invalid index means the selection has no current cell, so there is
                    // nothing for the rules to look at.
                    if (!now.isValid())
                        return;
                    // The timer has this object as its context, so a pending call is dropped if
                    // the object goes first. Visibility is tested when the call runs, because the
                    // page may have changed since the move.
                    QTimer::singleShot(0, this, [this, grid, g] {
                        if (grid->isVisible())
                            handlers_.CellChanged(g);
                    });
                });
    }
    // The double click is taken from the grid's viewport itself: the click
    // before it may have focused the grid and refilled its rows.
    frame_.gridErrores->viewport()->installEventFilter(this);
    connect(frame_.SplitErrores, &QSplitter::splitterMoved, this, [this] { KeepErrorsInSight(false); });
    frame_.installEventFilter(this);
}

RowChangesUi::~RowChangesUi()
{
    frame_.removeEventFilter(this);
    frame_.gridErrores->viewport()->removeEventFilter(this);
}

// ---- The error list ---------------------------------------------------------------------------------

void RowChangesUi::ErrorDoubleClicked(int row)
{
    // The fields below are read from the current record of the errors table, so the clicked row
    // has to be made current first, and a failed move ends the call.
    auto* model = dynamic_cast<DbfTableModel*>(frame_.gridErrores->model());
    if (!model || row < 0 || !model->SetCurrentRow(row))
        return;
    dbf::Cursor& errors = frame_.Main().program.dm.TablaErrores;
    const std::string table = FieldText(errors, "TABLA");
    const int line = FieldInteger(errors, "LINEA");
    const int item = FieldInteger(errors, "ITEM");
    // The page change empties the errors table the grid shows: the finding
    // is followed once the click has been handled.
    QTimer::singleShot(0, this, [this, table, line, item] {
        std::string section = table;
        while (!section.empty() && section.back() == ' ')
            section.pop_back();
        navigation_.GoToFinding(section, line, item);
    });
}

// Each branch only observes: the call ends in the base class's filter, which returns false, so the
// widgets still handle the event themselves.
bool RowChangesUi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &frame_ && event->type() == QEvent::Resize)
        KeepErrorsInSight(true);
    if (watched == frame_.gridErrores->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        frame_.gridErrores->isEnabled()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The position of the event is in viewport coordinates, as indexAt expects; a click
            // below the last row gives an invalid index and is passed over.
            const QModelIndex at = frame_.gridErrores->indexAt(mouse->position().toPoint());
            if (at.isValid())
                ErrorDoubleClicked(at.row());
        }
    }
    return QObject::eventFilter(watched, event);
}

void RowChangesUi::KeepErrorsInSight(bool frameResized)
{
    if (adjusting_)
        return;
    const bool errors = frame_.Main().model().DataErrors != 0;
    // No value means that the splitter stays where it is.
    const std::optional<int> position =
        ErrorNavigation::SplitPosition(frame_.height(), frame_.ErrorSplitPosition(), errors, frameResized);
    if (!position)
        return;
    // Makes a nested call return at once, should setting the position raise another splitter or
    // resize event.
    adjusting_ = true;
    frame_.SetErrorSplitPosition(*position);
    adjusting_ = false;
}

// Returns the dialog's result, or 0 when no maker is registered or it gives no dialog. The week's
// shape is noted before the dialog opens, because the dialog may change the model itself.
int RowChangesUi::RunGeneralParameters()
{
    TMainForm& main = frame_.Main();
    const auto maker = Windows().dialogs.find("TFormParaGen");
    if (maker == Windows().dialogs.end())
        return 0;
    std::unique_ptr<QDialog> dialog(maker->second(main));
    if (!dialog)
        return 0;
    if (const IniFile* language = main.program.app.LanguageFile.File())
        TranslateForm(*dialog, *language);
    Model& m = main.model();
    const int32_t days = m.Days, periods = m.Periods;
    int result = 0;
    // Result 3 shows the same dialog object again, so what it holds is kept between rounds.
    do
        result = dialog->exec();
    while (result == 3);
    dialog.reset();
    // A new shape of the week makes the tables and frames again, as the
    // general parameters of the menu do; after this frame's work has ended.
    if (result == 1 && (m.Days != days || m.Periods != periods)) {
        // Tied to the main form and capturing nothing of this object, so the rebuild does not
        // depend on the data-entry frame outliving the closing of the child windows.
        QTimer::singleShot(0, &main, [&main] {
            Model& model = main.model();
            model.ChecksEnabled = 0;
            main.CloseChildWindows();
            model.ChecksEnabled = 1;
            RebuildWorkTables(main.program.dm);
            main.OpenSolutionFrame();
        });
    }
    return result;
}

void RowChangesUi::RepaintErrors()
{
    frame_.gridErrores->viewport()->update();
}

void RowChangesUi::SetCurrentColumn(DataGrid grid, const std::string& field)
{
    DataGridView* view = frame_.Grid(grid);
    if (!view)
        return;
    view->SetCurrentField(field);
    if (view->isVisible() && view->isEnabled())
        view->setFocus();
}

void RowChangesUi::ClearLineFilters()
{
    for (LineFilter f : {LineFilter::Asig, LineFilter::Prof, LineFilter::Grup, LineFilter::Aula, LineFilter::Conex})
        frame_.SetLineFilterText(f, {});
}

// ---- The row changes ------------------------------------------------------------------------------

void RowChangesUi::SetTeacherSummary(const std::vector<std::string>& lines)
{
    // The list is made anew on each call; the lines arrive in code page 1252 and are converted for
    // Qt.
    QListWidget* list = frame_.LBAsigProf;
    list->clear();
    for (const std::string& line : lines)
        list->addItem(QString::fromStdString(Cp1252ToUtf8(line)));
}

bool RowChangesUi::UndockedSolutionOpen() { return frame_.UndockedSolutionOpen(); }

void RowChangesUi::FollowInSolution() { frame_.Main().SyncSolutionWithData(); }

void RowChangesUi::FocusGrid(DataGrid grid) { frame_.FocusGrid(grid); }

void RowChangesUi::RecordShown(DataPage) { frame_.StateChanged(); }

} // namespace zw
