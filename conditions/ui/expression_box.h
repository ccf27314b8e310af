#pragma once

// The boxes in which preference expressions are typed: several lines with
// word wrap in a bold fixed-width font, at most 80 characters (a line break
// counts as the two of CR LF, as the expression keeps it), and a typed double
// quote becomes the half sign "½". They say when the focus comes and goes.

#include <string>

#include <QPlainTextEdit>

class QKeyEvent;

namespace zw {

// The bold fixed-width font of the boxes.
QFont ExpressionFont(const QFont& base);

class ExpressionBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ExpressionBox(const char* name, QWidget* parent = nullptr, int maxLength = 80);

    // The text as Windows-1252 with CR LF between lines, and back.
    std::string Text() const;
    void SetText(const std::string& cp1252);

signals:
    void entered();
    void left();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void HoldLength();
    int maxLength_;
    bool holding_ = false;
};

// A plain-text box's text as Windows-1252 with CR LF between lines, and back.
std::string ExpressionText(const QPlainTextEdit& box);
void SetExpressionText(QPlainTextEdit& box, const std::string& cp1252);

// A double quote typed into a line edit or a plain-text box becomes "½":
// true when it was put in (the key is then done with).
bool TypeHalfSign(QObject* target, QKeyEvent* event);

} // namespace zw
