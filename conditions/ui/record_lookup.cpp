/*
 * Lets the user pick teachers, groups or rooms from a modal grid and hands back their
 * abbreviations. The constructor chooses the list table, columns and captions from the PrefBlock,
 * then copies the rows into the grid once, so later changes to the table do not show. Each row
 * keeps its trimmed abbreviation on its first cell; Chosen reads that key and Choose matches
 * against it. ChooseRecords wraps the whole run: build, exec, collect.
 */
#include "conditions/ui/record_lookup.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "model/host.h"
#include "shell/ui/cp1252_text.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// `field` goes to FieldByName to find the data; `key` and `utf8Default` go to MessageText for the
// column title.
struct LookupColumn {
    const char* field;
    const char* key;
    const char* utf8Default;
};

// Any kind other than Teacher or Group gets the room columns, as in the constructor's own choices.
// ABREV must stay first in each list, because the constructor takes fields[0] as the row key.
const std::vector<LookupColumn>& ColumnsOf(PrefBlock kind)
{
    static const std::vector<LookupColumn> teachers = {
        {"ABREV", "SAbrev", "Abrev"}, {"NOMBRE", "SNombre", "Nombre"}, {"DEPART", "SDepartamento", "Departamento"}};
    static const std::vector<LookupColumn> groups = {{"ABREV", "SAbrev", "Abrev"},
                                                     {"TURNO", "STurno", "Turno"},
                                                     {"NIVEL", "SNivel", "Nivel"},
                                                     {"CURSO", "SCurso", "Curso"},
                                                     {"GRUPO", "SGrupo", "Grupo"}};
    static const std::vector<LookupColumn> rooms = {{"ABREV", "SAbrev", "Abrev"}, {"NOMBRE", "SNombre", "Nombre"}};
    return kind == PrefBlock::Teacher ? teachers : kind == PrefBlock::Group ? groups : rooms;
}

// Cuts spaces and NULs from the end only: "AB  " becomes "AB", while " AB" keeps its leading
// space. A value of nothing but padding becomes empty.
std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

} // namespace

RecordLookupDialog::RecordLookupDialog(Host& host, DataMod& dm, PrefBlock kind, QWidget* parent) : QDialog(parent)
{
    const char* name = kind == PrefBlock::Teacher ? "wwLookupDialogProfes"
                       : kind == PrefBlock::Group ? "wwLookupDialogGrupos"
                                                  : "wwLookupDialogAulas";
    setObjectName(name);
    setWindowTitle(FromCp1252(kind == PrefBlock::Teacher ? MessageText(host, "SListaProf", "Lista de profesores")
                              : kind == PrefBlock::Group ? MessageText(host, "SListaGrup", "Lista de grupos")
                                                         : MessageText(host, "SListaAulas", "Lista de aulas")));
    dbf::Cursor& list = kind == PrefBlock::Teacher ? dm.TablaProfList
                        : kind == PrefBlock::Group ? dm.TablaGrupList
                                                   : dm.TablaAulaList;
    const std::vector<LookupColumn>& columns = ColumnsOf(kind);

    grid_ = new QTableWidget(this);
    grid_->setObjectName("Grid");
    grid_->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const LookupColumn& c : columns)
        titles << FromCp1252(MessageText(host, c.key, c.utf8Default));
    grid_->setHorizontalHeaderLabels(titles);
    grid_->verticalHeader()->setVisible(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);

    // A table opened here is left open when the dialog goes.
    if (!list.Active())
        list.Open();
    std::vector<int> fields;
    // `fields` runs parallel to `columns`. An index of -1 marks a field that was not found: its
    // column stays with empty cells, but without the abbreviation field no rows are loaded.
    for (const LookupColumn& c : columns) {
        const dbf::Field f = list.Active() ? list.FieldByName(c.field) : dbf::Field();
        fields.push_back(f ? f.Index() : -1);
    }
    if (list.Active() && fields[0] >= 0) {
        for (uint32_t rec : RowSnapshot(list)) {
            const std::string abbreviation = Trim(list.ValueAt(rec, fields[0]));
            // The abbreviation is all that Chosen returns, so a blank one could not identify its
            // record.
            if (abbreviation.empty() || abbreviation == "*")
                continue;
            const int row = grid_->rowCount();
            grid_->insertRow(row);
            for (size_t c = 0; c < fields.size(); ++c) {
                const std::string value = fields[c] >= 0 ? Trim(list.ValueAt(rec, fields[c])) : std::string();
                auto* item = new QTableWidgetItem(FromCp1252(value));
                // Stored as the table's own bytes beside the converted display text, so Chosen
                // needs no conversion back from Unicode.
                if (c == 0)
                    item->setData(Qt::UserRole, QByteArray::fromStdString(abbreviation));
                grid_->setItem(row, static_cast<int>(c), item);
            }
        }
    }
    grid_->resizeColumnsToContents();

    auto* column = new QVBoxLayout(this);
    column->addWidget(grid_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(460, 420);
}

// The result follows grid order, not the order of clicking. Testing the first cell is enough,
// since the grid selects whole rows.
std::vector<std::string> RecordLookupDialog::Chosen() const
{
    std::vector<std::string> chosen;
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const QTableWidgetItem* item = grid_->item(row, 0);
        if (item && item->isSelected())
            chosen.push_back(item->data(Qt::UserRole).toByteArray().toStdString());
    }
    return chosen;
}

// Replaces the current selection; an empty list just clears it. The match is exact and
// case-sensitive against the trimmed key, so "AB " finds nothing, and unknown abbreviations are
// ignored.
void RecordLookupDialog::Choose(const std::vector<std::string>& abbreviations)
{
    grid_->clearSelection();
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const std::string a = grid_->item(row, 0)->data(Qt::UserRole).toByteArray().toStdString();
        // setSelected marks a single cell regardless of the grid's row selection, hence the loop
        // over the columns.
        for (const std::string& wanted : abbreviations)
            if (a == wanted)
                for (int c = 0; c < grid_->columnCount(); ++c)
                    grid_->item(row, c)->setSelected(true);
    }
}

// Cancelling and accepting with no row selected both give nullopt, so a returned vector is never
// empty.
std::optional<std::vector<std::string>> ChooseRecords(Host& host, DataMod& dm, PrefBlock kind, QWidget* parent)
{
    RecordLookupDialog d(host, dm, kind, parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<std::string> chosen = d.Chosen();
    if (chosen.empty())
        return std::nullopt;
    return chosen;
}

} // namespace zw
