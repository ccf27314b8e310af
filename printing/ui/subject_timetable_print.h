#pragma once

// The timetable of one subject ("Horario por asignatura" of the main
// menu): the dialog TFormSelecAsig asks for the subject name; its OK writes
// horarioasig.dbf anew from the sessions in memory and previews the report
// of that table (TFormHorarioPorAsig, printing/subject_timetable.h),
// maximised, on an A4 landscape sheet.

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "platform/qt/report.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace zw {

class TMainForm;
struct ListPrintContext;

// The report of the table as written last, for the subject `subjectName`
// (Windows-1252) with `largestCount` sessions in its fullest cell; null
// when the table cannot be read.
std::unique_ptr<report::Report> MakeSubjectTimetableReport(ListPrintContext& ctx, const std::string& subjectName,
                                                           int largestCount, const std::string& timetableWord);

class TFormSelecAsig : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelecAsig(TMainForm& main);
    ~TFormSelecAsig() override;

    QLabel* LSelecAsig = nullptr;
    QComboBox* wwDBLookupComboDlgNomAsg = nullptr;
    QToolButton* BBuscarNomAsg = nullptr;     // the combo's search dialog
    QPushButton *BOK = nullptr, *BCancel = nullptr;

    // What the report reads: the chosen subject's full name and the
    // largest number of sessions found in one cell.
    std::string SubjectName;
    int LargestCount = 0;

    // OK: with a subject of that abbreviation, the table written and the
    // report previewed; the dialog closes either way. False when nothing
    // was printed (no such subject, or the table could not be written,
    // which is said).
    bool BOKClick();
    // The search dialog "Nombres de asignaturas" over the subject names;
    // its choice goes into the combo.
    void SearchSubject();

    // Shows the report (the preview window, maximised, by default).
    std::function<void(const report::Report&)> preview;

private:
    TMainForm& main_;
};

// The dialog while it is shown; null otherwise.
TFormSelecAsig* CurrentSelecAsigForm();

// Registers the dialog with the main window's makers (its menu entry stays
// disabled without it).
void RegisterSubjectTimetable();

} // namespace zw
