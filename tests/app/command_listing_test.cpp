// Every command of the program, as a user finds it: both main menus of the
// main window, its tool panels, and the pop-up menus of the real frames,
// with the example school loaded and generated. Each entry is listed with
// its enabled state and the handler it runs, on every page of the data
// frame and of the solution frame; the test fails when an entry is disabled
// where the program's design says it works (or enabled where it says it
// does nothing).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/marco_datos.h"
#include "generation/run.h"
#include "program_fixture.h"
#include "solution/ui/marco_soluc.h"

namespace zw::test {
namespace {

// ---- What the listing holds ---------------------------------------------------------------

struct Listed {
    std::string place;   // the menu bar, tool panel or pop-up menu
    std::string path;    // the menus on the way, for the reader
    std::string name;    // objectName
    bool enabled = false;
    std::string handler; // the command or handler it runs ("" none)
    bool hasHandler = false;
};

std::string Caption(const QAction* a)
{
    return a->text().remove('&').toStdString();
}

class Lister {
public:
    explicit Lister(TMainForm& main) : main_(main) {}

    std::vector<Listed> items;

    void MenuBar(QMenuBar* bar)
    {
        for (QAction* top : bar->actions())
            if (top->isVisible())
                Action(bar->objectName().toStdString(), "", top, true);
    }

    void Menu(const std::string& place, QMenu* menu)
    {
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                Action(place, "", a, true);
    }

    void Panel(QWidget* panel)
    {
        if (!main_.PanelShown(panel))
            return;
        const std::string place = panel->objectName().toStdString();
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w))
                continue;
            if (w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
                continue;
            Listed l{place, "", w->objectName().toStdString(), w->isEnabled(), {}, false};
            Handler(l, w->objectName().toStdString());
            if (l.handler.empty() && qobject_cast<QComboBox*>(w)) {
                l.handler = "(screen font)";
                l.hasHandler = true;
            }
            items.push_back(l);
        }
    }

private:
    void Handler(Listed& l, const std::string& name)
    {
        const std::string command = main_.Commands().CommandOf(name);
        if (!command.empty()) {
            l.handler = command;
            l.hasHandler = main_.Commands().HasHandler(command);
        }
    }

    void Action(const std::string& place, const std::string& path, QAction* a, bool parentsEnabled)
    {
        const bool enabled = parentsEnabled && a->isEnabled();
        const std::string name = a->menu() ? a->menu()->objectName().toStdString() : a->objectName().toStdString();
        const std::string here = path.empty() ? Caption(a) : path + " > " + Caption(a);
        Listed l{place, here, name, enabled, {}, false};
        if (a->menu()) {
            l.handler = "(menu)";
            l.hasHandler = true;
        } else if (const QVariant h = a->property(kHandlerProperty); h.isValid()) {
            l.handler = h.toString().toStdString();
            l.hasHandler = !l.handler.empty();
        } else {
            Handler(l, name);
        }
        items.push_back(l);
        if (QMenu* sub = a->menu()) {
            for (QAction* inner : sub->actions())
                if (inner->isVisible() && !inner->isSeparator())
                    Action(place, here, inner, enabled);
        }
    }

    TMainForm& main_;
};

// ---- What the program's design says ------------------------------------------------------
//
// Contexts: "inicio" (a program without data), "soluc:<page>" (solution frame
// 0 active on that page), "datos:<page>" (the data frame active on that page,
// its grid entered and a row chosen). A context of an expectation is one of
// these, "soluc:*", "datos:*", or "*" (every context with data loaded); the
// most particular one holds.

enum class Want { On, Off };

struct Expect {
    const char* context;
    const char* place;
    const char* names; // blank-separated objectNames
    Want want;
};

// The entries of both main menus, the tool panels and the frames' pop-up
// menus, and the pages on which they work.
const Expect kExpected[] = {
    // The start menu: every entry runs its command; printing has nothing to
    // print before a data set exists.
    {"inicio", "MenuInicio",
     "MArchivo0 MNuevosdatos0 MAbrirDatos0 MAbrirhorariodesdelanube0 MAsistentes0 MAsistenteEntrarDatos1 "
     "MAsistenteCombinarHorarios1 MImportarDatos0 MSalir MUtilidades0 MFuente0 MCopiaSeguridad0 MCambioIdioma0 "
     "MCambioTextosImpHorarios0 MConfigurarplantillas0 MConfigurarRed0 MAyuda0 MContenidos0 MComoUsarAyuda0 "
     "MAcercaDe0",
     Want::On},
    {"inicio", "MenuInicio", "MImprimir0", Want::Off},
    {"inicio", "PanelSBAbrir", "SpeedButton4 SpeedButton8", Want::On},

    // The data menu with a generated school: the file, utility and help
    // entries, the data and solution entries and the generation commands
    // (a solution exists and the data hold no errors).
    {"*", "MenuDatos",
     "MArchivo MNuevosdatos MAbrirDatos MAbrirhorariodesdelanube MSalvarDatos MSalvarDatosComo "
     "MSalvarhorarioenlanube MHistoria MHist1 MAsistentes MAsistenteEntrarDatos2 MAsistenteCombinarHorarios2 "
     "MImportarDatos MExportar MExportaraZentaControl MEnviarEmail MSalir1 "
     "MDatos MParametrosGenerales MMarcoDatos "
     "MGenerar MAsistenteGenerar MPoner MPonerTodas MPonerNoColocadas MPonerEditada MPonerActual MPonerAsigMarcadas "
     "MMover MMoverNoCondic MMoverMarcadas MMoverEditada MMoverActual MReorganizarSistema MReorganizarAutomat "
     "MSoluciones MMarcoSoluciones MNuevaSol MSalvarestadoactual MRecuperarEstadosAnteriores MHorarioAsignat "
     "MUtilidades MFuente MCopiaSeguridad MCambioIdioma MCambioTextosImpHorarios MConfigurarPlantillas MConfigurarRed "
     "MAyuda MContenidos MComoUsar MAcercaDe",
     Want::On},
    {"*", "PanelSBAbrir", "SpeedButton4 SpeedButton8", Want::On},
    {"*", "PanelSBGuardar", "SpeedButton3 SpeedButton5 SBLayout1 SBLayout2 SBLayout3", Want::On},
    // Printing follows the page: every page prints but the comments.
    {"*", "MenuDatos", "MImprimir", Want::On},
    {"*", "PanelSBGuardar", "SpeedButton9", Want::On},
    {"soluc:TabComent", "MenuDatos", "MImprimir", Want::Off},
    {"soluc:TabComent", "PanelSBGuardar", "SpeedButton9", Want::Off},
    {"datos:TabComent", "MenuDatos", "MImprimir", Want::Off},
    {"datos:TabComent", "PanelSBGuardar", "SpeedButton9", Want::Off},
    {"datos:TabDepart", "MenuDatos", "MImprimir", Want::Off},
    {"datos:TabDepart", "PanelSBGuardar", "SpeedButton9", Want::Off},

    // The solution frame's tool panel and pop-up menus (a solution exists
    // and the data hold no errors: every item works).
    {"soluc:*", "PanelSBSoluc",
     "SpeedButtonEditar SpeedButtonCopiar SpeedButtonQuitar SpeedButtonPoner SpeedButtonFijar SpeedButtonfijartodo "
     "SpeedButtonFijarhorario SpeedButtonMarcar SpeedButtonMarcartodo SpeedButtonPermutar SpeedButtonIntercambiar "
     "SpeedButtonConfCelda SpeedButtonCopiaClip",
     Want::On},
    {"soluc:*", "PopupMenuSol",
     "MCopiar MQuitar MPoner MEditar MFijar MFijarTodo MFijarHorario MMarcar MMarcarTodo MPermutar MIntercambiar "
     "MConfigurarcelda MMoverGenerar MAsistenteMoverGenerar2",
     Want::On},
    {"soluc:*", "PopupMenuSinColocar", "MCopiar1 MEditar2 MPonerGenerar MAsistentePonerGenerar", Want::On},
    // The data frame's edit entries act on its grids only: off while a
    // solution frame is the active one (whose grids own the same keys).
    {"soluc:*", "MenuDatos",
     "MCortar MCopiar MPegar MBorrar MInsertar MDuplicarLinea MSuprimirLinea MRecuperarLinea MFiltro MBuscar "
     "MEnviaraDepart",
     Want::Off},
    {"soluc:*", "PopupMenuOtrosInformes", "MCopiar2 MEditar1 MMoverGenerar1 MAsistenteMoverGenerar", Want::On},

    // The data frame's tool panel: the sync box and the screen font always.
    {"datos:*", "PanelSBDatos", "CBSincro OvcFontComboBox OvcComboSizeFontBox", Want::On},
    // Its edit commands by page, on the main window's edit menu, its speed
    // buttons and the frame's pop-up menu alike, after the page's grid was
    // entered and one row chosen. Paste waits for a cut or copy, recover
    // line for a suppression.
    {"datos:*", "MenuDatos",
     "MCortar MCopiar MPegar MBorrar MInsertar MDuplicarLinea MSuprimirLinea MRecuperarLinea MFiltro MBuscar "
     "MEnviaraDepart",
     Want::Off},
    {"datos:*", "PanelSBDatos", "SpeedButtonCorta SpeedButtonCopia SpeedButtonPega SpeedButtonBusca SpeedButtonFiltro",
     Want::Off},
    {"datos:*", "PopupMenu1",
     "MCortar MCopiar MPegar MBorrar MInsertar MDuplicarLinea MSuprimirLinea MRecuperarLinea MReplicarLinea "
     "MReplicarLineaProfes MReplicarLineaGrupos MFiltro MBuscar MEnviaraDepart",
     Want::Off},
    {"datos:TabNomAsg", "MenuDatos", "MEdicion MBuscar MSuprimirLinea MInsertar", Want::On},
    {"datos:TabNomAsg", "PanelSBDatos", "SpeedButtonBusca", Want::On},
    {"datos:TabNomAsg", "PopupMenu1", "MBuscar MSuprimirLinea MInsertar", Want::On},
    {"datos:TabProfes", "MenuDatos", "MEdicion MSuprimirLinea MInsertar MDuplicarLinea", Want::On},
    {"datos:TabProfes", "PopupMenu1", "MSuprimirLinea MInsertar MDuplicarLinea", Want::On},
    {"datos:TabGrupos", "MenuDatos", "MEdicion MSuprimirLinea MInsertar MDuplicarLinea", Want::On},
    {"datos:TabGrupos", "PopupMenu1", "MSuprimirLinea MInsertar MDuplicarLinea", Want::On},
    {"datos:TabAulas", "MenuDatos", "MEdicion MSuprimirLinea MInsertar MDuplicarLinea", Want::On},
    {"datos:TabAulas", "PopupMenu1", "MSuprimirLinea MInsertar MDuplicarLinea", Want::On},
    {"datos:TabConex", "MenuDatos", "MEdicion MSuprimirLinea MInsertar MDuplicarLinea", Want::On},
    {"datos:TabConex", "PopupMenu1", "MSuprimirLinea MInsertar MDuplicarLinea", Want::On},
    // Sending to the departments works on the subject lines' grid only.
    {"datos:TabDepart", "MenuDatos", "MEdicion MSuprimirLinea MInsertar MDuplicarLinea MCortar MCopiar MBorrar",
     Want::On},
    {"datos:TabDepart", "PanelSBDatos", "SpeedButtonCorta SpeedButtonCopia", Want::On},
    {"datos:TabDepart", "PopupMenu1", "MSuprimirLinea MInsertar MDuplicarLinea MCortar MCopiar MBorrar", Want::On},
    {"datos:TabAsig", "MenuDatos",
     "MEdicion MBuscar MSuprimirLinea MInsertar MDuplicarLinea MCortar MCopiar MBorrar MEnviaraDepart MFiltro",
     Want::On},
    {"datos:TabAsig", "PanelSBDatos", "SpeedButtonBusca SpeedButtonCorta SpeedButtonCopia SpeedButtonFiltro",
     Want::On},
    {"datos:TabAsig", "PopupMenu1",
     "MBuscar MSuprimirLinea MInsertar MDuplicarLinea MReplicarLinea MReplicarLineaProfes MReplicarLineaGrupos "
     "MCortar MCopiar MBorrar MEnviaraDepart MFiltro",
     Want::On},
    {"datos:TabAsigProf", "MenuDatos", "MEdicion MBuscar MSuprimirLinea MInsertar MDuplicarLinea MCortar MCopiar MBorrar",
     Want::On},
    {"datos:TabAsigProf", "PanelSBDatos", "SpeedButtonBusca SpeedButtonCorta SpeedButtonCopia", Want::On},
    {"datos:TabAsigProf", "PopupMenu1", "MBuscar MSuprimirLinea MInsertar MDuplicarLinea MCortar MCopiar MBorrar",
     Want::On},
};

std::vector<std::string> Words(const char* text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

bool ContextMatches(const std::string& pattern, const std::string& context)
{
    if (pattern == context)
        return true;
    if (pattern == "*")
        return context != "inicio";
    if (pattern.size() > 2 && pattern.ends_with(":*"))
        return context.starts_with(pattern.substr(0, pattern.size() - 1));
    return false;
}

// How particular a matching pattern is: the exact context wins.
int Rank(const std::string& pattern)
{
    return pattern == "*" ? 0 : pattern.ends_with(":*") ? 1 : 2;
}

struct Judged {
    bool known = false;
    Want want = Want::On;
};

Judged Judge(const std::string& context, const Listed& l)
{
    Judged j;
    int best = -1;
    for (const Expect& e : kExpected) {
        if (l.place != e.place || !ContextMatches(e.context, context))
            continue;
        const std::vector<std::string> names = Words(e.names);
        if (std::find(names.begin(), names.end(), l.name) == names.end())
            continue;
        if (Rank(e.context) > best) {
            best = Rank(e.context);
            j = {true, e.want};
        }
    }
    return j;
}

// ---- The walk ------------------------------------------------------------------------------

struct CommandListingTest : ProgramTest {
    std::map<std::string, std::vector<Listed>> byContext;
    std::vector<std::string> contexts;

    void List(const std::string& context, const std::function<void(Lister&)>& more = {})
    {
        Lister lister(*main);
        lister.MenuBar(main->CurrentMenu());
        for (QWidget* panel : {main->PanelSBAbrir, main->PanelSBGuardar, main->PanelSBDatos, main->PanelSBSoluc})
            lister.Panel(panel);
        if (more)
            more(lister);
        byContext[context] = lister.items;
        contexts.push_back(context);
    }

    // Prints the first listing whole and, for every other context, what
    // differs from the listing before it.
    void Print() const
    {
        const std::vector<Listed>* before = nullptr;
        for (const std::string& context : contexts) {
            const std::vector<Listed>& items = byContext.at(context);
            std::printf("== %s\n", context.c_str());
            for (const Listed& l : items) {
                if (before) {
                    const auto same = std::find_if(before->begin(), before->end(), [&](const Listed& b) {
                        return b.place == l.place && b.name == l.name && b.enabled == l.enabled;
                    });
                    if (same != before->end())
                        continue;
                }
                std::printf("  %-22s %-28s %-3s %-32s %s\n", l.place.c_str(), l.name.c_str(), l.enabled ? "on" : "off",
                            (l.handler.empty() ? std::string("(none)")
                                               : l.handler + (l.hasHandler ? "" : " (no handler)"))
                                .c_str(),
                            l.path.c_str());
            }
            before = &items;
        }
    }

    // Checks every context against the design; the faults found.
    std::vector<std::string> Check() const
    {
        std::vector<std::string> faults;
        for (const std::string& context : contexts) {
            const std::vector<Listed>& items = byContext.at(context);
            for (const Listed& l : items) {
                const Judged j = Judge(context, l);
                if (!j.known)
                    continue;
                if (j.want == Want::On && !l.enabled)
                    faults.push_back(context + ": " + l.place + " " + l.name + " is disabled"
                                     + (l.hasHandler ? "" : " (no handler: " + l.handler + ")"));
                if (j.want == Want::Off && l.enabled)
                    faults.push_back(context + ": " + l.place + " " + l.name + " is enabled where it does nothing");
            }
            // Every entry the design names in a place that was listed exists.
            std::set<std::string> places;
            for (const Listed& l : items)
                places.insert(l.place);
            for (const Expect& e : kExpected) {
                if (Rank(e.context) < 2 || e.context != context || !places.count(e.place))
                    continue;
                for (const std::string& name : Words(e.names)) {
                    const bool found = std::any_of(items.begin(), items.end(), [&](const Listed& l) {
                        return l.place == e.place && l.name == name;
                    });
                    if (!found)
                        faults.push_back(context + ": " + e.place + " has no entry " + name);
                }
            }
        }
        return faults;
    }
};

TEST_F(CommandListingTest, EveryEntryWorksWhereTheDesignSaysItDoes)
{
    Start();
    List("inicio");

    OpenExampleSchool();
    Model& m = program->model;
    ASSERT_EQ(GenerateUnattended(m, 11), 1);
    main->RefreshSolutionFrames();
    Settle();
    ASSERT_TRUE(m.SolutionExists);
    ASSERT_EQ(m.DataErrors, 0);

    // The solution frame, page by page.
    auto* sol = qobject_cast<TMarcoSoluc*>(main->ListaMarcoSoluc[0].data());
    ASSERT_NE(sol, nullptr);
    main->FrameActivated(sol);
    Settle();
    auto solutionPopups = [sol](Lister& l) {
        sol->PopupMenuSolPopup();
        sol->PopupMenuSinColocarPopup();
        sol->PopupMenuOtrosInformesPopup();
        for (QMenu* menu : sol->findChildren<QMenu*>())
            if (menu->objectName().startsWith("PopupMenu"))
                l.Menu(menu->objectName().toStdString(), menu);
    };
    for (int i = 0; i < sol->PageControl->count(); ++i) {
        QWidget* page = sol->PageControl->widget(i);
        sol->PageControl->setCurrentWidget(page);
        Settle();
        if (page == sol->PageControlOtros->parentWidget() || page->isAncestorOf(sol->PageControlOtros)) {
            for (int k = 0; k < sol->PageControlOtros->count(); ++k) {
                sol->PageControlOtros->setCurrentIndex(k);
                Settle();
                main->UpdatePrintCommand();
                List("soluc:" + sol->PageControlOtros->widget(k)->objectName().toStdString(), solutionPopups);
            }
            continue;
        }
        main->UpdatePrintCommand();
        List("soluc:" + page->objectName().toStdString(), solutionPopups);
    }
    sol->PageControl->setCurrentIndex(0);

    // The data frame, page by page, with the page's grid entered and its
    // first row chosen.
    auto* data = qobject_cast<TMarcoDatos*>(main->MarcoDatos.data());
    ASSERT_NE(data, nullptr);
    auto dataPopups = [data](Lister& l) {
        for (QMenu* menu : data->findChildren<QMenu*>())
            if (menu->objectName().startsWith("PopupMenu"))
                l.Menu(menu->objectName().toStdString(), menu);
    };
    for (int i = 0; i < data->PageControl->count(); ++i) {
        QWidget* page = data->PageControl->widget(i);
        if (!data->PageControl->isTabVisible(i))
            continue;
        data->PageControl->setCurrentWidget(page);
        Settle();
        if (DataGridView* grid = data->CurrentGridView(); grid && grid->isVisible() && grid->model()
                                                            && grid->model()->rowCount() > 0) {
            int column = 1;
            while (column < grid->model()->columnCount() && grid->isColumnHidden(column))
                ++column;
            const QRect cell = grid->visualRect(grid->model()->index(0, column));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            Settle();
            // The row is chosen as a user chooses lines: with Ctrl.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
            Settle();
        } else {
            data->PageControl->setFocus();
            Settle();
        }
        main->FrameActivated(data);
        main->UpdatePrintCommand();
        List("datos:" + page->objectName().toStdString(), dataPopups);
    }

    Print();
    const std::vector<std::string> faults = Check();
    for (const std::string& f : faults)
        ADD_FAILURE() << f;
}

} // namespace
} // namespace zw::test
