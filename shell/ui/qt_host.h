#pragma once

// The user interface's side of the engine's Host: message boxes, the status
// line and the busy cursor, with the messages looked up in the language.

#include <QPointer>

#include <functional>

#include "shell/language.h"

class QObject;
class QStatusBar;
class QWidget;

namespace zw {

// The captions of the Yes and No buttons (Windows-1252); empty: Qt's own,
// in the language of its installed translation.
struct AnswerTexts {
    std::string yes, no;
};

// Shows a modal message box over `parent` (texts in Windows-1252) and
// returns the answer: IDOK, IDYES, IDNO or IDCANCEL (closing the box
// answers IDCANCEL, IDNO for a Yes/No question, IDOK for a plain notice).
int ShowMessageBox(QWidget* parent, std::string_view text, std::string_view caption, MessageButtons buttons,
                   MessageIcon icon, const AnswerTexts& answers = {});

// A host over the program's language: its message boxes name the Yes and
// No buttons with the language's "SSi" and "SNo".
class QtHost : public LanguageHost {
public:
    QtHost(const Language& language, QWidget* window, QStatusBar* statusBar = nullptr);

    int ShowMessage(std::string_view text, std::string_view caption, MessageButtons buttons,
                    MessageIcon icon) override;
    void ShowStatus(std::string_view text) override;
    void SetBusy(bool busy) override;
    // PaintDroppingInput.
    void PaintWhileWaiting() override;

private:
    QPointer<QWidget> window_;
    QPointer<QStatusBar> statusBar_;
    int busyDepth_ = 0;
};

// Does what the window system and the program's timers ask (the windows
// painted), until nothing of it is pending, and drops the user's input that
// came meanwhile (a click, a key, the wheel): it is never acted on, now or
// later. A window's close that the window system asks meanwhile is refused.
// For a wait (Host::PaintWhileWaiting) and a window busy with its work.
void PaintDroppingInput();
// The most turns of the event loop PaintDroppingInput takes once it has
// taken what the X server sent before it, when something (a timer of no
// interval) keeps it busy.
constexpr int kPaintTurns = 50;

// Runs `action` now or, while a wait for another program's lock paints the
// windows (InLockWait), once it is over: what a timer or a call queued for
// later starts (a save, a command) never runs inside a wait. Dropped with
// `context`.
void RunOutsideLockWait(QObject* context, std::function<void()> action);

} // namespace zw
