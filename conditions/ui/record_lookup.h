#pragma once

// The look-up dialogs of "Pegar en": the teachers ("Lista de profesores"),
// groups ("Lista de grupos") or rooms ("Lista de aulas") of the working
// tables' look-up lists, several of which may be chosen. The row of the
// undetermined teacher or room ("*") is not offered.

#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "conditions/preference_editor.h"

class QTableWidget;

namespace zw {

class DataMod;
class Host;

class RecordLookupDialog : public QDialog {
    Q_OBJECT
public:
    // `kind`: the teacher, group or room block.
    RecordLookupDialog(Host& host, DataMod& dm, PrefBlock kind, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return grid_; }
    // The abbreviations of the rows chosen (Windows-1252), in list order.
    std::vector<std::string> Chosen() const;
    // Chooses the rows of these abbreviations (tests, and a caller that
    // knows them).
    void Choose(const std::vector<std::string>& abbreviations);

private:
    QTableWidget* grid_ = nullptr;
};

// Runs the dialog of the block's kind; the chosen abbreviations, or nothing
// when it was cancelled or nothing was chosen.
std::optional<std::vector<std::string>> ChooseRecords(Host& host, DataMod& dm, PrefBlock kind, QWidget* parent);

} // namespace zw
