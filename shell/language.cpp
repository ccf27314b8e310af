/*
 * Looks up interface texts in an INI file held by Language, with a default supplied by the caller
 * for whatever the file lacks. Requests from a LanguageHost go through Translate to
 * TranslateSection, which works with or without an open file, so messages can be shown before Open
 * and after Close. The remaining functions stand apart from that state: they build the file's
 * path, derive a form's section from its name, and fold names through a table computed at compile
 * time.
 */
#include "shell/language.h"

#include <algorithm>
#include <array>

#include "model/message_format.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace zw {

std::string LanguageFilePath(const std::string& startFolder, std::string_view languageName)
{
    // The name is joined to a folder below, so a separator or a dot name could lead elsewhere and
    // a NUL would end the path early. The empty result makes Language::Open close the language.
    if (languageName.empty() || languageName == "." || languageName == ".." ||
        languageName.find_first_of("/\\") != std::string_view::npos ||
        languageName.find('\0') != std::string_view::npos)
        return {};
    std::string folder = startFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string path = folder + Cp1252ToUtf8(languageName) + LanguageFileExtension;
    const std::string found = FindPathNoCase(path);
    return found.empty() ? path : found;
}

// ---- Language -----------------------------------------------------------------

Language::Language() = default;
// Defined here and not in the header, where IniFile is only declared: unique_ptr needs the
// complete type to delete it.
Language::~Language() = default;
Language::Language(Language&&) noexcept = default;
Language& Language::operator=(Language&&) noexcept = default;

void Language::Open(const std::string& path)
{
    if (path.empty()) {
        Close();
        return;
    }
    auto file = std::make_unique<IniFile>();
    file->Load(path);        // a missing or unreadable file reads as empty
    // Set even when the load found nothing, so IsOpen tells that a path was given, not that the
    // file exists.
    file_ = std::move(file);
}

void Language::Close()
{
    file_.reset();
}

std::string Language::Translate(std::string_view key, std::string_view utf8Default, std::span<char> out) const
{
    return TranslateSection(MessageSection, key, utf8Default, out);
}

std::string Language::TranslateSection(std::string_view section, std::string_view key,
                                       std::string_view utf8Default, std::span<char> out) const
{
    std::string text;
    if (file_)
        text = file_->ReadString(section, key, "");
    if (text.empty())
        text = Utf8ToCp1252(utf8Default);
    FillMessageBuffer(out, text);
    return text;
}

// ---- Form sections --------------------------------------------------------------

std::string FormSection(std::string_view name)
{
    if (name.empty())
        return {};
    if (name == "MainForm")
        return "Menu";
    // Without a "_" find gives npos and the whole name stays. "FormMarcoSoluc_1" goes to
    // "FormMarcoSoluc", "MarcoSoluc", "Soluc" and at last "Soluciones".
    std::string_view s = name.substr(0, name.find('_'));
    bool dropped = false;
    if (s.starts_with("Form")) {
        s.remove_prefix(4);
        dropped = true;
    }
    if (s.starts_with("Marco")) {
        s.remove_prefix(5);
        dropped = true;
    }
    if (dropped)
        s = s.substr(0, 50);
    if (s == "Soluc")
        return "Soluciones";
    return std::string(s);
}

// ---- StripAccents ---------------------------------------------------------------

namespace {

constexpr std::array<char, 256> MakeFoldTable()
{
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<char>(i);
    // Pairs the strings by position, so `to` must be at least as long as `from`. The cast keeps
    // bytes above 0x7F from becoming negative indices where char is signed.
    auto set = [&](const char* from, const char* to) {
        for (int i = 0; from[i]; ++i)
            t[static_cast<unsigned char>(from[i])] = to[i];
    };
    // Windows-1252 letters, lower-case then upper-case.
    set("\xE1\xE9\xED\xF3\xFA\xC1\xC9\xCD\xD3\xDA", "aeiouAEIOU");  // acute
    set("\xE4\xEB\xEF\xF6\xFC\xC4\xCB\xCF\xD6\xDC", "aeiouAEIOU");  // diaeresis
    set("\xE2\xEA\xEE\xF4\xFB\xC2\xCA\xCE\xD4\xDB", "aeiouAEIOU");  // circumflex
    set("\xE0\xE8\xEC\xF2\xF9\xC0\xC8\xCC\xD2\xD9", "aeiouAEIOU");  // grave
    set("\xF1\xD1\xE7\xC7", "nNcC");
    // ª º ! ¡ | @ # $ ~ % & ¬ / ' ) ( = ? ¿ ] [ + * } { , ; > < : €
    const char* symbols = "\xAA\xBA!\xA1|@#$~%&\xAC/')(=?\xBF][+*}{,;><:\x80";
    for (int i = 0; symbols[i]; ++i)
        t[static_cast<unsigned char>(symbols[i])] = '-';
    return t;
}

constexpr std::array<char, 256> FoldTable = MakeFoldTable();

} // namespace

std::string StripAccents(std::string_view name)
{
    // The cut at a NUL comes before the limit of 99; with no NUL, find gives npos and min picks
    // the size.
    std::string out(name.substr(0, std::min(name.size(), name.find('\0'))).substr(0, 99));
    for (char& c : out)
        c = FoldTable[static_cast<unsigned char>(c)];
    return out;
}

// ---- Out of memory and the host -------------------------------------------------

int ShowOutOfMemory(Host& host, std::string_view detail)
{
    std::string text = host.Translate("SMemoriaInsuf", "MEMORIA INSUFICIENTE ");
    text += detail;
    return host.ShowMessage(MessageBufferText(text), CaptionAtencion(host), MessageButtons::Ok,
                            MessageIcon::Warning);
}

std::string LanguageHost::Translate(std::string_view key, std::string_view utf8Default)
{
    return language_.Translate(key, utf8Default);
}

void LanguageHost::ShowOutOfMemory(std::string_view placeTag)
{
    // The qualifier is needed: inside the class the plain name finds this one-argument member,
    // which hides the free function.
    zw::ShowOutOfMemory(*this, placeTag);
}

} // namespace zw
