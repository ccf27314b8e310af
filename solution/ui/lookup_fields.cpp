/*
 * Fills editable combo boxes from the model's tables or a database cursor, and converts their text
 * between Windows-1252 bytes and QString. The three fill functions share one pattern: save the
 * typed text, rebuild the list, put the text back. List entries go through AddEntry, so blank
 * abbreviations are dropped alike everywhere. A separate helper builds the button row for dialogs.
 */
#include "solution/ui/lookup_fields.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLineEdit>

#include "model/model.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_cursor.h"

namespace zw {

QString FromAnsi(std::string_view bytes)
{
    return QString::fromStdString(Cp1252ToUtf8(bytes));
}

std::string ToAnsi(const QString& text)
{
    return Utf8ToCp1252(text.toStdString());
}

QComboBox* MakeLookupField(QWidget* parent, const char* name, const QString& title)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(10);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setToolTip(title);
    return box;
}

namespace {

void AddEntry(QComboBox& box, std::string_view abbrev, std::string_view name)
{
    if (abbrev.empty())
        return;
    box.addItem(FromAnsi(abbrev));
    if (!name.empty())
        box.setItemData(box.count() - 1, FromAnsi(name), Qt::ToolTipRole);
}

} // namespace

void FillResourceField(QComboBox& box, const ResourceTable& table)
{
    // Clearing the box also clears its edit line, and the first item added becomes current and
    // shows its text there, so the typed text is saved now and restored last.
    const QString kept = box.currentText();
    box.clear();
    if (table.Allocated()) {
        // Both bounds matter: the loop stops at the used count or the table's limit, whichever is
        // smaller.
        for (int32_t i = 0; i < table.Count && i < table.Limit(); ++i) {
            const Resource& r = table[static_cast<size_t>(i)];
            if (r.id < kNone)
                AddEntry(box, TextOf(r.ABREV), TextOf(r.names));
        }
    }
    box.setEditText(kept);
}

void FillSubjectField(QComboBox& box, const Model& m)
{
    const QString kept = box.currentText();
    box.clear();
    for (int32_t i = 0; i < m.SubjectNameCount && static_cast<size_t>(i) < m.SubjectNames.size(); ++i) {
        const SubjectName& s = m.SubjectNames[static_cast<size_t>(i)];
        AddEntry(box, TextOf(s.ABREV), TextOf(s.NOMBRE));
    }
    box.setEditText(kept);
}

void FillTextField(QComboBox& box, dbf::Cursor& texts)
{
    const QString kept = box.currentText();
    box.clear();
    if (texts.Active()) {
        // The loop moves the caller's cursor, so its row is marked here and restored afterwards.
        const dbf::Bookmark mark = texts.GetBookmark();
        for (bool ok = texts.First(); ok && !texts.Eof(); ok = texts.Next()) {
            dbf::Field f = texts.FieldByName("TEXTO");
            // A missing TEXTO field yields an empty string, which AddEntry skips.
            std::string t = f ? f.AsString() : std::string();
            AddEntry(box, TrimRight(t), {});
        }
        texts.GotoBookmark(mark);
    }
    box.setEditText(kept);
}

std::string FieldText(const QComboBox& box)
{
    return ToAnsi(box.currentText());
}

void SetFieldText(QComboBox& box, std::string_view bytes)
{
    box.setEditText(FromAnsi(bytes));
}

QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel, int okResult, int cancelResult)
{
    ok = new QPushButton("OK", dialog);
    ok->setObjectName("BOK");
    ok->setDefault(true);
    cancel = new QPushButton("Cancelar", dialog);
    cancel->setObjectName("BCancelar");
    // The results are captured by value because the click comes after this function has returned.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, okResult] { dialog->done(okResult); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, cancelResult] { dialog->done(cancelResult); });
    // The row has no parent yet; the caller must place it in a layout.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace zw
