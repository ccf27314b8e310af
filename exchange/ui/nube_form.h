#pragma once

// "Salvar horario en la nube" / "Abrir horario desde la nube": the school's
// timetables in the online store, listed when the window shows; OK saves
// the current timetable (mode 1) or opens the chosen one (mode 2), "Borrar
// archivo" deletes the chosen one. The opener sets the mode as the
// dialog's "Tag" property and enables EdNombre for a save only.
//
// The store's work is CloudStore's (exchange/store.h); the window asks,
// shows the list and the messages, and reads an opened timetable into the
// program. While the store works the window keeps painting, shows how far
// the transfer went on PBProgreso and takes no clicks but Cancel's (or its
// close box, or Escape), which stops the transfer.

#include <memory>
#include <string>

#include <QDialog>

#include "exchange/store.h"
#include "exchange/ui/exchange_ui.h"
#include "model/host.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace zw {

class TMainForm;

class TFormNube : public QDialog {
    Q_OBJECT
public:
    // The store as the settings of the program-wide INI file describe it.
    explicit TFormNube(TMainForm& main);
    // The store given (tests and the screens program).
    TFormNube(TMainForm& main, std::unique_ptr<CloudStore> store);
    ~TFormNube() override;

    // 1 save, 2 open.
    int Mode() const;

    // Asks the store for its list and shows it (the window does it when it
    // first shows).
    void LoadList();
    // Shows a list the store gave: the grid filled, OK and "Borrar
    // archivo" shown.
    void ShowList(const StoreList& list);
    // Rows 1 to 20 emptied, then filled from the list.
    void FillCloudList(const StoreList& list);
    void SGClick();
    void BOKClick();
    void BBorrarClick();

    const StoreList& Listed() const { return list_; }
    // True when `name` is a timetable of the list shown.
    bool IsListed(const QString& name) const;

    QFrame* Draw3D1;
    QPushButton* BOK;
    QPushButton* BCancel;
    QTableWidget* SG;
    QLabel* LNombre;
    QLineEdit* EdNombre;
    QPushButton* BBorrar;
    QProgressBar* PBProgreso;   // shown while the store works

    // While the store works: stops its transfer.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void UpdateButtons();
    void Save();
    void Open();
    // Shows the failure of a step; false when there was one.
    bool Report(const StoreOutcome& o);
    // Tells of the copies of the timetable `name` the server keeps for good.
    void ReportCopies(const std::string& name, const StoreOutcome& o);
    void Message(const std::string& text, MessageIcon icon);

    TMainForm& main_;
    std::unique_ptr<CloudStore> store_;
    StoreList list_;
    bool listed_ = false;
    bool listAsked_ = false;
    bool busy_ = false;
    TransferWatch watch_;
};

} // namespace zw
