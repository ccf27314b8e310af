#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "qt_app.h"
#include "shell/app_state.h"
#include "shell/ui/caption.h"
#include "shell/ui/fonts.h"
#include "shell/ui/qt_host.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/translate_form.h"
#include "server_input.h"
#include "window_waits.h"

using namespace zw;
namespace fs = std::filesystem;

namespace {

template <typename T>
T* Make(QWidget* parent, const char* name, const char* text)
{
    auto* w = new T(parent);
    w->setObjectName(name);
    if constexpr (std::is_same_v<T, QGroupBox>)
        w->setTitle(QString::fromUtf8(text));
    else if constexpr (!std::is_same_v<T, QWidget>)
        w->setText(QString::fromUtf8(text));
    return w;
}

struct FormTranslation : ::testing::Test {
    fs::path file;

    void SetUp() override
    {
        zw::testing::QtApp();
        file = fs::temp_directory_path() / ("zw_form_" + std::to_string(getpid()) + ".IDI");
        std::ofstream(file, std::ios::binary)
            << "[Prueba]\r\n"
               "FormPrueba=Test form\r\n"
               "LTitulo=Title\r\n"
               "BAceptar=&OK\r\n"
               "CBUno=Option one\r\n"
               "RGOpciones=Choices\r\n"
               "RBDos=Second\r\n"
               "SBRapido=Quick\r\n"
               "EdNombre=Should not appear\r\n"
               "TSPagina=Page\r\n"
               "LVacio=\r\n"
               "LDosLineas=one\\ntwo\r\n"
               "LAcento=Espa\xF1ol\r\n"
               "[Menu]\r\n"
               "MainForm=Main\r\n"
               "MArchivo=&File\r\n"
               "MAbrir=&Open\r\n"
               "[Soluciones]\r\n"
               "LDia=Day\r\n";
    }
    void TearDown() override { fs::remove(file); }
};

enum class Until { Shown, Active };

// The modal message box once it is shown, or once it is the active window
// with the focus in it; null where it is not within the wait.
QMessageBox* ModalBox(Until until)
{
    QMessageBox* box = nullptr;
    const bool ready = QTest::qWaitFor([&] {
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box
               && (until == Until::Shown ? box->isVisible()
                                         : box->isActiveWindow() && QApplication::focusWidget() != nullptr);
    }, zw::testing::kWindowWait);
    return ready ? box : nullptr;
}

} // namespace

TEST_F(FormTranslation, CaptionsComeFromTheFormsSection)
{
    QDialog form;
    form.setObjectName("FormPrueba");
    form.setWindowTitle("Prueba");
    auto* title = Make<QLabel>(&form, "LTitulo", "Título");
    auto* missing = Make<QLabel>(&form, "LFalta", "Sin traducir");
    auto* empty = Make<QLabel>(&form, "LVacio", "Vacía");
    auto* twoLines = Make<QLabel>(&form, "LDosLineas", "x");
    auto* accent = Make<QLabel>(&form, "LAcento", "x");
    auto* ok = Make<QPushButton>(&form, "BAceptar", "&Aceptar");
    auto* check = Make<QCheckBox>(&form, "CBUno", "Opción uno");
    auto* group = Make<QGroupBox>(&form, "RGOpciones", "Opciones");
    auto* item = new QRadioButton("Primera", group);          // a radio group's item: no name
    auto* radio = Make<QRadioButton>(group, "RBDos", "Segunda");
    auto* quick = Make<QToolButton>(&form, "SBRapido", "Rápido");
    auto* edit = Make<QLineEdit>(&form, "EdNombre", "Nombre");
    auto* tabs = new QTabWidget(&form);
    auto* page = new QWidget;
    page->setObjectName("TSPagina");
    tabs->addTab(page, "Página");

    TranslateForm(form, file.string());

    EXPECT_EQ(form.windowTitle(), "Test form");
    EXPECT_EQ(title->text(), "Title");
    EXPECT_EQ(missing->text(), "Sin traducir");               // a missing key keeps the default
    EXPECT_EQ(empty->text(), "");                             // an empty value empties it
    EXPECT_EQ(twoLines->text(), "one\\ntwo");                 // captions keep backslash-n
    EXPECT_EQ(accent->text(), "Español");
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_EQ(check->text(), "Option one");
    EXPECT_EQ(group->title(), "Choices");
    EXPECT_EQ(item->text(), "Primera");
    EXPECT_EQ(radio->text(), "Second");
    EXPECT_EQ(quick->text(), "Rápido");
    EXPECT_EQ(edit->text(), "Nombre");
    EXPECT_EQ(tabs->tabText(0), "Page");
}

TEST_F(FormTranslation, MainWindowReadsMenuAndFramesShareSoluciones)
{
    QMainWindow main;
    main.setObjectName("MainForm");
    auto* menu = main.menuBar()->addMenu("&Archivo");
    menu->setObjectName("MArchivo");
    auto* open = menu->addAction("&Abrir");
    open->setObjectName("MAbrir");
    TranslateForm(main, file.string());
    EXPECT_EQ(main.windowTitle(), "Main");
    EXPECT_EQ(menu->title(), "&File");
    EXPECT_EQ(open->text(), "&Open");

    // The third solution frame: the section "Soluciones"; its own caption is
    // looked up under its whole name, which the file lacks.
    QWidget frame;
    frame.setObjectName("MarcoSoluc_3");
    frame.setWindowTitle("Solución 3");
    auto* day = Make<QLabel>(&frame, "LDia", "Día");
    TranslateForm(frame, file.string());
    EXPECT_EQ(day->text(), "Day");
    EXPECT_EQ(frame.windowTitle(), "Solución 3");
}

// A form translates the components it owns: a frame docked in it is
// another form, with its own section, even where names repeat.
TEST_F(FormTranslation, AFormInsideAnotherKeepsItsOwnCaptions)
{
    QMainWindow main;
    main.setObjectName("MainForm");
    auto* menu = main.menuBar()->addMenu("&Archivo");
    menu->setObjectName("MArchivo");
    auto* frame = new QWidget(&main);
    frame->setObjectName("MarcoSoluc");
    auto* popup = new QMenu(frame);
    auto* copy = popup->addAction("C&opiar");
    copy->setObjectName("MArchivo");   // a name the main menu uses too
    auto* day = Make<QLabel>(frame, "LDia", "Día");
    TranslateForm(main, file.string());
    EXPECT_EQ(menu->title(), "&File");
    EXPECT_EQ(copy->text(), "C&opiar");
    EXPECT_EQ(day->text(), "Día");
    TranslateForm(*frame, file.string());
    EXPECT_EQ(day->text(), "Day");
}

// The captions a form is made with, and only those, are the ones the
// shipped language file holds for it.
TEST(DesignedCaptions, AreTheMadeCaptionsOfTheFormsOwnComponents)
{
    zw::testing::QtApp();
    QDialog form;
    form.setObjectName("FormPrueba");
    form.setWindowTitle("Prueba");
    NamedButton(&form, "BAceptar", "&Aceptar");
    auto* count = NamedLabel(&form, "LCuenta", "Sesiones:");
    auto* name = Make<QLabel>(&form, "LNombre", "nombre del centro");
    auto* check = Make<QCheckBox>(&form, "CBUno", "Opción uno");
    Make<QLabel>(&form, "LVacio", "");
    Make<QToolButton>(&form, "SBRapido", "Rápido");
    auto* inner = new QWidget(&form);
    inner->setObjectName("FormInterior");
    NamedLabel(inner, "LInterior", "Dentro");
    MarkDesignedCaptions(form, {name});
    count->setText("Sesiones: 12");   // what the program shows later changes nothing
    check->setText("Otra");
    using Captions = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(DesignedCaptions(form), (Captions{{"BAceptar", "&Aceptar"},
                                                {"CBUno", "Opción uno"},
                                                {"FormPrueba", "Prueba"},
                                                {"LCuenta", "Sesiones:"}}));
}

TEST_F(FormTranslation, NamelessFormOrMissingFileKeepsEverything)
{
    QDialog form;
    form.setWindowTitle("Prueba");
    auto* title = Make<QLabel>(&form, "LTitulo", "Título");
    TranslateForm(form, file.string());
    EXPECT_EQ(title->text(), "Título");

    form.setObjectName("FormPrueba");
    TranslateForm(form, (file.string() + ".missing"));
    TranslateForm(form, std::string());
    EXPECT_EQ(title->text(), "Título");
    EXPECT_EQ(form.windowTitle(), "Prueba");
}

// The caption names the data file as the file system spells it: an
// existing file found whatever the case it was named in, a saved state
// with its extension as it is, a file not there yet as it was named; the
// four parts of the path keep the current data file's own spelling.
TEST(WindowCaption, NamesTheDataFileAsTheFileSystemSpellsIt)
{
    zw::testing::QtApp();
    QWidget window;
    AppState app;
    app.CurrentDataFile = "/home/Jefe/Horarios/Centro.DAT";
    UpdateCaption(window, app);
    EXPECT_EQ(window.windowTitle(), "Zentawin  /home/Jefe/Horarios/Centro");
    EXPECT_EQ(app.CurrentFileName, "Centro");
    EXPECT_EQ(app.CurrentFileFolder, "/home/Jefe/Horarios/");
    EXPECT_EQ(app.CurrentFileExt, ".DAT");

    std::string patternText = (std::filesystem::temp_directory_path() / "zw-caption-XXXXXX").string();
    std::vector<char> patternBytes(patternText.begin(), patternText.end());
    patternBytes.push_back('\0');
    ASSERT_NE(mkdtemp(patternBytes.data()), nullptr);
    const std::string pattern(patternBytes.data());
    const std::string folder = std::string(pattern) + "/Horarios";
    std::filesystem::create_directories(folder);
    for (const char* name : {"RESPALDO.DAT", "ejemplo.Z01"})
        std::ofstream(folder + "/" + name) << "x";
    struct Case {
        std::string named, shown;
    };
    for (const Case& c : {Case{folder + "/respaldo.dat", folder + "/RESPALDO"},
                          Case{folder + "/RESPALDO.DAT", folder + "/RESPALDO"},
                          Case{pattern + "/horarios/EJEMPLO.z01", folder + "/ejemplo.Z01"}}) {
        app.CurrentDataFile = c.named;
        UpdateCaption(window, app);
        EXPECT_EQ(window.windowTitle().toStdString(), "Zentawin  " + c.shown) << c.named;
    }
    EXPECT_EQ(app.CurrentFileName, "EJEMPLO");
    EXPECT_EQ(app.CurrentFileExt, ".z01");
    std::filesystem::remove_all(pattern);

    app.CurrentDataFile.clear();
    UpdateCaption(window, app);
    EXPECT_EQ(window.windowTitle(), "Zentawin  ");
    EXPECT_EQ(app.CurrentFileName, "");
    EXPECT_EQ(app.CurrentFileFolder, "");
}

TEST(MessageBoxes, AnswerWithTheirCodes)
{
    zw::testing::QtApp();
    struct Case {
        MessageButtons buttons;
        QMessageBox::StandardButton press;   // NoButton: close with Escape
        int answer;
    };
    const Case cases[] = {
        {MessageButtons::Ok, QMessageBox::Ok, IDOK},
        {MessageButtons::YesNo, QMessageBox::Yes, IDYES},
        {MessageButtons::YesNo, QMessageBox::No, IDNO},
        {MessageButtons::YesNo, QMessageBox::NoButton, IDNO},
        {MessageButtons::YesNoCancel, QMessageBox::No, IDNO},
        {MessageButtons::YesNoCancel, QMessageBox::Cancel, IDCANCEL},
        {MessageButtons::YesNoCancel, QMessageBox::NoButton, IDCANCEL},
        {MessageButtons::OkCancel, QMessageBox::Ok, IDOK},
        {MessageButtons::OkCancel, QMessageBox::NoButton, IDCANCEL},
        {MessageButtons::Ok, QMessageBox::NoButton, IDOK},
    };
    for (const Case& c : cases) {
        QString caption, text;
        QTimer::singleShot(0, [&] {
            zw::testing::ActOnModal([&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                caption = box->windowTitle();
                text = box->text();
                if (c.press == QMessageBox::NoButton)
                    box->reject();
                else
                    box->button(c.press)->click();
            });
        });
        Language none;
        QtHost host(none, nullptr);
        EXPECT_EQ(host.ShowMessage("L\xEDnea 1\nL\xEDnea 2", CaptionAdvertencia(host), c.buttons,
                                   MessageIcon::Question),
                  c.answer);
        EXPECT_EQ(caption, "Advertencia");
        EXPECT_EQ(text, "Línea 1\nLínea 2");
    }
}

// On the X server: the keys reach the box the way a user's do, through the
// widget that has the focus once the box is the active window.
TEST(MessageBoxes, TheLettersOfTheAnswersReturnAndEscapeChooseAsOnTheirButtons)
{
    zw::testing::QtApp();
    struct Case {
        MessageButtons buttons;
        Qt::Key key;
        int answer;
        bool marked = false;   // the language's answers mark their own letters
    };
    const Case cases[] = {
        {MessageButtons::YesNoCancel, Qt::Key_S, IDYES},     {MessageButtons::YesNoCancel, Qt::Key_N, IDNO},
        {MessageButtons::YesNoCancel, Qt::Key_Return, IDYES}, {MessageButtons::YesNoCancel, Qt::Key_Escape, IDCANCEL},
        {MessageButtons::YesNo, Qt::Key_N, IDNO},            {MessageButtons::YesNo, Qt::Key_S, IDYES},
        {MessageButtons::YesNo, Qt::Key_Return, IDYES},      {MessageButtons::YesNo, Qt::Key_Escape, IDNO},
        {MessageButtons::OkCancel, Qt::Key_Return, IDOK},    {MessageButtons::OkCancel, Qt::Key_Escape, IDCANCEL},
        {MessageButtons::YesNo, Qt::Key_S, IDYES, true},     {MessageButtons::YesNo, Qt::Key_O, IDNO, true},
    };
    // "&Sí" marks its first letter, "N&o" its second.
    const AnswerTexts marked{"&S\xED", "N&o"};
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, 10000));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.buttons) << " key " << c.key);
        QString yes, no;
        QTimer::singleShot(0, [&] {
            zw::testing::ActOnModal([&] {
                QMessageBox* const box = ModalBox(Until::Active);
                ASSERT_NE(box, nullptr);
                if (QAbstractButton* b = box->button(QMessageBox::Yes))
                    yes = b->text();
                if (QAbstractButton* b = box->button(QMessageBox::No))
                    no = b->text();
                QTest::keyClick(QApplication::focusWidget(), c.key);
                // A box the key left open is closed, so that the cases go on.
                if (!QTest::qWaitFor([box] { return !box->isVisible(); }, 10000)) {
                    ADD_FAILURE() << "the key answered nothing";
                    box->done(QMessageBox::Cancel);
                }
            });
        });
        Language none;
        QtHost host(none, &owner);
        const char* text = "Archivo actual (centro) ha sido modificado. \xBFSalvar?";
        if (c.marked) {
            EXPECT_EQ(ShowMessageBox(&owner, text, "Advertencia", c.buttons, MessageIcon::Question, marked), c.answer);
            EXPECT_EQ(yes, QStringLiteral("&Sí"));
            EXPECT_EQ(no, "N&o");
            continue;
        }
        EXPECT_EQ(host.ShowMessage(text, CaptionAdvertencia(host), c.buttons, MessageIcon::Question), c.answer);
        if (c.buttons != MessageButtons::OkCancel) {
            EXPECT_EQ(yes, "&Si");
            EXPECT_EQ(no, "&No");
        }
    }
}

// On the X server: Ctrl+C on a box, as its text's context menu names the
// key ("Copiar Control+C"), copies its whole text, or what of it is
// selected; the box stays open, the focus on its button, and Return and
// Escape answer it as before.
TEST(MessageBoxes, TheCopyKeyCopiesTheTextAndReturnAndEscapeStillAnswer)
{
    zw::testing::QtApp();
    struct Case {
        MessageButtons buttons;
        Qt::Key key;
        int answer;
        int selectFrom = 0, selectTo = 0;   // a selection made before the key
    };
    const Case cases[] = {
        {MessageButtons::YesNo, Qt::Key_Return, IDYES},   {MessageButtons::YesNo, Qt::Key_Escape, IDNO},
        {MessageButtons::Ok, Qt::Key_Return, IDOK},       {MessageButtons::OkCancel, Qt::Key_Escape, IDCANCEL},
        {MessageButtons::Ok, Qt::Key_Escape, IDOK, 8, 14},
    };
    const char* text = "Archivo actual (centro) ha sido modificado.\n\xBFSalvar los cambios en \xC1lgebra?";
    const QString whole = QString::fromStdString(Cp1252ToUtf8(text));
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, 10000));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.buttons) << " key " << c.key << " selection "
                                          << c.selectFrom << "-" << c.selectTo);
        QString copied;
        bool open = false, focusOnButton = false;
        QTimer::singleShot(0, [&] {
            zw::testing::ActOnModal([&] {
                QMessageBox* const box = ModalBox(Until::Active);
                ASSERT_NE(box, nullptr);
                auto* view = box->findChild<QTextEdit*>("TextoMensaje");
                ASSERT_NE(view, nullptr);
                if (c.selectTo > c.selectFrom) {
                    QTextCursor cursor = view->textCursor();
                    cursor.setPosition(c.selectFrom);
                    cursor.setPosition(c.selectTo, QTextCursor::KeepAnchor);
                    view->setTextCursor(cursor);
                }
                QGuiApplication::clipboard()->setText(QStringLiteral("nada"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
                copied = QGuiApplication::clipboard()->text();
                open = box->isVisible();
                focusOnButton = qobject_cast<QAbstractButton*>(QApplication::focusWidget()) != nullptr;
                QTest::keyClick(QApplication::focusWidget(), c.key);
                // A box the key left open is closed, so that the cases go on.
                if (!QTest::qWaitFor([box] { return !box->isVisible(); }, zw::testing::kWindowWait)) {
                    ADD_FAILURE() << "the key answered nothing";
                    box->done(QMessageBox::Cancel);
                }
            });
        });
        EXPECT_EQ(ShowMessageBox(&owner, text, "Advertencia", c.buttons, MessageIcon::Question, {}), c.answer);
        EXPECT_EQ(copied, c.selectTo > c.selectFrom ? whole.mid(c.selectFrom, c.selectTo - c.selectFrom) : whole);
        EXPECT_TRUE(open);
        EXPECT_TRUE(focusOnButton);
    }
}

// A change of the box's font while it is shown (a larger screen font): its
// text is measured again in the new font, so that the box gives it the
// height its lines take now, not what they took before.
TEST(MessageBoxes, AChangeOfFontWhileShownIsMeasuredAgain)
{
    zw::testing::QtApp();
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, 10000));
    int before = -1, after = -1, needed = -1;
    QTimer::singleShot(0, [&] {
        zw::testing::ActOnModal([&] {
            QMessageBox* const box = ModalBox(Until::Shown);
            ASSERT_NE(box, nullptr);
            auto* view = box->findChild<QTextEdit*>("TextoMensaje");
            ASSERT_NE(view, nullptr);
            const int width = view->width();
            before = view->heightForWidth(width);
            QFont larger = box->font();
            larger.setPointSizeF(larger.pointSizeF() * 2);
            box->setFont(larger);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            after = view->heightForWidth(width);
            // The text laid out in the new font at that width.
            QTextDocument lines;
            lines.setDefaultFont(view->font());
            lines.setDocumentMargin(view->document()->documentMargin());
            lines.setDefaultTextOption(view->document()->defaultTextOption());
            lines.setPlainText(view->toPlainText());
            lines.setTextWidth(width - 2 * view->frameWidth());
            needed = static_cast<int>(std::ceil(lines.size().height())) + 2 * view->frameWidth();
            box->button(QMessageBox::Ok)->click();
        });
    });
    const char* text = "Imposible abrir archivo.\nEl archivo del horario del centro no se puede leer porque otro "
                       "programa lo tiene abierto.";
    EXPECT_EQ(ShowMessageBox(&owner, text, "Atenci\xF3n", MessageButtons::Ok, MessageIcon::Error, {}), IDOK);
    EXPECT_GT(after, before);
    EXPECT_EQ(after, needed);
}

// A refusal that names files deep in folders (a folder of 3,800
// characters, named four times), taller than the screen, shown over the
// main window as the program shows it: on the desktop, the box with the
// window manager's frame and title bar lies within the screen's free area,
// its button on the screen, and the whole text can be read in it, each
// line its whole width, scrolled within a reading area of the screen's
// size; after whatever the box did once shown (its layout done again).
// Messages that fit, at 193 and 986 characters, are shown as they are. The
// folders' names break at their hyphens, or (each longer than a line, with
// no space or hyphen in it) anywhere. Every box is centred on the window it
// belongs to (low and to the right on the screen) once fitted to the
// screen, as far as the screen lets it be, and again when the window
// manager places it at the screen's corner once it is shown and active.
// Calls `moved` on each move of `w` told to it, before `w` acts on it.
class MoveWatch : public QObject {
public:
    MoveWatch(QWidget& w, std::function<void()> moved) : w_(w), moved_(std::move(moved)) { w_.installEventFilter(this); }
    ~MoveWatch() override { w_.removeEventFilter(this); }
    MoveWatch(const MoveWatch&) = delete;
    MoveWatch& operator=(const MoveWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &w_ && event->type() == QEvent::Move)
            moved_();
        return false;
    }

private:
    QWidget& w_;
    std::function<void()> moved_;
};

TEST(MessageBoxes, AMessageTallerThanTheScreenIsReadWholeWithinIt)
{
    zw::testing::QtApp();
    const auto folder = [](size_t length, bool hyphens) {
        std::string path;
        while (path.size() < length) {
            if (hyphens) {
                path += "/Centro-Pe\xF1" "alara-horarios";
                continue;
            }
            // One name of 250 characters (a folder's name has at most 255).
            std::string name;
            while (name.size() < 250)
                name += "CentroPe\xF1" "alaraHorarios";
            path += "/" + name.substr(0, 250);
        }
        return path;
    };
    const auto refusal = [](const std::string& path) {
        return "Imposible abrir archivo.\n" + path + "/A.DAT, " + path + "/A.CFG, " + path + "/A.DAT.lista~, "
               + path + "/A.CFG.tmp~ no se leen.";
    };
    QWidget owner;
    zw::testing::FitOnScreen(owner, {900, 600});
    // Low and to the right on the screen, where a box centred on it lies
    // away from the screen's top and left edges.
    const QRect screenArea = QGuiApplication::primaryScreen()->availableGeometry();
    owner.move(screenArea.topLeft() + QPoint(screenArea.width() - owner.width() - zw::testing::FrameRoom().width(),
                                             screenArea.height() - owner.height() - zw::testing::FrameRoom().height()));
    ASSERT_TRUE(zw::testing::ShowActive(owner));
    const bool desktop = zw::testing::OnDesktop("the frame the window manager gives a message box");
    Language none;
    QtHost host(none, &owner);
    zw::testing::ServerInput server;
    struct Case {
        size_t folder;
        bool hyphens;
        std::optional<bool> scrolled;   // either, where the screen's height decides
        bool late;                      // the window manager moves it to the screen's corner once shown
    };
    for (const Case c : {Case{3800, true, true, true}, Case{193, true, false, true}, Case{986, true, std::nullopt, false},
                         Case{3800, false, true, false}, Case{240, false, false, false},
                         Case{986, false, std::nullopt, false}}) {
        const std::string text = refusal(folder(c.folder, c.hyphens));
        SCOPED_TRACE(::testing::Message() << text.size() << (c.hyphens ? " hyphens" : " no hyphen")
                                          << (c.late ? ", placed late" : ""));
        QString shown, read;
        bool scrolled = false, scrollable = false;
        QRect area, frame, button, view, over, centred;
        QSize frameExtent;
        int needed = 0, reach = 0;
        qreal widest = 0;
        QTimer::singleShot(0, [&] {
            zw::testing::ActOnModal([&] {
                QMessageBox* const box = ModalBox(Until::Shown);
                ASSERT_NE(box, nullptr);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(box, zw::testing::kWindowWait));
                ASSERT_TRUE(QTest::qWaitForWindowActive(box, zw::testing::kWindowWait));
                // The window manager's frame around it, and what the box does
                // once shown.
                if (desktop) {
                    ASSERT_TRUE(QTest::qWaitFor([&] { return zw::testing::FrameOf(*box).height() > box->height(); },
                                                zw::testing::kWindowWait));
                }
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                area = box->screen()->availableGeometry();
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                auto* text = box->findChild<QTextEdit*>("TextoMensaje");
                ASSERT_NE(ok, nullptr);
                ASSERT_NE(text, nullptr);
                ASSERT_TRUE(text->isVisible());
                // Where the window manager has put it, once it has.
                (void)QTest::qWaitFor([&] { return area.contains(zw::testing::FrameOf(*box)); },
                                      zw::testing::kWindowWait);
                over = zw::testing::FrameOf(owner);
                const auto centredFrame = [&] {
                    QRect centred(QPoint(0, 0), zw::testing::FrameOf(*box).size());
                    centred.moveCenter(over.center());
                    centred.moveTo(
                        std::clamp(centred.x(), area.left(), std::max(area.left(), area.right() + 1 - centred.width())),
                        std::clamp(centred.y(), area.top(), std::max(area.top(), area.bottom() + 1 - centred.height())));
                    return centred;
                };
                const auto isCentred = [&] {
                    const QRect now = zw::testing::FrameOf(*box), centred = centredFrame();
                    const QSize extent = now.size() - box->size();
                    return std::abs(now.x() - centred.x()) <= extent.width() + 1 &&
                           std::abs(now.y() - centred.y()) <= extent.height() + 1;
                };
                if (c.late && desktop && server.Ready("a late placement")) {
                    // The window manager places the box at the screen's
                    // corner once it is shown and active, the pointer away
                    // from it: the box goes back to the middle of its window.
                    QCursor::setPos(area.left() + 1, area.bottom() - 1);
                    bool placed = false;
                    MoveWatch moves(*box, [&] { placed = placed || !isCentred(); });
                    server.MoveFromOutside(*box, area.topLeft());
                    ASSERT_TRUE(QTest::qWaitFor([&] { return placed; }, zw::testing::kWindowWait))
                        << "the window manager never moved the box";
                    EXPECT_TRUE(QTest::qWaitFor(isCentred, zw::testing::kWindowWait))
                        << "left at " << zw::testing::FrameOf(*box).x() << "," << zw::testing::FrameOf(*box).y();
                }
                // Measured once the box has settled: laid out at the size it
                // has now and centred on its window (on a busy machine the
                // window manager's answer to the fit or the centring comes
                // late). A box that never settles is measured as it stands
                // and fails below.
                (void)QTest::qWaitFor([&] { return box->layout()->geometry() == box->rect() && isCentred(); },
                                      zw::testing::kWindowWait);
                frame = zw::testing::FrameOf(*box);
                frameExtent = frame.size() - box->size();
                centred = centredFrame();
                button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
                shown = box->text();
                read = text->toPlainText();
                // What shows the lines, as they are laid out there.
                const QWidget* shows = text->viewport();
                view = QRect(shows->mapToGlobal(QPoint(0, 0)), shows->size());
                // The whole text laid out (a long one is laid out a part at a
                // time), then how far it scrolls.
                needed = static_cast<int>(std::ceil(text->document()->size().height()));
                const QScrollBar* bar = text->verticalScrollBar();
                scrolled = bar->maximum() > 0;
                scrollable = bar->isVisible() && bar->isEnabled();
                reach = view.height() + bar->maximum();
                // A name longer than a line broken where it must be, not cut
                // at the edge.
                widest = text->document()->idealWidth();
                ok->click();
            });
        });
        EXPECT_EQ(host.ShowMessage(text, "Atenci\xF3n", MessageButtons::Ok, MessageIcon::Error), IDOK);
        const QString whole = QString::fromStdString(Cp1252ToUtf8(text));
        EXPECT_EQ(shown, whole);
        EXPECT_EQ(read, whole);
        if (c.scrolled) {
            EXPECT_EQ(scrolled, *c.scrolled);
        }
        EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " on " << area.width() << "x" << area.height();
        EXPECT_TRUE(area.contains(button) && frame.contains(button));
        // Centred on its window at the size it was fitted to, as far as the
        // screen lets it be (within what the window manager's frame, not
        // known when the box was placed, adds).
        EXPECT_LE(std::abs(frame.x() - centred.x()), frameExtent.width() + 1)
            << frame.x() << " for " << centred.x() << ", the window at " << over.x() << "," << over.y();
        EXPECT_LE(std::abs(frame.y() - centred.y()), frameExtent.height() + 1)
            << frame.y() << " for " << centred.y() << ", the window at " << over.x() << "," << over.y();
        // Every line its whole width, every line shown or there to scroll to.
        EXPECT_LE(widest, view.width());
        EXPECT_TRUE(frame.contains(view));
        EXPECT_GE(reach, needed);
        if (scrolled) {
            EXPECT_TRUE(scrollable);
            EXPECT_GE(view.height(), area.height() / 2) << view.width() << "x" << view.height();
            EXPECT_GE(view.width(), area.width() / 4) << view.width() << "x" << view.height();
        }
    }
}

// A status line longer than the bar (a save's line naming a file deep in
// folders) is whole on the bar's tip; a line that fits needs none.
TEST(StatusLine, ALineLongerThanTheBarIsWholeOnItsTip)
{
    zw::testing::QtApp();
    QStatusBar bar;
    bar.resize(400, 24);
    Language none;
    QtHost host(none, nullptr, &bar);
    const std::string line = " - Trabajando . . .: /" + std::string(300, 'c') + "/Centro.DAT";
    host.ShowStatus(line);
    EXPECT_EQ(bar.currentMessage().toStdString(), line);
    EXPECT_EQ(bar.toolTip().toStdString(), line);
    host.ShowStatus("Horario guardado en /c/A.DAT");
    EXPECT_EQ(bar.toolTip(), QString());
    host.ShowStatus(line);
    host.ShowStatus("");
    EXPECT_EQ(bar.toolTip(), QString());
}

TEST(Fonts, RecordsMapToQtAndBack)
{
    zw::testing::QtApp();
    EXPECT_EQ(ToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ToQColor(kWindowTextColour), QApplication::palette().color(QPalette::Text));
    EXPECT_EQ(FromQColor(QColor(1, 2, 3)), 0x030201u);

    const FontRecord record = MakeFont("Courier New", 12, 0x00FF00, FontBold | FontUnderline);
    const QFont font = ToQFont(record);
    EXPECT_EQ(font.family(), "Courier New");
    EXPECT_EQ(font.pointSize(), 12);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(FromQFont(font, record.colour), record);

    // A stored size out of range falls back to the default size.
    EXPECT_EQ(ToQFont(MakeFont("Arial", -5)).pointSize(), 10);
    EXPECT_EQ(ToQFont(MakeFont("Arial", 100000)).pointSize(), 10);
}
