#pragma once

#include <QMainWindow>

namespace zw {

// The program's main window. Its title is the program's own and stays
// unchanged by the language: the data file's name is appended by the caption
// update once a data set is loaded.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Zentawin. Generador de horarios ";

    explicit TMainForm(QWidget* parent = nullptr);
};

} // namespace zw
