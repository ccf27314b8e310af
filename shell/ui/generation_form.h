#pragma once

// The generation window "Generar": the run's buttons, its one-second timer
// and clocks, the progress labels and banner, the mini-map of the groups'
// weeks, and the settings of the run (power, time limits, the condition tree,
// advanced mode and its weights). The run happens inside the Generar button's
// handler; the window lets events through a few times a second while the
// search works, so its buttons and timer act during the run.

#include <QDialog>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "generation/conditions.h"
#include "generation/run_state.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zw {

class IniFile;
class WeightsTable;
class MemoryWeightsTable;

// Plays the run's sound files ("eureka.wav", "nopuedo.wav", in the current
// folder) to their end. The default plays nothing; a missing file or device
// must play nothing.
class GenerationSounds {
public:
    virtual ~GenerationSounds() = default;
    virtual void Play(const std::string& /*file*/) {}
};

// The wizard's choice on its second page.
struct WizardPresetChoice {
    GenerationPreset preset = GenerationPreset::Medium1;
    bool showChanges = false;
};

// What the window needs of the program around it.
struct GenerationWindowContext {
    const IniFile* language = nullptr;   // translation of the forms (null: Spanish)
    WeightsTable* weights = nullptr;     // confgen.DBF (null: an empty table)
    // The mini-map's rows: group indices in the order of the groups' working
    // table (entries outside the table are passed over); empty: every group.
    std::vector<int32_t> groupRows;
    GenerationSounds* sounds = nullptr;  // null: silent
    // The wizard's preset, applied when the window opens.
    std::optional<WizardPresetChoice> preset;
    // "Salvar estado actual" of the changes window (empty: the button does
    // nothing).
    std::function<void()> saveState;
    // Milliseconds between two passes of the event loop while the search
    // works.
    int pumpIntervalMs = 100;
};

class MiniMap;

// The numbers under a slider: each one centred under the place the handle
// takes at that value, whatever the style, the font and the width.
class SliderScale : public QWidget {
public:
    SliderScale(QSlider* slider, QWidget* parent);
    // The centre of `value`'s number, in this widget's coordinates.
    int CentreOf(int value) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSlider* slider_;
};

class TFormGenerar : public QDialog, public GenerationWindow {
    Q_OBJECT
public:
    TFormGenerar(QWidget* parent, Model& m, GenerationRun& run, GenerationWindowContext& context);
    ~TFormGenerar() override;

    // ---- GenerationWindow ---------------------------------------------------
    void ShowMemoryUse(const GenerationRun&) override;
    void RepaintMiniMap() override;
    void ShowSearchTry(int power, const char* weighting, const char* alternation, const char* contiguity,
                       const char* preferences, const char* prohibitions) override;
    void ShowCombinationCount(int count) override;
    void ShowRunning(bool running) override;
    void StartSessionClock() override;
    void StopSessionClock() override;
    void ReadConditions(Model&, GenerationRun&) override;
    void ShowLabel(RunLabel label, const std::string& text) override;
    void PlaySound(const std::string& file) override;
    double TotalSeconds() override;
    double SessionSeconds() override;
    void ShowReviewButtons() override;
    void ShowFinishedButtons() override;
    int ShowChanges(Model&, GenerationRun&, int mode) override;
    void Close() override;

    // The wizard's preset: the controls, the advanced mode and the weights row.
    void ApplyPreset(const WizardPresetChoice& choice);
    // The controls as the widgets hold them.
    GenerationControls Controls() const;
    // The handlers of the buttons and of the one-second timer. A press of
    // Generar while a run is still unwinding (after Saltar Sesión) starts
    // no run inside it: it resumes once that run has returned. The timer's
    // automatic resume runs after the timer's handler has returned, so the
    // timer and the clocks go on during the resumed run.
    void BGenerarClick();
    void BPararClick();
    void BSigSesClick();
    void BSalirClick();
    void Timer1Timer();
    // A run is under way inside BGenerarClick.
    bool RunInProgress() const { return runDepth_ > 0; }
    const std::vector<int32_t>& MiniMapRows() const { return rows_; }

protected:
    void reject() override;

private:
    void BuildTree();
    void ShowControls(const GenerationControls& c);
    void ShowAdvancedControls(bool advanced);
    void AdvancedToggled(bool checked);
    void TreeItemChanged(QTreeWidgetItem* item, int column);
    void ShowWeightsRow();
    void MoveWeights(int delta, bool absolute);
    void OpenWeightsDialog();
    void UpdateClocks();
    void SetLabel(QLabel* label, const QString& text);
    void FlushLabels();
    WeightsTable* Weights();

    Model& m_;
    GenerationRun& run_;
    GenerationWindowContext& context_;
    std::unique_ptr<MemoryWeightsTable> ownWeights_;
    bool weightsCopied_ = false;   // the run's weights come from ownWeights_, a copy of the table
    std::vector<int32_t> rows_;
    GenerationControls controls_;
    QElapsedTimer total_, session_, pump_;
    bool sessionRunning_ = false;
    bool buildingTree_ = false;
    bool closed_ = false;
    int runDepth_ = 0;
    bool resumeWaiting_ = false;   // Generar was pressed while a run unwound
    std::vector<std::pair<QLabel*, QString>> pendingLabels_;

    QLabel *labTextoGen_, *labMemDisp_, *labTotSes_, *labActSes_, *labSinColSes_, *labCombEncontradas_;
    QLabel *LCombEncontradas_, *labPot_, *labPond_, *labAlter_, *labContig_, *labPrefer_, *labProhib_;
    QLabel *OvcClockSesion_, *OvcClockTotal_, *LMaxCombi_, *LSinLimite2_;
    QSlider* TrackBarPotencia_;
    QSpinBox *EdTiempoMaxSesion_, *EdTiempoParada_, *EdMaxCombi_;
    QTreeWidget* TreeCondiciones_;
    QCheckBox* CBGenAvanzada_;
    QPushButton *BConfGenAv_, *BGenerar_, *BParar_, *BSigSes_, *BSalir_;
    QLineEdit* wwDBEditConfGen_;
    QWidget* wwDBNavigatorConfGen_;
    MiniMap* DGCuadritos_;
    QTimer* Timer1_;

    friend class MiniMap;
};

// Creates the generation window, translates it, applies the wizard's preset
// when the context holds one, shows it modally and frees it. What the main
// window's GenerationFrames::RunGenerationWindow calls.
void RunGenerationForm(QWidget* parent, Model& m, GenerationRun& run, GenerationWindowContext& context);

// The window while it exists (null otherwise).
TFormGenerar* CurrentGenerationForm();

} // namespace zw
