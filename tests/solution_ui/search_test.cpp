// The session search run from the session editor, answered offscreen.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/dbf_test_util.h"
#include "shell/qt_app.h"
#include "shell/ui/frames.h"
#include "solution/editing_fixture.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/buscar_sesion_form.h"
#include "solution/ui/editar_sesion_form.h"
#include "tables/copy_subject_lines.h"
#include "tables/data_frame_services.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"

using namespace zw;

namespace {

struct SearchWindowTest : zw::test::EditingTest {
    dbf::testing::TempDir dir;
    std::unique_ptr<DataMod> dm;
    int32_t mat = 0, len = 0, first = 0, block = 0;
    bool answered = false;

    void SetUp() override
    {
        zw::testing::QtApp();
        EditingTest::SetUp();
        dm = std::make_unique<DataMod>(dir.path());
        ASSERT_TRUE(RebuildWorkTables(*dm).ok());
        const int32_t g1 = b->Group("1A"), g2 = b->Group("1B");
        const int32_t ana = b->Teacher("ANA"), bea = b->Teacher("BEA");
        mat = b->Assignment("MAT", g1, ana, kNone);
        len = b->Assignment("LEN", g2, bea, kNone);
        b->Sessions(mat, "1", "1");
        b->Sessions(len, "3", "3");
        first = b->Single(mat);
        block = b->Block(len, 3);
        for (int k = 0; k < 3; ++k) {
            S(block + k).pieces = 3;
            S(block + k).block = 2;
        }
        DataFrameServices frame;
        ASSERT_TRUE(WriteAsigTable(m, *dm, frame).ok());
    }
    void TearDown() override
    {
        dm.reset();
        EditingTest::TearDown();
    }
    // Answers the search dialog, once it is up, with `fill` and OK (or
    // Cancel).
    void Answer(std::function<void(TFormBuscarSesion&)> fill, bool ok = true)
    {
        QTimer::singleShot(0, [this, fill, ok] {
            zw::testing::ActOnModal([&] {
                auto* d = qobject_cast<TFormBuscarSesion*>(QApplication::activeModalWidget());
                ASSERT_NE(d, nullptr);
                answered = true;
                fill(*d);
                QTest::mouseClick(ok ? d->BOK : d->BCancelar, Qt::LeftButton);
            });
        });
    }
};

TEST_F(SearchWindowTest, ASubjectFindsItsSessionAndTheEditorShowsTheNextOfItsRing)
{
    m.StoredSession = first;
    TFormEditarSesion1 f(*editor, *dm, {});
    f.show();
    Answer([](TFormBuscarSesion& d) { d.wwDBLookupComboDlgNomAsg->setEditText("LEN"); });
    QTest::mouseClick(f.BBuscaSesion, Qt::LeftButton);
    ASSERT_TRUE(answered);
    EXPECT_EQ(f.Editing().EditorSession, S(block).next);
    EXPECT_EQ(m.StoredSession, S(block).next);
    EXPECT_EQ(f.labNomAsg->text(), "LEN");
    EXPECT_EQ(f.DBGridAsig->model()->rowCount(), 1);
    EXPECT_EQ(f.Editing().GridColumns(), 3);
    EXPECT_TRUE(f.BDisgregar->isEnabled());
}

TEST_F(SearchWindowTest, CancelOrNoNamesLeaveTheEditorAsItWas)
{
    m.StoredSession = first;
    TFormEditarSesion1 f(*editor, *dm, {});
    f.show();
    f.wwDBLookupComboDlgProfesLib->setEditText("BEA");   // not applied by a cancelled search
    Answer([](TFormBuscarSesion& d) { d.wwDBLookupComboDlgNomAsg->setEditText("LEN"); }, false);
    QTest::mouseClick(f.BBuscaSesion, Qt::LeftButton);
    ASSERT_TRUE(answered);
    EXPECT_EQ(f.Editing().EditorSession, first);
    EXPECT_EQ(S(first).reassignedTeacher, kNone);

    answered = false;
    Answer([](TFormBuscarSesion& d) { d.EdSesion->setText("1"); });
    QTest::mouseClick(f.BBuscaSesion, Qt::LeftButton);
    ASSERT_TRUE(answered);
    EXPECT_EQ(f.Editing().EditorSession, first);
    EXPECT_EQ(f.labNomAsg->text(), "MAT");
    EXPECT_TRUE(host.messages.empty());
}

TEST(SessionSearchRegistration, TheDialogIsAmongTheMainWindowsDialogs)
{
    zw::testing::QtApp();
    Windows() = {};
    RegisterSolutionFrame();
    EXPECT_EQ(Windows().dialogs.count("TFormBuscarSesion"), 1u);
    Windows() = {};
}

} // namespace
