#pragma once

// The incidences window "Incidencias en la generación": the problems a
// generation run met, one row per subject line in ascending line order, to
// read and print.

#include <QDialog>

#include <functional>
#include <vector>

#include "generation/incidences.h"

class QTableWidget;

namespace zw {

class IniFile;

class TFormIncidencias : public QDialog {
    Q_OBJECT
public:
    // `print` is the main window's print command (empty: "&Imprimir" is
    // disabled).
    TFormIncidencias(QWidget* parent, const std::vector<IncidenceRow>& rows, std::function<void()> print = {});
    ~TFormIncidencias() override;

    QTableWidget* Grid() const { return grid_; }

protected:
    // Rows take the height of their wrapped text once the grid has its width.
    void showEvent(QShowEvent* e) override;

private:
    QTableWidget* grid_;
};

// Shows the window modally when `rows` holds at least one row (translated
// from the section "Incidencias"); nothing otherwise. Returns whether it was
// shown.
bool ShowIncidencesWindow(QWidget* parent, const std::vector<IncidenceRow>& rows, const IniFile* language,
                          std::function<void()> print = {});

// The window while it exists (the print command reads it).
TFormIncidencias* CurrentIncidencesForm();

} // namespace zw
