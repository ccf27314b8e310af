#include "model/host.h"

#include <utility>

#include "model/solution_services.h"
#include "platform/codepage.h"

namespace zw {

std::string Host::Translate(std::string_view, std::string_view utf8Default)
{
    return Utf8ToCp1252(utf8Default);
}

int Host::ShowMessage(std::string_view, std::string_view, MessageButtons buttons, MessageIcon)
{
    return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ? IDOK : IDYES;
}

void Host::ShowStatus(std::string_view) {}
void Host::SetBusy(bool) {}
void Host::ShowOutOfMemory(std::string_view) {}
void Host::PaintWhileWaiting() {}

namespace {

// How many waits for a lock are painting the windows now, in this thread
// (the windows' thread: what the event loop runs is run there).
thread_local int paintingWaits = 0;

} // namespace

bool InLockWait()
{
    return paintingWaits > 0;
}

BusyIndication::BusyIndication(Host& host, std::string_view suffix) : host_(host)
{
    host_.ShowStatus(host_.Translate("STrabajando", " - Trabajando . . .") + std::string(suffix));
    host_.SetBusy(true);
}

BusyIndication::~BusyIndication()
{
    host_.ShowStatus("");
    host_.SetBusy(false);
}

ShownLockWait::ShownLockWait(Host& host, std::function<std::string(LockHolder)> line)
    : host_(host), line_(std::move(line))
{
}

void ShownLockWait::Waiting(LockHolder holder)
{
    if (!shown_)
        host_.SetBusy(true);
    shown_ = true;
    host_.ShowStatus(line_(holder));
}

void ShownLockWait::StillWaiting()
{
    PaintInWait();
}

void ShownLockWait::PaintInWait()
{
    ++paintingWaits;
    struct Done {
        ~Done() { --paintingWaits; }
    } done;
    host_.PaintWhileWaiting();
}

void ShownLockWait::WaitOver()
{
    if (!shown_)
        return;
    shown_ = false;
    // What came since the last look at the lock, still inside the wait:
    // the user's input too is dropped, not acted on once the wait is over.
    PaintInWait();
    host_.ShowStatus("");
    host_.SetBusy(false);
}

Host& Host::Null()
{
    static Host host;
    return host;
}

SolutionServices& SolutionServices::Null()
{
    static SolutionServices services;
    return services;
}

// The captions are held as 50-character buffers: at most 49 characters.
std::string CaptionAtencion(Host& host)
{
    return MessageBufferText(host.Translate("SAtencion", "Atención"), CaptionBufferSize);
}

std::string CaptionAdvertencia(Host& host)
{
    return MessageBufferText(host.Translate("SAdvertencia", "Advertencia"), CaptionBufferSize);
}

std::string CaptionInformacion(Host& host)
{
    return MessageBufferText(host.Translate("SInformacion", "Información"), CaptionBufferSize);
}

std::string MessageText(Host& host, std::string_view key, std::string_view utf8Default)
{
    return MessageBufferText(host.Translate(key, utf8Default));
}

std::string DefaultMessageText(std::string_view utf8Default)
{
    return MessageBufferText(Utf8ToCp1252(utf8Default));
}

} // namespace zw
