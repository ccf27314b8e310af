#pragma once

// The window of the network settings ("Configuración de red"): the online
// store's web and FTP server, the attendance product's server and codes,
// the e-mail port and the waits, read from Zentawin.ini in the start folder
// and written back there with "OK" (exchange/network_settings.h). Opened
// from the "Utilidades" menus.

#include <QDialog>

#include <string>

#include "exchange/network_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace zw {

class Host;
class TMainForm;

class TFormConfigRed : public QDialog {
    Q_OBJECT
public:
    // `iniPath`: the program-wide settings file the window reads and writes;
    // `host` tells what could not be written.
    TFormConfigRed(Host& host, const std::string& iniPath, QWidget* parent = nullptr);

    // The fields from `s`, and the settings the fields hold now.
    void Load(const NetworkSettings& s);
    NetworkSettings Settings() const;

    // Writes the fields into the settings file and closes with 1; a file
    // that cannot be written, or a field with a character the file cannot
    // keep (it holds Windows-1252 texts), is told and the window stays open
    // with nothing written.
    void BOKClick();

    QTabWidget* PageControl = nullptr;
    QWidget *TabNube = nullptr, *TabZentaControl = nullptr, *TabCorreo = nullptr;
    // The store.
    QLineEdit *EdServidor = nullptr, *EdUsuarioHTTP = nullptr, *EdPasswordHTTP = nullptr, *EdUsuarioFTP = nullptr,
              *EdPasswordFTP = nullptr, *EdIdCentro = nullptr;
    QSpinBox *EdPuertoHTTP = nullptr, *EdPuertoFTP = nullptr;
    QCheckBox* CBHTTPS = nullptr;
    // Shown while the web scripts' login would travel over plain HTTP.
    QLabel* LAvisoHTTP = nullptr;
    QComboBox* CBTLSFTP = nullptr;
    // What the chosen secure connection does for the service.
    QLabel* LTLSFTPEfecto = nullptr;
    // The attendance product.
    QLineEdit *EdIdCentroZC = nullptr, *EdServidorZC = nullptr, *EdUsuarioZC = nullptr, *EdPasswordZC = nullptr,
              *EdClaveInicial = nullptr;
    QSpinBox* EdPuertoZC = nullptr;
    QComboBox* CBTLSZC = nullptr;
    QLabel* LTLSZCEfecto = nullptr;
    // E-mail and waits.
    QSpinBox *EdPuertoSMTP = nullptr, *EdEsperaConexion = nullptr, *EdEsperaDatos = nullptr;
    QComboBox* CBTLSSMTP = nullptr;
    QLineEdit* EdCertificadosCA = nullptr;
    QPushButton *BOK = nullptr, *BCancelar = nullptr;

private:
    void ShowWebLoginWarning();
    void ShowTlsEffects();
    // The first text field whose text the settings file cannot keep as it
    // is, or null.
    QLineEdit* FieldNotKept() const;

    Host& host_;
    std::string iniPath_;
};

// Adds "Configuración de red..." to both "Utilidades" menus of `main`
// (entries "MConfigurarRed0" and "MConfigurarRed", command
// "MConfigurarRedClick"): the window (registered as "TFormConfigRed" by
// RegisterExchangeWindows) over the start folder's Zentawin.ini.
void InstallNetworkSettingsCommand(TMainForm& main);

} // namespace zw
