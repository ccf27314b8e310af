#pragma once

// The row-change handlers, the cell rules of the line grids and the error
// list, joined to the data-entry frame's window: the frame's data sources
// report their changes to RowChangeHandlers, the line grids their cell
// moves, a double click on the errors grid leads to the finding's row, and
// the error pane's splitter keeps the errors in sight while there are any.
// The frame makes one when it is made and drops it before its widgets.

#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "dataentry/error_navigation.h"
#include "dataentry/row_changes.h"

namespace zw {

class TMarcoDatos;

class RowChangesUi : public QObject, public RowChangeView {
    Q_OBJECT
public:
    explicit RowChangesUi(TMarcoDatos& frame);
    ~RowChangesUi() override;

    RowChangeHandlers& Handlers() { return handlers_; }
    ErrorNavigation& Navigation() { return navigation_; }

    // ---- RowChangeView ----------------------------------------------------------------
    void SetTeacherSummary(const std::vector<std::string>& lines) override;
    bool UndockedSolutionOpen() override;
    void FollowInSolution() override;
    void FocusGrid(DataGrid grid) override;
    void RecordShown(DataPage page) override;
    void SetCurrentColumn(DataGrid grid, const std::string& field) override;
    void ClearLineFilters() override;
    int RunGeneralParameters() override;
    void RepaintErrors() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ErrorDoubleClicked(int row);
    void KeepErrorsInSight(bool frameResized);

    TMarcoDatos& frame_;
    RowChangeHandlers handlers_;
    ErrorNavigation navigation_;
    bool adjusting_ = false;
};

} // namespace zw
