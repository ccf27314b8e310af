/*
 * Checks the dialog that chooses which timetables to copy as text, and the copy that runs behind
 * it. The dialog is first used directly, reading its choices back as an options record, and then
 * through the copy function, which opens it modally and fills the clipboard after OK. Since that
 * call blocks, the button press is queued before it and runs inside the dialog's own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "printing/printing_fixture.h"
#include "printing/ui/form_selec_clip.h"
#include "printing/ui/printing_screens.h"
#include "shell/qt_app.h"

namespace zw {
namespace {

TEST(FormSelecClip, MarksClearTheHeadersAndTheViewChoosesTheControls)
{
    testing::QtApp();
    TFormSelecClip teacher(ViewTeacher, {"LENGUA"});
    EXPECT_EQ(teacher.windowTitle(), QStringLiteral("Selección de profesores"));
    EXPECT_FALSE(teacher.EdDepart->isHidden());
    // One department and the entry that precedes it; index 1 below is therefore LENGUA.
    EXPECT_EQ(teacher.EdDepart->count(), 2);
    EXPECT_TRUE(teacher.CBMarcas->isChecked());

    // Marks start checked, so they are switched off first: the clearing of the three header boxes
    // happens on the change to checked.
    teacher.CBMarcas->setChecked(false);
    for (QCheckBox* b : {teacher.CBIdent, teacher.CBDias, teacher.CBHoras})
        b->setChecked(true);
    teacher.CBMarcas->setChecked(true);
    EXPECT_FALSE(teacher.CBIdent->isChecked() || teacher.CBDias->isChecked() || teacher.CBHoras->isChecked());
    teacher.CBDias->setChecked(true);       // they can be checked again
    teacher.EdDesde->setText(QStringLiteral("3"));
    teacher.EdAbrevHorarios->setText(QStringLiteral("ANA,BEA"));
    teacher.EdDepart->setCurrentIndex(1);
    const ClipboardOptions o = teacher.Options();
    EXPECT_TRUE(o.marks && o.dayHeader && !o.identifier);
    EXPECT_EQ(o.from, "3");
    EXPECT_EQ(o.list, "ANA,BEA");
    EXPECT_EQ(o.department, "LENGUA");

    TFormSelecClip rooms(ViewAllRooms, {});
    EXPECT_EQ(rooms.windowTitle(), QStringLiteral("Selección de horarios de aulas"));
    EXPECT_TRUE(rooms.EdDepart->isHidden());
    EXPECT_TRUE(rooms.CBMarcas->isHidden());
    EXPECT_TRUE(rooms.CBIdent->isHidden());
    // Without a department list the result is an empty text.
    EXPECT_EQ(rooms.Options().department, "");

    // The factory hands over a bare pointer; the unique_ptr deletes the screen at the end of the
    // test.
    std::unique_ptr<QDialog> screen(MakeFormSelecClipScreen());
    EXPECT_EQ(screen->objectName(), QStringLiteral("FormSelecClip"));
}

TEST(FormSelecClip, CopyPutsTheTextOnTheClipboardOnlyAfterOk)
{
    testing::QtApp();
    test::PrintingSchool s(1, 1);
    const int32_t g = s.Group("1A", "A"), t = s.b.Teacher("ANA");
    s.Place(s.b.Assignment("MAT", g, t, kNone), 0);
    CellLayout& layout = s.Layout(ViewTeacher, {"As4"});
    layout.LineCount = 1;
    ClipboardContext ctx{s.m};
    ctx.viewKind = ViewTeacher;
    ctx.resourceIndex = t;
    ctx.layout = &layout;

    // A known text to start from, so that an untouched clipboard can be told from an emptied one.
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    auto press = [](const char* button) {
        // A zero timer fires when an event loop next runs, which is the dialog's. press() must
        // come before the call that opens it.
        QTimer::singleShot(0, [button] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TFormSelecClip*>(w); d && d->isVisible())
                    d->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
    };
    press("BCancelar");
    EXPECT_EQ(CopyTimetablesToClipboard(ctx, nullptr), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("antes"));

    press("BOK");
    const std::string text = CopyTimetablesToClipboard(ctx, nullptr);
    // The marks are on by default and enclose the cell, whose subject is padded with blanks.
    EXPECT_EQ(text, "ZINICIO\nMAT       \nZFIN\n\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(text));

    // A single view without a current timetable empties the clipboard.
    ctx.resourceIndex = -1;
    press("BOK");
    // Returns the same empty text as a cancelled copy, but here OK was pressed, so the clipboard
    // is overwritten.
    EXPECT_EQ(CopyTimetablesToClipboard(ctx, nullptr), "");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

} // namespace
} // namespace zw
