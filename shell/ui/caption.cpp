/*
 * Sets a window's title to the fixed prefix followed by the current data file's path.
 */
#include "shell/ui/caption.h"

#include <QWidget>

#include "shell/app_state.h"

namespace zw {

void UpdateCaption(QWidget& window, AppState& app)
{
    const QString path = QString::fromStdString(CaptionPathText(app));
    window.setWindowTitle(QString::fromUtf8(CaptionPrefix) + path);
}

} // namespace zw
