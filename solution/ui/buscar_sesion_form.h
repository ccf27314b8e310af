#pragma once

// "Buscar sesion": asks for the subject, teacher, group, room and length of
// a session. The session editor and the session panel read its fields when
// it answers OK and search with them.

#include <string>

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zw {

class IniFile;
struct Model;

// The texts typed or picked in the dialog (Windows-1252).
struct SessionSearchFields {
    std::string subject, teacher, group, room, duration;
};

class TFormBuscarSesion : public QDialog {
    Q_OBJECT
public:
    // The look-up fields offer the subject names, teachers, groups and rooms
    // of the model.
    TFormBuscarSesion(Model& m, QWidget* owner = nullptr);

    SessionSearchFields Fields() const;

    QLabel* LBuscar;
    QLabel *LAsig, *LProf, *LGrup, *LAula, *LSesion;
    QComboBox* wwDBLookupComboDlgNomAsg;
    QComboBox* wwDBLookupComboDlgProfes;
    QComboBox* wwDBLookupComboDlgGrupos;
    QComboBox* wwDBLookupComboDlgAulas;
    QLineEdit* EdSesion;
    QPushButton* BOK;
    QPushButton* BCancelar;
};

// Makes the dialog over `owner`, translates it, shows it modally and gives
// its fields when it answered OK.
bool RunSessionSearch(Model& m, const IniFile* language, QWidget* owner, SessionSearchFields& out);

// Registers the dialog among the main window's dialogs as
// "TFormBuscarSesion" (made over the main window on its model).
void RegisterSessionSearch();

} // namespace zw
