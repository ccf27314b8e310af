#pragma once

// Where the online store, the attendance export and the e-mail find their
// servers: the program-wide INI file Zentawin.ini in the start folder.
//
//   [Nube]          the maker's web server and its FTP store
//   Servidor=       host of the web scripts and of the FTP store
//   HTTPS=1         (0: the scripts over plain HTTP, port 80 by default,
//                   and their user name and password travel in clear)
//   PuertoHTTP=443  UsuarioHTTP=    PasswordHTTP=   (given only when the server asks)
//   PuertoFTP=21    UsuarioFTP=     PasswordFTP=    TLSFTP=1
//   [PSoft16]
//   IdCentro=       the school's centre id in the store
//   [ZentaControl]  the attendance product
//   IdCentroZC=     the centre's code there
//   ServidorFTP=    PuertoFTP=21    UsuarioFTP=     PasswordFTP=    TLSFTP=1
//   ClaveInicial=   the teachers' first password in the attendance product
//   [Email]
//   PuertoSMTP=25   TLS=1
//   [Red]
//   CertificadosCA= a file of certificates to trust besides the system's
//   EsperaConexion=15   EsperaDatos=30   (seconds: a transfer that moves
//                   less than net::kSlowestRate bytes a second for
//                   EsperaDatos seconds fails; one that keeps moving has no
//                   time limit)
//
// TLS values: 0 never, 1 when the server offers it (STARTTLS, AUTH TLS), 2
// required. A user name and password never go to an FTP or SMTP server over
// a link that did not become TLS: with a login, 1 refuses a server that
// offers no TLS and 0 refuses to log in. No host, user name or password is built in: an empty one is a
// service that is not configured. Since the file may hold passwords, it is
// kept readable by its owner only.

#include <cstdint>
#include <string>

#include "platform/net.h"

namespace zw {

class Host;

struct NetworkSettings {
    // The maker's web server and the store's FTP server on the same host.
    std::string webHost;
    int httpPort = 443;
    bool https = true;
    std::string httpUser, httpPassword;
    int ftpPort = 21;
    std::string ftpUser, ftpPassword;
    net::Tls ftpTls = net::Tls::IfOffered;
    std::string centreId;              // [PSoft16] IdCentro

    // The attendance product.
    std::string attendanceCode;        // [ZentaControl] IdCentroZC
    std::string attendanceFtpHost;
    int attendanceFtpPort = 21;
    std::string attendanceFtpUser, attendanceFtpPassword;
    net::Tls attendanceFtpTls = net::Tls::IfOffered;
    std::string initialPassword;       // [ZentaControl] ClaveInicial

    // E-mail: the server, user and password are the e-mail dialog's.
    int smtpPort = 25;
    net::Tls smtpTls = net::Tls::IfOffered;

    std::string caFile;
    int connectSeconds = 15;
    int stallSeconds = 30;

    // The endpoints of the three servers.
    net::Endpoint Web() const;
    net::Endpoint StoreFtp() const;
    net::Endpoint AttendanceFtp() const;
    // The SMTP server `host` with the dialog's user name and password.
    net::Endpoint Smtp(std::string host, std::string user, std::string password) const;
};

inline constexpr const char* kNetworkSettingsFile = "Zentawin.ini";

// Reads the settings from `iniPath` (Zentawin.ini in the start folder);
// missing keys keep their defaults, numbers out of range too. A file that
// holds a password and can be read by others than its owner is made
// readable by its owner only.
NetworkSettings ReadNetworkSettings(const std::string& iniPath);

// Writes `s` into `iniPath` (found without regard to case, else created),
// keeping the file's other sections and keys; an empty text removes its key
// so that the reader's default stands. The file is replaced whole when it
// was written, and is readable by its owner only. False, with nothing
// changed, when the file cannot be read or written.
bool WriteNetworkSettings(const std::string& iniPath, const NetworkSettings& s);

// The first setting the store (web scripts and FTP), the attendance export
// (the same web scripts and the attendance FTP) lacks, as "[Sección] Clave";
// empty when everything it needs is set.
std::string MissingStoreSetting(const NetworkSettings& s);
std::string MissingAttendanceSetting(const NetworkSettings& s);

// True when the settings send the web scripts' user name and password over
// plain HTTP (HTTPS off and a login set): the settings window says so.
bool WebLoginInClear(const NetworkSettings& s);

// The message that a service is not configured (Windows-1252), for the
// missing `setting` ("[Sección] Clave"): it names the field to fill in and
// its page in the window "Configuración de red".
std::string NotConfiguredText(Host& host, const std::string& setting);

// What a choice of "Conexión segura FTP" (0 never, 1 when the server offers
// it, 2 required) does for a service that always logs in with a user
// (the online store, the attendance export), Windows-1252.
std::string FtpTlsChoiceText(Host& host, net::Tls choice);

// What went wrong in a transfer, in words for the user (Windows-1252): no
// connection, user or password refused, the secure connection, the
// server's error, a connection that broke, and the library's own words in
// brackets.
std::string NetFailureText(Host& host, const net::Result& r);

// A number of bytes as a progress bar shows it: "512 bytes" below 10 KB,
// whole KB below 10 MB, whole MB above.
std::string ByteCountText(int64_t bytes);
// How far a transfer went (Windows-1252): "12 KB de 28 KB", or "12 KB"
// while its size is not known.
std::string TransferredText(Host& host, const net::Transferred& t);

} // namespace zw
