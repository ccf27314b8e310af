#pragma once

// Turning the data-entry frame to a page as a click on its tab does.

#include <gtest/gtest.h>

#include <QApplication>

#include "dataentry/ui/marco_datos.h"

namespace zw::test {

inline void ShowDataPage(TMarcoDatos& frame, DataPage p)
{
    frame.PageControl->setCurrentWidget(frame.Page(p));
    QApplication::processEvents();
    ASSERT_EQ(frame.Core().ActivePage(), p);
}

} // namespace zw::test
