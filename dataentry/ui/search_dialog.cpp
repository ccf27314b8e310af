/*
 * Builds a modal search dialog, fills its list with the rows that match the typed text, and moves
 * the table to the accepted row. The row numbers are taken once, before the dialog opens, and each
 * change of the text filters that same set again. Values are read by record number, and GotoRecNo
 * is called only after acceptance. Table text is in code page 1252, so it is converted for the
 * widgets and the typed text is converted back for comparing.
 */
#include "dataentry/ui/search_dialog.h"

#include <algorithm>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "dataentry/data_frame.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_filter.h"
#include "shell/ui/named_widgets.h"
#include "tables/copy_common.h"

namespace zw {

namespace {

QString Ui(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

std::string Trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

bool RunSearchDialog(QWidget* parent, DataFrameCore& core, dbf::Cursor& table, const char* dialog,
                     const QString& title, const char* keyField, const char* nameField, int maxHeight)
{
    // A closed or empty table, or one without the key field, shows no dialog and gives the same
    // false as a cancel.
    if (!table.Active() || table.IsEmpty() || !table.FieldByName(keyField))
        return false;
    QDialog d(parent);
    d.setObjectName(dialog);
    const std::string translated = core.TranslatedText(dialog);
    d.setWindowTitle(translated.empty() ? title : Ui(translated));
    auto* column = new QVBoxLayout(&d);
    auto* typed = new QLineEdit(&d);
    typed->setObjectName("EditBuscar");
    auto* list = new QListWidget(&d);
    list->setObjectName("ListaBuscar");
    column->addWidget(NamedLabel(&d, "LBuscarPor", Ui(core.TranslatedText("SearchDialog.SearchCharLabel"))));
    column->addWidget(typed);
    column->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);

    const int key = table.FieldByName(keyField).Index();
    const dbf::Field nameOf = nameField ? table.FieldByName(nameField) : dbf::Field();
    // With no name field the index is -1, and rows are matched and shown by their key alone.
    const int name = nameOf ? nameOf.Index() : -1;
    const std::vector<uint32_t> rows = RowSnapshot(table);
    auto fill = [&] {
        list->clear();
        const std::string wanted = dbf::UpperCp1252(Utf8ToCp1252(typed->text().trimmed().toStdString()));
        for (uint32_t rec : rows) {
            const std::string k = Trimmed(table.ValueAt(rec, key));
            const std::string n = name >= 0 ? Trimmed(table.ValueAt(rec, name)) : std::string();
            // Case is ignored. With "ma" typed, the key "MAT" passes as a prefix and the name
            // "Primaria" passes because it holds the text; the key "AMA" with no matching name is
            // dropped. Empty text keeps every row.
            if (!wanted.empty() && dbf::UpperCp1252(k).find(wanted) != 0 &&
                dbf::UpperCp1252(n).find(wanted) == std::string::npos)
                continue;
            auto* item = new QListWidgetItem(Ui(n.empty() ? k : k + "  -  " + n), list);
            // Positions in the filtered list differ from those in the table, so each item carries
            // its record number.
            item->setData(Qt::UserRole, static_cast<qulonglong>(rec));
            if (static_cast<int64_t>(rec) == table.RecNo())
                list->setCurrentItem(item);
        }
        // When the table's own row has been filtered out, the first match is chosen, so that
        // accepting has a row to go to.
        if (!list->currentItem() && list->count() > 0)
            list->setCurrentRow(0);
    };
    QObject::connect(typed, &QLineEdit::textChanged, &d, fill);
    fill();
    // A maxHeight of 300 opens at 300; one of 500 opens at 360 and lets the user stretch the
    // dialog to 500.
    d.resize(420, maxHeight > 0 ? std::min(360, maxHeight) : 360);
    if (maxHeight > 0)
        d.setMaximumHeight(maxHeight);
    if (d.exec() != QDialog::Accepted || !list->currentItem())
        return false;
    return table.GotoRecNo(static_cast<uint32_t>(list->currentItem()->data(Qt::UserRole).toULongLong()));
}

} // namespace zw
