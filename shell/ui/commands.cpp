/*
 * Ties named commands to one handler each and to the menu actions and buttons that trigger them. A
 * triggered control goes through Run, which looks the handler up by name at that moment, so
 * handlers can be set or replaced after the controls are added. Changes to a command or to the
 * suspended flag end in Refresh, which works out anew whether the controls are enabled.
 */
#include "shell/ui/commands.h"

#include <QAbstractButton>
#include <QAction>

namespace zw {

void CommandRegistry::AddControl(const std::string& command, QAction* action)
{
    // The first mention of a name creates its entry, disabled and without a handler, so controls
    // and handlers may be registered in either order.
    Command& c = commands_[command];
    c.actions.emplace_back(action);
    // The objectName is read once, here, so it must be set before the control is added.
    controls_[action->objectName().toStdString()] = command;
    // The action as context ends the connection when it is destroyed; the registry is captured by
    // pointer and must outlive the signals.
    QObject::connect(action, &QAction::triggered, action, [this, command, action] { Run(command, action); });
    Refresh(c);
}

void CommandRegistry::AddControl(const std::string& command, QAbstractButton* button)
{
    Command& c = commands_[command];
    c.buttons.emplace_back(button);
    controls_[button->objectName().toStdString()] = command;
    QObject::connect(button, &QAbstractButton::clicked, button, [this, command, button] { Run(command, button); });
    Refresh(c);
}

void CommandRegistry::Define(const std::string& command, Handler handler)
{
    Command& c = commands_[command];
    c.handler = std::move(handler);
    Refresh(c);
}

void CommandRegistry::Define(const std::string& command, std::function<void()> handler)
{
    Define(command, Handler([h = std::move(handler)](QObject*) { h(); }));
}

void CommandRegistry::Connect(const std::string& command, Handler handler)
{
    Define(command, std::move(handler));
    Enable(command);
}

void CommandRegistry::Connect(const std::string& command, std::function<void()> handler)
{
    Define(command, std::move(handler));
    Enable(command);
}

void CommandRegistry::Enable(const std::string& command, bool enabled)
{
    Command& c = commands_[command];
    c.enabled = enabled;
    Refresh(c);
}

bool CommandRegistry::IsEnabled(const std::string& command) const
{
    const auto it = commands_.find(command);
    return it != commands_.end() && it->second.enabled && it->second.handler;
}

bool CommandRegistry::HasHandler(const std::string& command) const
{
    const auto it = commands_.find(command);
    return it != commands_.end() && static_cast<bool>(it->second.handler);
}

bool CommandRegistry::Run(const std::string& command, QObject* sender)
{
    // Suspension is tested apart from IsEnabled, which can therefore return true while Run
    // refuses.
    if (suspended_ || !IsEnabled(command))
        return false;
    // A copy: the handler may redefine its own command.
    const Handler handler = commands_[command].handler;
    handler(sender);
    return true;
}

void CommandRegistry::Suspend(bool suspended)
{
    // The enabled flags stay untouched, so ending the suspension brings back each command's own
    // state.
    suspended_ = suspended;
    for (auto& [name, c] : commands_)
        Refresh(c);
}

namespace {

// The control of `list` named `objectName`, or null.
template <typename Control>
Control* Named(const std::vector<QPointer<Control>>& list, const std::string& objectName)
{
    for (const QPointer<Control>& c : list) {
        if (c && c->objectName().toStdString() == objectName)
            return c;
    }
    return nullptr;
}

} // namespace

QAction* CommandRegistry::Action(const std::string& objectName) const
{
    const auto it = controls_.find(objectName);
    // A button's name finds its command too, but the search covers actions only and gives null.
    return it == controls_.end() ? nullptr : Named(commands_.at(it->second).actions, objectName);
}

QAbstractButton* CommandRegistry::Button(const std::string& objectName) const
{
    const auto it = controls_.find(objectName);
    return it == controls_.end() ? nullptr : Named(commands_.at(it->second).buttons, objectName);
}

std::string CommandRegistry::CommandOf(const std::string& objectName) const
{
    const auto it = controls_.find(objectName);
    return it == controls_.end() ? std::string() : it->second;
}

std::vector<std::string> CommandRegistry::Names() const
{
    std::vector<std::string> names;
    for (const auto& [name, c] : commands_)
        names.push_back(name);
    return names;
}

void CommandRegistry::Refresh(Command& c)
{
    const bool on = !suspended_ && c.enabled && c.handler;
    // A QPointer turns null when its control is destroyed, so dead controls are skipped.
    for (const QPointer<QAction>& a : c.actions) {
        if (a)
            a->setEnabled(on);
    }
    for (const QPointer<QAbstractButton>& b : c.buttons) {
        if (b)
            b->setEnabled(on);
    }
}

} // namespace zw
