#pragma once

// The look-up dialog of a grid field (wwDBLookupComboDlgNomAsg and its
// siblings): the rows of the field's list with their columns, a search box
// that narrows them as the user types, the two buttons of the subject
// look-ups ("Todo", "Niv<-->NivCur") when the list can be narrowed, OK and
// Cancel. Its logic is dataentry/lookups.h.

#include <optional>
#include <string>

#include <QDialog>

#include "dataentry/lookups.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zw {

class DataFrameCore;

class TLookupDialog : public QDialog {
    Q_OBJECT
public:
    // Enters the look-up for the current row of the frame's current table;
    // `typed` (UTF-8) is what the cell holds.
    TLookupDialog(DataFrameCore& core, const LookupRequest& request, const QString& typed, QWidget* parent = nullptr);

    QLineEdit* EditBuscar = nullptr;
    QTableWidget* Lista = nullptr;
    QPushButton *UserButton1 = nullptr, *UserButton2 = nullptr;

    // The value of the row chosen (UTF-8; its abbreviation, or the field
    // the request names), empty when none.
    QString Chosen() const;
    Lookup& Logic() { return lookup_; }
    // The search box takes `letters` (typed into the cell as the list
    // opened), the rows narrowed to them.
    void Search(const QString& letters);
    // The dialog was closed (`accepted` with OK or a double click): the
    // look-up's close-up runs, and the value the cell takes is answered,
    // nothing without a choice. Only a list-only look-up answers an empty
    // value (its blank row).
    std::optional<QString> CloseUp(bool accepted);

    // Shown, the search box keeps the letters it started with unselected,
    // so that the next letter typed goes after them.
    void setVisible(bool visible) override;

protected:
    // Up, Down, Page Up and Page Down in the search box move through the
    // list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void Narrow();
    int ChosenRow() const;

    DataFrameCore& core_;
    Lookup lookup_;
    QString typed_;
    LookupRows rows_;
    int valueColumn_ = 0;
};

} // namespace zw
