#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace zw::testing {

// Answers every message box that opens while it lives with `answer` (or OK
// when it has no such button, else closes it), or with what a function
// gives for its text, and keeps the texts shown, with their captions and
// icons.
class MessageBoxes {
public:
    explicit MessageBoxes(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : MessageBoxes([answer](const std::string&) { return answer; })
    {
    }
    // Each box answered with what `choose` gives for its text.
    explicit MessageBoxes(std::function<QMessageBox::StandardButton(const std::string& text)> choose)
        : choose_(std::move(choose))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible() || box->property("answered").toBool())
                    continue;
                box->setProperty("answered", true);
                texts.push_back(box->text().toStdString());
                titles.push_back(box->windowTitle().toStdString());
                icons.push_back(box->icon());
                QAbstractButton* b = box->button(choose_(texts.back()));
                if (!b)
                    b = box->button(QMessageBox::Ok);
                if (b)
                    b->click();
                else
                    box->reject();
            }
        });
        timer_.start();
    }
    std::vector<std::string> texts;
    std::vector<std::string> titles;
    std::vector<QMessageBox::Icon> icons;

private:
    std::function<QMessageBox::StandardButton(const std::string&)> choose_;
    QTimer timer_;
};

} // namespace zw::testing
