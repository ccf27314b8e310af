// The screen font of the data and solution frames' grids, and the
// synchronisation of the solution frame with the data frame.

#include "shell/ui/font_commands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QSignalBlocker>
#include <QTabWidget>

#include "platform/codepage.h"
#include "shell/language_editor.h"
#include "shell/ui/fonts.h"
#include "shell/ui/main_form.h"

namespace zw {

namespace {

std::optional<QFont> QtFontDialog(QWidget* parent, const QFont& initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    if (!ok)
        return std::nullopt;
    return font;
}

// The QFont of a font record under the family it is really drawn with (an
// Arial that is not installed is drawn, and so named, as its substitute):
// what the font dialog and the font box open on.
QFont DrawnFont(const FontRecord& font)
{
    QFont f = ToQFont(font);
    f.setFamily(QFontInfo(f).family());
    return f;
}

// The kind of resource list a data-frame tab shows: 1 teachers, 2 groups,
// 3 rooms, 0 another tab.
int DataTabKind(const QString& tab)
{
    if (tab == "TabProfes")
        return 1;
    if (tab == "TabGrupos")
        return 2;
    if (tab == "TabAulas")
        return 3;
    return 0;
}

} // namespace

FontDialogFunction& FontDialogs()
{
    static FontDialogFunction dialogs = QtFontDialog;
    return dialogs;
}

void TMainForm::ShowScreenFontInCombos()
{
    const FontRecord& f = program.settings.ScreenFont;
    {
        const QSignalBlocker block(OvcFontComboBox);
        OvcFontComboBox->setCurrentFont(DrawnFont(f));
    }
    const QSignalBlocker block(OvcComboSizeFontBox);
    OvcComboSizeFontBox->setCurrentText(QString::number(f.size));
}

void TMainForm::MFuenteClick()
{
    FontRecord& screen = program.settings.ScreenFont;
    const FontDialogFunction& dialog = FontDialogs();
    const QFont initial = DrawnFont(screen);
    if (const std::optional<QFont> chosen = dialog ? dialog(this, initial) : QtFontDialog(this, initial))
        screen = FromQFont(*chosen, screen.colour);
    ShowScreenFontInCombos();
    ApplyScreenFont();
}

void TMainForm::OvcFontComboBoxChange()
{
    FontRecord& screen = program.settings.ScreenFont;
    screen = MakeFont(Utf8ToCp1252(OvcFontComboBox->currentFont().family().toStdString()), screen.size,
                      screen.colour, screen.style);
    ApplyScreenFont();
}

void TMainForm::OvcComboSizeFontBoxChange()
{
    const int size = ParseFontSizeText(OvcComboSizeFontBox->currentText().toStdString());
    if (size > 0)
        program.settings.ScreenFont.size = size;
    ApplyScreenFont();
}

void TMainForm::SyncSolutionWithData()
{
    if (!CBSincro->isChecked() || !MarcoDatos || !MarcoSoluc || program.model.DataErrors != 0)
        return;
    const auto* pages = MarcoDatos->findChild<QTabWidget*>("PageControl");
    if (!pages || !pages->currentWidget())
        return;
    const int kind = DataTabKind(pages->currentWidget()->objectName());
    if (kind == 0 || MarcoSoluc->ViewCode() != kind)
        return;
    DataMod& dm = program.dm;
    dbf::Cursor& data = kind == 1 ? dm.TablaProf : kind == 2 ? dm.TablaGrup : dm.TablaAula;
    dbf::Cursor* list = MarcoSoluc->ResourceList(kind);
    if (!list || !list->Active() || !data.Active() || data.IsEmpty() || data.RecNo() < 0)
        return;
    const dbf::Field abrev = data.FieldByName("ABREV");
    if (!abrev)
        return;
    std::string key = abrev.AsString();
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    // The solution frame's data-change handling shows the resource found.
    dm.SyncInProgress = 1;
    if (list->IndexName() != "ABREV")
        list->SetIndex("ABREV");
    list->FindKey(key);
    dm.SyncInProgress = 0;
}

void ConnectFontCommands(TMainForm& main)
{
    CommandRegistry& c = main.Commands();
    TMainForm* w = &main;
    c.Connect("MFuenteClick", [w] { w->MFuenteClick(); });
    c.Connect("SyncSolutionWithData", [w] {
        w->program.settings.SyncEnabled = w->CBSincro->isChecked() ? 1 : 0;
        w->SyncSolutionWithData();
    });
    main.OvcFontComboBox->setEnabled(true);
    main.OvcComboSizeFontBox->setEnabled(true);
    QObject::connect(main.OvcFontComboBox, &QFontComboBox::currentFontChanged, w,
                     [w](const QFont&) { w->OvcFontComboBoxChange(); });
    QObject::connect(main.OvcComboSizeFontBox, &QComboBox::currentTextChanged, w,
                     [w](const QString&) { w->OvcComboSizeFontBoxChange(); });
}

} // namespace zw
