/*
 * Converts between the editor's Unicode text and the Windows-1252 form with CR LF, holds a box to
 * its maximum length and types the half sign for a quote. Each change of text runs HoldLength,
 * which measures the converted form and rewrites the box when it is too long; holding_ keeps that
 * rewrite, and text set by callers, from being checked in turn.
 */
#include "conditions/ui/expression_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTextCursor>

#include "shell/ui/cp1252_text.h"

namespace zw {

namespace {

const QString kHalf = QString(QChar(0x00BD));

} // namespace

QFont ExpressionFont(const QFont& base)
{
    QFont f = base;
    f.setFamily("Courier New");
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setBold(true);
    return f;
}

std::string ExpressionText(const QPlainTextEdit& box)
{
    QString text = box.toPlainText();
    // Breaks become a single LF before they are widened; otherwise an existing CR LF would end as
    // CR CR LF.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    text.replace("\n", "\r\n");
    return ToCp1252(text);
}

void SetExpressionText(QPlainTextEdit& box, const std::string& cp1252)
{
    QString text = FromCp1252(cp1252);
    text.replace("\r\n", "\n");
    box.setPlainText(text);
}

bool TypeHalfSign(QObject* target, QKeyEvent* event)
{
    // The typed character is tested, not the key code, so the keyboard layout doesn't matter.
    if (event->text() != "\"")
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(target)) {
        if (line->isReadOnly())
            return false;
        line->insert(kHalf);
        return true;
    }
    if (auto* box = qobject_cast<QPlainTextEdit*>(target)) {
        if (box->isReadOnly())
            return false;
        box->insertPlainText(kHalf);
        return true;
    }
    return false;
}

ExpressionBox::ExpressionBox(const char* name, QWidget* parent, int maxLength)
    : QPlainTextEdit(parent), maxLength_(maxLength)
{
    setObjectName(name);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(ExpressionFont(font()));
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { HoldLength(); });
}

std::string ExpressionBox::Text() const { return ExpressionText(*this); }

void ExpressionBox::SetText(const std::string& cp1252)
{
    holding_ = true;
    SetExpressionText(*this, cp1252);
    holding_ = false;
}

void ExpressionBox::HoldLength()
{
    if (holding_ || maxLength_ <= 0)
        return;
    std::string text = Text();
    if (static_cast<int>(text.size()) <= maxLength_)
        return;
    // What was typed past the end is taken away again.
    text.resize(static_cast<size_t>(maxLength_));
    // The cut may split a line break: 79 characters plus CR LF make 81, cutting to 80 leaves a
    // lone CR, and dropping it leaves 79.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    // Setting the text sends the cursor to the start, so its place is kept and limited to the
    // shorter text.
    const int position = textCursor().position();
    SetText(text);
    QTextCursor c = textCursor();
    c.setPosition(std::min(position, static_cast<int>(toPlainText().size())));
    setTextCursor(c);
}

void ExpressionBox::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    emit entered();
}

void ExpressionBox::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A menu opened over the box keeps its editing.
    if (event->reason() != Qt::PopupFocusReason)
        emit left();
}

void ExpressionBox::keyPressEvent(QKeyEvent* event)
{
    if (TypeHalfSign(this, event))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace zw
