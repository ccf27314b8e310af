#pragma once

// A bench has nobody to click: every message box that opens while a
// BoxAnswerer lives is answered at once, as the user who reads it and
// presses its default button would (its Escape button when it has no
// default, else its first), after a picture of it where the bench draws
// its windows. Each answer is told on standard output.

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>

namespace zw::bench {

class BoxAnswerer : public QObject {
public:
    // `picture` (none: no pictures) is given each box, shown and laid out,
    // with its number from 1, before it is answered.
    explicit BoxAnswerer(std::function<void(QMessageBox&, int)> picture = {}) : picture_(std::move(picture))
    {
        qApp->installEventFilter(this);
    }
    ~BoxAnswerer() override { qApp->removeEventFilter(this); }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    int Answered() const { return answered_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
        if (box && box->isWindow()) {
            // Once the box's own loop runs, with its layout done.
            QPointer<QMessageBox> shown(box);
            QTimer::singleShot(0, box, [this, shown] {
                if (shown && shown->isVisible())
                    Answer(*shown);
            });
        }
        return false;
    }

private:
    void Answer(QMessageBox& box)
    {
        const int number = ++answered_;
        if (picture_)
            picture_(box, number);
        QAbstractButton* button = box.defaultButton();
        if (!button)
            button = box.escapeButton();
        if (!button && !box.buttons().isEmpty())
            button = box.buttons().first();
        const std::string text = box.text().section(QLatin1Char('\n'), 0, 0).toStdString();
        const std::string answer = button ? "\"" + button->text().toStdString() + "\"" : "by closing it";
        std::printf("message box %d \"%s\" answered %s\n", number, text.c_str(), answer.c_str());
        if (button)
            button->click();
        else
            box.reject();
    }

    std::function<void(QMessageBox&, int)> picture_;
    int answered_ = 0;
};

} // namespace zw::bench
