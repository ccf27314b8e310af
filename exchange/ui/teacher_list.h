#pragma once

// The teachers' grid of the attendance export and of the e-mail: one row
// per teacher of the working table with its number, its mark (a check box
// that a single click toggles) and the fields the dialog shows.

#include <vector>

#include <QAbstractTableModel>
#include <QStringList>

#include "exchange/teacher_marks.h"

class QTableView;

namespace zw {

class TeacherListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Num, Check, ABREV, NOMBRE, DEPART, EMAIL };

    // `withEmail`: the EMAIL column is shown.
    TeacherListModel(std::vector<TeacherRow> rows, TeacherMarks& marks, bool withEmail, QObject* parent = nullptr);

    const std::vector<TeacherRow>& Rows() const { return rows_; }
    void SetTitles(const QStringList& titles);
    // Toggles the mark of a row; all marked or none.
    void Toggle(int row);
    void SetAll(bool marked);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TeacherRow> rows_;
    TeacherMarks& marks_;
    int columns_;
    QStringList titles_;
};

// Sets up a grid over the model: a click on the mark column toggles the
// mark; column widths in characters.
void SetUpTeacherGrid(QTableView& view, TeacherListModel& model, const std::vector<int>& widths);

} // namespace zw
