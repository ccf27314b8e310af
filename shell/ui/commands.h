#pragma once

// The commands of a window by name. A command is one handler (named after
// the handler it stands for, e.g. "FileNew") reached from one or more
// controls (menu entries and buttons, by their objectName, e.g.
// "MNuevosdatos0", "MNuevosdatos", "SpeedButton4"). A control whose command
// has no handler, or whose command is not enabled, is disabled; a command
// whose work is built later is defined with its handler and left disabled,
// and the code that builds the work enables it by name.
//
//   window.Commands().Enable("MParametrosGeneralesClick");
//   window.Commands().Connect("FileNew", [&] { ... });   // handler, enabled

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QPointer>

class QAbstractButton;
class QAction;
class QObject;

namespace zw {

// The dynamic property that names the handler a frame's own menu item runs
// ("MCopiarClick"), for the listing of every command of the program; the
// main window's controls are named by their command in the registry.
inline constexpr const char* kHandlerProperty = "handler";

class CommandRegistry {
public:
    // The handler receives the control that was triggered.
    using Handler = std::function<void(QObject* sender)>;

    // Registers a control under its objectName for `command`; triggering it
    // runs the command.
    void AddControl(const std::string& command, QAction* action);
    void AddControl(const std::string& command, QAbstractButton* button);

    // Sets the handler of `command`, leaving its enabled state as it is.
    void Define(const std::string& command, Handler handler);
    void Define(const std::string& command, std::function<void()> handler);
    // Sets the handler and enables the command.
    void Connect(const std::string& command, Handler handler);
    void Connect(const std::string& command, std::function<void()> handler);
    // Enables or disables every control of `command` (a command without a
    // handler stays disabled).
    void Enable(const std::string& command, bool enabled = true);
    bool IsEnabled(const std::string& command) const;
    // Whether `command` has a handler (enabled or not).
    bool HasHandler(const std::string& command) const;
    // Runs the handler of an enabled command; false when there is none.
    bool Run(const std::string& command, QObject* sender = nullptr);

    // Every control is disabled (while a generation runs) or shows its
    // command's state again.
    void Suspend(bool suspended);
    bool Suspended() const { return suspended_; }

    // The control of that objectName and the command it belongs to.
    QAction* Action(const std::string& objectName) const;
    QAbstractButton* Button(const std::string& objectName) const;
    std::string CommandOf(const std::string& objectName) const;
    // Every command name, in name order.
    std::vector<std::string> Names() const;

private:
    struct Command {
        Handler handler;
        bool enabled = false;
        std::vector<QPointer<QAction>> actions;
        std::vector<QPointer<QAbstractButton>> buttons;
    };
    void Refresh(Command& c);

    std::map<std::string, Command> commands_;
    std::map<std::string, std::string> controls_;   // objectName -> command
    bool suspended_ = false;
};

} // namespace zw
