/*
 * Builds the dialog that edits four heading words and the day names, and moves them between the
 * language file, the settings, the model and the widgets. The constructor lays everything out,
 * connects the signals, then lets FormCreate load the texts and fill the fields. A day name goes
 * into the model as soon as its cell changes, while the four words wait in their edits until
 * BOKClick gathers them. The flag filling_ tells the program's own writes to the table from the
 * user's.
 */
#include "shell/ui/printed_texts_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/ui/named_widgets.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "shell/language_editor.h"
#include "platform/ini.h"
#include "shell/settings.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/language_forms.h"
#include "shell/ui/main_form.h"

namespace zw {

namespace {

// What an edit or a day cell keeps: 20 characters.
std::string PrintedText(const QString& text)
{
    // Converted first, so the cut counts Cp1252 bytes, one per character. Day cells have no length
    // limit of their own and depend on this.
    return CutPrintedText(ToCp1252(text));
}

} // namespace

TFormCambioIdioma::TFormCambioIdioma(TMainForm& main) : QDialog(&main), main_(main)
{
    setObjectName("FormCambioIdioma");
    setWindowTitle("Cambio de idioma");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto label = [this](const char* name, const char* text) { return NamedLabel(this, name, text); };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(static_cast<int>(PrintedTextLength));
        e->setMinimumWidth(180);
        return e;
    };
    LHorario = label("LHorario", "Horario:");
    EdHorario = edit("EdHorario");
    LProfesor = label("LProfesor", "Profesor:");
    EdProf = edit("EdProf");
    LGrupo = label("LGrupo", "Grupo:");
    EdGrup = edit("EdGrup");
    LAula = label("LAula", "Aula:");
    EdAula = edit("EdAula");
    LDIAS = label("LDIAS", "DIAS");
    OvcTableDias = new QTableWidget(MaxDays, 2, this);
    OvcTableDias->setObjectName("OvcTableDias");
    OvcTableDias->setHorizontalHeaderLabels({QString::fromUtf8("Nº"), "Texto"});
    OvcTableDias->verticalHeader()->hide();
    OvcTableDias->setColumnWidth(0, 36);
    OvcTableDias->horizontalHeader()->setStretchLastSection(true);
    OvcTableDias->setMinimumWidth(220);
    OvcTableDias->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OvcTableDias->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every cell gets its item here because FormCreate and OvcTableDiasDoneEdit use item(row, 1)
    // without a null check. The day numbers lack the editable flag, so only the texts can be
    // changed.
    for (int d = 0; d < MaxDays; ++d) {
        auto* number = new QTableWidgetItem(QString::number(d + 1));
        number->setFlags(Qt::ItemIsEnabled);
        OvcTableDias->setItem(d, 0, number);
        OvcTableDias->setItem(d, 1, new QTableWidgetItem);
    }
    OvcTableDias->resizeRowsToContents();
    // With both scroll bars off, a row beyond the fixed height could not be reached by scrolling,
    // so header, frame and all rows are added up after the rows have their final heights.
    int tableHeight = OvcTableDias->horizontalHeader()->sizeHint().height() + 2 * OvcTableDias->frameWidth();
    for (int d = 0; d < MaxDays; ++d)
        tableHeight += OvcTableDias->rowHeight(d);
    OvcTableDias->setFixedHeight(tableHeight);
    BOK = new QPushButton("OK", this);
    BOK->setObjectName("BOK");
    BOK->setDefault(true);

    auto* words = new QGridLayout;
    int row = 0;
    for (auto [l, e] : {std::pair{LHorario, EdHorario}, std::pair{LProfesor, EdProf}, std::pair{LGrupo, EdGrup},
                        std::pair{LAula, EdAula}}) {
        words->addWidget(l, row, 0);
        words->addWidget(e, row, 1);
        ++row;
    }
    words->setRowStretch(row, 1);
    auto* days = new QVBoxLayout;
    days->addWidget(LDIAS);
    days->addWidget(OvcTableDias);
    auto* body = new QHBoxLayout;
    body->addLayout(words);
    body->addSpacing(16);
    body->addLayout(days, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(BOK, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected once the items are in place, so that inserting them is not taken for editing;
    // column 0 holds only the day numbers.
    connect(OvcTableDias, &QTableWidget::cellChanged, this, [this](int r, int column) {
        if (column == 1)
            OvcTableDiasDoneEdit(r);
    });
    connect(BOK, &QPushButton::clicked, this, [this] {
        BOKClick();
        accept();
    });
    FormCreate();
    MarkDesignedCaptions(*this);
}

void TFormCambioIdioma::FormCreate()
{
    Program& p = main_.program;
    const PrintedTexts texts = LoadPrintedTexts(p.app.LanguageFile);
    ApplyPrintedTexts(texts, p.settings, p.model);
    // The indexes 0 to 3 must match the order in which BOKClick collects the edits, or the words
    // would change places on saving.
    for (auto [edit, word] : {std::pair{EdHorario, 0}, std::pair{EdProf, 1}, std::pair{EdGrup, 2},
                              std::pair{EdAula, 3}})
        edit->setText(FromCp1252(texts.words[word]));
    // setText emits cellChanged, which would send each name straight back into the model it was
    // just read from.
    filling_ = true;
    for (int d = 0; d < MaxDays; ++d)
        OvcTableDias->item(d, 1)->setText(FromCp1252(TextOf(p.model.DayNames[d])));
    filling_ = false;
}

void TFormCambioIdioma::OvcTableDiasDoneEdit(int row)
{
    if (filling_ || row < 0 || row >= MaxDays)
        return;
    const std::string name = PrintedText(OvcTableDias->item(row, 1)->text());
    CopyText(main_.program.model.DayNames[row], name);
    // Shown as kept (a longer name is cut).
    if (FromCp1252(name) != OvcTableDias->item(row, 1)->text()) {
        // A name of 25 characters is stored as its first 20 and the cell is rewritten to match;
        // the flag keeps that rewrite from calling this method again.
        filling_ = true;
        OvcTableDias->item(row, 1)->setText(FromCp1252(name));
        filling_ = false;
    }
}

void TFormCambioIdioma::BOKClick()
{
    Program& p = main_.program;
    PrintedTexts texts;
    int i = 0;
    for (QLineEdit* edit : {EdHorario, EdProf, EdGrup, EdAula})
        texts.words[i++] = PrintedText(edit->text());
    // The model already holds each edited day, cut to length, so the table is not read again.
    for (int d = 0; d < MaxDays; ++d)
        texts.days[d] = std::string(TextOf(p.model.DayNames[d]));
    // Applied before the file is looked at, so the new texts count in memory even when no language
    // file is open.
    ApplyPrintedTexts(texts, p.settings, p.model);
    Language& language = p.app.LanguageFile;
    if (!language.IsOpen())
        return;
    if (!WritePrintedTexts(language, texts)) {
        ReportLanguageNotSaved(main_, language.File() ? language.File()->Path() : std::string());
        // What the lookups read stays what the file holds.
        OpenLanguage(p.app, p.settings);
    }
}

} // namespace zw
