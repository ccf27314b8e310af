#pragma once

// The editing tools of the data-entry frame's grids: the line commands with
// their deposit, the filter dialog of the lines, find and replace with its
// window, and the look-up lists of the grid cells. One lives in each frame
// (TMarcoDatos makes it); it gives the frame's edit commands their handlers,
// so that the pop-up menu, the main window's edit menu and the data speed
// buttons run them.

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

#include "dataentry/ui/form_buscar.h"

#include "dataentry/asig_filter.h"
#include "dataentry/find_replace.h"
#include "dataentry/line_commands.h"
#include "dataentry/lookups.h"

class QWidget;

namespace zw {

class TFilterDialogAsig;
class TLookupDialog;
class TMarcoDatos;

class DataEditTools : public QObject, public GridAccess {
    Q_OBJECT
public:
    explicit DataEditTools(TMarcoDatos& frame);
    ~DataEditTools() override;

    LineCommands& Commands() { return *commands_; }
    AsigFilterDialog& Filter() { return *filter_; }
    FindReplace& Find() { return *find_; }

    // The search command: the find window shown (made on first use).
    void MBuscarClick();
    TFormBuscar* FindWindow() { return findWindow_; }
    void HideFindDialog();
    void UpdateFindDialogCaption();

    // The filter command's dialog over `conditions` (not yet shown).
    TFilterDialogAsig* MakeFilterDialog(FilterConditions& conditions, QWidget* parent);
    // The look-up dialog of a field of the current grid (not yet shown).
    TLookupDialog* MakeLookupDialog(const LookupRequest& request, const QString& typed, QWidget* parent);

    // ---- GridAccess ------------------------------------------------------------------
    std::vector<uint32_t> SelectedRecords() override;
    void ClearSelection() override;
    void SetSelectedField(const std::string& field) override;
    std::string SelectedField() override;
    void Repaint() override;
    void InsertingBeforeCurrent() override;

private:
    TMarcoDatos& frame_;
    std::unique_ptr<LineCommands> commands_;
    std::unique_ptr<AsigFilterDialog> filter_;
    std::unique_ptr<FindReplace> find_;
    QPointer<TFormBuscar> findWindow_;
};

} // namespace zw
