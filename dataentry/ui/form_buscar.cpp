/*
 * Builds the search window and turns its clicks into calls on a shared FindReplace, which does the
 * searching and replacing. Each command first copies the widgets into the search options through
 * TakeOptions and then runs, so the options match the window at the moment of the click. The
 * result shows nowhere here except in the caption, which is read back from the FindReplace while
 * the window is visible. Closing hides the window, so the widgets themselves keep the texts and
 * options between searches.
 */
#include "dataentry/ui/form_buscar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/codepage.h"
#include "shell/ui/named_widgets.h"

namespace zw {

namespace {

// The search options hold Windows-1252 bytes while Qt holds Unicode, so typed text goes through
// UTF-8 to reach them. UpdateFindDialogCaption makes the opposite trip.
std::string Ansi(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

} // namespace

TFormBuscar::TFormBuscar(FindReplace& find, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      find_(find)
{
    setObjectName("FormBuscar");
    setWindowTitle(QString::fromUtf8("Buscar"));
    setProperty("helpContext", 1027);

    auto* column = new QVBoxLayout(this);
    auto* texts = new QGridLayout;
    TextoBuscar = new QLineEdit(this);
    TextoBuscar->setObjectName("TextoBuscar");
    TextoReemplazar = new QLineEdit(this);
    TextoReemplazar->setObjectName("TextoReemplazar");
    QLabel* searched = NamedLabel(this, "LBuscar", QString::fromUtf8("Buscar:"));
    searched->setBuddy(TextoBuscar);
    QLabel* replacement = NamedLabel(this, "LReemplazar", QString::fromUtf8("Reemplazar:"));
    replacement->setBuddy(TextoReemplazar);
    texts->addWidget(searched, 0, 0);
    texts->addWidget(TextoBuscar, 0, 1);
    texts->addWidget(replacement, 1, 0);
    texts->addWidget(TextoReemplazar, 1, 1);
    texts->setColumnStretch(1, 1);
    column->addLayout(texts);

    auto* options = new QHBoxLayout;
    RBDireccion = new QGroupBox(QString::fromUtf8("Dirección"), this);
    RBDireccion->setObjectName("RBDireccion");
    auto* directions = new QVBoxLayout(RBDireccion);
    RBAbajo = new QRadioButton(QString::fromUtf8("Hacia abajo"), RBDireccion);
    RBAbajo->setObjectName("RBAbajo");
    RBAbajo->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    RBArriba = new QRadioButton(QString::fromUtf8("Hacia arriba"), RBDireccion);
    RBArriba->setObjectName("RBArriba");
    RBArriba->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    // One direction is checked from the start, so TakeOptions, which reads only the upward button,
    // finds a definite choice: downwards until the user changes it.
    RBAbajo->setChecked(true);
    directions->addWidget(RBAbajo);
    directions->addWidget(RBArriba);
    options->addWidget(RBDireccion);
    auto* checks = new QVBoxLayout;
    CBPalabraCompleta = new QCheckBox(QString::fromUtf8("Palabra completa"), this);
    CBPalabraCompleta->setObjectName("CBPalabraCompleta");
    CBMayoMin = new QCheckBox(QString::fromUtf8("Mayúsculas o minúsculas"), this);
    CBMayoMin->setObjectName("CBMayoMin");
    // Checked means that case is ignored: TakeOptions copies it straight into ignoreCase, so a new
    // window finds "ana" in "ANA".
    CBMayoMin->setChecked(true);
    checks->addWidget(CBPalabraCompleta);
    checks->addWidget(CBMayoMin);
    checks->addStretch(1);
    options->addLayout(checks, 1);
    column->addLayout(options);

    auto* buttons = new QHBoxLayout;
    BBusca = NamedButton(this, "BBusca", QString::fromUtf8("&Buscar"));
    BBusca->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    BBusca->setDefault(true);
    BReemplazar = NamedButton(this, "BReemplazar", QString::fromUtf8("&Reemplazar"));
    BReemplazaTodo = NamedButton(this, "BReemplazaTodo", QString::fromUtf8("Reemplazar &todo"));
    buttons->addWidget(BBusca);
    buttons->addStretch(1);
    buttons->addWidget(BReemplazar);
    buttons->addWidget(BReemplazaTodo);
    column->addLayout(buttons);

    connect(BBusca, &QPushButton::clicked, this, [this] { BBuscaClick(); });
    connect(BReemplazar, &QPushButton::clicked, this, [this] { BReemplazarClick(); });
    connect(BReemplazaTodo, &QPushButton::clicked, this, [this] { ReemplazaTodo0Click(); });
    // This is a plain QWidget and not a QDialog, so Enter in the searched text needs its own
    // connection to start the search. The replacement text has none, so Enter there replaces
    // nothing.
    connect(TextoBuscar, &QLineEdit::returnPressed, this, [this] { BBuscaClick(); });
    setMinimumWidth(440);
    MarkDesignedCaptions(*this);
}

// Overwrites the five options as a whole. It must run before Find, Replace or ReplaceAll, which
// take no arguments and would otherwise work with the values of the previous command.
void TFormBuscar::TakeOptions()
{
    find_.options.searched = Ansi(TextoBuscar->text());
    find_.options.replacement = Ansi(TextoReemplazar->text());
    find_.options.up = RBArriba->isChecked();
    find_.options.wholeValue = CBPalabraCompleta->isChecked();
    find_.options.ignoreCase = CBMayoMin->isChecked();
}

void TFormBuscar::UpdateFindDialogCaption()
{
    // A hidden window skips the update without losing it, because showEvent asks for the caption
    // again each time the window appears.
    if (isVisible())
        setWindowTitle(QString::fromStdString(Cp1252ToUtf8(find_.Caption())));
}

void TFormBuscar::BBuscaClick()
{
    TakeOptions();
    find_.Find();
}

void TFormBuscar::BReemplazarClick()
{
    TakeOptions();
    find_.Replace();
}

void TFormBuscar::ReemplazaTodo0Click()
{
    TakeOptions();
    find_.ReplaceAll();
}

void TFormBuscar::closeEvent(QCloseEvent* event)
{
    // Kept for the next search.
    event->ignore();
    // An ignored close event leaves the window open, so it has to be hidden by hand.
    hide();
}

void TFormBuscar::keyPressEvent(QKeyEvent* event)
{
    // Escape closes it, as it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through closeEvent, so Escape hides the window just as its close button does.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormBuscar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt already counts the window as visible when this event arrives, so the visibility test
    // inside lets the caption through.
    UpdateFindDialogCaption();
}

} // namespace zw
