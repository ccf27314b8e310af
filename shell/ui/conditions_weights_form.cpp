/*
 * Edits the rows of a weights table in a dialog, one row at a time. ShowRow copies the table's
 * current row into the fields and PostRow writes them back, with dirty_ telling whether there is
 * anything to write. Moving, inserting and OK all post first and stop if storing fails, while
 * deleting does not post. RunWeightsDialog takes its result from the table after the dialog
 * closes, not from the fields.
 */
#include "shell/ui/conditions_weights_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "generation/weights_table.h"
#include "platform/codepage.h"
#include "platform/ini.h"
#include "shell/language.h"
#include "shell/ui/qt_host.h"
#include "shell/ui/translate_form.h"
#include "shell/ui/named_widgets.h"

namespace zw {

namespace {

QString Q(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// A message of the language file (Windows-1252), or its default.
std::string LookUp(const IniFile* language, const char* key, const char* utf8Default)
{
    // An empty entry counts as missing. The default is converted so that both cases return
    // Windows-1252, which the message box calls below rely on.
    std::string text = language ? language->ReadString(MessageSection, key, "") : std::string();
    return text.empty() ? Utf8ToCp1252(utf8Default) : text;
}

} // namespace

TFormConfGenAv2::TFormConfGenAv2(QWidget* parent, WeightsTable& table, const GenerationWeights& inForce,
                                 const IniFile* language)
    : QDialog(parent), table_(table), language_(language)
{
    setObjectName("FormConfGenAv2");
    setWindowTitle(QString::fromUtf8("Configurar generación avanzada"));

    auto* nav = new QHBoxLayout;
    nav->setSpacing(1);
    const struct {
        const char* text;
        const char* hint;
        int how;
    } buttons[] = {{"|<", "Ir a primer registro", 0},      {"<", "Ir al registro anterior", 1},
                   {">", "Ir a siguiente registro", 2},    {">|", "Ir a último registro", 3},
                   {"+", "Insertar registro nuevo", 4},    {"-", "Borrar registro actual", 5}};
    for (const auto& b : buttons) {
        auto* t = new QToolButton(this);
        t->setText(b.text);
        t->setToolTip(QString::fromUtf8(b.hint));
        t->setMinimumWidth(28);
        // Copied to a local so that the click handler holds its own value; the button array is
        // gone once the constructor returns.
        const int how = b.how;
        connect(t, &QToolButton::clicked, this, [this, how] {
            if (how == 4)
                InsertRow();
            else if (how == 5)
                DeleteRow();
            else
                Navigate(how);
        });
        nav->addWidget(t);
    }
    nav->addStretch();

    auto* descLabel = new QLabel(QString::fromUtf8("Descripción:"), this);
    descLabel->setObjectName("LDescripcion");
    DESCRIP_ = new QPlainTextEdit(this);
    DESCRIP_->setObjectName("wwDBEditDescrip");
    DESCRIP_->setMaximumHeight(70);
    DESCRIP_->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    auto* help = new QLabel(QString::fromUtf8("Peso específico de las horas que incumplen las condiciones Se usa "
                                              "para elegir la mejor de las combinaciones encontradas"),
                            this);
    help->setObjectName("LPesoEspecifico");
    help->setWordWrap(true);

    auto* form = new QFormLayout;
    // The member pointer is passed by reference, so the lambda fills it in. The range limits what
    // ShowRow can display: a stored 150 would appear as 100, and be written as 100 once the row is
    // edited and posted.
    auto spin = [this, form](QSpinBox*& s, const char* name, const char* labelName, const char* caption) {
        s = new QSpinBox(this);
        s->setObjectName(name);
        s->setRange(0, 100);
        s->setSingleStep(1);
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(labelName);
        form->addRow(l, s);
        connect(s, &QSpinBox::valueChanged, this, [this] { dirty_ = true; });
    };
    spin(HUECOS_, "EdHuecos", "LHuecos", "Huecos:");
    spin(PROHIB_, "EdProhib", "LProhib", "Prohibiciones:");
    spin(PREFER_, "EdPrefer", "LPrefer", "Preferencias:");
    spin(ALTER_, "EdAlter", "LAlter", "Alternancia");
    spin(PONDER_, "EdPonder", "LPonder", "Ponderación");
    connect(DESCRIP_, &QPlainTextEdit::textChanged, this, [this] { dirty_ = true; });

    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("BOK");
    // When storing fails the dialog stays open with the edits still in the fields.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (PostRow())
            accept();
    });

    auto* main = new QVBoxLayout(this);
    main->addLayout(nav);
    main->addWidget(descLabel);
    main->addWidget(DESCRIP_);
    main->addWidget(help);
    main->addLayout(form);
    main->addWidget(ok, 0, Qt::AlignRight);
    setMinimumWidth(420);

    // The table's position has to be settled before ShowRow, which reads the current index.
    PositionOnWeights(table_, inForce);
    ShowRow();
    MarkDesignedCaptions(*this);
}

void TFormConfGenAv2::ShowRow()
{
    const int i = table_.CurrentIndex();
    // A negative index means no current row: default values are shown and the fields disabled, so
    // nothing can be typed without a row to hold it.
    const WeightsRow row = i >= 0 ? table_.Row(i) : WeightsRow{};
    DESCRIP_->setPlainText(Q(row.DESCRIP));
    HUECOS_->setValue(row.HUECOS);
    PROHIB_->setValue(row.PROHIB);
    PREFER_->setValue(row.PREFER);
    ALTER_->setValue(row.ALTER);
    PONDER_->setValue(row.PONDER);
    for (QWidget* w : std::initializer_list<QWidget*>{DESCRIP_, HUECOS_, PROHIB_, PREFER_, ALTER_, PONDER_})
        w->setEnabled(i >= 0);
    // Has to come after the fields are filled, because setting them fires the change signals that
    // raise dirty_.
    dirty_ = false;
}

bool TFormConfGenAv2::PostRow()
{
    const int i = table_.CurrentIndex();
    // Having nothing to store counts as success, so callers carry on.
    if (!dirty_ || i < 0)
        return true;
    WeightsRow row;
    // simplified() trims the ends and turns each run of whitespace, line breaks included, into one
    // space: "  a", a line break and "b " are stored as "a b".
    row.DESCRIP = Utf8ToCp1252(DESCRIP_->toPlainText().simplified().toStdString());
    row.HUECOS = HUECOS_->value();
    row.PROHIB = PROHIB_->value();
    row.PREFER = PREFER_->value();
    row.ALTER = ALTER_->value();
    row.PONDER = PONDER_->value();
    // dirty_ stays set on failure, so the next move or OK tries to store the row again.
    if (!table_.Update(i, row)) {
        // The edits stay on the screen, to be stored again or left.
        TellNotStored();
        return false;
    }
    dirty_ = false;
    return true;
}

void TFormConfGenAv2::TellNotStored()
{
    ShowMessageBox(this, LookUp(language_, "SPesosNoGuardados", "No se ha podido guardar la configuración."),
                   LookUp(language_, "SAtencion", "Atención"), MessageButtons::Ok, MessageIcon::Warning);
}

void TFormConfGenAv2::Navigate(int how)
{
    if (!PostRow())
        return;
    const int n = table_.RowCount();
    // With no rows the upper bound below would be -1, which std::clamp does not allow.
    if (n == 0)
        return;
    const int i = table_.CurrentIndex();
    // Steps past either end are clamped. With 3 rows, "<" at index 0 gives -1 and stays at 0, and
    // ">" at index 2 gives 3 and stays at 2.
    const int target = how == 0 ? 0 : how == 1 ? i - 1 : how == 2 ? i + 1 : n - 1;
    table_.MoveTo(std::clamp(target, 0, n - 1));
    ShowRow();
}

void TFormConfGenAv2::InsertRow()
{
    if (!PostRow())
        return;
    if (!table_.Append(WeightsRow{}))
        TellNotStored();
    // Runs after a failed append as well, so the fields match whatever row the table is on.
    ShowRow();
}

void TFormConfGenAv2::DeleteRow()
{
    const int i = table_.CurrentIndex();
    if (i < 0)
        return;
    // Unposted edits to the row are dropped with it. If removal fails, the early return skips
    // ShowRow, which keeps those edits and dirty_ as they were.
    if (!table_.Remove(i)) {
        TellNotStored();
        return;
    }
    ShowRow();
}

GenerationWeights RunWeightsDialog(QWidget* parent, WeightsTable& table, const GenerationWeights& inForce,
                                   const IniFile* language)
{
    TFormConfGenAv2 dialog(parent, table, inForce, language);
    // Without a language file the Spanish captions set in the constructor remain.
    if (language)
        TranslateForm(dialog, *language);
    // The answer is not looked at: rows stored while moving about stay stored however the dialog
    // is closed.
    dialog.exec();
    return ReadCurrentWeights(&table);
}

} // namespace zw
