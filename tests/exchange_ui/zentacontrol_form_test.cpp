// The attendance export's window over the real main window and loopback
// servers: the marks, the XML on the server and the closing account.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <filesystem>

#include "exchange/ui/exportar_zentacontrol_form.h"
#include "exchange/ui/teacher_list.h"
#include "exchange_window_fixture.h"
#include "shell/message_boxes.h"

namespace zw {
namespace {

using dbf::testing::ReadAll;

struct ZentaControlWindow : test::ExchangeWindowTest {
    void SetUp() override
    {
        StartWithSmallSchool();
        ASSERT_FALSE(HasFatalFailure());
        StartServers(testing::WebAndFtp());
        ASSERT_FALSE(HasFatalFailure());
        std::filesystem::create_directories(servers.Root() + "/html");
    }
};

TEST_F(ZentaControlWindow, TheMarkedTeachersAndTheSessionsReachTheServer)
{
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(main->Commands().IsEnabled("MExportaraZentaControlClick"));
    std::unique_ptr<TFormExportarZentaControl> d(
        dynamic_cast<TFormExportarZentaControl*>(Windows().dialogs.at("TFormExportarZentaControl")(*main)));
    d->show();
    TeacherListModel& teachers = d->Teachers();
    ASSERT_EQ(teachers.rowCount(), 2);
    EXPECT_EQ(teachers.data(teachers.index(1, TeacherListModel::ABREV)).toString(), "LOP");
    // One click on LOP's mark unmarks him.
    const QRect cell = d->gridProfes->visualRect(teachers.index(1, TeacherListModel::Check));
    QTest::mouseClick(d->gridProfes->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(teachers.data(teachers.index(1, TeacherListModel::Check), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(teachers.data(teachers.index(0, TeacherListModel::Check), Qt::CheckStateRole).toInt(), Qt::Checked);
    d->EdCurso->setText("2016&borrar=si");

    testing::MessageBoxes boxes;
    d->BExportarClick();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Se han enviado 1 profesores.\nSe han modificado 12 sesiones");
    EXPECT_EQ(d->result(), QDialog::Accepted);

    const std::string xml = ReadAll(servers.Root() + "/html/fiexport77.xml");
    EXPECT_EQ(xml, ReadAll(Start() + "/fiexport77.xml"));
    EXPECT_NE(xml.find("<profe><idprof>PER</idprof><nombre>Ana Perez</nombre><clave>54321</clave>"
                       "<ndias>5</ndias><nhoras>6</nhoras><curso>2016&amp;borrar=si</curso>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("<idprof>LOP</idprof><nombre>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<sesion><idprof>PER</idprof>"), std::string::npos) << xml;
    const std::vector<std::string> requests = servers.HttpRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().find("\"curso\": [\"2016&borrar=si\"], \"borrar\": [\"no\"]"), std::string::npos)
        << requests.back();
}

// On a server that will neither delete, rename over nor store over a file,
// every export succeeds; the old copy of the file (with the initial
// password) the server begins to keep at the second, and the copies that
// begin to pile up at the third, are named once each, after its account.
struct ZentaControlWindowOnAServerThatKeepsEverything : test::ExchangeWindowTest {
    void SetUp() override
    {
        StartWithSmallSchool();
        ASSERT_FALSE(HasFatalFailure());
        StartServers(testing::WebAndFtpKeepingEverything());
        ASSERT_FALSE(HasFatalFailure());
        std::filesystem::create_directories(servers.Root() + "/html");
    }
};

TEST_F(ZentaControlWindowOnAServerThatKeepsEverything, TheOldCopiesAreNamedOnce)
{
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<TFormExportarZentaControl> d(
            dynamic_cast<TFormExportarZentaControl*>(Windows().dialogs.at("TFormExportarZentaControl")(*main)));
        d->show();
        d->EdCurso->setText(QString::number(2016 + i));
        testing::MessageBoxes boxes;
        d->BExportarClick();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        // Told as the server begins to keep a copy, and as they begin to
        // pile up.
        ASSERT_EQ(boxes.texts.size(), i == 1 || i == 2 ? 2u : 1u) << ::testing::PrintToString(boxes.texts);
        EXPECT_EQ(boxes.texts[0].rfind("Se han enviado", 0), 0u) << boxes.texts[0];
        if (i == 1 || i == 2) {
            EXPECT_EQ(boxes.titles[1], "Atención");
            EXPECT_EQ(boxes.icons[1], QMessageBox::Warning);
            size_t named = 0;
            for (const auto& f : std::filesystem::directory_iterator(servers.Root() + "/html")) {
                const std::string name = f.path().filename().string();
                if (name.starts_with("fiexport77.xml~zentawin-")) {
                    EXPECT_NE(boxes.texts[1].find(name), std::string::npos) << name << ": " << boxes.texts[1];
                    ++named;
                }
            }
            EXPECT_EQ(named, static_cast<size_t>(i));
        }
    }
}

} // namespace
} // namespace zw
