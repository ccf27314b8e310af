#pragma once

// "Configuración de plantillas" (TMarcoPlanti): the curriculum template
// editor. It lists the template folders, creates a template from the base
// tables, switches between templates (the template database follows), and
// edits the template open: its subject names with their colours on the
// first tab, its levels and courses, one at a time, with the subjects of
// each on the second. Both grids edit in place, insert and delete rows
// from the keyboard and the pop-up menu, sort by a click on a column title
// (the rows are numbered in that order) and show the sorted title in red.
// The main window's template command makes, translates, shows and frees it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace zw {

class ColourSample;
class DataMod;
class DbfGrid;
class DbfNavigator;
class IniFile;
class TFormColor;
class WorkingTableHandlers;
class DataFrameServices;
struct Model;
struct Settings;
namespace dbf {
class Cursor;
}

class TMarcoPlanti : public QDialog {
    Q_OBJECT
public:
    // `language`: the language file the colour picker is translated from
    // (null: none).
    TMarcoPlanti(Model& m, DataMod& dm, Settings& settings, std::function<const IniFile*()> language,
                 QWidget* parent = nullptr);
    ~TMarcoPlanti() override;

    QLabel* LPlantillaActual = nullptr;
    QComboBox* cbPlantillas = nullptr;
    QPushButton *BCrearPlantilla = nullptr, *BSalir = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget *TabNomAsg = nullptr, *TabCursos = nullptr;
    QSplitter *SplitNomAsgPl = nullptr, *SplitCursosPl = nullptr;
    DbfGrid *DBGridNomAsgPl = nullptr, *DBGridAsigCurPl = nullptr;
    QPushButton* BColorAsig = nullptr;
    ColourSample *ShapeMuestra = nullptr, *ShapeMuestraSolido = nullptr;
    QLabel *LabelMuestra = nullptr, *LabelMuestraSolido = nullptr;
    DbfNavigator* wwDBNavigator2 = nullptr;
    QLabel *LNivel = nullptr, *LCurso = nullptr, *LCursos = nullptr;
    QLineEdit *EditNivel = nullptr, *EditCurso = nullptr;
    QListWidget* ListaCursos = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *MInsertar = nullptr, *MSuprimirLinea = nullptr;

    // The template open ("" none).
    const std::string& TemplateName() const { return name_; }
    // The table the line commands act on (null before a tab was entered).
    dbf::Cursor* CurrentTable() const { return current_; }

    void cbPlantillasChange();
    void BCrearPlantillaClick();
    void TabNomAsgEnter();
    void TabCursosEnter();
    void DataSourceNomAsgPlDataChange();
    void DatSourceNivCurPlDataChange();
    void DBGridPlTitleButtonClick(DbfGrid* grid, const std::string& field);
    bool DBGridPlCalcTitleAttributes(DbfGrid* grid, const std::string& field) const;
    void DBGridPlCellChanged(DbfGrid* grid);
    void DBGridAsigCurPlEnter();
    void MInsertarClick();
    void MSuprimirLineaClick();
    void BColorAsigClick();
    void SetupTemplateGrids();
    // The course being inserted or edited in the course panel is posted;
    // false when the table refused it.
    bool PostCourse();

    // The name box of "Crear Plantilla" (tests answer it); nothing:
    // cancelled.
    std::function<std::optional<QString>()> askName;
    // Shows the colour picker (exec by default; tests answer it).
    std::function<int(TFormColor&)> runPicker;

private:
    void SwitchTo(const std::string& name);
    void ShowCourse();
    void ShowSamples();
    void FillCourseList();
    void EnableTemplate();
    void Report(const std::string& message);

    Model& m_;
    DataMod& dm_;
    Settings& settings_;
    std::function<const IniFile*()> language_;
    std::unique_ptr<DataFrameServices> ownFrame_;
    std::unique_ptr<WorkingTableHandlers> ownHandlers_;
    std::string name_;
    dbf::Cursor* current_ = nullptr;
    std::vector<int> listeners_;
    bool filling_ = false;
};

// The sort key of the template grids, kept for the whole run.
std::string& TemplateGridSortKey();

} // namespace zw
