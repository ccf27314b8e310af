#pragma once

// "Exportar profesores a ZentaControl": the teachers with their marks; the
// export writes the XML file of the marked teachers and of every placed
// session, uploads it to the attendance product's server and asks the web
// script to import it (exchange/zentacontrol.h), then says how many
// teachers were sent and what the script answered.

#include <memory>

#include <QDialog>

#include "exchange/network_settings.h"
#include "exchange/teacher_marks.h"
#include "exchange/zentacontrol.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zw {

class TMainForm;
class TeacherListModel;

class TFormExportarZentaControl : public QDialog {
    Q_OBJECT
public:
    explicit TFormExportarZentaControl(TMainForm& main);
    ~TFormExportarZentaControl() override;

    // Reads the teachers and the assignments, every teacher marked.
    void FormCreate();
    void BExportarClick();
    void BMarcarTodosClick();
    void BDesmarcarTodosClick();

    TeacherListModel& Teachers() { return *model_; }
    const TeacherMarks& Marks() const { return marks_; }

    QTableView* gridProfes;
    QPushButton* BExportar;
    QPushButton* BCancelar;
    QPushButton* BMarcarTodos;
    QPushButton* BDesmarcarTodos;
    QLabel* LabCurso;
    QLineEdit* EdCurso;
    QCheckBox* CBBorrarAntiguo;

    void reject() override;

private:
    TMainForm& main_;
    TeacherMarks marks_;
    std::unique_ptr<TeacherListModel> model_;
    std::vector<AssignmentRow> assignments_;
    bool busy_ = false;
};

} // namespace zw
