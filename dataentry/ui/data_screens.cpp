#include "dataentry/ui/data_screens.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QLineEdit>
#include <QTabWidget>

#include "dataentry/ui/depart_panel.h"
#include "dataentry/ui/edit_tools.h"
#include "dataentry/ui/filter_dialog.h"
#include "dataentry/ui/form_asistente_entrar_datos.h"
#include "dataentry/ui/form_buscar.h"
#include "dataentry/ui/form_color.h"
#include "dataentry/ui/form_distri_conex.h"
#include "dataentry/ui/lookup_dialog.h"
#include "dataentry/ui/marco_datos.h"
#include "shell/ui/main_form.h"
#include "platform/codepage.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The main window's frame on its line tab, on a line with a group.
TMarcoDatos* OnLines(TMainForm& main)
{
    auto* frame = qobject_cast<TMarcoDatos*>(main.MarcoDatos.data());
    if (!frame)
        return nullptr;
    DataFrameCore& core = frame->Core();
    core.ChangePage(DataPage::Asig);
    if (core.TakeLinesPageRequest())
        core.ChangePage(DataPage::Asig);
    dbf::Cursor& lines = core.dataMod().TablaAsig;
    if (lines.Active())
        for (uint32_t rec : RowSnapshot(lines))
            if (lines.GotoRecNo(rec) && !FieldText(lines, "GRUP").empty())
                break;
    frame->EditTools().SetSelectedField("ASIG");
    Settle();
    return frame;
}

} // namespace

QWidget* MakeFilterDialogScreen(TMainForm& main)
{
    TMarcoDatos* frame = OnLines(main);
    if (!frame)
        return nullptr;
    // The dialog edits conditions that outlive it.
    static FilterConditions conditions;
    conditions.Clear();
    FilterCondition c;
    c.field = "ASIG";
    c.value = "MAT or LEN";
    conditions.Set(c);
    TFilterDialogAsig* d = frame->EditTools().MakeFilterDialog(conditions, &main);
    d->SelectField("ASIG");
    return d;
}

QWidget* MakeLookupDialogScreen(TMainForm& main)
{
    TMarcoDatos* frame = OnLines(main);
    if (!frame)
        return nullptr;
    const std::optional<LookupRequest> request = LookupOf(DataGrid::Asig, "ASIG");
    const std::string typed = FieldText(frame->Core().dataMod().TablaAsig, "ASIG");
    return frame->EditTools().MakeLookupDialog(*request, QString::fromStdString(Cp1252ToUtf8(typed)), &main);
}

QWidget* MakeFindWindowScreen(TMainForm& main)
{
    TMarcoDatos* frame = OnLines(main);
    if (!frame)
        return nullptr;
    frame->EditTools().MBuscarClick();
    TFormBuscar* w = frame->EditTools().FindWindow();
    w->TextoBuscar->setText(QString::fromUtf8("MAT"));
    w->TextoReemplazar->setText(QString::fromUtf8("MATE"));
    return w;
}

QWidget* MakeConnectionPanelScreen(TMainForm& main)
{
    auto* w = new TFormDistriConex(main);
    const Model& m = main.model();
    for (int32_t c = 1; c <= 999 && static_cast<size_t>(c) < m.Connections.size(); ++c) {
        const Connection& k = m.Connections[static_cast<size_t>(c)];
        if (k.kind != 0 && !k.grid.empty() && k.rows > 0) {
            w->SelectConnection(c);
            w->ShapeMuestraConex->SetBrush(k.backgroundColour, k.fillStyle);
            w->ShapeMuestraSolidoConex->SetBrush(k.backgroundColour, 0);
            w->ShapeMuestraConex->SetTextColour(k.fontColour);
            w->ShapeMuestraSolidoConex->SetTextColour(k.fontColour);
            break;
        }
    }
    w->resize(420, 360);
    return w;
}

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

std::vector<std::string> AddEntryWizardScreens(TMainForm& main, const std::string& folder)
{
    std::vector<std::string> written;
    if (!main.MarcoDatos)
        return written;
    auto* wizard = new TFormAsistenteEntrarDatos(main);
    wizard->show();
    for (int step = 1; step <= kEntryWizardSteps; ++step) {
        if (step > 1)
            wizard->BSiguienteClick();
        Settle();
        // The wizard painted where it stands over the window.
        QPixmap picture = main.grab();
        QPainter painter(&picture);
        const QPoint at = main.mapFromGlobal(wizard->mapToGlobal(QPoint(0, 0)));
        wizard->render(&painter, QPoint(std::clamp(at.x(), 0, std::max(0, picture.width() - wizard->width())),
                                        std::clamp(at.y(), 0, std::max(0, picture.height() - wizard->height()))));
        painter.end();
        const std::string file = folder + "/AsistenteEntrarDatos-Paso" + std::to_string(step) + ".png";
        if (picture.save(QString::fromStdString(file), "PNG"))
            written.push_back(file);
    }
    wizard->BCerrarClick();
    delete wizard;
    Settle();
    return written;
}

} // namespace zw
