#include "shell/ui/named_widgets.h"

#include <QLabel>
#include <QPushButton>

namespace zw {

QPushButton* NamedButton(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

QLabel* NamedLabel(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(objectName);
    return l;
}

} // namespace zw
