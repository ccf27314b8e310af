#pragma once

// The real main window over a scratch start folder with the small school
// read, the exchange windows registered, and loopback servers whose
// addresses Zentawin.ini names.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "exchange/loopback_settings.h"
#include "exchange/ui/exchange_ui.h"
#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "net/loopback.h"
#include "platform/files.h"
#include "shell/window_fixture.h"

namespace zw::test {

struct ExchangeWindowTest : WindowFixture {
    testing::LoopbackServers servers;

    std::string Start() const { return dir.File("start"); }

    // The window over the small school, read from Centro.DAT; `edit`
    // changes the model before the data frame writes it into the working
    // tables.
    void StartWithSmallSchool(const std::function<void(Model&)>& edit = {})
    {
        std::filesystem::create_directories(Start());
        MakeWindow(Start(), RegisterExchangeWindows);
        if (HasFatalFailure())
            return;
        main->CreateHiddenDataFrame();
        const std::string path = Start() + "/Centro.DAT";
        ASSERT_TRUE(AtomicWriteFile(path, test::SmallSchool().Bytes()));
        ASSERT_EQ(Leer(program->model, path), 1);
        if (edit)
            edit(program->model);
        main->ShowDataFrame(0);
    }

    // Starts the servers and writes their addresses into Zentawin.ini: the
    // store's and the attendance product's FTP on the one FTP server.
    void StartServers(const testing::LoopbackOptions& o)
    {
        std::string error;
        ASSERT_TRUE(servers.Start(dir.File("server"), dir.File("log"), o, error)) << error;
        const std::string ftp = std::to_string(servers.ftpPort);
        const std::string ini = "[Nube]\nServidor=127.0.0.1\nHTTPS=" + std::string(servers.Cert().empty() ? "0" : "1")
                                + "\nPuertoHTTP=" + std::to_string(servers.httpPort)
                                + "\nUsuarioHTTP=web\nPasswordHTTP=clave web\nPuertoFTP=" + ftp
                                + "\nUsuarioFTP=tienda\nPasswordFTP=secreto-ftp\n[PSoft16]\nIdCentro=77\n"
                                + "[ZentaControl]\nIdCentroZC=77\nServidorFTP=127.0.0.1\nPuertoFTP=" + ftp
                                + "\nUsuarioFTP=tienda\nPasswordFTP=secreto-ftp\nClaveInicial=54321\n"
                                + "[Email]\nPuertoSMTP=" + std::to_string(servers.smtpPort)
                                + "\n[Red]\nEsperaConexion=5\nEsperaDatos=5\nCertificadosCA=" + servers.Cert() + "\n";
        ASSERT_TRUE(AtomicWriteFile(Start() + "/Zentawin.ini", ini));
    }

    std::string Server(const std::string& name) const { return servers.Root() + "/" + name; }
};

} // namespace zw::test
