#pragma once

// "Estados anteriores": the saved states of the current data file with
// their dates; one is restored, or one or all are deleted.

#include <QDialog>

#include "platform/files.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace zw {

class TMainForm;

class TFormEstados : public QDialog {
    Q_OBJECT
public:
    explicit TFormEstados(TMainForm& main);

    // Lists the saved states of the current data file.
    void FormCreate();
    // Restores the selected state and closes the dialog when it was read.
    void BRecuperarClick();
    // Delete the selected state, or every state; a line goes only with its
    // file, and a state that could not be deleted is told (with why, when
    // another program kept the school).
    void BBorrarClick();
    void BBorrartodosClick();
    // The number of the selected line; 0 when none is selected.
    int SelectedNumber() const;

    QLabel* Label1;
    QListWidget* ListBoxEstados;
    QPushButton* BRecuperar;
    QPushButton* BCancelar;
    QPushButton* BBorrar;
    QPushButton* BBorrartodos;

private:
    void TellNotDeleted(const FileError& refused);

    TMainForm& main_;
};

} // namespace zw
