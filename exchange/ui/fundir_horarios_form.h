#pragma once

// "Asistente para combinar horarios" (TFormAsistenteFundirHorarios): page 1
// chooses the two data files, page 2 shows the periods of each and the
// period each starts at in the combined day (and asks when they overlap),
// page 3 merges them (exchange/merge.h) and closes. Tag is 1 when the
// model holds the merged timetable.
//
// The data set in memory stays shown until both files were read and
// checked: only then does DataSetGivesWay run (the command closes the
// frames and empties the working tables there). A failed merge gives the
// data set back in the model (GaveWay() tells whether the frames went).

#include <functional>
#include <memory>
#include <string>

#include <QDialog>

#include "exchange/merge.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zw {

class TMainForm;

class TFormAsistenteFundirHorarios : public QDialog {
    Q_OBJECT
public:
    explicit TFormAsistenteFundirHorarios(TMainForm& main);
    ~TFormAsistenteFundirHorarios() override;

    // Runs after both files were read and checked, before the model is
    // emptied.
    std::function<void()> DataSetGivesWay;

    int Tag = 0;
    int PageNumber = 1;
    // The data set in memory gave way (DataSetGivesWay ran).
    bool GaveWay() const { return gaveWay_; }
    const MergePeriods& Periods() const { return periods_; }

    void ShowMergeWizardStep();
    // Both file buttons: the open dialog starts in the data folder.
    void BHorario1Click(int which);
    // The file of timetable `which` (1 or 2).
    void SetFile(int which, const std::string& path);
    void EdComChange(int which);
    void BSiguienteClick();
    void BAnteriorClick();
    void BCerrarClick();

    QFrame *Draw3D1 = nullptr, *Draw3D2 = nullptr, *Draw3D3 = nullptr;
    QLabel *LTexto11 = nullptr, *LTexto12 = nullptr, *LHorario11 = nullptr, *LHorario12 = nullptr;
    QPushButton *BHorario1 = nullptr, *BHorario2 = nullptr;
    QLabel *LTexto21 = nullptr, *LHorario = nullptr, *LHoras = nullptr, *LComienzo = nullptr;
    QLabel *LHorario21 = nullptr, *LHorario22 = nullptr, *LnHoras1 = nullptr, *LnHoras2 = nullptr;
    QLineEdit *EdCom1 = nullptr, *EdCom2 = nullptr;
    QLabel *LHorComb = nullptr, *LComienzoHorComb = nullptr, *LComHor = nullptr, *LFinalHorComb = nullptr,
           *LFinHor = nullptr, *LTexto22 = nullptr;
    QLabel* LTexto3 = nullptr;
    QWidget* Draw3Dbajo = nullptr;
    QLabel* LTitulo = nullptr;
    QPushButton *BAnterior = nullptr, *BSiguiente = nullptr, *BAyuda = nullptr, *BCerrar = nullptr;

private:
    // Page 2: both headers read; false (shown) when one was refused.
    bool ReadHeaders();
    void ShowCombined();
    void Merge();
    void UpdateButtons();

    TMainForm& main_;
    MergePeriods periods_;
    std::string files_[2];
    bool gaveWay_ = false;
    bool editing_ = false;
};

} // namespace zw
