/*
 * Exchanges timetable data with management systems, partly through external converter programs. A
 * table gives each system its place in the import and export lists and the ini key of its
 * converter; the wizard turns a choice into closing, finishing or starting a process. A started
 * converter answers with a number in the same ini file, which is set to 0 beforehand and read by
 * Tick; the end of the process is the other way out of the wait. The tag tells what an import
 * ended with, and -1 stands for nothing.
 */
#include "exchange/converters.h"

#include <filesystem>

#include "exchange/exchange_tables.h"
#include "model/host.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace zw {

namespace {

namespace fs = std::filesystem;

// The two numbers are the system's indices in the import and export lists, and -1 keeps it out of
// one: a row with -1 and 13 is offered in a single list, at position 13. The last text is the
// converter's ini key, empty when no program is run. Within each direction the indices must run
// from 0 without a gap, because WizardItems stops at the first one it cannot find.
constexpr ManagementSystem kSystems[] = {
    {"Archivos de intercambio ZentaWin", 0, 0, ""},
    {"Archivos de intercambio ZentaWin (año 2001 y anteriores)", 1, 1, ""},
    {"Organizador de grupos ZentaWin", 2, -1, ""},
    {"ZGest", 3, 2, ""},
    {"Delphos", 4, 3, "TransZentasDelphos"},
    {"Gescen", 5, 4, "TransZentasValencia"},
    {"IES 2000", 6, 5, "ZentaIES"},
    {"Saga", 7, 6, "TransZentasSaga"},
    {"Sauce", 8, 7, "TransZentasSauce"},
    {"Séneca", 9, 8, "TransZentasSeneca"},
    {"Sice", 10, 9, "TransZentasSice"},
    {"Rayuela", 11, 10, "TransZentasRayuela"},
    {"DAE", 12, 11, "TransZentasDAE"},
    {"GestIB Web", 13, 12, "TransZentasIB"},
    {"Educa", -1, 13, "TransZentasEduca"},
    {"Yedra", 14, 14, "TransZentasYedra"},
    {"SGD", -1, 15, ""},
    {"Itaca", 15, 16, "TransZentasItaca"},
    {"Pincel-Ekade", 16, 17, "TransZentasPeKade"},
    {"Racima", 17, 18, "TransZentasRacima"},
    {"Xade", 18, 19, "TransZentasXadeCSV"},
    {"Alborán", 19, 20, ""},
    {"SecreFacil", 20, 21, ""},
    {"Gescola", 21, 22, "TransZentasGescola"},
    {"Gestión Aula", 22, 23, "TransZentasGestAula"},
    {"SIGAD", 23, 24, "TransZentasSIGAD"},
};

int IndexIn(ConverterDirection d, const ManagementSystem& s)
{
    return d == ConverterDirection::Import ? s.importIndex : s.exportIndex;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

// ---- The management systems --------------------------------------------------------

std::span<const ManagementSystem> ManagementSystems() { return kSystems; }

const ManagementSystem* SystemAt(ConverterDirection d, int index)
{
    // Without this test an index of -1 would match the first system that is absent from the list.
    if (index < 0)
        return nullptr;
    for (const ManagementSystem& s : kSystems) {
        if (IndexIn(d, s) == index)
            return &s;
    }
    return nullptr;
}

std::vector<std::string_view> WizardItems(ConverterDirection d)
{
    std::vector<std::string_view> items;
    // Items are collected by index and not in table order, so the item at position i is the system
    // that SystemAt finds for i.
    for (int i = 0; const ManagementSystem* s = SystemAt(d, i); ++i)
        items.push_back(s->caption);
    return items;
}

// A converter key leads to Convert. Without one, an import just closes the wizard and an export is
// reported as finished. An unknown index, or the one set apart for each direction, gives None,
// which also keeps CanGoNext false.
WizardAction ActionOf(ConverterDirection d, int index)
{
    const ManagementSystem* s = SystemAt(d, index);
    if (!s || index == (d == ConverterDirection::Import ? kImportAlboran : kExportAlboran))
        return WizardAction::None;
    if (!s->program.empty())
        return WizardAction::Convert;
    return d == ConverterDirection::Import ? WizardAction::Close : WizardAction::Finished;
}

// ---- The handshake --------------------------------------------------------------------

int ReadHandshake(const std::string& iniPath)
{
    // The file is opened again on each call, so that a value written meanwhile by the converter is
    // seen. A missing key reads as 0, the same as no answer yet.
    IniFile ini(iniPath);
    return ini.ReadInteger(kHandshakeSection, kHandshakeKey, 0);
}

bool WriteHandshake(const std::string& iniPath, int value)
{
    IniFile ini;
    // A file that cannot be loaded is left alone, so it is never replaced by one that holds only
    // this key.
    if (!ini.Load(iniPath))
        return false;
    ini.WriteInteger(kHandshakeSection, kHandshakeKey, value);
    // The value is read back from the file, so true means that it really arrived there.
    return ini.Save() && ReadHandshake(iniPath) == value;
}

// ---- The configured converters ----------------------------------------------------------

std::optional<std::vector<std::string>> SplitCommandLine(std::string_view text)
{
    // Blanks outside quotes part the words, and backslashes are plain characters: "C:\My
    // Dir\a.exe" /x, quoted like this, gives two words, the first without its quotes. Blank text
    // gives an empty list, and a quote left open gives nullopt.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                word += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                // A doubled quote inside quotes stands for one: "a""b" becomes a"b. The extra step
                // passes over the second of the pair.
                word += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            // The opening quote already counts as a word, so "" gives an empty argument and does
            // not vanish.
            quoted = inWord = true;
        } else if (IsBlank(c)) {
            if (inWord)
                words.push_back(std::move(word));
            // A string that has been moved from has no specified content, so it is cleared before
            // the next word is collected.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

// Blank text leaves the state as the setting was made. Text that cannot be split, or whose first
// word is not an absolute path, is Invalid; the rest is Ready. The raw text is kept in each case,
// so that the error message can quote it.
ConverterSetting ReadConverterSetting(const std::string& iniPath, std::string_view program)
{
    ConverterSetting s;
    const IniFile ini(iniPath);
    s.text = ini.ReadString(kConverterSection, program, "");
    const std::optional<std::vector<std::string>> words = SplitCommandLine(s.text);
    if (words && words->empty())
        return s;
    s.state = ConverterSetting::State::Invalid;
    if (!words)
        return s;
    s.program = words->front();
    s.arguments.assign(words->begin() + 1, words->end());
    // Only the form of the path is tested; whether the program can run is found out when the
    // process is started.
    if (fs::path(s.program).is_absolute())
        s.state = ConverterSetting::State::Ready;
    return s;
}

// ---- The wizard --------------------------------------------------------------------------

ConverterWizard::ConverterWizard(ConverterDirection d, Host& host, ConverterProcess& process, std::string startFolder,
                                 std::string iniPath, std::string exchangeFolder)
    : direction_(d),
      host_(host),
      process_(process),
      startFolder_(std::move(startFolder)),
      iniPath_(std::move(iniPath)),
      exchangeFolder_(std::move(exchangeFolder))
{
    // The import starts on the first system; the export waits for a choice.
    if (d == ConverterDirection::Import)
        choice_ = 0;
}

const ManagementSystem* ConverterWizard::Chosen() const { return SystemAt(direction_, choice_); }

bool ConverterWizard::IsIES() const
{
    // The lists number the systems differently, so each direction has its own constant.
    return choice_ == (direction_ == ConverterDirection::Import ? kImportIES : kExportIES);
}

std::string ConverterWizard::SystemName() const
{
    const ManagementSystem* s = Chosen();
    // Captions are converted because the messages they go into are in code page 1252; no choice
    // gives an empty name.
    return s ? Utf8ToCp1252(s->caption) : std::string();
}

void ConverterWizard::SetChoice(int index)
{
    // Once the wizard has left the first page the choice is fixed, so the system cannot change
    // under a running converter.
    if (page_ == 1 && state_ == State::Choosing)
        choice_ = index;
}

bool ConverterWizard::CanGoNext() const
{
    return state_ == State::Choosing && page_ == 1 && ActionOf(direction_, choice_) != WizardAction::None;
}

std::string ConverterWizard::PageText() const
{
    if (state_ == State::Waiting)
        return FormattedMessage(host_, "SConvEsperando",
                                "Esperando a que el programa de conversión de %s termine su trabajo. Pulse "
                                "Cerrar para dejar de esperar.",
                                SystemName());
    if (state_ == State::NotInstalled) {
        if (direction_ == ConverterDirection::Import)
            return FormattedMessage(host_, "SConvNoInstaladoImp",
                                    "El programa de conversión de %s no está instalado en este equipo. Puede "
                                    "importar en su lugar las tablas de la carpeta Import.",
                                    SystemName());
        return FormattedMessage(host_, "SConvNoInstaladoExp",
                                "El programa de conversión de %s no está instalado en este equipo. Las tablas "
                                "de intercambio están en la carpeta %s: llévelas a un equipo que lo tenga.",
                                SystemName(), Utf8ToCp1252(exchangeFolder_));
    }
    return {};
}

// Showing page 1 puts the wizard back to choosing. Showing page 2 acts on the choice at once,
// which may close the wizard, start a converter or lead back to page 1.
void ConverterWizard::ShowStep()
{
    if (page_ == 1) {
        state_ = State::Choosing;
        // A value left by an earlier run must not end the next wait; a
        // value that cannot be written is reported when a converter starts.
        (void)WriteHandshake(iniPath_, 0);
        return;
    }
    ActOnChoice();
}

void ConverterWizard::Next()
{
    if (!CanGoNext())
        return;
    page_ = 2;
    ShowStep();
}

void ConverterWizard::Previous()
{
    if (page_ <= 1 || state_ == State::Closed)
        return;
    BackToFirstPage();
}

void ConverterWizard::BackToFirstPage()
{
    // The converter is stopped before ShowStep sets the handshake to 0, so that it does not write
    // an answer after the reset. The choice is kept, and the user finds the earlier system still
    // selected.
    StopConverter();
    tag_ = -1;
    page_ = 1;
    ShowStep();
}

void ConverterWizard::Close()
{
    // A second call changes nothing, so the tag of a wizard that has already ended is not
    // overwritten with -1.
    if (state_ == State::Closed)
        return;
    const bool iesWait = state_ == State::Waiting && IsIES();
    StopConverter();
    // "IES 2000" is closed by hand when its converter is done: the import
    // goes on with the tables it wrote.
    if (direction_ == ConverterDirection::Import && !iesWait)
        tag_ = -1;
    state_ = State::Closed;
}

void ConverterWizard::UseImportFolder()
{
    // Open only to an import whose converter is not installed: the tag then changes from the
    // chosen system to the folder's own item.
    if (direction_ != ConverterDirection::Import || state_ != State::NotInstalled)
        return;
    tag_ = kImportFolderItem;
    state_ = State::Closed;
}

void ConverterWizard::ActOnChoice()
{
    if (direction_ == ConverterDirection::Import) {
        // Set before the outcome is known; each failure goes through BackToFirstPage, which puts
        // it back to -1.
        tag_ = choice_;
        // The level-and-course table of an earlier converter goes, unless
        // the exchange tables are taken as they are.
        if (choice_ != 0) {
            for (std::string_view file : {kMatib, std::string_view("MATIB.MDX")}) {
                const std::string path = FileInFolder(exchangeFolder_, file);
                // With an error code, remove reports a failure there instead of throwing, so a
                // file that cannot be deleted does not stop the step.
                std::error_code ec;
                if (!path.empty())
                    fs::remove(path, ec);
            }
        }
    }
    switch (ActionOf(direction_, choice_)) {
    case WizardAction::Close:
        state_ = State::Closed;
        return;
    case WizardAction::Finished:
        // Closed before the message box opens, so a call that arrives while the box is up finds
        // the wizard already ended.
        state_ = State::Closed;
    {
        // What was written, and where: in the message and on the status line.
        const std::string written = FormattedMessage(host_, "SExportadoEn", "Tablas de intercambio escritas en %s",
                                                     Utf8ToCp1252(exchangeFolder_));
        host_.ShowStatus(written);
        host_.ShowMessage(MessageText(host_, "SProcesoFin", "Proceso terminado") + "\n" + written,
                          CaptionInformacion(host_), MessageButtons::Ok, MessageIcon::Information);
        return;
    }
    case WizardAction::Convert:
        StartConverter();
        return;
    case WizardAction::None:
        // Next already turns this case away; if it is reached all the same, going back keeps the
        // page and the state in agreement.
        BackToFirstPage();
        return;
    }
}

// Ends in one of three ways: waiting for a running process, in the NotInstalled state on page 2,
// or back on page 1 with an error shown. The chosen system is not null here, because ActionOf
// gives Convert only for a system it has found.
void ConverterWizard::StartConverter()
{
    const ManagementSystem* system = Chosen();
    const ConverterSetting setting = ReadConverterSetting(iniPath_, system->program);
    if (setting.state == ConverterSetting::State::NotInstalled) {
        state_ = State::NotInstalled;
        return;
    }
    if (setting.state == ConverterSetting::State::Invalid) {
        const std::string name = SystemName();
        // The wizard is back on page 1 before the error is shown, here and in the failures below,
        // so the message never stands over a half-finished step.
        BackToFirstPage();
        ShowError(FormattedMessage(host_, "SConvOrdenMal",
                                   "La orden del programa de conversión de %s en Zentawin.ini ([%s] %s) debe "
                                   "empezar por la ruta completa del programa: %s",
                                   name, std::string(kConverterSection), std::string(system->program),
                                   Utf8ToCp1252(setting.text)));
        return;
    }
    // Written again, this time with the result checked, and before the start, so that the answer
    // of a quick converter is not wiped out.
    if (!WriteHandshake(iniPath_, 0)) {
        BackToFirstPage();
        ShowError(FormattedMessage(host_, "SConvSinIni",
                                   "No se puede escribir en %s: el programa de conversión no podría dar su respuesta.",
                                   Utf8ToCp1252(iniPath_)));
        return;
    }
    ConverterCommand command;
    command.program = setting.program;
    command.arguments = setting.arguments;
    // The word is seen from the converter's side: an import here is an export there, and the
    // reverse. It follows the configured arguments, and the handle comes last.
    command.arguments.push_back(direction_ == ConverterDirection::Import ? "exportar" : "importar");
    command.arguments.push_back(handle_);
    // "IES 2000" works in its own folder.
    command.folder = IsIES() ? fs::path(setting.program).parent_path().string() : startFolder_;
    // Through these variables the converter is given the ini file for its answer and the folder of
    // the exchange tables.
    command.environment = {{"ZENTAWIN_INI", iniPath_}, {"ZENTAWIN_ZTEMP", exchangeFolder_}};
    std::string why;
    if (!process_.Start(command, why)) {
        const std::string name = SystemName();
        BackToFirstPage();
        ShowError(FormattedMessage(host_, "SConvNoArranca",
                                   "No se ha podido iniciar el programa de conversión de %s (%s): %s", name,
                                   Utf8ToCp1252(setting.program), Utf8ToCp1252(why)));
        return;
    }
    running_ = true;
    state_ = State::Waiting;
}

// Meant to be called repeatedly during the wait; a value of 0 leaves the wait going, and in other
// states the call does nothing.
void ConverterWizard::Tick()
{
    if (state_ != State::Waiting)
        return;
    if (const int value = ReadHandshake(iniPath_); value != 0)
        Answered(value);
}

void ConverterWizard::ProcessEnded()
{
    if (state_ != State::Waiting)
        return;
    // Cleared first, so that StopConverter does not call Stop on a process that has already ended.
    running_ = false;
    // The answer may have been written just before the end.
    if (const int value = ReadHandshake(iniPath_); value != 0) {
        Answered(value);
        return;
    }
    // "IES 2000" gives no answer: its end is the end of the wait.
    if (IsIES()) {
        Finish();
        return;
    }
    const std::string name = SystemName();
    BackToFirstPage();
    ShowError(FormattedMessage(host_, "SConvSinRespuesta",
                               "El programa de conversión de %s ha terminado sin decir si ha podido hacer su trabajo.",
                               name));
}

// Any value other than 0 ends the wait. On an export a negative one, such as -1, also shows an
// error, after the wizard has been closed. The tag is left as it is, so an import keeps the chosen
// system.
void ConverterWizard::Answered(int value)
{
    Finish();
    // A negative answer to an import is the import command's to report: it
    // imports nothing.
    if (value < 0 && direction_ == ConverterDirection::Export)
        ShowError(FormattedMessage(host_, "SConvFallo",
                                   "El programa de conversión de %s no ha podido terminar su trabajo.", SystemName()));
}

void ConverterWizard::Finish()
{
    StopConverter();
    state_ = State::Closed;
}

void ConverterWizard::StopConverter()
{
    // Stop is called only for a process that was started and has not been reported as ended, so
    // this method can be called in any state and more than once.
    if (running_)
        process_.Stop();
    running_ = false;
}

void ConverterWizard::ShowError(const std::string& text)
{
    host_.ShowMessage(text, CaptionAtencion(host_), MessageButtons::Ok, MessageIcon::Error);
}

} // namespace zw
