#pragma once

// "Cambio de idioma" for printed timetables: the words that printed
// timetables carry in their headings (timetable, teacher, group, room) and
// the seven day names, in the current language. Opening it reads them from
// the language file; OK keeps them in memory and writes them into the
// section "Otros" of the language file.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zw {

class TMainForm;

class TFormCambioIdioma : public QDialog {
    Q_OBJECT
public:
    explicit TFormCambioIdioma(TMainForm& main);

    // The words and day names from the language file (their defaults when
    // it lacks them) into the settings, the model and the dialog.
    void FormCreate();
    // A day name edited in the table is the day's name at once.
    void OvcTableDiasDoneEdit(int row);
    // The words (at most 20 characters each) into the settings, and words
    // and day names into the language file; a file that cannot be written
    // is reported and left as it was.
    void BOKClick();

    QLabel* LHorario;
    QLineEdit* EdHorario;
    QLabel* LProfesor;
    QLineEdit* EdProf;
    QLabel* LGrupo;
    QLineEdit* EdGrup;
    QLabel* LAula;
    QLineEdit* EdAula;
    QLabel* LDIAS;
    QTableWidget* OvcTableDias;
    QPushButton* BOK;

private:
    TMainForm& main_;
    bool filling_ = false;
};

} // namespace zw
