#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRadioButton>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

#include "model/host.h"
#include "platform/dbf_test_util.h"
#include "printing/page_texts.h"
#include "printing/ui/form_conf_imp.h"
#include "printing/ui/list_print.h"
#include "shell/program.h"
#include "shell/qt_app.h"
#include "tables/data_module.h"
#include "tables/incidences_table.h"
#include "tables/rebuild.h"

namespace zw {
namespace {

// Runs `act` on the paper dialog once it is shown modally.
void OnPaperDialog(std::function<void(TFormConfImp*)> act)
{
    testing::OnNextModalOf<TFormConfImp>([act](TFormConfImp* d) {
        EXPECT_EQ(CurrentConfImpForm(), d);
        act(d);
    });
}

using test::PageTexts;

bool Holds(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

struct ListPrintTest : ::testing::Test {
    dbf::testing::TempDir dir;
    std::unique_ptr<Program> program;

    void SetUp() override
    {
        testing::QtApp();
        program = std::make_unique<Program>(dir.path());
        ASSERT_EQ(AllocateModel(program->model), 1);
        ASSERT_TRUE(RebuildWorkTables(program->dm));
    }
    ListPrintContext Context()
    {
        ListPrintContext ctx(program->model, program->dm, Host::Null());
        ctx.startFolder = dir.path();
        ctx.centreName = "IES Ejemplo";
        ctx.screenFont = MakeFont("Arial", 8);
        return ctx;
    }
    void AddRoom(const char* abrev, const char* name, const char* building)
    {
        dbf::Cursor& rooms = program->dm.TablaAula;
        if (!rooms.Active()) {
            ASSERT_TRUE(rooms.Open());
        }
        ASSERT_TRUE(rooms.Append());
        rooms.FieldByName("ABREV").SetAsString(abrev);
        rooms.FieldByName("NOMBRE").SetAsString(name);
        rooms.FieldByName("EDIFICIO").SetAsString(building);
        ASSERT_TRUE(rooms.Post());
    }
};

TEST_F(ListPrintTest, ThePaperDialogStartsOnA4UprightAndCancelPreviewsNothing)
{
    // A3 on its side chosen and confirmed.
    OnPaperDialog([](TFormConfImp* d) {
        EXPECT_TRUE(d->RBA4->isChecked());
        EXPECT_TRUE(d->RBVertical->isChecked());
        d->RBA3->setChecked(true);
        d->RBHorizontal->setChecked(true);
        d->BOK->click();
    });
    const std::optional<ListPaper> chosen = RunConfImp(nullptr, nullptr);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (ListPaper{1, 1}));
    EXPECT_EQ(CurrentConfImpForm(), nullptr);

    // The next list starts again on A4 upright; Cancel makes no report.
    ListPrintContext ctx = Context();
    ctx.choosePaper = [] {
        std::optional<ListPaper> paper;
        OnPaperDialog([&](TFormConfImp* d) {
            paper = d->Paper();
            d->BitBtn1->click();
        });
        std::optional<ListPaper> result = RunConfImp(nullptr, nullptr);
        EXPECT_EQ(paper, (ListPaper{0, 0}));
        return result;
    };
    bool made = false, shown = false;
    ctx.preview = [&](const report::Report&) { shown = true; };
    EXPECT_FALSE(RunListForm(ctx, [&](const ListPaper&) {
        made = true;
        return std::unique_ptr<report::Report>();
    }));
    EXPECT_FALSE(made);
    EXPECT_FALSE(shown);
}

TEST_F(ListPrintTest, ARoomsListOnA3LandscapeHoldsItsHeadingAndColumns)
{
    AddRoom("LAB", "Laboratorio", "B");
    AddRoom("AU1", "Aula uno", "");
    ListPrintContext ctx = Context();
    ctx.choosePaper = [] { return ListPaper{1, 1}; };
    std::unique_ptr<report::Report> shown;
    ListPaper used;
    ctx.preview = [&](const report::Report&) {};
    ASSERT_TRUE(RunListForm(ctx, [&](const ListPaper& paper) {
        used = paper;
        shown = MakeFormListas(ctx, DataListKind::Rooms, program->dm.TablaAula, {}, paper);
        return std::unique_ptr<report::Report>();
    }));
    ASSERT_TRUE(shown);
    EXPECT_EQ(used, (ListPaper{1, 1}));
    EXPECT_DOUBLE_EQ(shown->Setup().widthMm, 420);
    EXPECT_DOUBLE_EQ(shown->Setup().heightMm, 297);
    EXPECT_DOUBLE_EQ(shown->Setup().marginLeftMm, 10);
    ASSERT_EQ(shown->PageCount(), 1);
    const std::vector<std::string> texts = PageTexts(*shown);
    for (const char* t : {"Lista de aulas", "IES Ejemplo", "ZentaWin P16", "Abrev", "Nombre", "MaxAlum", "Edif", "LAB",
                          "Laboratorio", "AU1", "Aula uno"})
        EXPECT_TRUE(Holds(texts, t)) << t;
    EXPECT_FALSE(Holds(texts, "Preferencias"));   // PREF is left out
}

TEST_F(ListPrintTest, AnEmptyTableGivesNoPagesAndTheLogoIsTheJpegWhenThereIsOne)
{
    ListPrintContext ctx = Context();
    ASSERT_TRUE(program->dm.TablaAula.Open());
    EXPECT_EQ(MakeFormListas(ctx, DataListKind::Rooms, program->dm.TablaAula, {}, {})->PageCount(), 0);

    EXPECT_TRUE(LoadListLogo(dir.path()).isNull());
    QImage red(4, 2, QImage::Format_RGB32), blue(2, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(dir.File("logozw.bmp")), "BMP"));
    EXPECT_EQ(LoadListLogo(dir.path()).size(), QSize(2, 4));
    ASSERT_TRUE(red.save(QString::fromStdString(dir.File("logozw.jpg")), "JPG"));
    EXPECT_EQ(LoadListLogo(dir.path()).size(), QSize(4, 2));
    // A damaged JPEG is passed over for the bitmap, silently.
    dbf::testing::WriteAll(dir.File("logozw.jpg"), "not a picture");
    EXPECT_EQ(LoadListLogo(dir.path()).size(), QSize(2, 4));

    // The logo stands at the top left of every page.
    AddRoom("LAB", "Laboratorio", "B");
    auto rep = MakeFormListas(ctx, DataListKind::Rooms, program->dm.TablaAula, {}, {});
    ASSERT_EQ(rep->PageCount(), 1);
    int images = 0;
    for (const report::Item& item : rep->Pages()[0].items)
        images += std::holds_alternative<report::ImageItem>(item);
    EXPECT_EQ(images, 1);
}

TEST_F(ListPrintTest, TheIncidencesAndErrorsListsPrintTheirTextsUnderTheirGridsTitles)
{
    ListPrintContext ctx = Context();
    IncidencesTable incidences(program->dm);
    ASSERT_TRUE(incidences.AddIncidence(7, "No se pudo colocar MAT de 1A"));
    auto rep = MakeFormListas(ctx, DataListKind::Incidences, incidences.Cursor(), {}, {});
    ASSERT_EQ(rep->PageCount(), 1);
    std::vector<std::string> texts = PageTexts(*rep);
    EXPECT_TRUE(Holds(texts, "Lista de incidencias"));
    EXPECT_TRUE(Holds(texts, "Advertencias"));
    EXPECT_TRUE(Holds(texts, "No se pudo colocar MAT de 1A"));
    EXPECT_FALSE(Holds(texts, "7"));   // NASIG is left out
    incidences.Close();

    dbf::Cursor& errors = program->dm.TablaErrores;
    ASSERT_TRUE(errors.Open());
    ASSERT_TRUE(errors.Append());
    errors.FieldByName("TEXTO").SetAsString("Falta el profesor");
    errors.FieldByName("TABLA").SetAsString("Asignaturas");
    errors.FieldByName("LINEA").SetAsInteger(12);
    ASSERT_TRUE(errors.Post());
    // The text is 150 characters wide: on an upright A4 sheet the other
    // columns lie past the page's edge; on an A3 on its side they fit.
    rep = MakeFormListas(ctx, DataListKind::Errors, errors, {}, {});
    texts = PageTexts(*rep);
    EXPECT_TRUE(Holds(texts, "Falta el profesor"));
    EXPECT_FALSE(Holds(texts, "Asignaturas"));
    rep = MakeFormListas(ctx, DataListKind::Errors, errors, {}, {1, 1});
    texts = PageTexts(*rep);
    for (const char* t : {"Errores", ".", "TABLA", "LINEA", "ITEM", "Falta el profesor", "Asignaturas", "12"})
        EXPECT_TRUE(Holds(texts, t)) << t;
}

} // namespace
} // namespace zw
