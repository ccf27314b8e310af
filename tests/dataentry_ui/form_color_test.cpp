// The colour picker and the docked colour sample of the subject names over
// a real subject-name table.

#include <gtest/gtest.h>

#include <memory>

#include <QComboBox>
#include <QListWidget>

#include "dataentry/ui/form_color.h"
#include "model/host.h"
#include "platform/dbf_test_util.h"
#include "shell/qt_app.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"

namespace zw::test {
namespace {

// Drives the colour picker and the docked sample without opening a dialog, over a subject-name
// table built in a temporary directory. The panel and the fixture share one cursor, so moving it
// with GoTo decides which row the panel shows and writes. A test hands the panel a runPicker
// callback that works the picker's controls and returns the dialog result: after 1 the choice
// reaches the row and the sample, after 2 neither changes. Colours are numbers with red in the low
// byte, kept in the row as decimal text.
struct FormColorTest : ::testing::Test {
    dbf::testing::TempDir dir;
    std::unique_ptr<DataMod> dm;

    void SetUp() override
    {
        zw::testing::QtApp();
        dm = std::make_unique<DataMod>(dir.path());
        ASSERT_TRUE(RebuildWorkTables(*dm));
        ASSERT_TRUE(dm->TablaNomAsg.Open());
        AddSubject("MAT", "", 0, "");
        AddSubject("LEN", "255", 3, "65280");
        AddSubject("FIS", "rojo", 2, "");
        // Appending leaves the cursor on the last subject, so it goes back to the first before a
        // test starts.
        dm->TablaNomAsg.First();
    }
    void AddSubject(const char* abrev, const char* back, int style, const char* text)
    {
        RowWriter w(dm->TablaNomAsg);
        ASSERT_TRUE(w.Append());
        w.Text("ABREV", abrev);
        w.Text("COLORFONDO", back);
        w.Number("ESTILOFOND", style);
        w.Text("COLORFUENT", text);
        ASSERT_TRUE(w.Post());
    }
    void GoTo(const char* abrev)
    {
        dbf::Cursor& t = dm->TablaNomAsg;
        for (t.First(); !t.Eof(); t.Next())
            if (FieldText(t, "ABREV") == abrev)
                return;
        // Ends only this helper: the calling test runs on, with the cursor past the last row.
        FAIL() << abrev;
    }
    struct Row {
        std::string back, text;
        int32_t style;
        // Colours compare as stored text, so an empty colour and "0" count as different.
        bool operator==(const Row&) const = default;
    };
    Row Current() { return {FieldText(dm->TablaNomAsg, "COLORFONDO"), FieldText(dm->TablaNomAsg, "COLORFUENT"),
                            FieldInteger(dm->TablaNomAsg, "ESTILOFOND")}; }
};

TEST_F(FormColorTest, EmptyColoursOpenOnBlackAndACrossReachesTheRowAndTheSample)
{
    TFormColorNomAsg panel(Host::Null(), dm->TablaNomAsg);
    GoTo("MAT");
    panel.runPicker = [](TFormColor& picker) {
        // The picker is never shown here, so its activation is called by hand to load the controls
        // from the choice.
        picker.FormActivate();
        EXPECT_EQ(picker.Choice(), (ColourChoice{0, 0, 0}));
        EXPECT_EQ(picker.windowTitle(), QString::fromUtf8("Color de la asignatura en el horario"));
        EXPECT_EQ(picker.ComboBoxEstilo->count(), 8);
        EXPECT_EQ(picker.ComboBoxEstilo->itemText(5), QString::fromUtf8("Diagonal inversa"));
        // "Cruz": only the patterned sample.
        picker.ComboBoxEstilo->setCurrentIndex(6);
        EXPECT_EQ(picker.ShapeMuestra->Style(), 6);
        EXPECT_EQ(picker.ShapeMuestraSolido->Style(), 0);
        // A double-click on a colour of each list takes it; a single click
        // only moves the selection.
        picker.fcColorListFondo->setCurrentRow(6);
        EXPECT_EQ(picker.ColorFondo, 0);
        picker.fcColorListFondoDblClick();
        picker.fcColorListLetra->setCurrentRow(0);
        picker.fcColorListLetraDblClick();
        // Row 6 of the background list is green, and row 0 of the text list is white.
        EXPECT_EQ(picker.ShapeMuestraSolido->BrushColour(), 0x00FF00);
        EXPECT_EQ(picker.ShapeMuestra->TextColour(), 0xFFFFFF);
        return 1;
    };
    panel.BColorAsigClick();
    // The row keeps decimal text: 0x00FF00 becomes "65280" and 0xFFFFFF becomes "16777215".
    EXPECT_EQ(Current(), (Row{"65280", "16777215", 6}));
    EXPECT_EQ(panel.ShapeMuestra->BrushColour(), 0x00FF00);
    EXPECT_EQ(panel.ShapeMuestra->Style(), 6);
    EXPECT_EQ(panel.ShapeMuestraSolido->Style(), 0);
    EXPECT_EQ(panel.ShapeMuestraSolido->TextColour(), 0xFFFFFF);
}

TEST_F(FormColorTest, CancelChangesNeitherTheRowNorTheSample)
{
    TFormColorNomAsg panel(Host::Null(), dm->TablaNomAsg);
    GoTo("LEN");
    panel.ShowRowColours();
    EXPECT_EQ(panel.ShapeMuestra->BrushColour(), 255);
    EXPECT_EQ(panel.ShapeMuestra->Style(), 3);
    EXPECT_EQ(panel.ShapeMuestraSolido->Style(), 0);
    EXPECT_EQ(panel.ShapeMuestra->TextColour(), 65280);
    const Row before = Current();
    panel.runPicker = [](TFormColor& picker) {
        picker.FormActivate();
        EXPECT_EQ(picker.Choice(), (ColourChoice{255, 65280, 3}));
        // Style and background are both changed first, so that the cancel has something to
        // discard.
        picker.ComboBoxEstilo->setCurrentIndex(7);
        picker.fcColorListFondo->setCurrentRow(2);
        picker.fcColorListFondoDblClick();
        return 2;
    };
    panel.BColorAsigClick();
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(panel.ShapeMuestra->BrushColour(), 255);
    EXPECT_EQ(panel.ShapeMuestra->Style(), 3);
}

TEST_F(FormColorTest, AColourTextThatIsNoNumberShowsTheDefaultAndAnEmptyOneKeepsTheSample)
{
    TFormColorNomAsg panel(Host::Null(), dm->TablaNomAsg);
    GoTo("LEN");
    // LEN is shown first to put 65280 in the sample as its text colour, the value that must still
    // be there after FIS.
    panel.ShowRowColours();
    // FIS: "rojo" is no colour (white cell); its empty text colour keeps LEN's.
    GoTo("FIS");
    panel.ShowRowColours();
    EXPECT_EQ(panel.ShapeMuestra->BrushColour(), kDefaultSampleBackground);
    EXPECT_EQ(panel.ShapeMuestra->Style(), 2);
    EXPECT_EQ(panel.ShapeMuestra->TextColour(), 65280);
}

TEST_F(FormColorTest, OtherColoursSurviveAnotherActivation)
{
    TFormColor picker(Host::Null());
    picker.SetChoice({255, 0, 4});
    picker.FormActivate();
    // 255 matches no entry of the background list, so no row is selected.
    EXPECT_EQ(picker.fcColorListFondo->currentRow(), -1);
    picker.chooseColour = [](const QColor& start) -> std::optional<QColor> {
        // The colour dialog starts from the current background: 255 has only its low byte set,
        // which is pure red.
        EXPECT_EQ(start, QColor(255, 0, 0));
        return QColor(1, 2, 3);
    };
    picker.BOtrosColoresClick();
    // A second activation must not bring back 255: red 1, green 2 and blue 3 stay as 0x030201,
    // with text colour and style untouched.
    picker.FormActivate();
    EXPECT_EQ(picker.Choice(), (ColourChoice{0x030201, 0, 4}));
    EXPECT_EQ(picker.ShapeMuestra->BrushColour(), 0x030201);
    EXPECT_EQ(picker.ShapeMuestra->Style(), 4);
    EXPECT_EQ(picker.ComboBoxEstilo->currentIndex(), 4);
    // A colour of the list is selected in it.
    picker.SetChoice({0x00ff00, 0xffffff, 0});
    picker.FormActivate();
    EXPECT_EQ(picker.fcColorListFondo->currentRow(), 6);
    EXPECT_EQ(picker.fcColorListLetra->currentRow(), 0);
}

} // namespace
} // namespace zw::test
