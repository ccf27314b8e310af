// bench_screens OUTDIR [DATAFILE]
// bench_screens --captions FILE [DATAFILE]
//
// Starts the real main window offscreen in a scratch start folder, writes a
// picture of it before any data are loaded, opens the data file (the
// example school by default), and writes a picture of the main window with
// its frames, of every menu of both main menus and of every window listed in
// kScreens (the school is generated first, so that the timetables are full),
// each named after the window ("MainForm.png",
// "MenuDatos-MGenerar.png", "FormRespaldo.png").
//
// A window is added with one line in kScreens: its name and how to make it
// over the main window (the program's data set is loaded by then).
//
// A message box met on the way is answered with its default button, and
// pictured ("Mensaje-1.png", ...): a bench never waits for a click.
//
// With --captions, no picture is written and the school is not generated:
// the designed captions of every form it makes (shell/ui/named_widgets.h) go
// to FILE, an INI file with one section per form as the language file has
// them, from which scripts/language_file.py writes the forms' sections of
// the shipped language file.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "bench/answer_boxes.h"
#include "bench/bench_args.h"
#include "app/program_windows.h"
#include "conditions/ui/conditions_screens.h"
#include "conditions/ui/template_windows.h"
#include "dataentry/ui/data_screens.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/form_modif_estruct.h"
#include "dataentry/ui/form_para_gen.h"
#include "dataentry/ui/form_asistente_entrar_datos.h"
#include "dataentry/ui/preference_summary_tab.h"
#include "generation/run.h"
#include "model/data_file.h"
#include "platform/files.h"
#include "platform/qt/window_fit.h"
#include "platform/ini.h"
#include "platform/codepage.h"
#include "shell/file_commands.h"
#include "shell/language.h"
#include "exchange/ui/config_red_form.h"
#include "exchange/ui/exchange_screens.h"
#include "bench/all_reports.h"
#include "exchange/ui/exchange_ui.h"
#include "shell/program.h"
#include "printing/ui/printing_screens.h"
#include "printing/ui/subject_timetable_print.h"
#include "shell/ui/about_form.h"
#include "shell/ui/backup_form.h"
#include "shell/ui/estados_form.h"
#include "shell/ui/generation_screens.h"
#include "shell/ui/generation_windows.h"
#include "shell/ui/language_forms.h"
#include "shell/ui/main_form.h"
#include "shell/ui/printed_texts_form.h"
#include "shell/ui/translate_form.h"
#include "solution/ui/info_sesion_form.h"
#include "solution/ui/marco_soluc.h"
#include "solution/ui/move_check.h"
#include "solution/ui/editor_screens.h"
#include "solution/ui/panel_screens.h"
#include "solution/ui/timetable_screens.h"
#include "tables/rebuild.h"

namespace fs = std::filesystem;
using namespace zw;

namespace {

struct Screen {
    const char* name;
    std::function<QWidget*(TMainForm&)> make;
};

// A solution frame of its own with one tab (and sub-tab) on show.
QWidget* FrameOn(TMainForm& m, const char* tab, const char* subTab = nullptr)
{
    auto* f = new TMarcoSoluc(m);
    f->setWindowFlag(Qt::Window);
    ResizeWithinScreen(*f, 1100, 600);
    if (auto* page = f->findChild<QWidget*>(tab))
        f->PageControl->setCurrentWidget(page);
    if (subTab) {
        if (auto* page = f->findChild<QWidget*>(subTab))
            f->PageControlOtros->setCurrentWidget(page);
    }
    f->PageControlChange();
    return f;
}

// The folder the pictures go to (the preview also writes its PDF there).
fs::path gOutDir;

// The windows pictured after the data file is loaded.
const Screen kScreens[] = {
    {"FormRespaldo", [](TMainForm& m) -> QWidget* { auto* d = new TFormRespaldo(&m); d->Load(m.program.settings); return d; }},
    {"MarcoSoluc-TabProfe", [](TMainForm& m) { return FrameOn(m, "TabProfe"); }},
    {"MarcoSoluc-TabGrupo", [](TMainForm& m) { return FrameOn(m, "TabGrupo"); }},
    {"MarcoSoluc-TabAula", [](TMainForm& m) { return FrameOn(m, "TabAula"); }},
    {"MarcoSoluc-TabProfes", [](TMainForm& m) { return FrameOn(m, "TabProfes"); }},
    {"MarcoSoluc-TabGrupos", [](TMainForm& m) { return FrameOn(m, "TabGrupos"); }},
    {"MarcoSoluc-TabAulas", [](TMainForm& m) { return FrameOn(m, "TabAulas"); }},
    {"MarcoSoluc-TabSinColocar", [](TMainForm& m) { return FrameOn(m, "TabSinColocar"); }},
    {"MarcoSoluc-TabColocadas", [](TMainForm& m) { return FrameOn(m, "TabColocadas"); }},
    {"MarcoSoluc-TabInfHorProf", [](TMainForm& m) { return FrameOn(m, "TabOtros", "TabInfHorProf"); }},
    {"MarcoSoluc-TabProfDisp", [](TMainForm& m) { return FrameOn(m, "TabOtros", "TabProfDisp"); }},
    {"MarcoSoluc-TabComent", [](TMainForm& m) { return FrameOn(m, "TabComent"); }},
    {"PopupMenuSol", [](TMainForm& m) -> QWidget* { auto* f = static_cast<TMarcoSoluc*>(FrameOn(m, "TabProfe")); f->PopupMenuSolPopup(); auto* menu = f->PopupMenuSol; menu->setParent(nullptr, Qt::Popup); QObject::connect(menu, &QObject::destroyed, f, [f] { delete f; }); return menu; }},
    {"FormEstados", [](TMainForm& m) -> QWidget* { return new TFormEstados(m); }},
    {"FormAcercade", [](TMainForm& m) -> QWidget* { auto* d = new TFormAcercade(&m); d->FormCreate("IES Ejemplo", "1234"); return d; }},
    {"FormAcercade-Image1", [](TMainForm& m) -> QWidget* { auto* d = new TFormAcercade(&m); d->FormCreate("IES Ejemplo", "1234"); for (char k : std::string("l\xE1piz")) d->FormKeyPress(k); return d; }},
    {"FormCambioIdioma2", [](TMainForm& m) -> QWidget* { auto* d = new TFormCambioIdioma2(m); d->ComboBoxSecciones->setCurrentText("Otros"); d->ComboBoxSeccionesChange(); d->resize(900, 480); return d; }},
    {"FormCambioIdioma", [](TMainForm& m) -> QWidget* { return new TFormCambioIdioma(m); }},
    {"FormSelecClip", [](TMainForm& m) -> QWidget* { return MakeFormSelecClipScreen(&m); }},
    {"TimetableGrid", [](TMainForm& m) -> QWidget* { return MakeTimetableScreen(m.program.model, m.program.settings, ViewAllTeachers); }},
    {"FormEditarSesion1", [](TMainForm& m) { return MakeSessionEditorScreen(m, false); }},
    {"FormEditarSesion1-TabTextoLibre", [](TMainForm& m) { return MakeSessionEditorScreen(m, true); }},
    {"FormBuscarSesion", [](TMainForm& m) { return MakeSessionSearchScreen(m); }},
    {"FormInfoSesion", [](TMainForm& m) { return MakeSessionPanelScreen(m); }},
    {"FormSelecAula", [](TMainForm&) -> QWidget* { RoomRequest r; r.heading = "El aula AU1 est\xE1 ocupada."; r.listText = "Puede intentar poner MAT en una de las siguientes:\nAU2, AU3, "; r.rooms = {1, 2}; r.anyTicked = false; auto* d = new TFormSelecAula(nullptr, r); d->CBAula->addItems({"AU2", "AU3"}); return d; }},
    {"FormPermutar", [](TMainForm& m) { return MakePermutarScreen(m); }},
    {"FormIntercambiar", [](TMainForm& m) { return MakeIntercambiarScreen(m); }},
    {"FormParaGen", [](TMainForm& m) -> QWidget* { Program& p = m.program; return new TFormParaGen(p.model, p.settings.CellLayouts, p.tables.validation, p.run, &m); }},
    {"FormModifEstructHorario", [](TMainForm& m) -> QWidget* { return new TFormModifEstructHorario(m.program.model, m.program.run, &m); }},
    {"wwFilterDialogAsig", [](TMainForm& m) { return MakeFilterDialogScreen(m); }},
    {"wwDBLookupComboDlgNomAsg", [](TMainForm& m) { return MakeLookupDialogScreen(m); }},
    {"FormBuscar", [](TMainForm& m) { return MakeFindWindowScreen(m); }},
    {"TabResPref-Profesores", [](TMainForm& m) -> QWidget* { auto* t = new PreferenceSummaryTab(m.program.model); t->setWindowFlag(Qt::Window); t->resize(1000, 420); t->TabResPrefShow(); t->BResPrefClick(3); return t; }},
    {"FormNube", [](TMainForm& m) { return MakeNubeScreen(m); }},
    {"FormExportarZentaControl", [](TMainForm& m) { return MakeZentaControlScreen(m); }},
    {"FormEnviarEmail", [](TMainForm& m) { return MakeEnviarEmailScreen(m, 0); }},
    {"FormEnviarEmail-TSEmailAdmin", [](TMainForm& m) { return MakeEnviarEmailScreen(m, 1); }},
    {"FormEnviarEmail-TSConfigEmail", [](TMainForm& m) { return MakeEnviarEmailScreen(m, 2); }},
    {"FormConfigRed", [](TMainForm& m) -> QWidget* { return new TFormConfigRed(m.host(), ProgramIniPath(m.program.app), &m); }},
    {"FormAsistenteImportarDatos", [](TMainForm& m) { return MakeImportWizardScreen(m, 0); }},
    {"FormAsistenteImportarDatos-Esperando", [](TMainForm& m) { return MakeImportWizardScreen(m, 1); }},
    {"FormAsistenteImportarDatos-NoInstalado", [](TMainForm& m) { return MakeImportWizardScreen(m, 2); }},
    {"FormAsistenteExportar", [](TMainForm& m) { return MakeExportWizardScreen(m, 0); }},
    {"FormAsistenteExportar-NoInstalado", [](TMainForm& m) { return MakeExportWizardScreen(m, 1); }},
    {"FormAsistenteFundirHorarios", [](TMainForm& m) { return MakeMergeWizardScreen(m, 1); }},
    {"FormAsistenteFundirHorarios-Pagina2", [](TMainForm& m) { return MakeMergeWizardScreen(m, 2); }},
    {"FormAsistenteFundirHorarios-Pagina3", [](TMainForm& m) { return MakeMergeWizardScreen(m, 3); }},
    {"FormSelecImprimir", [](TMainForm& m) -> QWidget* { return MakeSelecImprimirScreen(m, ViewTeacher); }},
    {"FormSelecImprimir-TabGrupos", [](TMainForm& m) -> QWidget* { return MakeSelecImprimirScreen(m, ViewAllGroups); }},
    {"FormConfCelda", [](TMainForm& m) -> QWidget* { return MakeConfCeldaScreen(m, ViewTeacher); }},
    {"ReportPreview", [](TMainForm& m) -> QWidget* { return MakeReportPreviewScreen(m, (gOutDir / "ReportPreview.pdf").string()); }},
    {"wwSearchDialogProf", [](TMainForm& m) { return MakeResourceSearchScreen(m); }},
    {"FormConfImp", [](TMainForm& m) -> QWidget* { return MakeConfImpScreen(&m); }},
    {"FormPref", [](TMainForm& m) { return MakePreferenceEditorScreen(m); }},
    {"FormPrefAsist", [](TMainForm& m) { return MakePreferenceAssistantScreen(m); }},
    {"FormColor", [](TMainForm& m) { return MakeColourPickerScreen(m); }},
    {"MarcoPlanti", [](TMainForm& m) { return MakeTemplateEditorScreen(m, false); }},
    {"MarcoPlanti-TabCursos", [](TMainForm& m) { return MakeTemplateEditorScreen(m, true); }},
    {"FormAnadirProfes", [](TMainForm& m) { return MakeBulkResourcesScreen(m, false); }},
    {"FormAnadirAulas", [](TMainForm& m) { return MakeBulkResourcesScreen(m, true); }},
    {"FormAnadirGrupo", [](TMainForm& m) { return MakeAddGroupScreen(m); }},
    {"FormAsistenteEntrarDatos", [](TMainForm& m) -> QWidget* { return new TFormAsistenteEntrarDatos(m); }},
    {"FormDistriConex", [](TMainForm& m) { return MakeConnectionPanelScreen(m); }},
    {"FormSelecAsig", [](TMainForm& m) -> QWidget* { auto* d = new TFormSelecAsig(m); d->wwDBLookupComboDlgNomAsg->setEditText("ING"); return d; }},
};

// The language files of the scratch start folder: the one the program
// ships, as a new user has it, and a second one for the language list.
void WriteSampleLanguages(const fs::path& start)
{
    std::error_code ec;
    fs::copy_file(ZW_SOURCE_DIR "/data/start/Castellano.IDI", start / "Castellano.IDI",
                  fs::copy_options::overwrite_existing, ec);
    const char* english = "[CambioIdioma2]\r\nFormCambioIdioma2=Change of language\r\n"
                          "[Otros]\r\nSHorario=Timetable\r\nSProfe=Teacher\r\nSLunes=Monday\r\n";
    AtomicWriteFile((start / "English.IDI").string(), english);
}

// The designed captions of the forms made, when --captions asks for them.
IniFile* gCaptions = nullptr;

bool IsForm(const QWidget& w)
{
    const QString name = w.objectName();
    return name == "MainForm" || name.startsWith("Form") || name.startsWith("Marco");
}

// The captions of `w` when it is a form, and of the forms it holds.
void CollectCaptions(QWidget& w)
{
    if (IsForm(w)) {
        const std::string section = FormSection(w.objectName().toStdString());
        for (const auto& [key, caption] : DesignedCaptions(w)) {
            if (caption.find('\n') != std::string::npos || gCaptions->KeyExists(section, key))
                continue;   // a caption of several lines is not one a language file can give back
            // The file quotes a value whose blanks or quotes reading would lose.
            gCaptions->WriteString(section, key, Utf8ToCp1252(caption));
        }
    }
    for (QWidget* child : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        CollectCaptions(*child);
}

bool Save(QWidget& w, const fs::path& out, const std::string& name)
{
    if (gCaptions) {
        CollectCaptions(w);
        return true;
    }
    w.ensurePolished();
    if (w.isWindow() && !w.isVisible())
        w.adjustSize();
    const QPixmap picture = w.grab();
    const fs::path file = out / (name + ".png");
    const bool ok = picture.save(QString::fromStdString(file.string()), "PNG");
    std::printf("%-40s %4d x %-4d %s\n", file.filename().c_str(), picture.width(), picture.height(),
                ok ? "" : "NOT WRITTEN");
    return ok;
}

void SaveMenus(QMenuBar& bar, const fs::path& out)
{
    for (QAction* top : bar.actions()) {
        QMenu* menu = top->menu();
        if (!menu || menu->actions().isEmpty())
            continue;
        menu->adjustSize();
        Save(*menu, out, bar.objectName().toStdString() + "-" + menu->objectName().toStdString());
        for (QAction* inner : menu->actions()) {
            QMenu* sub = inner->menu();
            bool any = false;
            for (QAction* item : sub ? sub->actions() : QList<QAction*>())
                any = any || item->isVisible();
            if (any) {
                sub->adjustSize();
                Save(*sub, out, bar.objectName().toStdString() + "-" + sub->objectName().toStdString());
            }
        }
    }
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: bench_screens OUTDIR [DATAFILE]\n       bench_screens --captions FILE [DATAFILE]";
    if (bench::AsksForHelp(argc, argv))
        return bench::PrintUsage(kUsage);
    const bool captions = argc > 2 && std::string(argv[1]) == "--captions";
    if (argc < 2 || (argc == 2 && std::string(argv[1]) == "--captions") || (!captions && argv[1][0] == '-')) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    IniFile captionsFile;
    const int dataArg = captions ? 3 : 2;
    // A scratch start folder, so that the working tables and settings of a
    // real installation are left alone.
    const fs::path start = fs::temp_directory_path() / ("zw_screens_" + std::to_string(getpid()));
    fs::create_directories(start);
    // Offscreen, one screen of a common laptop's 1366 x 768 pixels: the
    // windows size themselves for it as on a school's computer.
    if (const QByteArray platform = qgetenv("QT_QPA_PLATFORM"); platform.isEmpty() || platform == "offscreen") {
        const fs::path screen = start / "screen.json";
        std::ofstream(screen) << R"({"screens": [{"name": "laptop", "x": 0, "y": 0,)"
                                 R"( "width": 1366, "height": 768, "logicalDpi": 96}]})";
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screen.string().c_str());
    }
    const fs::path out = captions ? start : fs::absolute(argv[1]);
    if (captions) {
        captionsFile.LoadFromBytes("");
        gCaptions = &captionsFile;
    } else {
        fs::create_directories(out);
    }
    gOutDir = out;
    // The data file is opened from a copy in the scratch folder: the windows
    // save its settings beside it when they close, and a bench never writes
    // into its input.
    const std::string input =
        fs::absolute(argc > dataArg ? argv[dataArg] : ZW_SOURCE_DIR "/data/example/ejemplo.dat").string();
    std::string dataFile = bench::CopyOfDataFile(input, start / "input");
    if (dataFile.empty())                 // not there: the read below says so
        dataFile = (start / "input" / fs::path(input).filename()).string();

    WriteSampleLanguages(start);
    // The curriculum templates a new user has.
    {
        std::error_code ec;
        fs::copy(ZW_SOURCE_DIR "/data/start/plantillas", start / "plantillas", fs::copy_options::recursive, ec);
    }

    int failures = 0;
    {
        QApplication app(argc, argv);
        // A box the program shows on the way (a settings file with values
        // it cannot use, a question) is answered, and pictured.
        bench::BoxAnswerer boxes([&](QMessageBox& box, int number) {
            if (!gCaptions)
                failures += !Save(box, out, "Mensaje-" + std::to_string(number));
        });
        RegisterProgramWindows();
        Program program(start.string());
        TMainForm main(program);
        if (!main.ModelAllocated())
            return 1;
        InstallProgramCommands(main);
        main.CreateHiddenDataFrame();
        ResizeWithinScreen(main, 1366, 768);
        main.show();
        main.FormActivate();
        Settle();
        failures += !Save(main, out, "MainForm-inicio");
        SaveMenus(*main.MenuInicio, out);

        // Opening the data file as the open command does.
        Model& m = program.model;
        m.ChecksEnabled = 0;
        main.CloseChildWindows();
        m.ChecksEnabled = 1;
        RebuildWorkTables(program.dm);
        if (!Leer(m, dataFile)) {
            std::fprintf(stderr, "%s could not be read\n", dataFile.c_str());
            ++failures;
        } else {
            // A full timetable for the solution frames' pictures, without
            // questions (a caption does not depend on it).
            if (!gCaptions && GenerateUnattended(m, 11) != 1)
                std::fprintf(stderr, "the school could not be generated\n");
            main.ShowDataFrame(0);
            main.OpenSolutionFrame();
            main.FormActivate();
            main.Commands().Run("LayoutClick", main.Commands().Button("SBLayout1"));
            Settle();
            failures += !Save(main, out, "MainForm");
            SaveMenus(*main.MenuDatos, out);
        }

        for (const Screen& s : kScreens) {
            QWidget* w = s.make(main);
            if (const IniFile* language = program.app.LanguageFile.File())
                TranslateForm(*w, *language);
            w->show();
            Settle();
            failures += !Save(*w, out, s.name);
            w->close();
            delete w;
        }
        // A page of every printed report, in its preview (whose captions
        // the preview above has given).
        for (const NamedReport& r : gCaptions ? std::vector<NamedReport>() : AllReports(main)) {
            std::unique_ptr<report::Report> rep = r.make();
            if (!rep || rep->PageCount() == 0)
                continue;
            QWidget* w = MakeReportScreen(main, std::move(rep));
            ResizeWithinScreen(*w, 1000, 760);
            w->show();
            Settle();
            failures += !Save(*w, out, "ReportPreview-" + r.name);
            w->close();
            delete w;
        }
        // What the windows left to delete later goes now, while the main
        // window and the working tables it shows still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Pictures only (their windows' captions were listed with the main
        // window's): every page of the data-entry frame, the main window at
        // each step of the data-entry wizard, the side panels docked beside
        // the data-entry frame.
        if (!gCaptions) {
            for (const std::string& written : AddDataFrameScreens(main, out.string()))
                std::printf("%s\n", fs::path(written).filename().c_str());
            for (const std::string& written : AddEntryWizardScreens(main, out.string()))
                std::printf("%s\n", fs::path(written).filename().c_str());
            for (const std::string& written : AddSidePanelScreens(main, out.string()))
                std::printf("%s\n", fs::path(written).filename().c_str());
        }
        // The generation windows over a run of their own on the same school.
        const std::function<void(QWidget&)> visit = [](QWidget& w) {
            if (gCaptions)
                CollectCaptions(w);
        };
        for (const std::string& written : AddGenerationScreens(captions ? std::string() : out.string(), dataFile, visit))
            std::printf("%s\n", fs::path(written).filename().c_str());
        program.model.DataLoaded = 0;   // nothing to ask or save on the way out
    }
    std::error_code ec;
    fs::remove_all(start, ec);
    if (captions && !captionsFile.SaveAs(fs::absolute(argv[2]).string())) {
        std::fprintf(stderr, "%s could not be written\n", argv[2]);
        return 1;
    }
    return failures ? 1 : 0;
}
