#pragma once

// Translation of a form from the language file: the form's section is named
// after its objectName (see FormSection), its keys are the objectNames of
// the form and of the components it owns (not those of another form inside
// it, named "Form..." or "Marco...", such as a docked frame, which is
// translated from its own section), and only captions change: the
// window title, labels, push buttons, check boxes, radio buttons, group
// boxes (radio groups too, not their items), menus and menu actions, and
// tab pages. Tool buttons, edits, combo boxes, grids and the like are left
// alone. A missing key keeps the caption; a key with an empty value empties
// it.

#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace zw {

class IniFile;

// Opens the language file at `languageFilePath` for this call only (so an
// edited file takes effect at once) and translates `form`. An empty path or
// a missing file leaves every caption as it is.
void TranslateForm(QWidget& form, const std::string& languageFilePath);
// The same from a language file already read.
void TranslateForm(QWidget& form, const IniFile& language);

// The designed captions (shell/ui/named_widgets.h) that TranslateForm
// translates on `form`: the form's own under its whole name, then those of
// its named components, leaving out the components of a form held inside
// it (a frame or panel named "Form..." or "Marco..."), whose captions
// belong to that form's section. Keys and captions in UTF-8, by key.
std::vector<std::pair<std::string, std::string>> DesignedCaptions(QWidget& form);

} // namespace zw
