/*
 * Shows incidence rows in a modal dialog with a one-column grid, and keeps a pointer to the open
 * dialog for code that prints it. ShowIncidencesWindow skips an empty list; otherwise it builds
 * the dialog on the stack, translates it and blocks in exec(). The constructor sorts its own copy
 * of the rows and converts their CP1252 text for Qt. Row heights depend on the wrapped text, so
 * they are worked out again on showing and whenever the column changes width.
 */
#include "shell/ui/incidences_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/codepage.h"
#include "platform/ini.h"
#include "shell/ui/translate_form.h"
#include "shell/ui/named_widgets.h"

namespace zw {

namespace {
// The form built last, not owned; null when there is none.
TFormIncidencias* g_form = nullptr;
}

TFormIncidencias::TFormIncidencias(QWidget* parent, const std::vector<IncidenceRow>& rows, std::function<void()> print)
    : QDialog(parent)
{
    setObjectName("FormIncidencias");
    setWindowTitle(QString::fromUtf8("Incidencias en la generación"));
    g_form = this;

    auto* header = new QWidget(this);
    header->setObjectName("Draw3D1");
    auto* h = new QHBoxLayout(header);
    auto* label = new QLabel(QString::fromUtf8("Durante la generación se han producido algunas incidencias"), header);
    label->setObjectName("LDurante");
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    auto* printButton = new QPushButton("&Imprimir", header);
    printButton->setObjectName("BImprimir");
    auto* close = new QPushButton("&Cerrar", header);
    close->setObjectName("BCerrar");
    h->addWidget(label, 1);
    h->addWidget(printButton);
    h->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Without a print command the button waits, disabled.
    printButton->setEnabled(static_cast<bool>(print));
    // The lambda holds its own copy of print, since the parameter ends with the constructor while
    // clicks come later. Calling an empty std::function would throw, hence the test.
    connect(printButton, &QPushButton::clicked, this, [print] {
        if (print)
            print();
    });

    // Rows in ascending line order, ties in the order they came.
    std::vector<IncidenceRow> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const IncidenceRow& a, const IncidenceRow& b) { return a.assignment < b.assignment; });
    grid_ = new QTableWidget(static_cast<int>(sorted.size()), 1, this);
    grid_->setObjectName("wwDBGrid1");
    grid_->setHorizontalHeaderLabels({"Advertencias"});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setAlternatingRowColors(true);
    grid_->setWordWrap(true);
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (size_t i = 0; i < sorted.size(); ++i)
        grid_->setItem(static_cast<int>(i), 0,
                       new QTableWidgetItem(QString::fromStdString(Cp1252ToUtf8(sorted[i].text))));
    // The single column stretches with the grid, so resizing the dialog changes its width and
    // rewraps the text; the heights have to follow.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, grid_, &QTableWidget::resizeRowsToContents);

    auto* main = new QVBoxLayout(this);
    main->addWidget(header);
    main->addWidget(grid_, 1);
    resize(579, 279);
    MarkDesignedCaptions(*this);
}

void TFormIncidencias::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    grid_->resizeRowsToContents();
}

TFormIncidencias::~TFormIncidencias()
{
    // Clears the pointer only if it still names this form, so that a form built later stays
    // registered.
    if (g_form == this)
        g_form = nullptr;
}

TFormIncidencias* CurrentIncidencesForm() { return g_form; }

bool ShowIncidencesWindow(QWidget* parent, const std::vector<IncidenceRow>& rows, const IniFile* language,
                          std::function<void()> print)
{
    if (rows.empty())
        return false;
    TFormIncidencias form(parent, rows, std::move(print));
    // Without a language file the Spanish captions set in the constructor stay.
    if (language)
        TranslateForm(form, *language);
    // Blocks until the dialog closes, so a print started from its button still finds it through
    // CurrentIncidencesForm.
    form.exec();
    return true;
}

} // namespace zw
