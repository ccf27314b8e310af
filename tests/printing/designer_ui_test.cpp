/*
 * Drives the dialogs that lay out the header band and the timetable cell with synthetic mouse and
 * button events, then checks both the widgets and the layout they write back. A test builds
 * default layouts, opens a dialog, edits elements on the band through the view both dialogs share,
 * and closes it with OK or Cancel. An element is added in two steps: its button reserves a slot,
 * which stays pending until a click on the band places it. Labels, codes and rectangles share that
 * slot index, so a label on screen can be matched with the stored layout. One test goes further
 * and prints the edited layout to compare positions on paper.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>

#include <memory>

#include "model/cell_layout.h"
#include "model/host.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "printing/ui/designer_view.h"
#include "printing/ui/form_conf_celda.h"
#include "printing/ui/form_selec_imprimir.h"
#include "printing/overview_report.h"
#include "printing/printing_fixture.h"
#include "printing/ui/size_control.h"
#include "printing/weekly_report.h"
#include "shell/app_state.h"
#include "shell/qt_app.h"
#include "shell/settings.h"

namespace zw {
namespace {

using zw::testing::OnNextModal;
using test::FixedMeasure;

// Mouse events straight to a widget, in its own coordinates.
void Mouse(QWidget* w, QEvent::Type type, QPoint p)
{
    // Qt's `buttons` is the state after the event, so a release reports none held, while a move
    // reports the left one still down; code that tracks a drag by held buttons depends on this.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // A move is caused by no button, so `button` is empty for it although `buttons` is not.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    // sendEvent delivers synchronously: the event may live on the stack, and the widget's new
    // state can be checked as soon as this returns.
    QCoreApplication::sendEvent(w, &e);
}

void Click(QWidget* w, QPoint p)
{
    Mouse(w, QEvent::MouseButtonPress, p);
    Mouse(w, QEvent::MouseButtonRelease, p);
}

// A press at `from`, a move by `by`, a release.
void Drag(QWidget* w, QPoint from, QPoint by)
{
    // The press comes first because the drag is measured from it; `from` also has to lie inside
    // the widget for the numbers to mean what they would with a real mouse.
    Mouse(w, QEvent::MouseButtonPress, from);
    Mouse(w, QEvent::MouseMove, from + by);
    // The release repeats the local point of the move, although the widget may have moved under it
    // by then. The expected positions count `by` once, so a release must not shift the widget
    // again.
    Mouse(w, QEvent::MouseButtonRelease, from + by);
}

QWidget* Handle(DesignerView& v, SizeControl::Handle h)
{
    return v.Handles->HandleWidget(h);
}

int ShownLabels(DesignerView& v)
{
    // Counts with isHidden, not isVisible: it reflects the label's own state and so works in a
    // dialog that was not shown yet. Each shown label adds 1, a hidden one 0.
    int n = 0;
    for (QLabel* l : v.Labels)
        n += !l->isHidden();
    return n;
}

// Stands in for message boxes: it answers IDOK at once, so a refused OK does not block the test,
// and keeps the texts in order for checking.
struct RecordingHost : Host {
    std::vector<std::string> messages;
    int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon) override
    {
        // The view is copied into a string because the caller's buffer need not outlive the call.
        // The bytes stay in the code page they came in.
        messages.emplace_back(text);
        return IDOK;
    }
};

// Returns a copy of the teachers' first model; the grid it is taken from is local and ends with
// the call, so a pointer or reference would dangle.
CellLayout TeacherDefaults()
{
    CellLayoutGrid g;
    AllCellLayoutDefaults(g, 6);
    return *LayoutAt(g, ViewTeacher, 0);
}

// The steps build on one another in a single dialog: the final layout holds the band size, the
// page number's rectangle and the deleted title left by the earlier sections.
TEST(FormSelecImprimir, HeaderDesignerPaperBoxesAndAnOkThatWritesAllOrNothing)
{
    // The application object has to exist before the first widget is constructed, so this comes
    // first in every test here.
    testing::QtApp();
    const CellLayout original = TeacherDefaults();
    RecordingHost host;
    SelecImprimirSetup setup;
    setup.viewKind = ViewTeacher;
    setup.headerTexts.centre = "IES Ejemplo";
    // The second name is in code page 1252, as the model's texts are; the escape ends by itself at
    // the T, which is no hex digit.
    setup.departments = {"LENGUA", "MATEM\xC1TICAS"};
    setup.host = &host;
    TFormSelecImprimir d(original, setup);
    d.show();
    DesignerView& v = *d.Designer();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Selección Horario Profesores"));
    EXPECT_EQ(d.LModeloCelda->text(), QStringLiteral("Modelo de celda 1"));
    EXPECT_EQ(ShownLabels(v), 9);
    EXPECT_EQ(v.PanelCelda->size(), QSize(700, 80));
    EXPECT_FALSE(d.EdDepart->isHidden());
    // Two departments make three entries because one entry comes ahead of them. Index 1 is
    // therefore LENGUA, which the end of the test selects.
    EXPECT_EQ(d.EdDepart->count(), 3);
    EXPECT_FALSE(d.CBAjustarCeldas->isHidden());
    EXPECT_FALSE(d.findChild<QPushButton*>("BTNCG")->isEnabled());
    EXPECT_FALSE(v.BBorrar->isEnabled());

    // The band: sized from its handles, not below 400 x 40.
    Click(v.PanelCelda, {690, 70});
    ASSERT_EQ(v.Handles->Target(), kBandTarget);
    EXPECT_TRUE(Handle(v, SizeControl::BottomRight)->isVisible());
    EXPECT_FALSE(Handle(v, SizeControl::TopLeft)->isVisible());
    // 700 - 500 and 80 - 100 would give 200 x -20, so both sides stop at their minimum.
    Drag(Handle(v, SizeControl::BottomRight), {3, 3}, {-500, -100});
    EXPECT_EQ(v.PanelCelda->size(), QSize(400, 40));
    // Sizing starts again from the clamped band, not from where the pointer had gone: 400 + 320 =
    // 720 and 40 + 50 = 90.
    Drag(Handle(v, SizeControl::BottomRight), {3, 3}, {320, 50});
    EXPECT_EQ(v.PanelCelda->size(), QSize(720, 90));

    // The page number is on the band: its button adds no second one until
    // it is deleted. "Página" then placed with a click on the band, moved
    // and sized.
    auto* pagina = d.findChild<QPushButton*>("BPagina");
    EXPECT_FALSE(pagina->isEnabled());
    // The click selects the page number, which occupies slot 3; the delete button acts on the
    // selected element.
    Click(v.Labels[3], {2, 2});
    v.BBorrar->click();
    ASSERT_TRUE(v.Labels[3]->isHidden());
    EXPECT_TRUE(pagina->isEnabled());
    pagina->click();
    // The button stays down while its element waits for a place, and comes up once the click on
    // the band has set it.
    EXPECT_TRUE(pagina->isChecked());
    Click(v.PanelCelda, {400, 60});
    EXPECT_FALSE(pagina->isChecked());
    EXPECT_FALSE(pagina->isEnabled());
    // The new element took the slot the deletion had freed, so the same label is shown again.
    QLabel* label = v.Labels[3];
    ASSERT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), QStringLiteral("Página"));
    EXPECT_EQ(label->pos(), QPoint(400, 60));
    Click(v.PanelCelda, {5, 5});                       // the band no longer takes the handles
    EXPECT_NE(v.Handles->Target(), kBandTarget);
    // The header band has no snapping grid: 400 + 20 and 60 + 5 are kept to the pixel. The press
    // also selects the label, which gives it the handles.
    Drag(label, {2, 2}, {20, 5});
    EXPECT_EQ(v.Handles->Target(), 3);
    EXPECT_EQ(label->pos(), QPoint(420, 65));
    EXPECT_TRUE(v.BBorrar->isEnabled());
    // An element has its own minimum of 10 x 10, smaller than the band's; the next drag grows from
    // there to 10 + 40 by 10 + 8.
    Drag(Handle(v, SizeControl::BottomRight), {3, 3}, {-300, -300});
    EXPECT_EQ(label->size(), QSize(10, 10));
    Drag(Handle(v, SizeControl::BottomRight), {3, 3}, {40, 8});
    EXPECT_EQ(label->size(), QSize(50, 18));

    // The centre's name is sized, never moved or deleted.
    QLabel* centre = v.Labels[1];
    Drag(centre, {2, 2}, {30, 10});
    EXPECT_EQ(centre->pos(), QPoint(190, 0));
    // The centre is selected by the drag attempt, and the delete button goes grey for it although
    // it was enabled for the element before.
    EXPECT_FALSE(v.BBorrar->isEnabled());

    // The title deleted.
    Click(v.Labels[2], {2, 2});
    v.BBorrar->click();
    EXPECT_TRUE(v.Labels[2]->isHidden());
    // Nine at the start, less the page number, plus the new one, less the title.
    EXPECT_EQ(ShownLabels(v), 8);

    // Paper: A4 landscape shows 297 x 210, portrait again 210 x 297.
    d.CBTamPapel->setCurrentIndex(DefaultPaperIndex);
    d.RBHorizontal->click();
    EXPECT_EQ(d.EditAncho->text(), QStringLiteral("297"));
    EXPECT_EQ(d.EditAlto->text(), QStringLiteral("210"));
    d.RBVertical->click();
    EXPECT_EQ(d.EditAncho->text(), QStringLiteral("210"));
    d.RBHorizontal->click();

    // A refused margin: named in a message, the dialog stays, nothing written.
    d.EditColumnas->setText(QStringLiteral("2"));
    d.EditMargenSup->setText(QStringLiteral("abc"));
    d.CBBorrador->setChecked(true);
    d.BOK->click();
    ASSERT_EQ(host.messages.size(), 1u);
    // The host received code page 1252 text, while the literal here is UTF-8, hence the conversion
    // before comparing.
    EXPECT_EQ(Cp1252ToUtf8(host.messages[0]), "Superior: «abc» no es un número válido.");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.EditedLayout(), original);

    // Margins are typed with a decimal comma; this one arrives as 12.5 in both the layout and the
    // dialog result.
    d.EditMargenSup->setText(QStringLiteral("12,5"));
    d.EdDesde->setText(QStringLiteral("3"));
    d.EdAbrevHorarios->setText(QStringLiteral("A, B"));
    d.EdDepart->setCurrentIndex(1);
    d.BOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const CellLayout& l = d.EditedLayout();
    EXPECT_EQ(l.Orientation, 1);
    EXPECT_EQ(l.PaperWidth, 297.0f);
    EXPECT_EQ(l.PaperHeight, 210.0f);
    EXPECT_EQ(l.Columns, 2);
    EXPECT_EQ(l.MarginTop, 12.5f);
    EXPECT_EQ(l.Draft, 1);
    EXPECT_EQ(l.ColourFlags, 0);
    EXPECT_EQ(l.HeaderWidth, 720);
    EXPECT_EQ(CodeText(l.HeaderCodes[3]), "Pag");
    // Rectangles are stored as left, top, right, bottom with the far edges one past the last
    // pixel: 420 + 50 = 470 and 65 + 18 = 83.
    EXPECT_EQ(l.HeaderRects[3], (LayoutRect{420, 65, 470, 83}));
    // A single dot is the code of a free slot, which is how the deleted title is stored.
    EXPECT_EQ(CodeText(l.HeaderCodes[2]), ".");
    const PrintDialogResult r = d.Result();
    EXPECT_EQ(r.from, "3");
    // A range end left untouched comes back as an empty string, not as a number.
    EXPECT_EQ(r.to, "");
    EXPECT_EQ(r.list, "A, B");
    EXPECT_EQ(r.department, "LENGUA");
    EXPECT_EQ(r.marginTop, 12.5);
}

// A point of the band that no shown label covers; (-1, -1) when none.
QPoint FreePoint(DesignerView& v)
{
    // Scans row by row from the top left in coarse steps. childAt passes over hidden children, so
    // the place of a deleted element counts as free. Just the point is tested: an element placed
    // there may still reach over its neighbours.
    for (int y = 0; y < v.PanelCelda->height(); y += 2)
        for (int x = 0; x < v.PanelCelda->width(); x += 5)
            if (!v.PanelCelda->childAt(x, y))
                return {x, y};
    return {-1, -1};
}

// The header part of the weekly and of the overview timetables that an
// element of that tag places (-1: none).
int WeeklyPartOf(int tag)
{
    // Indexed directly by tag, with a filler at 0 because tags start at 1. The last index is 14,
    // so a larger kHeaderTags needs more entries here or the lookup below runs past the end.
    constexpr int parts[] = {-1, HeaderProduct, HeaderCentre, HeaderTitle, HeaderPage, HeaderNumber,
                             HeaderAbbreviation, HeaderName, HeaderTNCG, HeaderDepartment, HeaderTutor,
                             HeaderLogo1, HeaderLogo2, HeaderLogo3, HeaderLogo4};
    return tag >= 1 && tag <= kHeaderTags ? parts[tag] : -1;
}
int OverviewPartOf(int tag)
{
    switch (tag) {
    case 1: return OverviewProduct;
    case 2: return OverviewCentre;
    case 3: return OverviewTitle;
    case 4: return OverviewPage;
    // The logo parts must be consecutive enumerators in tag order: tag kHeaderLogoTag + 2 gives
    // OverviewLogo1 + 2. Tags between the page number and the first logo have no part on an
    // overview and give -1.
    default: return tag >= kHeaderLogoTag && tag <= kHeaderTags ? OverviewLogo1 + tag - kHeaderLogoTag : -1;
    }
}

// On every page, each element its enabled buttons add (placed with a click
// on the band, OK) is there when the dialog opens again, in its place with
// the page's text for it, and the page's print shows it there with a text
// of its own (a logo: its picture's place). An element stored where the page prints
// nothing (the tutor line on a teacher's page) is not shown, and OK keeps
// its slot free.
// "Modelo 4" of the teachers is marked landscape on the A4 of the
// defaults: the dialog opens with the landscape picture chosen and the sheet
// turned in its boxes, and an OK that changes nothing writes that sheet.
TEST(FormSelecImprimir, ALayoutMarkedLandscapeOpensWithItsSheetTurned)
{
    testing::QtApp();
    CellLayoutGrid g;
    AllCellLayoutDefaults(g, 6);
    const CellLayout modelo4 = *LayoutAt(g, ViewTeacher, 3);
    ASSERT_EQ(modelo4.Orientation, 1);
    // The stored width is still the upright 210 although the orientation says landscape; this
    // mismatch is the case under test.
    ASSERT_EQ(modelo4.PaperWidth, 210.0f);
    SelecImprimirSetup setup;
    setup.viewKind = ViewTeacher;
    setup.model = 3;
    TFormSelecImprimir d(modelo4, setup);
    d.show();
    EXPECT_TRUE(d.RBHorizontal->isChecked());
    EXPECT_EQ(d.CBTamPapel->currentIndex(), DefaultPaperIndex);
    EXPECT_EQ(d.EditAncho->text(), QStringLiteral("297"));
    EXPECT_EQ(d.EditAlto->text(), QStringLiteral("210"));
    d.BOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.EditedLayout().Orientation, 1);
    EXPECT_EQ(d.EditedLayout().PaperWidth, 297.0f);
    EXPECT_EQ(d.EditedLayout().PaperHeight, 210.0f);
}

// For each view the test goes through three stages: add what the buttons offer and press OK,
// reopen the dialog on the result, then print it. `added` carries slot, tag and place from the
// first stage to the other two.
TEST(FormSelecImprimir, EveryElementAddedIsKeptAndPrinted)
{
    testing::QtApp();
    test::PrintingSchool s;
    const int32_t g = s.Group("1A", "A"), t = s.b.Teacher("ANA"), r = s.b.Room("LAB");
    // One lesson ties the group, the teacher and the room together, so row 0 of each kind of page
    // has something to print.
    s.Place(s.b.Assignment("MAT", g, t, r), 0);
    // Without a tutor the group page's tutor line would print empty and fail the check for a text
    // of its own.
    CopyText(s.m.Groups[static_cast<size_t>(g)].TUTOR(), kTutorSize, "ANA");
    for (int view = ViewTeacher; view <= ViewAllRooms; ++view) {
        SCOPED_TRACE(view);
        SelecImprimirSetup setup;
        setup.viewKind = view;
        setup.headerTexts.centre = "IES Ejemplo";
        // The product and the centre names only.
        CellLayout original = *LayoutAt(s.layouts, view, 0);
        // Frees the slots after the first two. An element already on the band has its button
        // disabled, so the defaults would otherwise keep it out of the loop below.
        for (size_t i = 2; i < original.HeaderCodes.size(); ++i)
            SetCode(original.HeaderCodes[i], ".");
        struct Added {
            int slot, tag;
            QString text;
            QRect place;
        };
        std::vector<Added> added;
        CellLayout edited;
        {
            TFormSelecImprimir d(original, setup);
            d.show();
            DesignerView& v = *d.Designer();
            for (QPushButton* button : v.ElementButtons) {
                // Disabled buttons belong to elements already placed or not offered for this view.
                if (!button->isEnabled())
                    continue;
                button->click();
                // The slot has to be read before the click on the band, which settles the element
                // and ends the pending state.
                const int slot = d.HeaderLogic().pending;
                ASSERT_GE(slot, 0) << button->objectName().toStdString();
                const QPoint at = FreePoint(v);
                ASSERT_GE(at.x(), 0);
                Click(v.PanelCelda, at);
                QLabel* label = v.Labels[static_cast<size_t>(slot)];
                ASSERT_FALSE(label->isHidden()) << button->objectName().toStdString();
                // The geometry is taken from the label, not from `at`, because placing can shift
                // an element to keep it inside the band.
                added.push_back({slot, d.HeaderLogic().elements[static_cast<size_t>(slot)].tag, label->text(),
                                 label->geometry()});
                EXPECT_FALSE(button->isEnabled()) << "a second " << button->objectName().toStdString();
            }
            // An overview offers six: the title, the page number and four logos, as the product
            // and the centre are already there.
            EXPECT_EQ(added.size(), view == ViewRoom ? 9u : IsSingleView(view) ? 10u : 6u);
            d.BOK->click();
            ASSERT_EQ(d.result(), QDialog::Accepted);
            edited = d.EditedLayout();
        }
        // This second dialog is not shown; isHidden still tells which labels it would display.
        TFormSelecImprimir again(edited, setup);
        for (const Added& a : added) {
            SCOPED_TRACE(a.text.toStdString());
            QLabel* label = again.Designer()->Labels[static_cast<size_t>(a.slot)];
            EXPECT_FALSE(label->isHidden());
            EXPECT_FALSE(label->text().isEmpty());
            EXPECT_EQ(label->geometry(), a.place);
        }

        // The print of the page.
        FixedMeasure measure;
        CellLayout printed = edited;
        std::vector<const ReportLabel*> parts;
        PrintState state;
        OverviewPrintSelection selection;
        std::unique_ptr<WeeklyReport> weekly;
        std::unique_ptr<OverviewReport> overview;
        // Exactly one of the two reports is created, and the checks below use `weekly` being set
        // to choose the mapping and the header accessor.
        if (IsSingleView(view)) {
            WeeklyReportSetup ws;
            ws.kind = view;
            weekly = std::make_unique<WeeklyReport>(s.m, printed, state, ws, measure);
            // The order matters: the grid is built, the run is begun, and then the detail step for
            // the first row fills in the header texts that belong to that resource.
            weekly->BuildTimetableGrid();
            weekly->BeginRun();
            TimetableBreak brk;
            ASSERT_TRUE(weekly->DetailBeforePrint(ReportRowsFromModel(s.m, ViewResourceKind(view))[0], brk));
        } else {
            OverviewReportSetup os;
            os.viewKind = view;
            os.rows = {0};
            overview = std::make_unique<OverviewReport>(s.m, printed, selection, os, measure, 1000.0);
            overview->Build();
        }
        for (const Added& a : added) {
            SCOPED_TRACE(a.text.toStdString());
            const int part = weekly ? WeeklyPartOf(a.tag) : OverviewPartOf(a.tag);
            // A -1 here would mean that the dialog offered an element which this kind of report
            // cannot print.
            ASSERT_GE(part, 0);
            const ReportLabel& h = weekly ? weekly->Header(static_cast<HeaderPart>(part))
                                          : overview->HeaderPart(static_cast<OverviewHeaderPart>(part));
            EXPECT_TRUE(h.on);
            // Logos are pictures, so just their place is compared.
            if (a.tag < kHeaderLogoTag) {
                EXPECT_FALSE(h.text.empty());
            }
            // Paper positions lie 5 to the right of the band's, with the top unchanged: an element
            // at x = 100 prints at 105.
            EXPECT_EQ(h.left, a.place.left() + 5);
            EXPECT_EQ(h.top, a.place.top());
        }
    }

    // A tutor line kept on a teacher's page is a free slot.
    CellLayout teacher = *LayoutAt(s.layouts, ViewTeacher, 0);
    // Writes the tutor code straight into the layout, since the teachers' dialog keeps that button
    // disabled and could not produce this state itself.
    SetCode(teacher.HeaderCodes[15], "Tut");
    teacher.HeaderRects[15] = {400, 60, 450, 78};
    SelecImprimirSetup setup;
    setup.viewKind = ViewTeacher;
    TFormSelecImprimir d(teacher, setup);
    EXPECT_TRUE(d.Designer()->Labels[15]->isHidden());
    EXPECT_FALSE(d.findChild<QPushButton*>("BTutor")->isEnabled());
    d.BOK->click();
    EXPECT_EQ(CodeText(d.EditedLayout().HeaderCodes[15]), ".");
}

TEST(FormSelecImprimir, OverviewPagesAndCancelLeaveTheLayoutAsItWas)
{
    testing::QtApp();
    auto m = std::make_unique<Model>();
    m->Periods = 6;
    Settings settings;
    AllCellLayoutDefaults(settings.CellLayouts, 6);
    AppState app;
    PrintState state;
    PrintContext ctx{*m, settings, app, state, nullptr, nullptr, 0, {}, {true, true}, {true, true}, {}, nullptr};
    // These two words make up the default title, expected below as "HORARIO x GRUPO".
    CopyText(settings.TimetableWord, "HORARIO");
    CopyText(settings.GroupWord, "GRUPO");
    // A reference into the settings, with a copy beside it, so a write by the dialog before Cancel
    // would show in the comparison at the end.
    CellLayout& layout = *LayoutAt(settings.CellLayouts, ViewAllGroups, 0);
    const CellLayout before = layout;

    // Has to be registered before RunSelecImprimir, which does not return until the dialog is
    // closed.
    OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<TFormSelecImprimir*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Selección Horario Grupos"));
        for (QWidget* hidden : std::initializer_list<QWidget*>{d->CBHorActual, d->CBComentarios, d->CBListaProf,
                                                              d->CBUnoSolo, d->CBAjustarCeldas, d->EdDepart})
            EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
        EXPECT_FALSE(d->BFuenteListados->isEnabled());
        EXPECT_FALSE(d->findChild<QPushButton*>("BNumero")->isEnabled());
        DesignerView& v = *d->Designer();
        EXPECT_EQ(ShownLabels(v), 5);
        EXPECT_EQ(v.Labels[2]->text(), QStringLiteral("HORARIO x GRUPO"));
        // The logo is taller than the band; its caption shows whole in it.
        int logos = 0;
        for (QLabel* l : v.Labels) {
            if (l->isHidden() || !l->text().startsWith(QStringLiteral("Logo")))
                continue;
            ++logos;
            // itemTextRect gives the caption's box in label coordinates; adding the label's
            // position turns it into band coordinates. The label's own rectangle would not do, as
            // it reaches below the band.
            const QRect caption = l->style()->itemTextRect(l->fontMetrics(), l->contentsRect(), l->alignment(),
                                                           true, l->text());
            EXPECT_TRUE(v.PanelCelda->rect().contains(caption.translated(l->pos())))
                << l->text().toStdString() << " at " << caption.translated(l->pos()).bottom() << " of "
                << v.PanelCelda->height();
        }
        EXPECT_EQ(logos, 1);
        // A deletion and the defaults, then Cancel.
        Click(v.Labels[3], {2, 2});
        v.BBorrar->click();
        d->BDefectoClick();
        d->EditAncho->setText(QStringLiteral("100"));
        d->BCancelar->click();
    });
    PrintDialogResult result;
    EXPECT_FALSE(RunSelecImprimir(ctx, layout, ViewAllGroups, result, nullptr));
    EXPECT_EQ(layout, before);
}

// In both designers an element placed with a click near the band's far
// corner, near its right and its bottom edge, and then dragged and sized
// past them, stays inside the band.
TEST(Designers, ElementsPlacedAndDraggedStayInsideTheBand)
{
    testing::QtApp();
    CellLayoutGrid layouts;
    AllCellLayoutDefaults(layouts, 6);
    SelecImprimirSetup setup;
    setup.viewKind = ViewTeacher;
    TFormSelecImprimir header(*LayoutAt(layouts, ViewTeacher, 0), setup);
    TFormConfCelda cell(layouts, ViewTeacher, 0, 6);
    const std::pair<QDialog*, const char*> designers[] = {{&header, "BLogo2"}, {&cell, "BAbrevAula"}};
    for (const auto& [dialog, button] : designers) {
        SCOPED_TRACE(button);
        dialog->show();
        // Both dialogs expose the same view type, so the steps below are written once; the cast
        // just tells which of the two is in turn.
        DesignerView& v = dynamic_cast<TFormSelecImprimir*>(dialog) ? *header.Designer() : *cell.Designer();
        const QRect band = v.PanelCelda->rect();
        // The first point is the band's last pixel: even a small element has to be pushed back
        // left and up to fit.
        for (const QPoint at : {QPoint(band.width() - 1, band.height() - 1), QPoint(band.width() - 3, 2),
                                QPoint(2, band.height() - 2)}) {
            // click() does nothing on a disabled button, so each round depends on the deletion at
            // the end of the previous one having enabled it again.
            dialog->findChild<QPushButton*>(button)->click();
            const int slot = v.Logic().pending;
            ASSERT_GE(slot, 0);
            Click(v.PanelCelda, at);
            QLabel* label = v.Labels[static_cast<size_t>(slot)];
            ASSERT_FALSE(label->isHidden());
            EXPECT_TRUE(band.contains(label->geometry())) << at.x() << ", " << at.y();
            Drag(label, {2, 2}, {3000, 3000});
            EXPECT_EQ(v.Handles->Target(), slot);
            EXPECT_TRUE(band.contains(label->geometry()));
            // Leaves the element in the top left corner, so the sizing that follows can stretch it
            // over the whole band and must stop at its last pixel.
            Drag(label, {2, 2}, {-3000, -3000});
            EXPECT_EQ(label->pos(), QPoint(0, 0));
            Drag(Handle(v, SizeControl::BottomRight), {3, 3}, {900, 900});
            EXPECT_TRUE(band.contains(label->geometry()));
            EXPECT_EQ(label->geometry().bottomRight(), band.bottomRight());
            v.BBorrar->click();
            EXPECT_TRUE(label->isHidden());
        }
    }
}

// The same edits run twice, first cancelled and then accepted. The second run repeats the initial
// checks, so it also fails if the cancelled one left anything behind.
TEST(FormConfCelda, AddPlaceMoveSizeDeleteSwitchAndCancelOrOk)
{
    testing::QtApp();
    CellLayoutGrid layouts;
    AllCellLayoutDefaults(layouts, 6);
    const CellLayoutGrid original = layouts;
    std::array<int32_t, ViewKinds> models{};

    auto edit = [](TFormConfCelda* d) {
        DesignerView& v = *d->Designer();
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Configuración de celda de Profesor"));
        EXPECT_FALSE(d->CBAcumularGrupos->isHidden());
        EXPECT_FALSE(d->CBOcultarColumnaHoras->isHidden());
        EXPECT_EQ(v.PanelCelda->size(), QSize(124, 24));
        EXPECT_EQ(ShownLabels(v), 2);
        d->findChild<QPushButton*>("BAbrevAula")->click();
        Click(v.PanelCelda, {8, 2});
        QLabel* aula = v.Labels[1];
        ASSERT_FALSE(aula->isHidden());
        EXPECT_EQ(aula->text(), QStringLiteral("AULA"));
        EXPECT_EQ(aula->pos(), QPoint(8, 2));
        // 8 + 13 = 21, and the nearest multiple of 8 is 24.
        Drag(aula, {2, 2}, {13, 0});                    // snaps to the grid of 8
        EXPECT_EQ(aula->pos().x(), 24);
        Drag(Handle(v, SizeControl::BottomRight), {3, 3}, {-200, -200});
        EXPECT_EQ(aula->size(), QSize(5, 5));
        // The first element deleted.
        Click(v.Labels[0], {2, 2});
        v.BBorrar->click();
        EXPECT_TRUE(v.Labels[0]->isHidden());
        // Belongs to the first model; switching below must store it, as the layout is expected to
        // have 3 lines after OK.
        d->SpinNLin->setValue(3);
        // "Modelo 4": its own band and elements; the edits stay with "Modelo 1".
        d->RBModeloCelda[3]->click();
        EXPECT_EQ(d->Model(), 3);
        EXPECT_EQ(v.PanelCelda->size(), QSize(168, 40));
        // The box now shows the fourth model's own line count, not the 3 just entered.
        EXPECT_EQ(d->SpinNLin->value(), 2);
        EXPECT_FALSE(d->CBAcumularGrupos->isHidden());
    };

    OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TFormConfCelda*>(w);
        ASSERT_NE(d, nullptr);
        edit(d);
        d->BCancelar->click();
    });
    EXPECT_FALSE(RunConfCelda(layouts, models, ViewTeacher, 6, nullptr, nullptr));
    EXPECT_EQ(layouts, original);
    EXPECT_EQ(models[0], 0);

    OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TFormConfCelda*>(w);
        ASSERT_NE(d, nullptr);
        edit(d);
        d->BOK->click();
    });
    EXPECT_TRUE(RunConfCelda(layouts, models, ViewTeacher, 6, nullptr, nullptr));
    // OK also makes the model on display the chosen one, while the edits are found in the first
    // model.
    EXPECT_EQ(models[0], 3);
    const CellLayout& first = *LayoutAt(layouts, ViewTeacher, 0);
    EXPECT_EQ(CodeText(first.CellCodes[0]), ".");
    EXPECT_EQ(CodeText(first.CellCodes[1]), "Au4");
    EXPECT_EQ(first.CellRects[1].left, 24);
    EXPECT_EQ(first.CellRects[1].right - first.CellRects[1].left, 5);
    EXPECT_EQ(first.LineCount, 3);
    // The grid is indexed by view number less one; the groups' models must not change when the
    // teachers' are edited.
    EXPECT_EQ(layouts[ViewGroup - 1], original[ViewGroup - 1]);
}

TEST(FormConfCelda, OverviewHidesTheHoursOptionAndTheDefaultsComeBack)
{
    testing::QtApp();
    CellLayoutGrid layouts;
    AllCellLayoutDefaults(layouts, 6);
    // Frees one of the two default elements, so restoring the defaults has a visible effect: one
    // label before, two after.
    SetCode(LayoutAt(layouts, ViewAllRooms, 0)->CellCodes[0], ".");
    TFormConfCelda d(layouts, ViewAllRooms, 0, 6);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuración de celda de Aulas"));
    EXPECT_TRUE(d.CBOcultarColumnaHoras->isHidden());
    EXPECT_TRUE(d.CBAcumularGrupos->isHidden());
    EXPECT_EQ(ShownLabels(*d.Designer()), 1);
    d.BDefectoClick();
    EXPECT_EQ(ShownLabels(*d.Designer()), 2);
    // The period boxes keep the first not after the last.
    d.SpinHasta->setValue(3);
    // The box changed last wins and pulls the other along: a first of 5 raises the last from 3 to
    // 5, then a last of 2 lowers the first to 2.
    d.SpinDesde->setValue(5);
    EXPECT_EQ(d.SpinHasta->value(), 5);
    d.SpinHasta->setValue(2);
    EXPECT_EQ(d.SpinDesde->value(), 2);
}

} // namespace
} // namespace zw
