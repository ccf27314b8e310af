#pragma once

// The look-up fields of the session windows: an editable box whose list
// offers the abbreviations of the subject names, teachers, groups or rooms
// (the full name beside each), or the reusable line texts; what is typed is
// taken as it stands. Texts cross between Windows-1252 and QString here.
// Beside them, the OK and Cancel row the session windows' dialogs share.

#include <string>
#include <string_view>

#include <QString>

class QComboBox;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace zw {

class ResourceTable;
struct Model;
namespace dbf {
class Cursor;
}

QString FromAnsi(std::string_view bytes);
std::string ToAnsi(const QString& text);

// An editable look-up box named `name`, empty; `title` is the title of its
// list (its tool tip).
QComboBox* MakeLookupField(QWidget* parent, const char* name, const QString& title = {});
void FillResourceField(QComboBox& box, const ResourceTable& table);
void FillSubjectField(QComboBox& box, const Model& m);
// The TEXTO column of every row of the table, in its order.
void FillTextField(QComboBox& box, dbf::Cursor& texts);
// The text of the box in Windows-1252, and setting it without touching the
// list.
std::string FieldText(const QComboBox& box);
void SetFieldText(QComboBox& box, std::string_view bytes);

// The buttons BOK "OK" (the default) and BCancelar "Cancelar" of `dialog`,
// right-aligned in the row returned; they close it with `okResult` and
// `cancelResult`.
QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel, int okResult = 1,
                         int cancelResult = 0);

} // namespace zw
