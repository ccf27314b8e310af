#pragma once

// What the engine needs of a person: messages, questions, the progress text
// of the status bar, the busy cursor and the message lookup. The user
// interface implements it; tests fake it; the default does nothing and
// answers every question with its default button.
//
// Every text that crosses this seam is Windows-1252 bytes, as the model and
// the language files keep them. Defaults written in the source are UTF-8
// literals: `Translate` converts them.

#include <functional>
#include <string>
#include <string_view>

#include "model/message_format.h"
#include "platform/lock_wait.h"

namespace zw {

// The answers of a message box, as numbers the callers compare against:
// 1 OK, 2 Cancel, 6 Yes, 7 No.
enum MessageAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
enum class MessageButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class MessageIcon { Error, Warning, Question, Information };

class Host {
public:
    virtual ~Host() = default;

    // The text of `key` in the section "Otros" of the current language, or
    // `utf8Default` (converted to Windows-1252) when there is none.
    virtual std::string Translate(std::string_view key, std::string_view utf8Default);
    // Shows a message box and returns the answer. The default host answers
    // IDOK for Ok and OkCancel, IDYES for a Yes/No question.
    virtual int ShowMessage(std::string_view text, std::string_view caption,
                            MessageButtons buttons, MessageIcon icon);
    // Panel 0 of the status line; an empty text clears it.
    virtual void ShowStatus(std::string_view text);
    virtual void SetBusy(bool busy);
    // "MEMORIA INSUFICIENTE " with the place tag, e.g. "EN NUMERAR 4".
    virtual void ShowOutOfMemory(std::string_view placeTag);
    // Called again and again while a wait for another program's lock lasts
    // (ShownLockWait), and once more as it ends, so that the windows keep
    // painting: what the window system and the program's timers ask is
    // done, what the user does meanwhile is dropped (never acted on after
    // the wait). Nothing by default.
    virtual void PaintWhileWaiting();

    // The do-nothing host every fresh model starts with.
    static Host& Null();
};

// " - Trabajando . . ." followed by `suffix` (Windows-1252) in panel 0 of
// the status line, and the busy cursor, for as long as the object lives.
class BusyIndication {
public:
    explicit BusyIndication(Host& host, std::string_view suffix = {});
    ~BusyIndication();
    BusyIndication(const BusyIndication&) = delete;
    BusyIndication& operator=(const BusyIndication&) = delete;

private:
    Host& host_;
};

// A wait for another program's lock, shown through the host while it lasts:
// the busy cursor, and in panel 0 of the status line the text `line` gives
// for what the other program does (Windows-1252); the windows keep painting
// meanwhile (Host::PaintWhileWaiting, with InLockWait true), the last time
// as the wait ends, for what came after the last look at the lock. The line
// is emptied and the cursor given back when the wait ends.
class ShownLockWait : public LockWaitShow {
public:
    ShownLockWait(Host& host, std::function<std::string(LockHolder)> line);
    ~ShownLockWait() override { WaitOver(); }
    ShownLockWait(const ShownLockWait&) = delete;
    ShownLockWait& operator=(const ShownLockWait&) = delete;
    void Waiting(LockHolder holder) override;
    void StillWaiting() override;
    void WaitOver() override;

private:
    void PaintInWait();

    Host& host_;
    std::function<std::string(LockHolder)> line_;
    bool shown_ = false;
};

// True while a wait for another program's lock lets the windows paint: the
// save, read or export that waits is still under way, so whatever runs from
// the event loop meanwhile (a timer, a call queued for later) starts no
// command and no save of its own; it does so after the wait, or at its next
// turn.
bool InLockWait();

// The three captions (Windows-1252, at most 49 characters) of the message
// boxes.
std::string CaptionAtencion(Host& host);
std::string CaptionAdvertencia(Host& host);
std::string CaptionInformacion(Host& host);

// The text of a message as a message box shows it: the translation of `key`
// (or the default) cut to 499 characters, each backslash-n a line break.
std::string MessageText(Host& host, std::string_view key, std::string_view utf8Default);
// The default of a message (UTF-8 in the source) as MessageText gives it.
std::string DefaultMessageText(std::string_view utf8Default);

// MessageText with `args` put into its printf conversions. The translated
// text serves as the format only when its conversions are those of the
// default; otherwise the default is formatted. The text is at most 499
// characters; the values put into it are whole, however long.
template <typename... Args>
std::string FormattedMessage(Host& host, std::string_view key, std::string_view utf8Default, const Args&... args)
{
    return FormatMessageText(MessageText(host, key, utf8Default), DefaultMessageText(utf8Default), args...);
}

} // namespace zw
