/*
 * Shows teachers in a table view and lets a click flip their marks. The model owns its rows, while
 * the marks stay in a TeacherMarks object held by reference and looked up by each row's recno, so
 * that object must outlive the model. A click reaches Toggle through the connection
 * SetUpTeacherGrid makes; Toggle changes the shared marks and signals the cell, and the view reads
 * it again through data.
 */
#include "exchange/ui/teacher_list.h"

#include <QHeaderView>
#include <QTableView>

#include "shell/ui/cp1252_text.h"

namespace zw {

// EMAIL is the last value of Column, so a count of 5 hides it without moving the other columns;
// titles_ has six entries either way.
TeacherListModel::TeacherListModel(std::vector<TeacherRow> rows, TeacherMarks& marks, bool withEmail, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)), marks_(marks), columns_(withEmail ? 6 : 5)
{
    titles_ = {QString::fromUtf8("Nº"), "Marca", "Abrev", "Nombre", "Departamento", "Email"};
}

void TeacherListModel::SetTitles(const QStringList& titles)
{
    // A shorter list leaves the remaining titles as they were; surplus titles are ignored.
    for (int i = 0; i < titles.size() && i < titles_.size(); ++i)
        titles_[i] = titles[i];
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void TeacherListModel::Toggle(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    marks_.Toggle(rows_[static_cast<size_t>(row)].recno);
    emit dataChanged(index(row, Check), index(row, Check));
}

void TeacherListModel::SetAll(bool marked)
{
    marks_.SetAll(marked);
    if (rowCount() > 0)
        emit dataChanged(index(0, Check), index(rowCount() - 1, Check));
}

int TeacherListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TeacherListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant TeacherListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TeacherRow& r = rows_[static_cast<size_t>(index.row())];
    if (index.column() == Check) {
        if (role == Qt::CheckStateRole)
            return marks_.Marked(r.recno) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Num: return static_cast<qlonglong>(r.recno);
    case ABREV: return FromCp1252(r.ABREV);
    case NOMBRE: return FromCp1252(r.NOMBRE);
    case DEPART: return FromCp1252(r.DEPART);
    case EMAIL: return FromCp1252(r.EMAIL);
    default: return {};
    }
}

QVariant TeacherListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles_.size())
        return titles_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void SetUpTeacherGrid(QTableView& view, TeacherListModel& model, const std::vector<int>& widths)
{
    view.setModel(&model);
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int ch = view.fontMetrics().averageCharWidth();
    // Needs the model set first, as the header has no sections before that. With ch = 7, a width
    // of 1 gives 17 and is raised to 28, while 10 gives 80.
    for (size_t c = 0; c < widths.size(); ++c)
        view.setColumnWidth(static_cast<int>(c), std::max(widths[c] * ch + 10, 28));
    view.horizontalHeader()->setStretchLastSection(true);
    // The model is the context object, so the connection ends with it and the captured reference
    // is not used afterwards.
    QObject::connect(&view, &QTableView::clicked, &model, [&model](const QModelIndex& index) {
        if (index.column() == TeacherListModel::Check)
            model.Toggle(index.row());
    });
}

} // namespace zw
