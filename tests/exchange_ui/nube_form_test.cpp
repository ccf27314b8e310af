// The online store's window over the real main window and loopback
// servers: a save that leaves the data set's own state alone, an open that
// replaces the data set only once the download was read, a delete, and
// downloads that fail and change nothing.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "exchange/network_settings.h"
#include "exchange/ui/nube_form.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/text.h"
#include "platform/files.h"
#include "platform/lock_elsewhere.h"
#include "exchange_window_fixture.h"
#include "platform/zip_archive.h"
#include "shell/message_boxes.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using dbf::testing::ReadAll;
using dbf::testing::WriteAll;

struct NubeWindow : test::ExchangeWindowTest {
    void SetUp() override
    {
        StartWithSmallSchool();
        ASSERT_FALSE(HasFatalFailure());
        StartServers(testing::WebAndFtp());
    }

    std::unique_ptr<TFormNube> Dialog(int tag)
    {
        auto* made = Windows().dialogs.at("TFormNube")(*main);
        std::unique_ptr<TFormNube> d(dynamic_cast<TFormNube*>(made));
        d->setProperty("Tag", tag);
        d->EdNombre->setEnabled(tag == 1);
        d->LoadList();
        return d;
    }

    // What must not change when an open fails.
    struct DataSetState {
        std::string file;
        int32_t modified = 0, teachers = 0, lastSession = 0;
        std::vector<Session> sessions;
        bool operator==(const DataSetState&) const = default;
    };
    DataSetState State() const
    {
        const Model& m = program->model;
        return {program->app.CurrentDataFile, m.DataModified, m.Teachers.Count, m.LastSession,
                std::vector<Session>(m.Sessions.begin(), m.Sessions.begin() + m.LastSession + 1)};
    }
};

TEST_F(NubeWindow, SaveListOpenAndDeleteThroughTheWindow)
{
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(main->Commands().IsEnabled("MSalvarhorarioenlanubeClick"));
    Model& m = program->model;
    const std::string ownFile = program->app.CurrentDataFile;
    m.DataModified = 1;

    {
        auto save = Dialog(1);
        EXPECT_EQ(save->SG->item(0, 1)->text(), "Horario");
        EXPECT_EQ(save->EdNombre->text(), "Centro");
        save->EdNombre->setText(QString::fromUtf8("Horario Ñandú 1ºA"));
        ASSERT_TRUE(save->BOK->isEnabled());
        testing::MessageBoxes boxes;
        save->BOKClick();
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
        EXPECT_EQ(save->result(), QDialog::Accepted);
        EXPECT_EQ(save->EdNombre->text(), "Horario Nandu 1-A");
    }
    ASSERT_TRUE(fs::exists(Server("horario_nandu_1-a.zip")));
    // A copy for the store: the data set keeps its file and its changes.
    EXPECT_EQ(program->app.CurrentDataFile, ownFile);
    EXPECT_EQ(m.DataModified, 1);

    {
        auto open = Dialog(2);
        ASSERT_EQ(open->SG->item(1, 1)->text(), "horario_nandu_1-a");
        EXPECT_EQ(open->SG->item(1, 0)->text(), "1");
        EXPECT_EQ(open->SG->item(2, 1)->text(), "");
        open->EdNombre->clear();
        EXPECT_FALSE(open->BOK->isEnabled());
        open->SG->setCurrentCell(1, 1);
        open->SGClick();
        EXPECT_EQ(open->EdNombre->text(), "horario_nandu_1-a");
        testing::MessageBoxes boxes;
        open->BOKClick();
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
        EXPECT_EQ(open->result(), QDialog::Accepted);
    }
    EXPECT_EQ(program->app.CurrentDataFile, Start() + "/nube/horario_nandu_1-a.dat");
    EXPECT_EQ(m.DataModified, 0);
    EXPECT_EQ(m.DataLoaded, 1);
    EXPECT_FALSE(fs::exists(Server("horario_nandu_1-a.zip")));
    EXPECT_TRUE(fs::exists(Start() + "/nube/horario_nandu_1-a.zip"));

    {
        auto save = Dialog(1);
        save->EdNombre->setText("otro");
        save->BOKClick();
    }
    ASSERT_TRUE(fs::exists(Server("otro.zip")));
    {
        auto remove = Dialog(2);
        ASSERT_EQ(remove->SG->item(1, 1)->text(), "otro");
        remove->SG->setCurrentCell(1, 1);
        remove->SGClick();
        testing::MessageBoxes yes(QMessageBox::Yes);
        remove->BBorrarClick();
        ASSERT_EQ(yes.texts.size(), 1u);
        EXPECT_EQ(yes.texts[0], "¿Esta usted seguro?.");
        EXPECT_FALSE(fs::exists(Server("otro.zip")));
        EXPECT_EQ(remove->SG->item(1, 1)->text(), "");
        EXPECT_EQ(remove->result(), 0);   // still open
    }
}

// A timetable opened from the store is read from its local copy, which a
// save to the store under the same name writes again: that write is this
// program's own, so that "Salvar" then asks nothing. Another program's
// save of the local copy is replaced only when the user says so: No keeps
// it, uploads nothing and leaves the window open; Yes replaces it.
TEST_F(NubeWindow, TheLocalCopyOpenedIsReplacedAsASaveReplacesIt)
{
    ASSERT_FALSE(HasFatalFailure());
    for (const int tag : {1, 2}) {
        auto d = Dialog(tag);
        d->EdNombre->setText("centro");
        testing::MessageBoxes boxes;
        d->BOKClick();
        ASSERT_EQ(d->result(), QDialog::Accepted) << (boxes.texts.empty() ? "" : boxes.texts.front());
    }
    const std::string local = Start() + "/nube/centro.dat";
    ASSERT_EQ(program->app.CurrentDataFile, local);
    CopyText(program->model.Teachers[0].names, "Profesora cambiada");
    program->model.DataModified = 1;
    {
        auto save = Dialog(1);
        ASSERT_EQ(save->EdNombre->text(), "centro");
        testing::MessageBoxes boxes(QMessageBox::No);
        save->BOKClick();
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
        EXPECT_EQ(save->result(), QDialog::Accepted);
    }
    {
        testing::MessageBoxes boxes(QMessageBox::No);
        EXPECT_TRUE(main->SaveCurrentDataFile());
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    }

    std::string theirs = ReadAll(local);
    theirs[theirs.size() / 2] ^= 1;
    ASSERT_TRUE(AtomicWriteFile(local, theirs));
    const std::string uploaded = ReadAll(Server("centro.zip"));
    {
        auto save = Dialog(1);
        testing::MessageBoxes boxes(QMessageBox::No);
        save->BOKClick();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_TRUE(boxes.texts[0].starts_with("Otro programa ha guardado el horario centro")) << boxes.texts[0];
        EXPECT_NE(save->result(), QDialog::Accepted);
    }
    EXPECT_EQ(ReadAll(local), theirs);
    EXPECT_EQ(ReadAll(Server("centro.zip")), uploaded);
    // What the server holds now is another's, so that the upload the Yes
    // makes is seen whatever the time (an archive made again within the
    // same two seconds holds the same bytes).
    std::string error;
    ASSERT_TRUE(zip::WriteArchive(Server("centro.zip"), {{"centro.dat", theirs}}, error)) << error;
    const std::string others = ReadAll(Server("centro.zip"));
    {
        auto save = Dialog(1);
        testing::MessageBoxes boxes(QMessageBox::Yes);
        save->BOKClick();
        EXPECT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(save->result(), QDialog::Accepted);
    }
    EXPECT_EQ(ReadAll(local), DataFileImage(program->model));
    EXPECT_NE(ReadAll(Server("centro.zip")), others);
}

// A save to the store while another program saves the timetable's local
// copy waits for it as the program's own saves wait: the main window's
// status line names the copy, and the windows paint while the wait lasts
// (a timer runs, and it is what lets the other program go); then the save
// goes through, saying nothing.
TEST_F(NubeWindow, ASaveWaitsForAnotherProgramOnTheLocalCopyPaintingTheWindows)
{
    ASSERT_FALSE(HasFatalFailure());
    {
        auto first = Dialog(1);
        first->EdNombre->setText("centro");
        testing::MessageBoxes boxes;
        first->BOKClick();
        ASSERT_EQ(first->result(), QDialog::Accepted) << (boxes.texts.empty() ? "" : boxes.texts.front());
    }
    const std::string local = Start() + "/nube/centro.dat";
    CopyText(program->model.Teachers[0].names, "Profesora cambiada");
    zw::testing::LockHeldElsewhere other(local);
    ASSERT_TRUE(other.Held());
    bool released = false;
    QString shown;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (released || !InLockWait())
            return;
        released = true;
        shown = main->StatusLine->currentMessage();
        EXPECT_TRUE(other.Release());
    });
    timer.start();

    auto save = Dialog(1);
    save->EdNombre->setText("centro");
    testing::MessageBoxes boxes;
    save->BOKClick();
    EXPECT_TRUE(released) << "the windows did not paint during the wait";
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    EXPECT_EQ(save->result(), QDialog::Accepted);
    EXPECT_EQ(shown.toStdString(), "Esperando a que otro programa termine de guardar el horario centro . . .");
    EXPECT_TRUE(ReadAll(local) == DataFileImage(program->model)) << "the local copy was not written";
}

TEST_F(NubeWindow, AFailedOpenKeepsTheDataSetAndTheStoredArchive)
{
    ASSERT_FALSE(HasFatalFailure());
    program->model.DataModified = 1;
    const DataSetState before = State();
    const std::string data = test::SmallSchool().Bytes();
    std::string error;
    // Cut short by the server; and one whose header is fine but whose body
    // the reader refuses.
    ASSERT_TRUE(zip::WriteArchive(Server("corte.zip"), {{"corte.dat", data}, {"corte.CFG", std::string(60000, 'c')}}, error));
    ASSERT_TRUE(zip::WriteArchive(Server("roto.zip"), {{"roto.dat", data.substr(0, data.size() / 2)}}, error));
    const std::string corte = ReadAll(Server("corte.zip"));
    const std::string roto = ReadAll(Server("roto.zip"));

    for (const char* name : {"corte", "roto"}) {
        auto open = Dialog(2);
        open->EdNombre->setText(name);
        testing::MessageBoxes boxes;
        open->BOKClick();
        ASSERT_EQ(boxes.texts.size(), 1u) << name;
        if (std::string(name) == "corte") {
            EXPECT_NE(boxes.texts[0].find("No se ha podido descargar el horario de la nube"), std::string::npos)
                << boxes.texts[0];
        }
        EXPECT_NE(open->result(), QDialog::Accepted);
        EXPECT_TRUE(State() == before) << name;
    }
    EXPECT_EQ(ReadAll(Server("corte.zip")), corte);
    EXPECT_EQ(ReadAll(Server("roto.zip")), roto);
    for (const std::string& r : servers.HttpRequests())
        EXPECT_EQ(r.find("baja.php"), std::string::npos) << r;
}

// A server that trickles the archive (4 bytes a second): while the open
// lives, the bar says how many bytes came of how many, so that it is seen
// to move, and Cancel, the only control that works meanwhile, stops it; left
// alone, the open ends once the download has crawled for the stall time
// and says so. The data set and the stored archive stay as they were.
TEST_F(NubeWindow, ATricklingOpenShowsItsBytesAndEndsWhenItCrawlsOrOnCancel)
{
    ASSERT_FALSE(HasFatalFailure());
    servers.Stop();
    testing::LoopbackOptions o = testing::WebAndFtp();
    o.ftpTrickle = 4;
    StartServers(o);
    ASSERT_FALSE(HasFatalFailure());
    program->model.DataModified = 1;
    const DataSetState before = State();
    std::string error;
    ASSERT_TRUE(zip::WriteArchive(Server("lento.zip"), {{"lento.dat", std::string(28 * 1024, 'x')}}, error));
    const std::string archive = ReadAll(Server("lento.zip"));
    const std::string ini = ReadAll(Start() + "/Zentawin.ini");
    const auto stallTime = [&](const std::string& seconds) {
        std::string text = ini;
        const size_t at = text.find("EsperaDatos=5\n");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 14, "EsperaDatos=" + seconds + "\n");
        ASSERT_TRUE(AtomicWriteFile(Start() + "/Zentawin.ini", text));
    };
    // "<n> bytes de <size>" with n > 0: bytes have come and the bar says so.
    const QString ofTotal = QString::fromStdString(" de " + ByteCountText(static_cast<int64_t>(archive.size())));
    const auto showsBytes = [&](const QProgressBar& bar) {
        return !bar.isHidden() && bar.isTextVisible() && bar.text().endsWith(ofTotal)
               && bar.text().left(bar.text().indexOf(' ')).toLongLong() > 0;
    };

    // Only Cancel ends this open: the stall time is longer than the test's.
    stallTime("3600");
    {
        auto open = Dialog(2);
        open->EdNombre->setText("lento");
        struct Seen {
            QString bar;
            bool cancel = false, ok = true, name = true;
        } seen;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, open.get(), [&] {
            if (!seen.bar.isEmpty() || !showsBytes(*open->PBProgreso))
                return;
            seen.bar = open->PBProgreso->text();
            seen.cancel = open->BCancel->isEnabled();
            seen.ok = open->BOK->isEnabled();
            seen.name = open->EdNombre->isEnabled() || open->SG->isEnabled() || open->BBorrar->isEnabled();
            open->BCancel->click();
        });
        press.start(50);
        testing::MessageBoxes boxes;
        open->BOKClick();
        press.stop();
        EXPECT_FALSE(seen.bar.isEmpty());
        EXPECT_TRUE(seen.cancel);
        EXPECT_FALSE(seen.ok);
        EXPECT_FALSE(seen.name);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("No se ha podido descargar el horario de la nube: cancelado"), std::string::npos)
            << boxes.texts[0];
        EXPECT_NE(open->result(), QDialog::Accepted);
        EXPECT_TRUE(open->PBProgreso->isHidden());
        EXPECT_TRUE(open->BOK->isEnabled());
        EXPECT_TRUE(State() == before);
    }

    // The same open with a stall time of 2 seconds, nobody pressing. Once
    // bytes had come, the message says the transfer crawled.
    stallTime("2");
    {
        auto open = Dialog(2);
        open->EdNombre->setText("lento");
        bool bytesShown = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, open.get(),
                         [&] { bytesShown = bytesShown || showsBytes(*open->PBProgreso); });
        look.start(20);
        testing::MessageBoxes boxes;
        open->BOKClick();
        look.stop();
        ASSERT_EQ(boxes.texts.size(), 1u);
        const std::string crawled = "la transferencia se ha detenido o iba demasiado lenta";
        if (bytesShown) {
            EXPECT_NE(boxes.texts[0].find(crawled), std::string::npos) << boxes.texts[0];
        } else {
            EXPECT_TRUE(boxes.texts[0].find(crawled) != std::string::npos
                        || boxes.texts[0].find("el servidor no ha respondido a tiempo") != std::string::npos)
                << boxes.texts[0];
        }
        EXPECT_NE(open->result(), QDialog::Accepted);
        EXPECT_TRUE(State() == before);
    }
    EXPECT_EQ(ReadAll(Server("lento.zip")), archive);
    for (const std::string& r : servers.HttpRequests())
        EXPECT_EQ(r.find("baja.php"), std::string::npos) << r;
}

// A store of 20 timetables: OK says so ("El número máximo de archivos es
// 20.", also as the caption) and stays hidden, nothing is sent; with 19 the
// save goes. After "Borrar archivo" the name box no longer holds the
// deleted timetable, so OK and "Borrar archivo" cannot ask for it.
TEST_F(NubeWindow, AFullStoreSaysSoAndTheNameFollowsTheList)
{
    ASSERT_FALSE(HasFatalFailure());
    for (const int stored : {20, 19}) {
        SCOPED_TRACE(stored);
        std::string reply = "LISTA_NUBE";
        for (int i = 1; i <= stored; ++i)
            reply += "2016-05-04 10:20:30 --- /nube/77/h" + std::to_string(i) + ".zip<br />";
        WriteAll(servers.Log() + "/lista.txt", reply);
        auto save = Dialog(1);
        save->EdNombre->setText("nuevo");
        ASSERT_TRUE(save->BOK->isEnabled());
        testing::MessageBoxes boxes;
        save->BOKClick();
        if (stored == 20) {
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0], "El número máximo de archivos es 20.");
            EXPECT_EQ(save->windowTitle(), "El número máximo de archivos es 20.");
            EXPECT_TRUE(save->BOK->isHidden());
            EXPECT_NE(save->result(), QDialog::Accepted);
            EXPECT_FALSE(fs::exists(Server("nuevo.zip")));
        } else {
            EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
            EXPECT_EQ(save->result(), QDialog::Accepted);
            EXPECT_TRUE(fs::exists(Server("nuevo.zip")));
        }
    }
    fs::remove(servers.Log() + "/lista.txt");

    for (const int tag : {2, 1}) {
        SCOPED_TRACE(tag);
        std::string error;
        ASSERT_TRUE(zip::WriteArchive(Server("borrame.zip"), {{"borrame.dat", "x"}}, error));
        auto d = Dialog(tag);
        if (tag == 2) {
            EXPECT_EQ(d->EdNombre->text(), "");   // "Centro" is not in the store
            EXPECT_FALSE(d->BOK->isEnabled());
        }
        int row = 0;
        for (int r = 1; r <= 20; ++r) {
            if (d->SG->item(r, 1)->text() == "borrame")
                row = r;
        }
        ASSERT_GT(row, 0);
        d->SG->setCurrentCell(row, 1);
        d->SGClick();
        ASSERT_TRUE(d->BBorrar->isEnabled());
        testing::MessageBoxes yes(QMessageBox::Yes);
        d->BBorrarClick();
        EXPECT_FALSE(fs::exists(Server("borrame.zip")));
        EXPECT_EQ(d->EdNombre->text(), "");
        EXPECT_FALSE(d->BOK->isEnabled());
        EXPECT_FALSE(d->BBorrar->isEnabled());
    }
}

// A store on a server that will neither delete, rename over nor store over
// a file: every save through the window succeeds; the old copy the server
// begins to keep is named after the save that leaves it, the copies that
// pile up after the save where they begin to, each once; a delete names
// what it leaves there.
struct NubeWindowOnAServerThatKeepsEverything : NubeWindow {
    void SetUp() override
    {
        StartWithSmallSchool();
        ASSERT_FALSE(HasFatalFailure());
        StartServers(testing::WebAndFtpKeepingEverything());
    }
};

TEST_F(NubeWindowOnAServerThatKeepsEverything, TheOldCopiesAreNamedOnce)
{
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> told;
    {
        testing::MessageBoxes boxes;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            auto save = Dialog(1);
            save->EdNombre->setText("h");
            save->BOKClick();
            EXPECT_EQ(save->result(), QDialog::Accepted);
            ASSERT_EQ(boxes.texts.size(), static_cast<size_t>(std::min(i, 2))) << ::testing::PrintToString(boxes.texts);
        }
        EXPECT_EQ(boxes.titles[1], "Atención");
        EXPECT_EQ(boxes.icons[1], QMessageBox::Warning);
        told = boxes.texts;
    }
    // The copies the server kept then, by name: the first one after the
    // second save, all of them but the one the last save left after the
    // third.
    const auto copies = [&] {
        std::vector<std::string> names;
        for (const auto& f : fs::directory_iterator(servers.Root())) {
            if (f.path().filename().string().starts_with("h.zip~zentawin-"))
                names.push_back(f.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_EQ(copies().size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(told[0].find(copies()[k]) != std::string::npos, k < 1) << copies()[k] << ": " << told[0];
        EXPECT_EQ(told[1].find(copies()[k]) != std::string::npos, k < 2) << copies()[k] << ": " << told[1];
    }

    // Deleted: every copy it leaves is named.
    auto remove = Dialog(2);
    remove->SG->setCurrentCell(1, 1);
    remove->SGClick();
    testing::MessageBoxes yes(QMessageBox::Yes);
    remove->BBorrarClick();
    ASSERT_EQ(yes.texts.size(), 2u) << ::testing::PrintToString(yes.texts);
    EXPECT_FALSE(fs::exists(Server("h.zip")));
    for (const std::string& copy : copies())
        EXPECT_NE(yes.texts[1].find(copy), std::string::npos) << copy << ": " << yes.texts[1];
    EXPECT_EQ(yes.icons[1], QMessageBox::Warning);
}

TEST_F(NubeWindow, AStoreThatIsNotConfiguredSaysSo)
{
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(AtomicWriteFile(Start() + "/Zentawin.ini", "[Nube]\nServidor=127.0.0.1\n"));
    testing::MessageBoxes boxes;
    auto d = Dialog(1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "El servicio no está configurado: falta «Usuario HTTP» en la página «Horarios en la nube» "
                              "de la configuración de red (menú Utilidades, «Configuración de red...»).");
    EXPECT_TRUE(d->BOK->isHidden());
    EXPECT_TRUE(d->BBorrar->isHidden());
    EXPECT_TRUE(servers.HttpRequests().empty());
}

} // namespace
} // namespace zw
