#pragma once

// The loopback web and FTP servers as the exchange tests start them, and
// the network settings that name them.

#include "exchange/network_settings.h"
#include "net/loopback.h"

namespace zw::testing {

// FTP (offering AUTH TLS) and the web scripts over HTTPS, which ask for a
// login.
inline LoopbackOptions WebAndFtp()
{
    LoopbackOptions o;
    o.tls = true;
    o.ftp = true;
    o.http = true;
    o.httpUser = "web";
    o.httpPassword = "clave web";
    return o;
}

// The same on an FTP server that will neither delete, rename over nor store
// over a file: every old copy an upload makes stays there.
inline LoopbackOptions WebAndFtpKeepingEverything()
{
    LoopbackOptions o = WebAndFtp();
    o.ftpNoReplace = true;
    o.ftpNoOverwrite = true;
    o.ftpPerm = "elrafmwMT";   // no "d": nothing is deleted
    return o;
}

// Settings for the servers of WebAndFtp(): the store's and the attendance
// product's FTP on the one loopback FTP server.
inline NetworkSettings LoopbackSettings(const LoopbackServers& servers)
{
    NetworkSettings s;
    s.webHost = "127.0.0.1";
    s.httpPort = servers.httpPort;
    s.https = true;
    s.caFile = servers.Cert();
    s.httpUser = "web";
    s.httpPassword = "clave web";
    s.ftpPort = servers.ftpPort;
    s.ftpUser = "tienda";
    s.ftpPassword = "secreto-ftp";
    s.centreId = "77";
    s.attendanceCode = "77";
    s.attendanceFtpHost = "127.0.0.1";
    s.attendanceFtpPort = servers.ftpPort;
    s.attendanceFtpUser = "tienda";
    s.attendanceFtpPassword = "secreto-ftp";
    s.initialPassword = "12345";
    s.connectSeconds = s.stallSeconds = 5;
    return s;
}

} // namespace zw::testing
