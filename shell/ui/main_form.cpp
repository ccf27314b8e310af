#include "shell/ui/main_form.h"

namespace zw {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainForm");
    setWindowTitle(QString::fromUtf8(kTitle));
    resize(1024, 700);
}

} // namespace zw
