#pragma once

// The twin dialogs "Añadir profesores" (TFormAnadirProfes) and "Añadir
// aulas" (TFormAnadirAulas): on the left the scheme of a numbered block
// (how many, the abbreviation and name they start with, the department or
// the building and pupils), on the right the grid of every teacher (room)
// of the working table, in which rows are also typed one by one. "Añadir
// este bloque" adds the block to the grid; OK writes the grid into the
// working table; Cancel writes nothing. The logic is
// conditions/bulk_resources.h; the data-entry frame's add buttons open the
// dialogs and read the table back afterwards.

#include <memory>

#include <QDialog>

#include "conditions/bulk_resources.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zw {

class DbfGrid;
class DbfNavigator;
class Host;

class BulkResourceForm : public QDialog {
    Q_OBJECT
public:
    BulkResourceForm(Model& m, DataMod& dm, ResourceKind kind, QWidget* parent = nullptr);
    ~BulkResourceForm() override;

    BulkResources& Logic() { return bulk_; }

    QLabel *LNumProf = nullptr, *LAbrevEmpieza = nullptr, *LNombreEmpieza = nullptr, *LExplica = nullptr;
    QSpinBox* EdNumProf = nullptr;
    QLineEdit *EdAbrevEmpieza = nullptr, *EdNombreEmpieza = nullptr;
    // Teachers.
    QLabel* LDepartProf = nullptr;
    QComboBox* wwDBLookupDepartProf = nullptr;
    // Rooms.
    QLabel *LEdificio = nullptr, *LMaxAlumAula = nullptr;
    QLineEdit* EdEdificio = nullptr;
    QSpinBox* EdMaxAlumAula = nullptr;
    DbfGrid* Grid = nullptr; // DBGridProfes or DBGridAulas
    DbfNavigator* Navigator = nullptr;
    QPushButton *BAnadirBloque = nullptr, *BOK = nullptr, *BCancelar = nullptr;

    // The block of the scheme as it stands.
    ResourceBlock Block() const;
    void BAnadirBloqueClick();
    void BOKClick();
    void wwDBLookupDepartProfChange(const QString& text);

private:
    void Report(const dbf::Result& r);
    void SetGridTitles();

    Model& m_;
    BulkResources bulk_;
};

class TFormAnadirProfes : public BulkResourceForm {
    Q_OBJECT
public:
    TFormAnadirProfes(Model& m, DataMod& dm, QWidget* parent = nullptr)
        : BulkResourceForm(m, dm, ResourceKind::Teacher, parent)
    {
    }
};

class TFormAnadirAulas : public BulkResourceForm {
    Q_OBJECT
public:
    TFormAnadirAulas(Model& m, DataMod& dm, QWidget* parent = nullptr)
        : BulkResourceForm(m, dm, ResourceKind::Room, parent)
    {
    }
};

} // namespace zw
