#pragma once

// "Acerca de": the program's name and version, the school centre and the
// centre's identifier in the attendance product.

#include <string>

#include <QDialog>

class QLabel;
class QPushButton;

namespace zw {

class TFormAcercade : public QDialog {
    Q_OBJECT
public:
    explicit TFormAcercade(QWidget* parent = nullptr);

    // Fills the two information labels.
    void FormCreate(const std::string& centreName, const std::string& centreId);

    QLabel* LGenerador;
    QLabel* OvcLabel1;
    QLabel* OvcLabel3;
    QLabel* OvcLabelNombre;
    QLabel* OvcLabelIdZentaControl;
    QPushButton* BOK;
};

// The centre identifier of the attendance product: [ZentaControl]
// IdCentroZC of the program-wide INI file; empty when it is not set.
std::string ReadCentreId(const std::string& iniPath);
// The centre's name: [Centro] Nombre of the same file.
std::string ReadCentreName(const std::string& iniPath);

} // namespace zw
