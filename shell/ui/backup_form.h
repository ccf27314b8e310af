#pragma once

// "Copia de seguridad": the name and the interval of the automatic backup.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zw {

struct Settings;

class TFormRespaldo : public QDialog {
    Q_OBJECT
public:
    explicit TFormRespaldo(QWidget* parent = nullptr);

    // The dialog shows `s`; Store puts what it shows back (the name cut to
    // 255 characters).
    void Load(const Settings& s);
    void Store(Settings& s) const;

    QLabel* LNomberArchivo;
    QLineEdit* EdArchivo;
    QLabel* LIntervalo;
    QSpinBox* SpinIntervalo;
    QPushButton* BOK;
    QPushButton* BCancelar;
};

} // namespace zw
