#include "dataentry/ui/data_screens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>

#include "dataentry/ui/depart_panel.h"
#include "dataentry/ui/marco_datos.h"
#include "shell/ui/main_form.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

std::vector<std::string> AddDataFrameScreens(TMainForm& main, const std::string& folder)
{
    std::vector<std::string> written;
    auto* frame = qobject_cast<TMarcoDatos*>(main.MarcoDatos.data());
    if (!frame)
        return written;
    // The data frame alone in the window, as "Solo Datos" shows it.
    main.Commands().Run("LayoutClick", main.Commands().Button("SBLayout2"));
    Settle();
    DataFrameCore& core = frame->Core();
    const DataPage initial = core.ActivePage();
    // Every page the data set's options show, plus the ones they hide.
    for (const DataPageInfo& info : DataPages()) {
        const bool hidden = !core.PageVisible(info.page);
        if (hidden)
            core.ShowPageTab(info.page);
        core.ChangePage(info.page);
        if (core.TakeLinesPageRequest())
            core.ChangePage(info.page);
        // The department shown with its lines, gathered from its teachers'
        // subject lines and marked active.
        if (info.page == DataPage::Depart)
            if (auto* departs = frame->findChild<DepartPanel*>()) {
                departs->Planning().BReconstruirDepartClick();
                departs->Planning().BMarcarDepartClick();
            }
        // A real teacher or room rather than the row of the undetermined ones.
        if (dbf::Cursor* entity = core.EntityTable();
            entity && entity->Active() && FieldText(*entity, "ABREV") == "*")
            entity->Next();
        Settle();
        const std::string file = folder + "/MarcoDatos-" + info.sheet + ".png";
        if (frame->grab().save(QString::fromStdString(file), "PNG"))
            written.push_back(file);
    }
    core.ChangePage(initial);
    Settle();
    return written;
}

} // namespace zw
