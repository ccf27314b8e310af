#pragma once

// The data-aware controls of the record panels of the data-entry frame: an
// edit and an editable combo bound to a field of a table's current row, and
// the navigator that moves the table (first, prior page, prior, next, next
// page, last), inserts and deletes a row and finds one by its abbreviation.
// An edit shows the current row's value and stores what is typed when it is
// left or Enter is pressed (the row is posted at once, so the table's
// handlers and the frame's row changes see it).

#include <functional>
#include <string>

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include "platform/dbf/dbf_cursor.h"

class QToolButton;

namespace zw {

class Host;

// What the controls ask of the program: showing a failure.
using FieldFailure = std::function<void(const std::string& message)>;

class DbfFieldEdit : public QLineEdit {
    Q_OBJECT
public:
    DbfFieldEdit(dbf::Cursor& cursor, std::string field, QWidget* parent = nullptr);
    ~DbfFieldEdit() override;
    const std::string& Field() const { return field_; }
    void SetFailure(FieldFailure f) { failure_ = std::move(f); }
    // Shows the current row's value again.
    void Reload();
    // Stores the typed value when it differs from the row's; false when the
    // row refused it (the value shown again).
    bool Store();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    dbf::Cursor& cursor_;
    std::string field_;
    int listener_ = 0;
    FieldFailure failure_;
    bool storing_ = false;
};

// An editable combo bound to a field; its list is refilled when it opens.
class DbfFieldCombo : public QComboBox {
    Q_OBJECT
public:
    DbfFieldCombo(dbf::Cursor& cursor, std::string field, QWidget* parent = nullptr);
    ~DbfFieldCombo() override;
    // The values the list offers (Windows-1252), asked for when it opens.
    void SetItemsSource(std::function<std::vector<std::string>()> source) { source_ = std::move(source); }
    void SetFailure(FieldFailure f) { failure_ = std::move(f); }
    void Reload();
    bool Store();
    void showPopup() override;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    dbf::Cursor& cursor_;
    std::string field_;
    int listener_ = 0;
    std::function<std::vector<std::string>()> source_;
    FieldFailure failure_;
    bool loading_ = false;
};

class DbfNavigator : public QWidget {
    Q_OBJECT
public:
    // `name`: objectName of the navigator; the buttons are named after it
    // with the button's part ("wwDBNavigator1First", "wwDBNavigator1Insert").
    DbfNavigator(dbf::Cursor& cursor, const QString& name, QWidget* parent = nullptr);
    ~DbfNavigator() override;

    QToolButton* InsertButton() const { return insert_; }
    QToolButton* DeleteButton() const { return delete_; }
    QToolButton* SearchButton() const { return search_; }
    // Hides (and disables) the insert and delete buttons.
    void SetEditButtonsShown(bool shown);
    // Rows a page moves.
    void SetPageRows(int rows) { pageRows_ = rows; }
    // The buttons' states follow the table.
    void UpdateButtons();

signals:
    // A move, an insert, a delete or a search moved the table.
    void moved();
    void insertClicked();
    void deleteClicked();
    void searchClicked();

private:
    QToolButton* Add(const char* part, const QString& text, const QString& hint);
    void Step(int rows);

    dbf::Cursor& cursor_;
    QToolButton *first_ = nullptr, *priorPage_ = nullptr, *prior_ = nullptr, *next_ = nullptr,
                *nextPage_ = nullptr, *last_ = nullptr, *insert_ = nullptr, *delete_ = nullptr, *search_ = nullptr;
    int listener_ = 0;
    int pageRows_ = 10;
    bool editButtons_ = true;
};

} // namespace zw
