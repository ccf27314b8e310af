/*
 * Loads the program's network settings from an ini file, writes them back, and turns them into the
 * endpoints that web, FTP and mail transfers connect with. Reading replaces an unusable port, wait
 * or TLS choice with a default, so the endpoint builders copy values without checking them again.
 * Before a service is used, the missing-setting checks give the first empty setting as a text like
 * "[Nube] Servidor", and that same text is the key by which the user's message finds the page and
 * field to fill in. The rest turns transfer results, TLS choices and byte counts into texts for
 * the user. Nothing here opens a connection; the one side effect of reading is that the file's
 * permissions may be narrowed.
 */
#include "exchange/network_settings.h"

#include <sys/stat.h>

#include <algorithm>

#include "model/host.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace zw {

namespace {

// A port outside 1 to 65535 gives the default instead of being clamped: 0 or 70000 under PuertoFTP
// both become 21.
int Port(const IniFile& ini, const char* section, const char* key, int defaultPort)
{
    const int port = ini.ReadInteger(section, key, defaultPort);
    return port >= 1 && port <= 65535 ? port : defaultPort;
}

// Only 0 and 2 select a fixed behaviour. A missing key reads as 1, and any other number, such as
// 7, also falls to IfOffered, so a mistyped value never turns encryption off. The numbers must
// stay the inverse of the tls lambda in WriteNetworkSettings.
net::Tls TlsOf(const IniFile& ini, const char* section, const char* key)
{
    switch (ini.ReadInteger(section, key, 1)) {
    case 0: return net::Tls::Off;
    case 2: return net::Tls::Required;
    default: return net::Tls::IfOffered;
    }
}

// Waits are whole seconds from 1 to 3600, always from section Red; a value outside that range
// gives the default, so 0 cannot be used to mean no limit.
int Seconds(const IniFile& ini, const char* key, int defaultSeconds)
{
    const int s = ini.ReadInteger("Red", key, defaultSeconds);
    return s >= 1 && s <= 3600 ? s : defaultSeconds;
}

// The one place where an endpoint is filled in: what differs per service comes as arguments, while
// the CA file and the two waits are taken from the settings and so are the same for web, FTP and
// mail. A new shared setting needs adding only here.
net::Endpoint Endpoint(const NetworkSettings& s, std::string host, int port, std::string user, std::string password,
                       net::Tls tls)
{
    net::Endpoint e;
    e.host = std::move(host);
    e.port = port;
    e.user = std::move(user);
    e.password = std::move(password);
    e.tls = tls;
    e.caFile = s.caFile;
    e.connectSeconds = s.connectSeconds;
    e.stallSeconds = s.stallSeconds;
    return e;
}

} // namespace

// HTTPS maps to Required and not to IfOffered: with it on there is no falling back to a plain
// connection, and with it off no encryption is tried.
net::Endpoint NetworkSettings::Web() const
{
    return Endpoint(*this, webHost, httpPort, httpUser, httpPassword, https ? net::Tls::Required : net::Tls::Off);
}

// The store's FTP server has no host setting of its own: it is the web host, reached with the FTP
// port, login and TLS choice.
net::Endpoint NetworkSettings::StoreFtp() const
{
    return Endpoint(*this, webHost, ftpPort, ftpUser, ftpPassword, ftpTls);
}

net::Endpoint NetworkSettings::AttendanceFtp() const
{
    return Endpoint(*this, attendanceFtpHost, attendanceFtpPort, attendanceFtpUser, attendanceFtpPassword,
                    attendanceFtpTls);
}

// The ini file holds only the port and the TLS choice for mail, so the caller supplies host, user
// and password; they are moved into the endpoint.
net::Endpoint NetworkSettings::Smtp(std::string host, std::string user, std::string password) const
{
    return Endpoint(*this, std::move(host), smtpPort, std::move(user), std::move(password), smtpTls);
}

// Always returns usable settings: when no file is found, the result is a default-constructed
// NetworkSettings, and the missing-setting checks are what tell the user that something must be
// filled in.
NetworkSettings ReadNetworkSettings(const std::string& iniPath)
{
    NetworkSettings s;
    // The name is looked up without regard to case, and the path found is kept because the
    // permission step below must act on the file that was really read.
    const std::string path = FindPathNoCase(iniPath);
    if (path.empty())
        return s;
    const IniFile ini(path);
    s.webHost = ini.ReadString("Nube", "Servidor", "");
    s.https = ini.ReadBool("Nube", "HTTPS", true);
    // HTTPS must be read before this line, since the default port depends on it: 443 with HTTPS,
    // 80 without. A port given in the file wins in both cases.
    s.httpPort = Port(ini, "Nube", "PuertoHTTP", s.https ? 443 : 80);
    s.httpUser = ini.ReadString("Nube", "UsuarioHTTP", "");
    s.httpPassword = ini.ReadString("Nube", "PasswordHTTP", "");
    s.ftpPort = Port(ini, "Nube", "PuertoFTP", 21);
    s.ftpUser = ini.ReadString("Nube", "UsuarioFTP", "");
    s.ftpPassword = ini.ReadString("Nube", "PasswordFTP", "");
    s.ftpTls = TlsOf(ini, "Nube", "TLSFTP");
    s.centreId = ini.ReadString("PSoft16", "IdCentro", "");

    s.attendanceCode = ini.ReadString("ZentaControl", "IdCentroZC", "");
    s.attendanceFtpHost = ini.ReadString("ZentaControl", "ServidorFTP", "");
    s.attendanceFtpPort = Port(ini, "ZentaControl", "PuertoFTP", 21);
    s.attendanceFtpUser = ini.ReadString("ZentaControl", "UsuarioFTP", "");
    s.attendanceFtpPassword = ini.ReadString("ZentaControl", "PasswordFTP", "");
    s.attendanceFtpTls = TlsOf(ini, "ZentaControl", "TLSFTP");
    s.initialPassword = ini.ReadString("ZentaControl", "ClaveInicial", "");

    s.smtpPort = Port(ini, "Email", "PuertoSMTP", 25);
    s.smtpTls = TlsOf(ini, "Email", "TLS");

    s.caFile = ini.ReadString("Red", "CertificadosCA", "");
    s.connectSeconds = Seconds(ini, "EsperaConexion", 15);
    s.stallSeconds = Seconds(ini, "EsperaDatos", 30);

    // User names and host names do not count as secrets here: a file with none of these four
    // passwords keeps the permissions it has.
    const bool secrets = !s.httpPassword.empty() || !s.ftpPassword.empty() || !s.attendanceFtpPassword.empty()
                         || !s.initialPassword.empty();
    struct stat st {};
    // Only a regular file that grants something to group or others is changed. The mask keeps the
    // owner's bits and drops the rest: 0644 becomes 0600, while 0600 has no bits in 077 and is
    // left alone. The result of chmod is not looked at, so the settings are returned even when the
    // mode cannot be changed.
    if (secrets && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::chmod(path.c_str(), st.st_mode & 0700);
    return s;
}

// The present file is loaded first and only the keys below are changed in it, so settings of other
// parts of the program in the same ini file survive. Returns false when the load or the final
// write fails.
bool WriteNetworkSettings(const std::string& iniPath, const NetworkSettings& s)
{
    const std::string found = FindPathNoCase(iniPath);
    // A file already there under another spelling of the name is the one rewritten; otherwise a
    // second file differing only in case could appear beside it. The given path is used only when
    // none is found.
    const std::string path = found.empty() ? iniPath : found;
    // A file that exists but cannot be read is not written over: its other
    // settings would be lost.
    IniFile ini;
    if (!ini.Load(path))
        return false;
    // The inverse of TlsOf: Off is 0, Required is 2 and IfOffered is 1, so a saved choice reads
    // back as the same one.
    const auto tls = [](net::Tls t) { return t == net::Tls::Off ? 0 : t == net::Tls::Required ? 2 : 1; };
    // An empty text leaves no key behind: the reader's default stands.
    const auto text = [&ini](const char* section, const char* key, const std::string& value) {
        if (value.empty())
            ini.EraseKey(section, key);
        else
            ini.WriteString(section, key, value);
    };
    text("Nube", "Servidor", s.webHost);
    // Numbers and switches are written even when they equal the default. Once 443 has been saved,
    // changing only HTTPS in the file therefore no longer moves the port to 80.
    ini.WriteInteger("Nube", "PuertoHTTP", s.httpPort);
    ini.WriteBool("Nube", "HTTPS", s.https);
    text("Nube", "UsuarioHTTP", s.httpUser);
    text("Nube", "PasswordHTTP", s.httpPassword);
    ini.WriteInteger("Nube", "PuertoFTP", s.ftpPort);
    text("Nube", "UsuarioFTP", s.ftpUser);
    text("Nube", "PasswordFTP", s.ftpPassword);
    ini.WriteInteger("Nube", "TLSFTP", tls(s.ftpTls));
    text("PSoft16", "IdCentro", s.centreId);

    text("ZentaControl", "IdCentroZC", s.attendanceCode);
    text("ZentaControl", "ServidorFTP", s.attendanceFtpHost);
    ini.WriteInteger("ZentaControl", "PuertoFTP", s.attendanceFtpPort);
    text("ZentaControl", "UsuarioFTP", s.attendanceFtpUser);
    text("ZentaControl", "PasswordFTP", s.attendanceFtpPassword);
    ini.WriteInteger("ZentaControl", "TLSFTP", tls(s.attendanceFtpTls));
    text("ZentaControl", "ClaveInicial", s.initialPassword);

    ini.WriteInteger("Email", "PuertoSMTP", s.smtpPort);
    ini.WriteInteger("Email", "TLS", tls(s.smtpTls));

    text("Red", "CertificadosCA", s.caFile);
    ini.WriteInteger("Red", "EsperaConexion", s.connectSeconds);
    ini.WriteInteger("Red", "EsperaDatos", s.stallSeconds);
    // A transfer that keeps moving has no time limit any more: the total
    // limit that earlier versions read goes, so that the file does not
    // claim one.
    ini.EraseKey("Red", "EsperaTotal");
    // The file may hold passwords: its owner alone reads it.
    return AtomicWriteFile(path, ini.ToBytes(), 0600);
}

namespace {

// What the web scripts of both services need.
std::string MissingWebSetting(const NetworkSettings& s)
{
    // The order of the checks decides which setting the user is told about first, as only one is
    // returned; empty means that nothing is missing.
    if (s.webHost.empty())
        return "[Nube] Servidor";
    if (s.httpUser.empty())
        return "[Nube] UsuarioHTTP";
    if (s.httpPassword.empty())
        return "[Nube] PasswordHTTP";
    return {};
}

} // namespace

// Each text returned must equal, character for character, a setting in kSettingFields, or the
// message falls back to the plain wording that names the ini file.
std::string MissingStoreSetting(const NetworkSettings& s)
{
    if (std::string missing = MissingWebSetting(s); !missing.empty())
        return missing;
    if (s.ftpUser.empty())
        return "[Nube] UsuarioFTP";
    if (s.ftpPassword.empty())
        return "[Nube] PasswordFTP";
    if (s.centreId.empty())
        return "[PSoft16] IdCentro";
    return {};
}

// The attendance service needs the web login of section Nube as well as its own FTP server, so a
// missing [Nube] setting is reported before any of [ZentaControl]. The store's FTP login and
// centre identifier are not asked for.
std::string MissingAttendanceSetting(const NetworkSettings& s)
{
    if (std::string missing = MissingWebSetting(s); !missing.empty())
        return missing;
    if (s.attendanceCode.empty())
        return "[ZentaControl] IdCentroZC";
    if (s.attendanceFtpHost.empty())
        return "[ZentaControl] ServidorFTP";
    if (s.attendanceFtpUser.empty())
        return "[ZentaControl] UsuarioFTP";
    if (s.attendanceFtpPassword.empty())
        return "[ZentaControl] PasswordFTP";
    if (s.initialPassword.empty())
        return "[ZentaControl] ClaveInicial";
    return {};
}

// Either half of the login is enough: a user name without a password also counts, while a plain
// connection with both empty does not.
bool WebLoginInClear(const NetworkSettings& s)
{
    return !s.https && (!s.httpUser.empty() || !s.httpPassword.empty());
}

namespace {

// Where the window "Configuración de red" shows each setting a service
// needs: its page and its field.
struct SettingField {
    // The exact text the missing-setting checks return. The key and default pairs that follow are
    // handed to MessageText to obtain the page and field names.
    const char* setting;
    const char* pageKey;
    const char* pageDefault;
    const char* fieldKey;
    const char* fieldDefault;
};
// One row for each setting that MissingStoreSetting and MissingAttendanceSetting can return; a new
// check there needs a row here. The section is part of the key because UsuarioFTP and PasswordFTP
// occur in both services: "[Nube] UsuarioFTP" leads to the store's page, "[ZentaControl]
// UsuarioFTP" to the other.
const SettingField kSettingFields[] = {
    {"[Nube] Servidor", "SRedPaginaNube", "Horarios en la nube", "SRedCampoServidor", "Servidor"},
    {"[Nube] UsuarioHTTP", "SRedPaginaNube", "Horarios en la nube", "SRedCampoUsuarioHTTP", "Usuario HTTP"},
    {"[Nube] PasswordHTTP", "SRedPaginaNube", "Horarios en la nube", "SRedCampoPasswordHTTP", "Contraseña HTTP"},
    {"[Nube] UsuarioFTP", "SRedPaginaNube", "Horarios en la nube", "SRedCampoUsuarioFTP", "Usuario FTP"},
    {"[Nube] PasswordFTP", "SRedPaginaNube", "Horarios en la nube", "SRedCampoPasswordFTP", "Contraseña FTP"},
    {"[PSoft16] IdCentro", "SRedPaginaNube", "Horarios en la nube", "SRedCampoIdCentro",
     "Identificador del centro"},
    {"[ZentaControl] IdCentroZC", "SRedPaginaZC", "ZentaControl", "SRedCampoIdCentroZC", "Código del centro"},
    {"[ZentaControl] ServidorFTP", "SRedPaginaZC", "ZentaControl", "SRedCampoServidorZC", "Servidor FTP"},
    {"[ZentaControl] UsuarioFTP", "SRedPaginaZC", "ZentaControl", "SRedCampoUsuarioZC", "Usuario FTP"},
    {"[ZentaControl] PasswordFTP", "SRedPaginaZC", "ZentaControl", "SRedCampoPasswordZC", "Contraseña FTP"},
    {"[ZentaControl] ClaveInicial", "SRedPaginaZC", "ZentaControl", "SRedCampoClaveInicial",
     "Clave inicial de los profesores"},
};

} // namespace

std::string NotConfiguredText(Host& host, const std::string& setting)
{
    for (const SettingField& f : kSettingFields) {
        if (setting == f.setting)
            return FormattedMessage(host, "SRedFaltaCampo",
                                    "El servicio no está configurado: falta «%s» en la página «%s» de la "
                                    "configuración de red (menú Utilidades, «Configuración de red...»).",
                                    MessageText(host, f.fieldKey, f.fieldDefault),
                                    MessageText(host, f.pageKey, f.pageDefault));
    }
    // Reached for a setting without a row in the table: the message then gives the raw section and
    // key, which can still be found in the ini file.
    return FormattedMessage(host, "SRedNoConfigurada",
                            "El servicio no está configurado: falta %s en Zentawin.ini.", setting.c_str());
}

std::string FtpTlsChoiceText(Host& host, net::Tls choice)
{
    switch (choice) {
    case net::Tls::Off:
        return MessageText(host, "SRedTLSNunca",
                           "Con «Nunca» no se conectará: el servicio siempre entra con usuario y contraseña, "
                           "y estos nunca se envían sin cifrar.");
    case net::Tls::IfOffered:
        return MessageText(host, "SRedTLSSiOfrece",
                           "Como el servicio siempre entra con usuario y contraseña, solo se conecta a un servidor "
                           "que ofrezca conexión cifrada (AUTH TLS), igual que con «Obligatoria».");
    case net::Tls::Required:
        return MessageText(host, "SRedTLSObligatoria",
                           "Solo se conecta a un servidor que ofrezca conexión cifrada (AUTH TLS).");
    }
    // The switch has no default case, which lets a compiler warn when a new TLS choice lacks its
    // text; a value outside the three cases gives an empty text.
    return {};
}

// The failure picks the main sentence, the cause may refine it or add a reason after a colon, and
// the detail may follow in brackets. For Connect with Refused the result is the Connect sentence,
// a colon and the Refused reason, without the detail.
std::string NetFailureText(Host& host, const net::Result& r)
{
    // The cause in Spanish; the library's own words follow in brackets
    // only where the program has no cause of its own to give (and the
    // server's own words after an error it replied with).
    std::string text;
    bool withDetail = r.cause == net::Cause::Unknown;
    // Appends to the sentence, so text must already be set when this is called.
    auto because = [&](const char* key, const char* utf8Default) {
        text += ": " + MessageText(host, key, utf8Default);
    };
    switch (r.failure) {
    case net::Failure::None:
        return {};
    case net::Failure::BadRequest:
        // The datum that may not be sent is named here: the words of the
        // detail are the program's own.
        withDetail = false;
        switch (r.cause) {
        case net::Cause::BadHost:
            text = MessageText(host, "SRedNombreServidor", "el nombre del servidor no es válido");
            break;
        case net::Cause::BadPort:
            text = MessageText(host, "SRedPuerto", "el puerto del servidor no es válido");
            break;
        case net::Cause::BadSender:
            text = MessageText(host, "SRedRemitente", "la dirección del remitente no es válida");
            break;
        case net::Cause::BadRecipient:
            text = MessageText(host, "SRedDestinatario", "la dirección del destinatario no es válida");
            break;
        case net::Cause::BadHeader:
            text = MessageText(host, "SRedCabecera",
                               "el asunto o el nombre de un adjunto tiene caracteres que no se pueden enviar");
            break;
        case net::Cause::BadPath:
            text = MessageText(host, "SRedRuta", "el nombre del archivo en el servidor no es válido");
            break;
        // No known cause names the wrong datum, so the detail is switched on again, even when the
        // cause is something other than Unknown.
        default:
            text = MessageText(host, "SRedDatoNoValido", "un dato no se puede enviar al servidor");
            withDetail = true;
            break;
        }
        break;
    // A cause not listed here leaves the general sentence alone; if it is Unknown, the detail is
    // what tells the user more.
    case net::Failure::Connect:
        text = MessageText(host, "SRedSinConexion", "no se puede conectar con el servidor");
        if (r.cause == net::Cause::HostNotFound)
            because("SRedNombreNoEncontrado", "no hay ningún servidor con ese nombre, o no hay red");
        else if (r.cause == net::Cause::Refused)
            because("SRedConexionRechazada", "el servidor rechaza la conexión");
        else if (r.cause == net::Cause::NoAnswer)
            because("SRedSinRespuestaConexion", "no ha respondido a tiempo");
        break;
    case net::Failure::Login:
        text = MessageText(host, "SRedUsuario", "el servidor no acepta el usuario o la contraseña");
        withDetail = false;
        break;
    case net::Failure::Tls:
        text = MessageText(host, "SRedTLS", "no se ha podido establecer una conexión segura con el servidor");
        if (r.cause == net::Cause::TlsNotOffered)
            because("SRedTLSNoOfrecido", "el servidor no la ofrece");
        else if (r.cause == net::Cause::Certificate)
            because("SRedCertificado", "su certificado no es de confianza");
        break;
    case net::Failure::PlainLogin:
        if (r.cause == net::Cause::TlsNotOffered)
            text = MessageText(host, "SRedSinCifrarNoOfrecido",
                               "el servidor no ofrece una conexión cifrada, y el usuario y la contraseña no se "
                               "envían sin cifrar");
        else
            text = MessageText(host, "SRedSinCifrar",
                               "el usuario y la contraseña no se envían por una conexión sin cifrar");
        withDetail = false;
        break;
    case net::Failure::Server:
        text = MessageText(host, "SRedErrorServidor", "el servidor ha respondido con un error");
        break;
    case net::Failure::Redirect:
        text = MessageText(host, "SRedRedireccion",
                           "el servidor no ha respondido: remite a otra dirección (quizá una red que pide "
                           "identificarse antes)");
        break;
    case net::Failure::Transfer:
        if (r.cause == net::Cause::NoAnswer)
            text = MessageText(host, "SRedSinRespuesta", "el servidor no ha respondido a tiempo");
        else if (r.cause == net::Cause::TooSlow)
            text = MessageText(host, "SRedLenta", "la transferencia se ha detenido o iba demasiado lenta");
        else
            text = MessageText(host, "SRedCorte", "la conexión con el servidor se ha cortado");
        break;
    case net::Failure::TooLarge:
        text = MessageText(host, "SRedDemasiado", "el servidor ha enviado más datos de los esperados");
        withDetail = false;
        break;
    case net::Failure::LocalFile:
        text = MessageText(host, "SRedArchivoLocal", "no se ha podido escribir el archivo recibido");
        break;
    case net::Failure::Cancelled:
        text = MessageText(host, "SRedCancelado", "cancelado");
        withDetail = false;
        break;
    }
    // The detail is converted from UTF-8 to code page 1252 before it is joined to the message; an
    // empty detail leaves no empty brackets.
    if (withDetail && !r.detail.empty())
        text += " (" + Utf8ToCp1252(r.detail) + ")";
    return text;
}

// Each unit is kept until the count reaches ten of the next one, so small amounts do not lose too
// much to the whole-number division: 10239 gives "10239 bytes", 10240 gives "10 KB", and 10485760
// gives "10 MB". Fractions are cut off, not rounded.
std::string ByteCountText(int64_t bytes)
{
    constexpr int64_t kKB = 1024;
    if (bytes < 10 * kKB)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    if (bytes < 10 * kKB * kKB)
        return std::to_string(bytes / kKB) + " KB";
    return std::to_string(bytes / (kKB * kKB)) + " MB";
}

std::string TransferredText(Host& host, const net::Transferred& t)
{
    // A negative count is shown as "0 bytes".
    const std::string done = ByteCountText(std::max<int64_t>(t.done, 0));
    // Without a positive total there is nothing to compare with, so the amount done stands alone.
    // Otherwise 20480 of 51200 fills the default format as "20 KB de 50 KB".
    if (t.total <= 0)
        return done;
    return FormattedMessage(host, "SRedProgreso", "%s de %s", done.c_str(), ByteCountText(t.total).c_str());
}

} // namespace zw
