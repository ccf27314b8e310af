#pragma once

// The converters of the school-management systems and the two wizards that
// start them.
//
// Each management system has its own converter, a program of another maker
// that translates between the system and the exchange tables. Which program
// that is here is a setting of the program-wide INI file (Zentawin.ini in
// the start folder), one key per converter, empty when it is not installed
// on this computer:
//
//   [Conversores]
//   TransZentasDelphos=/opt/conversores/delphos "--origen=/srv/delphos"
//
// The value is the program's absolute path and the arguments to give it
// (blanks separate them; double quotes keep blanks inside one, two double
// quotes inside quotes stand for one). The program is started directly,
// never through a shell, with those arguments followed by "exportar" (the
// import wizard: the converter exports from its system into the exchange
// tables) or "importar" (the export wizard) and the wizard's window handle.
// It runs in the start folder ("ZentaIES" in its own folder), with
// ZENTAWIN_INI and ZENTAWIN_ZTEMP naming the INI file and the exchange
// folder in its environment.
//
// The converter answers through the handshake value, the key Transformado
// of the section Transformadores of the same INI file: the wizard writes 0
// before it starts a converter; the converter writes 1 or more when it has
// finished and a negative value when it failed.
//
// ConverterWizard is the logic of both wizards; the windows (exchange/ui)
// draw it and give it the clock ticks and the end of the process.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zw {

class Host;

enum class ConverterDirection { Import, Export };

// ---- The management systems --------------------------------------------------------

struct ManagementSystem {
    std::string_view caption;   // as the list shows it (UTF-8)
    int importIndex;            // item of the import wizard; -1 not offered
    int exportIndex;            // item of the export wizard; -1 not offered
    std::string_view program;   // the converter ("TransZentasDelphos"); "" none
};

// Every system, in the order of the import wizard's list.
std::span<const ManagementSystem> ManagementSystems();
// The system of item `index` of a wizard's list; null when there is none.
const ManagementSystem* SystemAt(ConverterDirection d, int index);
// The captions of a wizard's list, in item order.
std::vector<std::string_view> WizardItems(ConverterDirection d);

inline constexpr int kImportIES = 6;
inline constexpr int kExportIES = 5;
// "Alborán": listed, never chosen.
inline constexpr int kImportAlboran = 19;
inline constexpr int kExportAlboran = 20;
// "Archivos de intercambio ZentaWin (año 2001 y anteriores)": the Import folder.
inline constexpr int kImportFolderItem = 1;

// What the second page does with an item.
enum class WizardAction {
    Close,      // closes at once (the import reads tables that are already there)
    Finished,   // "Proceso terminado", then closes (the export wrote them already)
    Convert,    // starts the system's converter and waits for its answer
    None,       // cannot be chosen
};
WizardAction ActionOf(ConverterDirection d, int index);
// The item starts a converter (an import choice whose tables a converter
// writes).
inline bool StartsConverter(ConverterDirection d, int index) { return ActionOf(d, index) == WizardAction::Convert; }

// ---- The handshake --------------------------------------------------------------------

inline constexpr std::string_view kHandshakeSection = "Transformadores";
inline constexpr std::string_view kHandshakeKey = "Transformado";

// The handshake value of the INI file at `iniPath` (0 when missing).
int ReadHandshake(const std::string& iniPath);
// False when the file could not be written.
bool WriteHandshake(const std::string& iniPath, int value);

// ---- The configured converters ----------------------------------------------------------

inline constexpr std::string_view kConverterSection = "Conversores";

struct ConverterCommand {
    std::string program;                 // absolute path
    std::vector<std::string> arguments;
    std::string folder;                  // working folder
    std::vector<std::pair<std::string, std::string>> environment;   // added to the program's own
};

// The words of a command line: blanks separate them, double quotes keep
// blanks inside one and "" inside quotes stands for one quote. Nothing
// when a quote is left open.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view text);

struct ConverterSetting {
    enum class State { NotInstalled, Ready, Invalid };
    State state = State::NotInstalled;
    std::string text;                    // the value as written
    std::string program;                 // the first word
    std::vector<std::string> arguments;  // the others
};
// The setting of converter `program` in the INI file at `iniPath`: not
// installed when empty; invalid when a quote is left open or the first word
// is not an absolute path (a bare name would be looked up in folders the
// user does not control).
ConverterSetting ReadConverterSetting(const std::string& iniPath, std::string_view program);

// ---- Starting and stopping a converter ---------------------------------------------------

class ConverterProcess {
public:
    virtual ~ConverterProcess() = default;
    // Starts the program (directly, no shell). False, with the reason, when
    // it could not be started.
    virtual bool Start(const ConverterCommand& command, std::string& why) = 0;
    // Ends the program started last when it still runs.
    virtual void Stop() = 0;
};

// ---- The wizard --------------------------------------------------------------------------

class ConverterWizard {
public:
    // `startFolder`: the program's; the handshake and the settings are in
    // its INI file; `exchangeFolder` holds the exchange tables.
    ConverterWizard(ConverterDirection d, Host& host, ConverterProcess& process, std::string startFolder,
                    std::string iniPath, std::string exchangeFolder);
    ConverterWizard(const ConverterWizard&) = delete;
    ConverterWizard& operator=(const ConverterWizard&) = delete;

    enum class State {
        Choosing,       // page 1
        Waiting,        // page 2: a converter runs
        NotInstalled,   // page 2: the system's converter is not installed here
        Closed,         // the window closes
    };

    ConverterDirection Direction() const { return direction_; }
    State CurrentState() const { return state_; }
    int PageNumber() const { return page_; }
    // The chosen item (-1 none).
    int Choice() const { return choice_; }
    void SetChoice(int index);
    // The import wizard's answer: the chosen item, or -1 when the user
    // closed it.
    int Tag() const { return tag_; }
    // The window handle given to the converter ("%p").
    void SetWindowHandle(std::string handle) { handle_ = std::move(handle); }

    // What the buttons may do now.
    bool CanGoNext() const;
    bool CanGoBack() const { return page_ > 1; }
    // The text page 2 shows (Windows-1252).
    std::string PageText() const;

    // Draws the page: page 1 writes the handshake value 0; page 2 acts on
    // the choice.
    void ShowStep();
    void Next();                 // BSiguiente
    void Previous();             // BAnterior: the converter ends, page 1 again
    void Close();                // BCerrar: the converter ends, the window closes
    // The import wizard's offer when a converter is not installed: the
    // tables of the Import folder instead.
    void UseImportFolder();
    // The clock of the wait: reads the handshake.
    void Tick();
    // The converter's process ended.
    void ProcessEnded();

private:
    const ManagementSystem* Chosen() const;
    bool IsIES() const;
    void ActOnChoice();
    void StartConverter();
    void Answered(int value);
    void BackToFirstPage();
    void StopConverter();
    void Finish();
    void ShowError(const std::string& text);
    std::string SystemName() const;

    ConverterDirection direction_;
    Host& host_;
    ConverterProcess& process_;
    std::string startFolder_, iniPath_, exchangeFolder_;
    std::string handle_;
    State state_ = State::Choosing;
    int page_ = 1;
    int choice_ = -1;
    int tag_ = -1;
    bool running_ = false;
};

} // namespace zw
