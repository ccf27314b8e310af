#pragma once

// "Añadir grupo" (TFormAnadirGrupo): a group created from a template course
// in three steps, as its explanation says: the template and the level and
// course; the shift (optional), the letter and the abbreviation, upon which
// the course's common subjects make the group's list on the right and its
// optional subjects the list on the left, from which they are moved over;
// then "3 - Crear grupo". Below, every group of the group table: choosing
// one loads it for another pass, deleting one removes it with its subject
// lines. The logic is conditions/group_from_template.h; the data-entry
// frame's add button opens the dialog and reads the tables back afterwards.

#include <QDialog>

#include "conditions/group_from_template.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace zw {

class DbfGrid;
class DbfNavigator;

class TFormAnadirGrupo : public QDialog {
    Q_OBJECT
public:
    // `currentTemplate`: the template opened first (the first one when it
    // is not among them).
    TFormAnadirGrupo(Model& m, DataMod& dm, const std::string& currentTemplate, QWidget* parent = nullptr);
    ~TFormAnadirGrupo() override;

    GroupFromTemplate& Logic() { return group_; }

    QLabel *LPlantillaActual = nullptr, *LNivelCurso = nullptr, *lnivelcur = nullptr, *LTurno = nullptr,
           *LGrupo = nullptr, *LAbrev = nullptr, *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr,
           *LExplica = nullptr;
    QComboBox *cbPlantillas = nullptr, *wwDBLookupComboNivCur = nullptr;
    QLineEdit *EdTurno = nullptr, *EdGrupo = nullptr, *EdAbrev = nullptr;
    QTableWidget* SGOptativas = nullptr;
    DbfGrid *DBGridAsigGrup = nullptr, *wwDBGridGrupos = nullptr;
    DbfNavigator *NavigatorAsig = nullptr, *NavigatorGrupos = nullptr;
    QToolButton *SBDer = nullptr, *SBDerTodo = nullptr, *SBIzq = nullptr, *SIzqTodo = nullptr;
    QPushButton *BCrearGrupo = nullptr, *BSalir = nullptr;

    void cbPlantillasChange();
    void wwDBLookupComboNivCurChange();
    void EdGrupoChange();
    void EdAbrevChange();
    void SBDerClick();
    void SBDerTodoClick();
    void SBIzqClick();
    void SIzqTodoClick();
    void BCrearGrupoClick();
    void wwDBGridGruposRowChanged();
    void DeleteCreatedGroup();

private:
    void FillCourses();
    void ShowOptionals();
    void SetGroupGridTitles();
    void Report(const dbf::Result& r);

    Model& m_;
    DataMod& dm_;
    GroupFromTemplate group_;
    bool filling_ = false;
};

} // namespace zw
