// The store, the attendance export and the e-mail read what the data frame
// has not yet posted: a cell still in its editor, a comment typed on its
// page, a teacher's name or address typed into the teacher panel. Each
// command commits the frame before its dialog reads the data set.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <map>

#include "dataentry/table_rows.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/record_panel.h"
#include "dataentry_ui/data_page.h"
#include "exchange/ui/enviar_email_form.h"
#include "exchange/ui/exportar_zentacontrol_form.h"
#include "exchange/ui/nube_form.h"
#include "dataentry_ui/grid_cells.h"
#include "exchange/ui/teacher_list.h"
#include "generation/run.h"
#include "exchange_window_fixture.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/zip_archive.h"
#include "shell/message_boxes.h"
#include "shell/ui/file_commands.h"
#include "shell/window_waits.h"

namespace zw {
namespace {

struct PendingEdits : test::ExchangeWindowTest {
    TMarcoDatos* frame = nullptr;

    void SetUp() override
    {
        StartWithSmallSchool({}, [] {
            RegisterExchangeWindows();
            RegisterDataFrame();
        });
        ASSERT_FALSE(HasFatalFailure());
        zw::testing::FitOnScreen(*main, {1200, 800});
        main->show();
        QApplication::processEvents();
        frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
        ASSERT_NE(frame, nullptr);
        StartServers(testing::WebAndFtp());
        ASSERT_FALSE(HasFatalFailure());
        std::filesystem::create_directories(servers.Root() + "/html");
    }

    // The dialog that the command makes, handed to `use` once it shows; it
    // is closed after that unless `use` ended it.
    template <typename Dialog>
    void OnDialog(const std::string& name, std::function<void(Dialog&)> use)
    {
        auto maker = Windows().dialogs.at(name);
        Windows().dialogs[name] = [maker, use](TMainForm& m) -> QDialog* {
            QDialog* made = maker(m);
            auto* d = dynamic_cast<Dialog*>(made);
            QTimer::singleShot(0, made, [d, use] {
                use(*d);
                if (d->isVisible())
                    d->done(QDialog::Rejected);
            });
            return made;
        };
    }

    // Runs the save command into the store as `name`; the data file stored.
    // The messages shown go to `said` when given; none may show otherwise.
    std::string SaveToStore(const std::string& name, std::vector<std::string>* said = nullptr)
    {
        OnDialog<TFormNube>("TFormNube", [name](TFormNube& d) {
            d.LoadList();
            d.EdNombre->setText(QString::fromStdString(name));
            d.BOKClick();
        });
        testing::MessageBoxes boxes;
        EXPECT_TRUE(main->Commands().Run("MSalvarhorarioenlanubeClick"));
        if (said)
            *said = boxes.texts;
        else
            EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
        std::vector<zip::Member> members;
        EXPECT_TRUE(zip::ReadExpectedMembers(Server(name + ".zip"), {name + ".dat"}, MaxDataFileSize(), members).ok());
        return members.empty() ? std::string() : members[0].bytes;
    }

    void TypeWithoutLeaving(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
        edit->setModified(true);
    }
};

TEST_F(PendingEdits, TheStoreSavesACellInItsEditor)
{
    ASSERT_FALSE(HasFatalFailure());
    const Model& m = program->model;
    ASSERT_NE(m.SubjectAssignments[0].NALUM, 17);
    test::ShowDataPage(*frame, DataPage::Asig);
    const int row = test::RowOf(frame->DBGridAsig, 0);
    ASSERT_GE(row, 0);
    // The small school's session list "1 1" does not pass the column's mask
    // (no row of it could be posted): it is typed as "11" first.
    ASSERT_NE(test::EditCell(frame->DBGridAsig, row, "SESI", "11"), nullptr);
    ASSERT_NE(test::EditCell(frame->DBGridAsig, row, "NALUM", "17"), nullptr);
    const std::string stored = SaveToStore("celda");
    Model back;
    ASSERT_EQ(AllocateModel(back), 1);
    ASSERT_EQ(ReadDataFileBytes(back, stored, "celda.dat"), 1);
    EXPECT_EQ(back.SubjectAssignments[0].NALUM, 17);
    EXPECT_EQ(TextOf(back.SubjectAssignments[0].SESI), "11");
}

// A line's teacher still in its editor: the archive's sessions follow the
// line, as they do once the timetable is shown, so that the archive reads
// back as it was stored (the example school, whose data pass the checks).
TEST_F(PendingEdits, TheStoreSavesSessionsThatFollowALineStillInItsEditor)
{
    ASSERT_FALSE(HasFatalFailure());
    const std::string school = Start() + "/ejemplo.dat";
    std::filesystem::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.dat", school);
    std::filesystem::copy_file(ZW_SOURCE_DIR "/data/example/ejemplo.CFG", Start() + "/ejemplo.CFG");
    ASSERT_TRUE(ReadDataFileInPlace(*main, school));
    program->run.FixedSeed = 1;
    ASSERT_EQ(GenerateUnattended(program->model, 1), 1);
    main->ShowDataFrame(0);
    frame = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
    ASSERT_NE(frame, nullptr);
    const Model& m = program->model;
    auto teachersOfLine = [](const Model& model, int32_t line) {
        std::vector<int32_t> teachers;
        for (int32_t i = 0; i <= model.LastSession; ++i)
            if (model.Sessions[static_cast<size_t>(i)].assignment == line)
                teachers.push_back(model.Sessions[static_cast<size_t>(i)].teacher);
        return teachers;
    };
    test::ShowDataPage(*frame, DataPage::Asig);
    const int32_t line = test::CellText(frame->DBGridAsig, 0, "ID").toInt();
    const size_t sessions = teachersOfLine(m, line).size();
    ASSERT_GT(sessions, 0u);
    const int32_t other = m.SubjectAssignments[static_cast<size_t>(line)].teacher == 0 ? 1 : 0;
    QLineEdit* editor = test::EditCell(frame->DBGridAsig, 0, "PROF", "");
    ASSERT_NE(editor, nullptr);
    editor->insert(QString::fromStdString(Cp1252ToUtf8(TextOf(m.Teachers[static_cast<size_t>(other)].ABREV))));
    // The new teacher's own sessions may push some of the line's out of
    // their places, which the user hears of as when the timetable is shown.
    std::vector<std::string> said;
    const std::string stored = SaveToStore("linea", &said);
    for (const std::string& text : said)
        EXPECT_NE(text.find("Se han quitado algunas sesiones"), std::string::npos) << text;
    Model back;
    ASSERT_EQ(AllocateModel(back), 1);
    ASSERT_EQ(ReadDataFileBytes(back, stored, "linea.dat"), 1);
    EXPECT_EQ(back.SubjectAssignments[static_cast<size_t>(line)].teacher, other);
    EXPECT_EQ(teachersOfLine(back, line), std::vector<int32_t>(sessions, other));
}

TEST_F(PendingEdits, TheStoreSavesACommentTyped)
{
    ASSERT_FALSE(HasFatalFailure());
    test::ShowDataPage(*frame, DataPage::Coment);
    frame->MemoComent->setFocus();
    frame->MemoComent->setPlainText(QString::fromUtf8("Comentario sin salir de la página"));
    const std::string stored = SaveToStore("comentario");
    Model back;
    ASSERT_EQ(AllocateModel(back), 1);
    ASSERT_EQ(ReadDataFileBytes(back, stored, "comentario.dat"), 1);
    EXPECT_EQ(Cp1252ToUtf8(std::string(TextOf(back.DataComment))), "Comentario sin salir de la página");
}

TEST_F(PendingEdits, TheAttendanceExportReadsANameAndTheEmailAnAddressStillBeingTyped)
{
    ASSERT_FALSE(HasFatalFailure());
    test::ShowDataPage(*frame, DataPage::Profes);
    std::map<std::string, TeacherRow> seen;
    const auto record = [&seen](const std::string& dialog, const std::vector<TeacherRow>& rows) {
        for (const TeacherRow& r : rows)
            if (r.ABREV == "PER")
                seen[dialog] = r;
    };
    OnDialog<TFormExportarZentaControl>("TFormExportarZentaControl", [&](TFormExportarZentaControl& d) {
        record("zc", d.Teachers().Rows());
    });
    OnDialog<TFormEnviarEmail>("TFormEnviarEmail",
                               [&](TFormEnviarEmail& d) { record("email", d.Teachers().Rows()); });

    ASSERT_TRUE(test::GoToValue(program->dm.TablaProf, "ABREV", "PER"));
    TypeWithoutLeaving(frame->wwDBEditNomProf, "Ana Nueva");
    ASSERT_TRUE(main->Commands().Run("MExportaraZentaControlClick"));
    EXPECT_EQ(seen["zc"].NOMBRE, "Ana Nueva");

    // One field is typed into at a time (leaving a field stores it): the
    // address still being typed goes with the e-mail.
    TypeWithoutLeaving(frame->wwDBEditemailProf, "ana@centro.es");
    ASSERT_TRUE(main->Commands().Run("MEnviarEmailClick"));
    EXPECT_EQ(seen["email"].NOMBRE, "Ana Nueva");
    EXPECT_EQ(seen["email"].EMAIL, "ana@centro.es");
}

} // namespace
} // namespace zw
