/*
 * Lets the user switch the program's language and edit the texts of its language file, one section
 * at a time. The table mirrors the rows of editor_ by index: cell edits go into editor_ at once,
 * and SaveLanguageSection writes them to the file. Choosing another section, choosing another
 * language and leaving with "&Salir" all save first, and stop there if the save fails. A save
 * attempt also retranslates this dialog and the main windows. Text is CP1252 in editor_ and the
 * settings but Unicode in the widgets, so it is converted on each crossing.
 */
#include "shell/ui/language_forms.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/ui/named_widgets.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "shell/settings.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/fonts.h"
#include "shell/ui/application.h"
#include "shell/ui/main_form.h"
#include "shell/ui/printed_texts_form.h"
#include "shell/ui/translate_form.h"

namespace zw {

namespace {

// Does nothing when no language file is open, so the form keeps its present captions.
void TranslateWith(TMainForm& main, QWidget& form)
{
    if (const IniFile* language = main.program.app.LanguageFile.File())
        TranslateForm(form, *language);
}

} // namespace

TFormCambioIdioma2::TFormCambioIdioma2(TMainForm& main) : QDialog(&main), main_(main)
{
    setObjectName("FormCambioIdioma2");
    setWindowTitle("Cambio de idioma");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    auto label = [this](const char* name, const QString& text) { return NamedLabel(this, name, text); };
    LIdiomaActual = label("LIdiomaActual", "Idioma actual: ");
    labIdioma = label("labIdioma", QString());
    QFont bold = labIdioma->font();
    bold.setBold(true);
    labIdioma->setFont(bold);
    LParaCambiar = label("LParaCambiar", "Para cambiar a otro idioma, despliege la siguiente lista:");
    ComboBoxIdiomas = new QComboBox(this);
    ComboBoxIdiomas->setObjectName("ComboBoxIdiomas");
    ComboBoxIdiomas->setMinimumContentsLength(20);
    LSelecSeccion = label("LSelecSeccion", "Seleccione la seccion (pantalla) cuyos textos quiere cambiar:");
    ComboBoxSecciones = new QComboBox(this);
    ComboBoxSecciones->setObjectName("ComboBoxSecciones");
    ComboBoxSecciones->setEditable(true);
    // Without this, pressing Enter on a typed name would add it to the list, which is meant to
    // hold just the sections FillSections found.
    ComboBoxSecciones->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxSecciones->setMinimumContentsLength(20);
    BRecuperar = new QPushButton(QString::fromUtf8("&Recuperar línea"), this);
    BRecuperar->setObjectName("BRecuperar");
    // Push buttons in a QDialog are auto-default, so Enter in the section box could otherwise
    // press one of them.
    BRecuperar->setAutoDefault(false);
    BSalir = new QPushButton("&Salir", this);
    BSalir->setObjectName("BSalir");
    BSalir->setAutoDefault(false);

    ValueListEditor1 = new QTableWidget(0, 2, this);
    ValueListEditor1->setObjectName("ValueListEditor1");
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
    ValueListEditor1->setColumnWidth(0, 160);
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor1->setMinimumSize(656, 240);
    SetGridTitles();

    auto* top = new QGridLayout;
    auto* current = new QHBoxLayout;
    current->addWidget(LIdiomaActual);
    current->addWidget(labIdioma, 1);
    top->addLayout(current, 0, 0, 1, 2);
    top->addWidget(LParaCambiar, 1, 0);
    top->addWidget(ComboBoxIdiomas, 1, 1);
    top->addWidget(LSelecSeccion, 2, 0);
    top->addWidget(ComboBoxSecciones, 2, 1);
    top->setColumnStretch(2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BRecuperar);
    buttons->addWidget(BSalir);
    buttons->addStretch();
    auto* band = new QHBoxLayout;
    band->addLayout(top, 1);
    band->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(band);
    layout->addWidget(ValueListEditor1, 1);

    // textActivated fires on the user's choice only, not when ShowLanguageName or FillSections
    // sets the boxes from code. With a signal for any change, refreshing the lists would start a
    // save or a language switch.
    connect(ComboBoxIdiomas, &QComboBox::textActivated, this, [this] { ComboBoxIdiomasChange(); });
    connect(ComboBoxSecciones, &QComboBox::textActivated, this, [this] { ComboBoxSeccionesChange(); });
    connect(BRecuperar, &QPushButton::clicked, this, &TFormCambioIdioma2::BRecuperarClick);
    connect(BSalir, &QPushButton::clicked, this, &TFormCambioIdioma2::BSalirClick);
    connect(ValueListEditor1, &QTableWidget::cellChanged, this, &TFormCambioIdioma2::RowEdited);
    // The signals are already connected, so filling the table here does reach RowEdited; filling_
    // makes it pass over those calls.
    FormCreate();
    // labIdioma is named separately because its text is the current language's name, set by
    // ShowLanguageName, and not a fixed caption.
    MarkDesignedCaptions(*this, {labIdioma});
}

// The titles come from message texts with Spanish defaults and not from TranslateForm, so
// SaveLanguageSection calls this again after each translation.
void TFormCambioIdioma2::SetGridTitles()
{
    Host& host = main_.host();
    ValueListEditor1->setHorizontalHeaderLabels(
        {FromCp1252(MessageText(host, "SElemento", "Elemento")), FromCp1252(MessageText(host, "STexto", "Texto"))});
}

void TFormCambioIdioma2::ShowLanguageName()
{
    const QString name = FromCp1252(TextOf(main_.program.settings.LanguageName));
    labIdioma->setText(name);
    // The whole name must match, including case. A language in the settings that is not in the
    // list leaves the box without a selection, while the label still shows its name.
    const int at = ComboBoxIdiomas->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (at >= 0)
        ComboBoxIdiomas->setCurrentIndex(at);
    else
        ComboBoxIdiomas->setCurrentIndex(-1);
}

void TFormCambioIdioma2::FillSections()
{
    // Clearing and refilling an editable box changes its edit text too, so the text is kept and
    // put back. If "Incidencias" was on show it stays there, even when the new file has no such
    // section.
    const QString typed = ComboBoxSecciones->currentText();
    ComboBoxSecciones->clear();
    for (const std::string& section : editor_.Sections())
        ComboBoxSecciones->addItem(FromCp1252(section));
    ComboBoxSecciones->setEditText(typed);
}

void TFormCambioIdioma2::FormCreate()
{
    Program& p = main_.program;
    // The file has to be set first: FillSections and ShowRows both read from editor_.
    editor_.SetFile(LanguagePath(p.app, p.settings));
    // FillSections restores the text it finds, so emptying it here opens the dialog with no
    // section named.
    ComboBoxSecciones->setEditText(QString());
    FillSections();
    ComboBoxIdiomas->clear();
    for (const std::string& name : ListLanguages(p.app.StartFolder))
        ComboBoxIdiomas->addItem(FromCp1252(name));
    ShowLanguageName();
    ShowRows();
}

void TFormCambioIdioma2::ShowRows()
{
    // Each setItem below fires cellChanged. Without the flag RowEdited would store every text back
    // into editor_ as if the user had typed it.
    filling_ = true;
    ValueListEditor1->clearContents();
    const auto& rows = editor_.Rows();
    ValueListEditor1->setRowCount(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* key = new QTableWidgetItem(FromCp1252(rows[i].key));
        // Leaves out the editable flag, so the user can change the text but not the key it is
        // stored under.
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ValueListEditor1->setItem(static_cast<int>(i), 0, key);
        ValueListEditor1->setItem(static_cast<int>(i), 1, new QTableWidgetItem(FromCp1252(rows[i].text)));
    }
    filling_ = false;
}

// A table row number is used directly as an index into the rows of editor_: an edit in row 2,
// column 1 becomes SetText(2, ...). This holds because ShowRows fills the table in order; sorting
// the table would break it.
void TFormCambioIdioma2::RowEdited(int row, int column)
{
    if (filling_ || column != 1 || row < 0)
        return;
    if (const QTableWidgetItem* item = ValueListEditor1->item(row, column))
        editor_.SetText(static_cast<size_t>(row), ToCp1252(item->text()));
}

// Returns false only for a failed write; having nothing to write counts as success. The
// translation steps run in all cases, which lets ComboBoxIdiomasChange use this just to refresh
// the windows.
bool TFormCambioIdioma2::SaveLanguageSection()
{
    Program& p = main_.program;
    const LanguageEditor::SaveResult saved = editor_.Save();
    // The failure is reported here, so the callers only have to undo their own choice.
    if (saved == LanguageEditor::SaveResult::Failed)
        ReportLanguageNotSaved(main_, editor_.File());
    // Must come before the translation below, which takes its texts from the file opened here.
    if (saved == LanguageEditor::SaveResult::Saved)
        OpenLanguage(p.app, p.settings);   // the lookups read the file as written
    TranslateWith(main_, *this);
    SetGridTitles();
    RetranslateMainWindows(main_);
    return saved != LanguageEditor::SaveResult::Failed;
}

void TFormCambioIdioma2::ComboBoxSeccionesChange()
{
    // The box already shows the newly chosen section by now. On failure it is set back to the one
    // editor_ still holds, so the box and the rows agree and the edits are kept.
    if (!SaveLanguageSection()) {
        ComboBoxSecciones->setEditText(FromCp1252(editor_.Section()));
        return;
    }
    editor_.ShowSection(ToCp1252(ComboBoxSecciones->currentText()));
    ShowRows();
}

void TFormCambioIdioma2::ComboBoxIdiomasChange()
{
    Program& p = main_.program;
    Host& host = main_.host();
    const std::string chosen = ToCp1252(ComboBoxIdiomas->currentText());
    // The edits belong to the old language, so they are saved while editor_ still points at its
    // file.
    if (!SaveLanguageSection()) {
        ShowLanguageName();
        return;
    }
    const std::string path = LanguageFilePath(p.app.StartFolder, chosen);
    // A name longer than MaxLanguageNameLength counts as missing without looking at the disk, so
    // it never reaches the copy into settings.LanguageName below.
    const LanguageFileState state =
        chosen.size() > MaxLanguageNameLength ? LanguageFileState::Missing : CheckLanguageFile(path);
    // Neither the settings nor editor_ has changed yet, so refusing the language only needs the
    // message and the box put back.
    if (state != LanguageFileState::Usable) {
        const std::string file = chosen + LanguageFileExtension;
        const std::string text =
            state == LanguageFileState::Missing
                ? FormattedMessage(host, "SIdiomaNoEncontrado",
                                   "No se encuentra el archivo de idioma %s.\\nSe mantiene el idioma actual.",
                                   file.c_str())
                : FormattedMessage(host, "SIdiomaDefectuoso",
                                   "El archivo de idioma %s no se puede leer o está dañado.\\nSe mantiene el "
                                   "idioma actual.",
                                   file.c_str());
        host.ShowMessage(text, CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Error);
        ShowLanguageName();
        return;
    }
    // The name goes in first: OpenLanguage and LanguagePath both work from the settings and would
    // otherwise go to the previous language's file.
    CopyText(p.settings.LanguageName, chosen);
    OpenLanguage(p.app, p.settings);
    InstallQtTranslations(*QCoreApplication::instance(), chosen);
    editor_.SetFile(LanguagePath(p.app, p.settings));
    ShowRows();
    ShowLanguageName();
    FillSections();
    // Nothing to write: this re-translates in the new language.
    SaveLanguageSection();
}

// Takes the current row's text from the pristine file of the same language. Only editor_ and the
// table change here; the language file is written at the next SaveLanguageSection.
void TFormCambioIdioma2::BRecuperarClick()
{
    const int row = ValueListEditor1->currentRow();
    // currentRow() is -1 when no cell is current, which would be a huge index once cast to size_t.
    if (row < 0)
        return;
    Program& p = main_.program;
    editor_.RecoverLine(static_cast<size_t>(row), PristineLanguagePath(p.app.StartFolder, TextOf(p.settings.LanguageName)));
    // editor_ already holds the recovered text, so RowEdited is kept from storing it a second
    // time.
    filling_ = true;
    if (QTableWidgetItem* item = ValueListEditor1->item(row, 1))
        item->setText(FromCp1252(editor_.Rows()[static_cast<size_t>(row)].text));
    filling_ = false;
}

// Saves the section, then the settings, and closes. In this dialog only this button writes the
// settings to disk; a language switch by itself changes them just in memory.
void TFormCambioIdioma2::BSalirClick()
{
    Program& p = main_.program;
    Host& host = main_.host();
    host.SetBusy(true);
    if (!SaveLanguageSection()) {
        // The early return needs its own reset, or the program would go on showing itself as busy.
        host.SetBusy(false);
        return;   // the edits stay on show; the close box gives them up
    }
    // The dialog goes first: it covers the main window, on whose status
    // line a wait for another program's lock on the data set shows.
    hide();
    SaveSettings(p.model, p.settings, p.app, ProgramSettings, host);
    // The second save needs a loaded data set; without one, only the program settings are written.
    if (p.model.DataLoaded)
        SaveSettingsKeepingTheDataSet(p.model, p.settings, p.app, host);
    host.SetBusy(false);
    // The result 2 is neither Accepted (1) nor Rejected (0). The command that opens this dialog
    // does not look at it.
    done(2);
}

void ReportLanguageNotSaved(TMainForm& main, const std::string& path)
{
    Host& host = main.host();
    // The path is UTF-8 while the message text is CP1252, so the path is converted before it is
    // put in place of %s.
    host.ShowMessage(FormattedMessage(host, "SIdiomaNoSalvado",
                                      "No se pudo guardar el archivo de idioma %s.\\nLos textos cambiados no se "
                                      "han guardado.",
                                      Utf8ToCp1252(path).c_str()),
                     CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Error);
}

// ---- Re-translation ------------------------------------------------------------------

void RetranslateMainWindows(TMainForm& main)
{
    Program& p = main.program;
    TranslateWith(main, main);
    // Comes after the translation, so the title it sets is the one that stays.
    main.UpdateCaption();
    // Either frame may not exist. The solution frame is also passed over when the model has no
    // solution, even if the frame is there.
    if (main.MarcoDatos) {
        TranslateWith(main, *main.MarcoDatos);
        main.MarcoDatos->TranslateTexts();
    }
    if (p.model.SolutionExists && main.MarcoSoluc) {
        TranslateWith(main, *main.MarcoSoluc);
        main.MarcoSoluc->TranslateTexts();
    }
    ReloadLanguageTexts(p.app.LanguageFile, p.settings, p.model);
}

void ConnectLanguageCommands(TMainForm& main)
{
    CommandRegistry& c = main.Commands();
    TMainForm* w = &main;
    c.Connect("MCambioIdiomaClick", [w] {
        TFormCambioIdioma2 dialog(*w);
        TranslateWith(*w, dialog);
        // Adds the maximized flag to the present state, keeping any others; exec() then shows the
        // dialog already maximized.
        dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
        dialog.exec();
    });
    c.Connect("MCambioTextosImpHorariosClick", [w] {
        {
            // The inner block destroys the dialog before ApplyScreenFont runs, so the font is
            // applied to the main window with the dialog gone.
            TFormCambioIdioma dialog(*w);
            TranslateWith(*w, dialog);
            dialog.exec();
        }
        w->ApplyScreenFont();
    });
}

} // namespace zw
