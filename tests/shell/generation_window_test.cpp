#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QKeyEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "generation/changes.h"
#include "generation/incidences.h"
#include "generation/run.h"
#include "generation/run_state.h"
#include "generation/weights_table.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/model.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "platform/codepage.h"
#include "model/school_builder.h"
#include "qt_app.h"
#include "shell/ui/about_form.h"
#include "shell/ui/changes_form.h"
#include "shell/ui/conditions_weights_form.h"
#include "shell/ui/generation_form.h"
#include "shell/ui/incidences_form.h"
#include "shell/ui/named_widgets.h"
#include "shell/window_waits.h"
#include "shell/ui/translate_form.h"
#include "shell/ui/wizard_form.h"

namespace zw {
namespace {

std::string ExampleSchool() { return std::string(ZW_SOURCE_DIR) + "/data/example/ejemplo.dat"; }

using zw::testing::OnNextModal;

// The program around a run in the window: no tables, no backup, the
// incidences in memory and shown by their window.
class WindowServices : public GenerationServices {
public:
    WindowServices(GenerationWindowContext& context) : context_(context) {}
    void RunGenerationWindow(Model& m, GenerationRun& run, bool) override
    {
        SeedGeneration(run, seed);
        ++windows;
        RunGenerationForm(nullptr, m, run, context_);
    }
    void ShowIncidences(GenerationRun& run) override
    {
        const std::vector<IncidenceRow> rows = run.incidences->ListRows();
        if (!rows.empty())
            OnNextModal([](QWidget* w) { w->close(); });
        if (ShowIncidencesWindow(nullptr, rows, nullptr))
            ++incidenceWindows;
    }
    void OpenSolutionFrame() override { ++solutionFrames; }
    int SaveBackup(Model&, const std::string&) override { return 1; }

    uint64_t seed = 11;
    int windows = 0, incidenceWindows = 0, solutionFrames = 0;

private:
    GenerationWindowContext& context_;
};

struct GenerationWindowTest : ::testing::Test {
    void SetUp() override
    {
        testing::QtApp();
        ASSERT_EQ(AllocateModel(m), 1);
    }
    Model m;
    GenerationRun run;
    MemoryIncidenceSink incidences;
    GenerationWindowContext context;
    std::unique_ptr<WindowServices> services;

    // The example school, ready for a run in the window that pauses for no
    // time and serves the event loop at every search step.
    WindowServices& ExampleSchoolRun()
    {
        EXPECT_EQ(Leer(m, ExampleSchool()), 1);
        services = std::make_unique<WindowServices>(context);
        run.services = services.get();
        run.incidences = &incidences;
        run.PauseSeconds = 0;
        context.pumpIntervalMs = 0;
        return *services;
    }
};

TEST_F(GenerationWindowTest, GenerarPlacesTheExampleSchoolAndShowsIncidencesOnlyWhenThereAreRows)
{
    // The event loop is served at every search step, so that the check of
    // the running buttons below comes while the run works, however fast.
    WindowServices& services = ExampleSchoolRun();

    bool sawRunning = false;
    OnNextModal([&](QWidget* w) {
        auto* form = qobject_cast<TFormGenerar*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->findChild<QPushButton*>("BGenerar")->isVisible());
        EXPECT_FALSE(form->findChild<QPushButton*>("BParar")->isVisible());
        // While the run works, its buttons are those of a running run.
        QTimer::singleShot(0, form, [&, form] {
            sawRunning = form->findChild<QPushButton*>("BParar")->isVisible();
        });
        const auto start = std::chrono::steady_clock::now();
        form->findChild<QPushButton*>("BGenerar")->click();
        std::printf("[ window run ] Generar: %.3f s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // A paused run resumes by itself; Salir once it ended.
        auto* wait = new QTimer(form);
        QObject::connect(wait, &QTimer::timeout, form, [&, form] {
            if (run.RunFinished)
                form->findChild<QPushButton*>("BSalir")->click();
        });
        wait->start(20);
    });
    const auto t0 = std::chrono::steady_clock::now();
    OpenGeneration(m, run, kModePlaceAll);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("[ window run ] window opened to closed: %.3f s\n", seconds);

    // The same run without a window, for the figure beside it.
    {
        Model headless;
        ASSERT_EQ(AllocateModel(headless), 1);
        ASSERT_EQ(Leer(headless, ExampleSchool()), 1);
        GenerationRun bare;
        WindowServices quiet(context);
        bare.services = &quiet;
        bare.PauseSeconds = 0;
        // Reads the settings before every ring as the window does.
        class ReadingWindow : public HeadlessWindow {
        public:
            ReadingWindow(Model& m, GenerationRun& run) : HeadlessWindow(m, run), controls(ControlsFromRun(m, run)) {}
            void ReadConditions(Model& m, GenerationRun& run) override
            {
                ReadGenerationConditions(m, run, controls, &weights);
            }
            GenerationControls controls;
            MemoryWeightsTable weights;
        } window(headless, bare);
        bare.window = &window;
        SeedGeneration(bare, 11);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunGenerationHeadless(headless, bare, kModePlaceAll, false), 1);
        std::printf("[ window run ] the same run without the window: %.3f s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (int32_t i = 0; i <= m.LastSession; ++i)
            ASSERT_EQ(headless.Sessions[static_cast<size_t>(i)].cell, m.Sessions[static_cast<size_t>(i)].cell) << i;
    }

    EXPECT_EQ(services.windows, 1);
    EXPECT_EQ(run.RunFinished, 1);
    EXPECT_TRUE(sawRunning);
    EXPECT_EQ(CountUnplacedSessions(m), 0);
    EXPECT_TRUE(CheckOccupancy(m).empty());
    EXPECT_EQ(m.SolutionExists, 1);
    EXPECT_EQ(m.SolutionModified, 1);
    EXPECT_EQ(services.solutionFrames, 1);
    EXPECT_EQ(services.incidenceWindows, incidences.ListRows().empty() ? 0 : 1);
    EXPECT_EQ(CurrentGenerationForm(), nullptr);
    EXPECT_EQ(run.window, &GenerationWindow::Null());
}

TEST_F(GenerationWindowTest, IncidencesWindowListsRowsByLineAndNeedsARow)
{
    EXPECT_FALSE(ShowIncidencesWindow(nullptr, {}, nullptr));
    TFormIncidencias form(nullptr, {{7, "siete"}, {3, "tres"}});
    QTableWidget* grid = form.Grid();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), "tres");
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Advertencias");
}

class TranslatingHost : public Host {
public:
    std::string Translate(std::string_view key, std::string_view utf8Default) override
    {
        if (key == "SGenParPonder")
            return "Weighting";
        if (key == "SSi")
            return "Yes";
        return Host::Translate(key, utf8Default);
    }
};

TEST_F(GenerationWindowTest, TranslatedTreeKeepsTheChoicesAndEditsAreClamped)
{
    TranslatingHost host;
    m.host = &host;
    run.Levels.weightingHigh = 1;   // "Si"
    MemoryWeightsTable weights;
    context.weights = &weights;
    TFormGenerar form(nullptr, m, run, context);
    auto* tree = form.findChild<QTreeWidget*>("TreeCondiciones");
    ASSERT_EQ(tree->topLevelItemCount(), kConditionNodeCount);
    QTreeWidgetItem* weighting = tree->topLevelItem(0);
    EXPECT_EQ(weighting->text(0), "Weighting");
    EXPECT_EQ(weighting->child(1)->text(0), "Yes");
    EXPECT_EQ(weighting->child(1)->checkState(0), Qt::Checked);

    // The user picks "Obligatoria": the options stay exclusive and the
    // reading takes it whatever the captions say.
    weighting->child(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(weighting->child(1)->checkState(0), Qt::Unchecked);
    form.findChild<QSpinBox*>("EdTiempoMaxSesion")->setValue(75);
    form.findChild<QSpinBox*>("EdMaxCombi")->setValue(0);
    form.ReadConditions(m, run);
    EXPECT_EQ(run.Levels.weightingHigh, 1);
    EXPECT_EQ(run.Levels.weightingLow, 1);
    EXPECT_EQ(run.MaxMinutesPerSession, 59);
    EXPECT_EQ(form.findChild<QSpinBox*>("EdTiempoMaxSesion")->value(), 59);
    EXPECT_EQ(form.findChild<QSpinBox*>("EdMaxCombi")->value(), 200);

    // "Mostrar Cambios" switches the advanced mode on at the next reading.
    tree->topLevelItem(static_cast<int>(ConditionNode::ShowChanges))->child(1)->setCheckState(0, Qt::Checked);
    form.ReadConditions(m, run);
    EXPECT_TRUE(form.findChild<QCheckBox*>("CBGenAvanzada")->isChecked());
    EXPECT_EQ(run.AdvancedGeneration, 1);
    EXPECT_EQ(run.window, &form);
}

TEST_F(GenerationWindowTest, PresetAddsItsWeightsRowOnce)
{
    MemoryWeightsTable weights;
    context.weights = &weights;
    TFormGenerar form(nullptr, m, run, context);
    form.ApplyPreset({GenerationPreset::Medium2, false});
    ASSERT_EQ(weights.RowCount(), 1);
    EXPECT_EQ(weights.Row(0).ALTER, 100);
    EXPECT_EQ(weights.Row(0).PONDER, 50);
    EXPECT_TRUE(form.findChild<QCheckBox*>("CBGenAvanzada")->isChecked());
    EXPECT_EQ(form.Controls().power, 4);
    form.ApplyPreset({GenerationPreset::Medium2, false});
    EXPECT_EQ(weights.RowCount(), 1);
    form.ApplyPreset({GenerationPreset::Test, false});
    EXPECT_FALSE(form.findChild<QCheckBox*>("CBGenAvanzada")->isChecked());
}

// A weights table that refuses to store rows, as a full disk or a locked
// file would.
class RefusingWeightsTable : public MemoryWeightsTable {
public:
    using MemoryWeightsTable::MemoryWeightsTable;
    bool refuse = true;
    bool Append(const WeightsRow& row) override { return !refuse && MemoryWeightsTable::Append(row); }
    bool Update(int i, const WeightsRow& row) override { return !refuse && MemoryWeightsTable::Update(i, row); }
    bool Remove(int i) override { return !refuse && MemoryWeightsTable::Remove(i); }
};

class CountingHost : public Host {
public:
    std::vector<std::string> messages;
    int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon) override
    {
        messages.emplace_back(text);
        return IDOK;
    }
};

// A preset whose row the table cannot store runs with the preset's weights
// all the same, and says that they were not stored.
TEST_F(GenerationWindowTest, APresetWhoseRowCannotBeStoredRunsWithItsOwnWeights)
{
    CountingHost host;
    m.host = &host;
    RefusingWeightsTable weights({{"Otra", 1, 2, 3, 4, 5}});
    weights.MoveTo(0);
    context.weights = &weights;
    TFormGenerar form(nullptr, m, run, context);
    form.ApplyPreset({GenerationPreset::Medium2, false});
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(weights.RowCount(), 1);   // the table as it was
    form.ReadConditions(m, run);
    EXPECT_EQ(run.Weights, GenerationPresetOf(GenerationPreset::Medium2).weights);
    m.host = &Host::Null();
}

// The weights dialog keeps a row it could not store on the screen: OK does
// not close, and moving to another row does not move.
TEST_F(GenerationWindowTest, WeightsDialogKeepsARowItCouldNotStore)
{
    RefusingWeightsTable weights({{"Uno", 1, 1, 1, 1, 1}, {"Dos", 2, 2, 2, 2, 2}});
    TFormConfGenAv2 dialog(nullptr, weights, GenerationWeights{1, 1, 1, 1, 1});
    ASSERT_EQ(weights.CurrentIndex(), 0);
    dialog.findChild<QSpinBox*>("EdHuecos")->setValue(40);
    int boxes = 0;
    const auto answerBoxes = [&boxes] {
        OnNextModal([&boxes](QWidget* w) {
            ++boxes;
            w->close();
        });
    };
    answerBoxes();
    dialog.Navigate(2);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(weights.CurrentIndex(), 0);
    EXPECT_EQ(dialog.findChild<QSpinBox*>("EdHuecos")->value(), 40);
    dialog.show();
    answerBoxes();
    dialog.findChild<QPushButton*>("BOK")->click();
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(weights.Row(0).HUECOS, 1);
    weights.refuse = false;
    dialog.findChild<QPushButton*>("BOK")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(weights.Row(0).HUECOS, 40);
}

// The timer's automatic resume runs once the timer's handler has returned,
// so that the timer (the time limit, the clocks) goes on during the run.
TEST_F(GenerationWindowTest, TheAutomaticResumeRunsAfterTheTimersHandler)
{
    TFormGenerar form(nullptr, m, run, context);
    run.GenerationMode = "Ninguno";   // a resume that places nothing
    run.PlacingMode = 1;
    run.PauseSeconds = 0;
    run.UserStopped = 0;
    run.PauseStamp = -5;              // paused, and the pause is over
    auto* parar = form.findChild<QPushButton*>("BParar");
    ASSERT_TRUE(parar->isHidden());
    form.Timer1Timer();
    EXPECT_TRUE(parar->isHidden());   // not resumed inside the handler
    EXPECT_EQ(run.StopRequest, 1);
    EXPECT_EQ(run.PauseStamp, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(parar->isHidden());  // resumed from the event loop
}

// Generar pressed while a skipped session is still unwinding starts no run
// inside that run; the run resumes once it has returned.
TEST_F(GenerationWindowTest, GenerarDuringASkipStartsNoRunInsideTheRun)
{
    ExampleSchoolRun();
    bool pressed = false, finishedInside = true, inRun = false;
    OnNextModal([&](QWidget* w) {
        auto* form = qobject_cast<TFormGenerar*>(w);
        ASSERT_NE(form, nullptr);
        QTimer::singleShot(0, form, [&, form] {
            inRun = form->RunInProgress();
            form->BSigSesClick();
            form->BGenerarClick();
            pressed = true;
            finishedInside = run.RunFinished != 0;
        });
        form->BGenerarClick();
        auto* wait = new QTimer(form);
        QObject::connect(wait, &QTimer::timeout, form, [&, form] {
            if (run.RunFinished)
                form->BSalirClick();
        });
        wait->start(20);
    });
    OpenGeneration(m, run, kModePlaceAll);
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(inRun);
    EXPECT_FALSE(finishedInside);     // the second press ran nothing there
    EXPECT_EQ(run.RunFinished, 1);    // and the run went on after
    EXPECT_TRUE(CheckOccupancy(m).empty());
}

// "&Imprimir" of the incidences window works only with a print command.
TEST_F(GenerationWindowTest, IncidencesPrintNeedsAPrintCommand)
{
    TFormIncidencias without(nullptr, {{1, "uno"}});
    EXPECT_FALSE(without.findChild<QPushButton*>("BImprimir")->isEnabled());
    int printed = 0;
    TFormIncidencias with(nullptr, {{1, "uno"}}, [&printed] { ++printed; });
    auto* print = with.findChild<QPushButton*>("BImprimir");
    ASSERT_TRUE(print->isEnabled());
    print->click();
    EXPECT_EQ(printed, 1);
}

// The power slider's numbers stand under the handle's places, evenly.
TEST_F(GenerationWindowTest, PowerScaleNumbersStandAtTheirValues)
{
    TFormGenerar form(nullptr, m, run, context);
    form.show();
    QApplication::processEvents();
    auto* slider = form.findChild<QSlider*>("TrackBarPotencia");
    auto* scale = form.findChild<SliderScale*>("LEscala");
    ASSERT_TRUE(slider && scale);
    const int left = scale->mapFromGlobal(slider->mapToGlobal(QPoint(0, 0))).x();
    const int right = left + slider->width();
    EXPECT_GE(scale->CentreOf(1), left);
    EXPECT_LT(scale->CentreOf(1), left + slider->width() / 8);
    EXPECT_LE(scale->CentreOf(6), right);
    EXPECT_GT(scale->CentreOf(6), right - slider->width() / 8);
    const int step = scale->CentreOf(2) - scale->CentreOf(1);
    EXPECT_GT(step, 0);
    for (int v = 2; v <= 6; ++v)
        EXPECT_NEAR(scale->CentreOf(v) - scale->CentreOf(v - 1), step, 1) << v;
    form.hide();
}

// The run's figures are never designed captions, whatever they show when
// the window marks its captions (the shipped language file must not depend
// on how far a run had come).
TEST_F(GenerationWindowTest, TheRunsFiguresAreNeverCaptions)
{
    TFormGenerar form(nullptr, m, run, context);
    const QStringList figures = {"labTotSes", "labActSes", "labSinColSes", "labMemDisp", "labCombEncontradas",
                                 "labPot", "labPond", "labAlter", "labContig", "labPrefer", "labProhib"};
    for (const QString& name : figures) {
        auto* label = form.findChild<QLabel*>(name);
        ASSERT_TRUE(label) << name.toStdString();
        label->setText("0");
    }
    MarkDesignedCaptions(form);
    for (const auto& [key, caption] : DesignedCaptions(form))
        EXPECT_FALSE(figures.contains(QString::fromStdString(key))) << key << "=" << caption;
    EXPECT_FALSE(DesignedCaptions(form).empty());
}

// The about box's word, typed first, shows the hidden picture.
TEST(AboutBox, TheWordTypedFirstShowsThePicture)
{
    testing::QtApp();
    const auto type = [](TFormAcercade& d, const std::string& keys) {
        for (char k : keys)
            d.FormKeyPress(k);
    };
    TFormAcercade right;
    type(right, "l\xE1piz");
    EXPECT_FALSE(right.Image1->isHidden());
    TFormAcercade wrongFirst;
    type(wrongFirst, "xl\xE1piz");
    EXPECT_TRUE(wrongFirst.Image1->isHidden());
    TFormAcercade many;
    type(many, std::string(100, 'a') + "l\xE1piz");
    EXPECT_TRUE(many.Image1->isHidden());
    // Through the keyboard, with the button holding the focus.
    TFormAcercade typed;
    typed.show();
    for (QChar c : QString::fromUtf8("lápiz")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(typed.BOK, &press);
    }
    EXPECT_TRUE(typed.Image1->isVisible());
}

// The identifier line shows the identifier, or is left out without one.
TEST(AboutBox, TheIdentifierLineShowsAValueOrNothing)
{
    testing::QtApp();
    TFormAcercade without;
    without.FormCreate("IES Ejemplo", "");
    EXPECT_TRUE(without.OvcLabelIdZentaControl->isHidden());
    TFormAcercade with;
    with.FormCreate("IES Ejemplo", "1234");
    EXPECT_FALSE(with.OvcLabelIdZentaControl->isHidden());
    EXPECT_EQ(with.OvcLabelIdZentaControl->text(), QStringLiteral("ZentaControl: 1234"));
}

TEST_F(GenerationWindowTest, ChangesWindowPagesCombinationsAndAnswers)
{
    ASSERT_EQ(Leer(m, ExampleSchool()), 1);
    CombinationTable table;
    table.CombinationCount = 3;
    for (int r = 0; r < 3; ++r)
        AppendMove(table.records[static_cast<size_t>(r)], r, 2 * r, -1);
    ChangesState state;
    state.mode = kChangesModeCombinations;
    OnNextModal([](QWidget* w) {
        auto click = [w](const char* name) { w->findChild<QPushButton*>(name)->click(); };
        click("BSiguiente");
        click("BSiguiente");
        click("BSiguiente");   // from the third: nothing
        EXPECT_TRUE(w->findChild<QLabel*>("LActual")->text().endsWith(" 3"));
        EXPECT_TRUE(w->findChild<QLabel*>("LCombinaciones")->text().endsWith(" 3"));
        click("BAnterior");
        EXPECT_FALSE(w->findChild<QPushButton*>("BPonerDesplazadas")->isVisible());
        click("BPoner");
    });
    EXPECT_EQ(ShowChangesWindow(nullptr, m, table, state, nullptr), -1);

    // A blocked manual move offers neither Poner nor Poner desplazadas; its
    // warnings are listed.
    ChangesState manual;
    manual.MoveBlocked = 1;
    manual.messages.Add("Sesión ya colocada.");
    for (int k = 0; k < 3; ++k)
        AppendMove(table.MoveLog(), k, -1, 4);
    std::array<int32_t, 200> displaced{};
    OnNextModal([](QWidget* w) {
        EXPECT_FALSE(w->findChild<QPushButton*>("BPoner")->isVisible());
        EXPECT_FALSE(w->findChild<QPushButton*>("BPonerDesplazadas")->isVisible());
        EXPECT_FALSE(w->findChild<QPushButton*>("BAlto")->isVisible());
        EXPECT_EQ(w->findChild<QListWidget*>("ListBox")->count(), 1);
        w->close();
    });
    EXPECT_EQ(ShowChangesWindow(nullptr, m, table, manual, nullptr, displaced), kChangesDontPut);
    EXPECT_EQ(displaced[0], 0);
    EXPECT_EQ(displaced[3], -1);
}

// The valuation and its legend are in sight without scrolling, beside the
// buttons on a wide window and below them on one that fits a 1024 x 768
// screen with its frame.
TEST_F(GenerationWindowTest, TheChangesWindowShowsItsValuationAndLegendOnASmallScreen)
{
    ASSERT_EQ(Leer(m, ExampleSchool()), 1);
    CombinationTable table;
    table.CombinationCount = 1;
    AppendMove(table.records[0], 0, 2, -1);
    ChangesState state;
    state.mode = kChangesModeCombinations;
    for (const QSize size : {QSize(1000, 680), QSize(1320, 680)}) {
        SCOPED_TRACE(size.width());
        TFormVerCambios form(nullptr, m, table, state);
        form.PrepareShow();
        form.resize(size);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() == size; }, zw::testing::kWindowWait))
            << form.width() << " x " << form.height();
        auto* body = form.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(body, nullptr);
        QApplication::processEvents();
        const QRect seen = body->viewport()->rect();
        for (const char* name : {"LValoracion", "LOtrasCond", "LValor", "LVal06", "LVal16", "LEstadoActual", "LDestino",
                                 "LOrigenDestino", "BPoner", "BUltima"}) {
            auto* w = form.findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << name;
            const QRect at(w->mapTo(body->viewport(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(seen.contains(at)) << name << " at " << at.x() << "," << at.y() << " " << at.width() << "x"
                                           << at.height() << " of " << seen.width() << "x" << seen.height();
        }
        form.close();
    }
}

TEST_F(GenerationWindowTest, WizardWithoutPlacedSessionsOpensOnThePresetsPage)
{
    test::SchoolBuilder b(m);
    b.Single(b.Assignment("MAT", b.Group("1A"), b.Teacher("ANA"), kNone));
    std::vector<std::string> started;
    OnNextModal([](QWidget* w) {
        auto* wizard = qobject_cast<TFormAsistenteGenerar*>(w);
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->Page(), 2);
        EXPECT_TRUE(wizard->Option(WizardOption::PlaceAll)->isChecked());
        EXPECT_TRUE(wizard->findChild<QRadioButton*>("RBPrueba")->isEnabled());
        wizard->Prior();   // page 2 again
        EXPECT_EQ(wizard->Page(), 2);
        wizard->findChild<QPushButton*>("BCerrar")->click();
    });
    RunGenerationWizard(nullptr, m, 1, nullptr, [&](const std::string& mode) { started.push_back(mode); });
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(GenerationWizardIsOpen());
}

TEST_F(GenerationWindowTest, WizardCountsAndStartsTheChosenModeWithItsPreset)
{
    test::SchoolBuilder b(m);
    const int32_t a = b.Assignment("MAT", b.Group("1A"), b.Teacher("ANA"), kNone);
    const int32_t placed = b.Single(a);
    ASSERT_EQ(PlaceSession(m, m.Sessions[static_cast<size_t>(placed)], placed, 0, 1), 1);
    for (int k = 0; k < 12; ++k)
        b.Single(a);
    m.EditedSession = placed;
    std::vector<std::string> started;
    std::optional<WizardPresetChoice> preset;
    OnNextModal([](QWidget* w) {
        auto* wizard = qobject_cast<TFormAsistenteGenerar*>(w);
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->Page(), 1);
        // Opened from "MAsistenteMoverGenerar": the edited session, placed,
        // is the one to move.
        EXPECT_TRUE(wizard->Option(WizardOption::MoveCurrent)->isChecked());
        EXPECT_TRUE(wizard->Option(WizardOption::MoveCurrent)->isEnabled());
        EXPECT_EQ(wizard->Option(WizardOption::PlaceUnplaced)->text(), "Poner las sesiones no colocadas. (12)");
        EXPECT_FALSE(wizard->Option(WizardOption::MoveMarked)->isEnabled());
        wizard->Option(WizardOption::MoveUnconditioned)->setChecked(true);
        wizard->Next();
        EXPECT_FALSE(wizard->findChild<QRadioButton*>("RBPrueba")->isEnabled());
        wizard->findChild<QRadioButton*>("RBAlta")->setChecked(true);
        wizard->Next();
        wizard->Next();   // the wizard closed: nothing more starts
    });
    RunGenerationWizard(nullptr, m, 3, nullptr, [&](const std::string& mode) {
        started.push_back(mode);
        preset = ActiveWizardPreset();
    });
    EXPECT_EQ(started, std::vector<std::string>{kModeMoveUnconditioned});
    ASSERT_TRUE(preset.has_value());
    EXPECT_EQ(preset->preset, GenerationPreset::High);
}

} // namespace
} // namespace zw

#include "shell/ui/generation_screens.h"

namespace zw {
namespace {

// The pictures of the generation windows; ZW_SCREENS_DIR keeps them.
TEST(GenerationScreens, WriteEveryWindow)
{
    testing::QtApp();
    const char* keep = std::getenv("ZW_SCREENS_DIR");
    const std::filesystem::path folder =
        keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path() / ("zw_screens_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::vector<std::string> files = AddGenerationScreens(folder.string(), ExampleSchool());
    EXPECT_EQ(files.size(), 8u);
    for (const std::string& f : files)
        EXPECT_GT(std::filesystem::file_size(f), 1000u) << f;
    if (!keep)
        std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zw
