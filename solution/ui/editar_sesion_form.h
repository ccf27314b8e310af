#pragma once

// "Editar": the session editor. Its first page shows one session of the
// solution (names, length, position), the colour grid of its line or
// connection and the subject lines involved, and steps to the next identical
// session, searches, clears, splits and reassigns; its second page writes
// the free text of the cell it was opened on.
//
//   EditorCell cell{&m.Teachers, 3, day, halfSlot, true};
//   OpenSessionEditor(main, editor, session, cellText, cell, frame);

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

#include <QDialog>
#include <QWidget>

#include "solution/session_editing.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zw {

class DataMod;
class IniFile;
class TMainForm;
class EditorLinesModel;

// The colour grid of the session's line or connection.
class ConnectionGrid : public QWidget {
    Q_OBJECT
public:
    ConnectionGrid(SessionEditing& editing, QWidget* parent = nullptr);
    // Sizes the grid to the editor's columns and rows.
    void Reshape();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A cell as wide as two letters and as high as a line of text.
    int CellWidth() const;
    int CellHeight() const;
    int FirstRow() const;
    SessionEditing& editing_;
};

class TFormEditarSesion1 : public QDialog {
    Q_OBJECT
public:
    // `language` translates the search dialog it opens (null: none).
    TFormEditarSesion1(SolutionEditor& editor, DataMod& dm, const EditorCell& cell,
                       const IniFile* language = nullptr, QWidget* owner = nullptr);
    ~TFormEditarSesion1() override;

    SessionEditing& Editing() { return editing_; }
    // What "Ayuda" opens (the button is disabled until it is set).
    std::function<void()> OnHelp;
    // Told the session a search of "Buscar Sesión" found (nothing when unset).
    std::function<void(int32_t)> OnSessionFound;

    // ---- Components --------------------------------------------------------------
    QTabWidget* PageControl;
    QWidget *TabSesion, *TabTextoLibre;
    QLabel *LAsig, *labNomAsg, *LProf, *labProf, *labProfVar, *LGrupo, *labGrup, *LAula, *labAula, *labAulaVar;
    QLabel *LSesion, *labSesion, *LTipo, *labTipo, *labses, *labdh, *LDistribucion, *LReasignar;
    QWidget* Panel1;
    QComboBox *wwDBLookupComboDlgProfesLib, *wwDBLookupComboDlgGruposLib, *wwDBLookupComboDlgAulasLib;
    QTableView* DBGridAsig;
    ConnectionGrid* DGConex;
    QPushButton *BOtraSesion, *BLimpiar, *BBuscaSesion, *BCerrar, *BDisgregar, *BAyuda;
    // The free-text page.
    QLabel *Label10, *Label11, *Label12, *Label13, *Label14;
    QComboBox* wwDBLookupComboDlgTexto[5];
    QLabel *LPonerestos, *LProfesor, *LGrupo2, *LAula2;
    QComboBox *wwDBLookupComboDlgProfesTexto, *wwDBLookupComboDlgGruposTexto, *wwDBLookupComboDlgAulasTexto;
    QPushButton *BOKTextos, *BCancelarTextos;

    // ---- Behaviour ---------------------------------------------------------------
    // Every activation: loads the stored session (or the stored text).
    void FormActivate();
    void LoadEditedSession();
    void ShowSessionSummary();
    void SetupEditorGrids();
    void LoadCellTexts();
    void BOtraSesionClick();
    void BLimpiarClick();
    void BCerrarClick();
    void BDisgregarClick();
    void BOtraAsigClick();
    void BOKTextosClick();
    void DataSourceAsigEditSesDataChange(int row);
    void wwDBLookupComboDlgTextoExit(int line);

    // The reassignment fields and the labels they are compared with.
    ReassignmentFields Reassignment() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildSessionPage();
    void BuildTextPage();
    CellTextPage TextPage() const;
    QLabel* Caption(const char* name, const char* text, QWidget* parent);
    QPushButton* Button(const char* name, const char* text, QWidget* parent);

    SessionEditing editing_;
    DataMod& dm_;
    const IniFile* language_;
    std::unique_ptr<EditorLinesModel> lines_;
    bool loading_ = false;
};

// What the frame's edit commands do: StoredSession := session and
// StoredCellText := cellText, then the editor is made over `owner`,
// translated, shown modally and freed.
void OpenSessionEditor(TMainForm& main, SolutionEditor& editor, int32_t session, int32_t cellText,
                       const EditorCell& cell, QWidget* owner);

// Makes the editor the window of the edit commands of the main window's
// solution frames (over the active frame) and enables the main window's
// edit button. Once per main window; later calls do nothing.
void InstallSessionEditor(TMainForm& main);

// The wizard entries of the frame's pop-up menus ("MAsistentePonerGenerar",
// "MAsistenteMoverGenerar", "MAsistenteMoverGenerar2") open the generation
// wizard with the entry as the sender, which chooses its mode.
void ConnectWizardEntries(TMainForm& main, std::initializer_list<QMenu*> menus);

} // namespace zw
