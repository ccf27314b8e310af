#pragma once

// "Acerca de": the program's name and version, the school centre and the
// centre's identifier in the attendance product; typing a word in it shows
// a hidden picture.

#include <string>

#include <QDialog>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace zw {

class TFormAcercade : public QDialog {
    Q_OBJECT
public:
    explicit TFormAcercade(QWidget* parent = nullptr);

    // Fills the two information labels.
    void FormCreate(const std::string& centreName, const std::string& centreId);
    // A key typed in the dialog (Windows-1252): the first keys typed, when
    // they spell the dialog's word, show the hidden picture.
    void FormKeyPress(char key);

    QLabel* LGenerador;
    QLabel* OvcLabel1;
    QLabel* OvcLabel3;
    QLabel* OvcLabelNombre;
    QLabel* OvcLabelIdZentaControl;
    QLabel* Image1;   // the hidden picture
    QPushButton* BOK;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string typed_;   // the keys collected (at most 19 at a time)
    int keyCount_ = 0;    // keys typed since the dialog was made
};

// The centre identifier of the attendance product: [ZentaControl]
// IdCentroZC of the program-wide INI file; empty when it is not set.
std::string ReadCentreId(const std::string& iniPath);
// The centre's name: [Centro] Nombre of the same file.
std::string ReadCentreName(const std::string& iniPath);

} // namespace zw
