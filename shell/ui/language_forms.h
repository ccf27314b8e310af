#pragma once

// "Cambio de idioma": the choice of the interface language among the
// language files of the start folder, and the editor of the current
// language file, one section (screen) at a time. After every change it
// writes the section shown, re-translates the main window, the data frame
// and the current solution frame, and reloads the day names and printed
// words, so that a change shows at once.
//
// The dialog works through the main window's program; the logic is in
// shell/language_editor.h.

#include <string>

#include <QDialog>

#include "shell/language_editor.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace zw {

class TMainForm;

class TFormCambioIdioma2 : public QDialog {
    Q_OBJECT
public:
    explicit TFormCambioIdioma2(TMainForm& main);

    // Lists the sections of the current language file and the languages of
    // the start folder; shows the current language.
    void FormCreate();
    // Another language chosen in ComboBoxIdiomas: the section shown is
    // written, then the language changes, unless its file is missing or
    // damaged (the user is told and the language stays).
    void ComboBoxIdiomasChange();
    // Another section in ComboBoxSecciones: the section shown is written,
    // then the rows of the new one are shown.
    void ComboBoxSeccionesChange();
    // The current row takes its text from the pristine copy.
    void BRecuperarClick();
    // Writes the section, saves the settings and closes the dialog.
    void BSalirClick();
    // Writes the rows shown into the language file and re-translates. False
    // when the file could not be written: the user was told, and the rows
    // keep their changes (the handlers above then stay where they are).
    bool SaveLanguageSection();

    LanguageEditor& Editor() { return editor_; }

    QLabel* LIdiomaActual;
    QLabel* labIdioma;
    QLabel* LParaCambiar;
    QComboBox* ComboBoxIdiomas;
    QLabel* LSelecSeccion;
    QComboBox* ComboBoxSecciones;
    QPushButton* BRecuperar;
    QPushButton* BSalir;
    QTableWidget* ValueListEditor1;

private:
    void ShowRows();
    void SetGridTitles();
    void ShowLanguageName();
    void FillSections();
    void RowEdited(int row, int column);

    TMainForm& main_;
    LanguageEditor editor_;
    bool filling_ = false;
};

// Re-translates the main window (and its caption), the data frame and the
// current solution frame from the current language file, and reloads the
// day names and printed words.
void RetranslateMainWindows(TMainForm& main);

// Tells the user that the language file at `path` could not be written.
void ReportLanguageNotSaved(TMainForm& main, const std::string& path);

// Gives the language command and the printed-texts command their handlers.
void ConnectLanguageCommands(TMainForm& main);

} // namespace zw
