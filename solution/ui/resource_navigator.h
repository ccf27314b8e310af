#pragma once

// What the top panel of a single timetable view offers to choose the teacher,
// group or room it shows: a navigator over the frame's own list (first,
// previous, next, last, and the search) and the search dialog ("Buscar
// profesor", "Buscar grupo", "Buscar aula"), which lists the records and
// finds one by what is typed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QWidget>

#include "platform/dbf/dbf_cursor.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace zw {

class DbfTableModel;

// The steps of the navigator.
enum class NavigatorStep { First, Prior, Next, Last, Search };

// A row of buttons named `<name>First`, `<name>Prior`, `<name>Next`,
// `<name>Last` and `<name>Search` (the widget itself is `name`); each press
// calls `step`.
class ResourceNavigator : public QWidget {
    Q_OBJECT
public:
    ResourceNavigator(const char* name, std::function<void(NavigatorStep)> step, QWidget* parent = nullptr);
    QToolButton* Button(NavigatorStep step) const;

private:
    std::vector<QToolButton*> buttons_;
};

// The search dialog over a list of teachers, groups or rooms (its own cursor
// on the file of `list`, in the same order): the typed text picks the first
// row whose abbreviation begins with it, else the first whose name (or, for
// groups, level, course or group) holds it, case aside. OK gives the ID of
// the row picked.
class ResourceSearchDialog : public QDialog {
    Q_OBJECT
public:
    // `name` is the component ("wwSearchDialogProf"), `caption` the title;
    // `fields` the columns shown (the first is searched from its start).
    ResourceSearchDialog(dbf::Engine& engine, const dbf::Cursor& list, const char* name, const QString& caption,
                         const std::vector<std::string>& fields, QWidget* parent = nullptr);
    ~ResourceSearchDialog() override;

    QLabel* LBuscar = nullptr;
    QLineEdit* EdBuscar = nullptr;
    QTableView* Grid = nullptr;
    QPushButton *BOK = nullptr, *BCancelar = nullptr;

    // Picks the row the text finds; false (the row kept) when none does.
    bool SearchFor(const QString& text);
    // The ID of the row picked, -1 none.
    int32_t PickedId() const;

private:
    dbf::Cursor cursor_;
    std::unique_ptr<DbfTableModel> model_;
    std::vector<std::string> fields_;
};

} // namespace zw
