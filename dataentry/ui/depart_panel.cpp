#include "dataentry/ui/depart_panel.h"

#include <algorithm>

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataentry/ui/data_grid.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/record_panel.h"
#include "dataentry/ui/row_changes_ui.h"
#include "dataentry/ui/search_dialog.h"
#include "platform/codepage.h"
#include "platform/qt/dbf_table_model.h"
#include "shell/ui/named_widgets.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

QString Ui(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// The hour type of a line: " ", "G" or "B" from a drop-down.
class TipoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setObjectName("TipoDepart");
        box->addItems({QStringLiteral(" "), QStringLiteral("G"), QStringLiteral("B")});
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        const QString v = index.data(Qt::EditRole).toString().trimmed();
        box->setCurrentIndex(std::max(0, box->findText(v.isEmpty() ? QStringLiteral(" ") : v)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString v = static_cast<QComboBox*>(editor)->currentText().trimmed();
        model->setData(index, v, Qt::EditRole);
    }
};

} // namespace

DepartPanel::DepartPanel(TMarcoDatos& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    setObjectName("DepartPanel");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    DataMod& dm = frame.Core().dataMod();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);

    auto* left = new QGridLayout;
    auto value = [&](const char* name) {
        auto* l = new QLabel(QStringLiteral("0"), this);
        l->setObjectName(name);
        l->setMinimumWidth(60);
        return l;
    };
    LDepartDepart2 = value("LDepartDepart2");
    LDepartDepart2->setText(QString());
    QFont bold = LDepartDepart2->font();
    bold.setBold(true);
    LDepartDepart2->setFont(bold);
    LDepartDepart2->setMinimumWidth(220);
    LNumProfDepart2 = value("LNumProfDepart2");
    LNumProfDepart2->setAlignment(Qt::AlignCenter);
    LTotalHorasDepart2 = value("LTotalHorasDepart2");
    LTotalHorasDepart2->setAlignment(Qt::AlignCenter);
    left->addWidget(NamedLabel(this, "LDepartDepart1", QString::fromUtf8("Departamento:")), 0, 0);
    left->addWidget(LDepartDepart2, 0, 1, 1, 3);
    left->addWidget(NamedLabel(this, "LNumProfDepart1", QString::fromUtf8("Nº de profesores:")), 1, 0);
    left->addWidget(LNumProfDepart2, 1, 1);
    left->addWidget(NamedLabel(this, "LTotalHorasDepart1", QString::fromUtf8("Total horas:")), 1, 2);
    left->addWidget(LTotalHorasDepart2, 1, 3);

    auto* nav = new QHBoxLayout;
    wwDBNavigator4 = new DbfNavigator(dm.TablaDepart, "wwDBNavigator4", this);
    wwDBNavigator4->SetEditButtonsShown(false);
    nav->addWidget(wwDBNavigator4);
    auto tool = [&](const char* name, QStyle::StandardPixmap icon, const char* hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        nav->addWidget(b);
        return b;
    };
    BGuardarDepart = tool("BGuardarDepart", QStyle::SP_DialogSaveButton, "Recordar el departamento actual");
    BVolverDepart = tool("BVolverDepart", QStyle::SP_ArrowBack, "Volver al departamento recordado");
    BVolverDepart->setEnabled(false);
    nav->addStretch(1);
    left->addLayout(nav, 2, 0, 1, 4);

    BMarcarDepart = NamedButton(this, "BMarcarDepart", QString::fromUtf8("Activar todas"));
    BDesmarcarDepart = NamedButton(this, "BDesmarcarDepart", QString::fromUtf8("Desactivar todas"));
    auto* marks = new QHBoxLayout;
    marks->addWidget(BMarcarDepart);
    marks->addWidget(BDesmarcarDepart);
    marks->addStretch(1);
    left->addLayout(marks, 3, 0, 1, 4);
    left->setRowStretch(4, 1);
    row->addLayout(left);
    row->addSpacing(12);

    auto* actions = new QGridLayout;
    BExportarDepart = NamedButton(this, "BExportarDepart", QString::fromUtf8("Exportar hacia ZentasDep"));
    BImportarDepart = NamedButton(this, "BImportarDepart", QString::fromUtf8("Importar desde ZentasDep"));
    BCrearAsignaturas = NamedButton(this, "BCrearAsignaturas", QString::fromUtf8("Crear Asignaturas desde aquí"));
    BReconstruirDepart =
        NamedButton(this, "BReconstruirDepart", QString::fromUtf8("Reconstruir líneas desde Asignaturas"));
    actions->addWidget(BExportarDepart, 0, 0);
    actions->addWidget(BImportarDepart, 1, 0);
    actions->addWidget(BCrearAsignaturas, 0, 1);
    actions->addWidget(BReconstruirDepart, 1, 1);
    actions->setRowStretch(2, 1);
    row->addLayout(actions);
    row->addSpacing(12);

    DBGridProfesDepart = new QTableView(this);
    DBGridProfesDepart->setObjectName("DBGridProfesDepart");
    teachersModel_ = std::make_unique<DbfTableModel>(dm.TablaProfList);
    const std::string title = frame.Core().TranslatedText("DBGridProfesDepart.NOMBRE");
    teachersModel_->SetColumns({DbfColumn{"NOMBRE", title.empty() ? QString::fromUtf8("Profesor") : Ui(title), true,
                                          40, true}});
    teachersModel_->SetReadOnly(true);
    DBGridProfesDepart->setModel(teachersModel_.get());
    DBGridProfesDepart->verticalHeader()->setVisible(false);
    DBGridProfesDepart->horizontalHeader()->setStretchLastSection(true);
    DBGridProfesDepart->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridProfesDepart->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridProfesDepart->setMinimumWidth(240);
    DBGridProfesDepart->setMaximumHeight(130);
    row->addWidget(DBGridProfesDepart, 1);

    planning_ = std::make_unique<DepartmentPlanning>(frame.Core(), *this);
    DepartmentPlanning& p = *planning_;
    connect(BMarcarDepart, &QPushButton::clicked, this, [&p] { p.BMarcarDepartClick(); });
    connect(BDesmarcarDepart, &QPushButton::clicked, this, [&p] { p.BDesmarcarDepartClick(); });
    connect(BExportarDepart, &QPushButton::clicked, this, [&p] { p.BExportarDepartClick(); });
    connect(BImportarDepart, &QPushButton::clicked, this, [&p] { p.BImportarDepartClick(); });
    connect(BCrearAsignaturas, &QPushButton::clicked, this, [&p] { p.BCrearAsignaturasClick(); });
    connect(BReconstruirDepart, &QPushButton::clicked, this, [&p] { p.BReconstruirDepartClick(); });
    connect(wwDBNavigator4, &DbfNavigator::searchClicked, this, [this] { SearchDepartment(); });
    connect(BGuardarDepart, &QToolButton::clicked, this, [this, &dm] {
        remembered_ = dm.TablaDepart.GetBookmark();
        BVolverDepart->setEnabled(!remembered_.empty());
    });
    connect(BVolverDepart, &QToolButton::clicked, this, [this, &dm] {
        if (!dm.TablaDepart.BookmarkValid(remembered_)) {
            remembered_ = {};
            BVolverDepart->setEnabled(false);
            return;
        }
        dm.TablaDepart.GotoBookmark(remembered_);
    });

    DataGridView* grid = frame.DBGridAsigDepart;
    // The hours and sessions take digits and the half sign as the line
    // grids' cells do (a double quote becomes "½").
    grid->setItemDelegate(new LineCellDelegate(grid));
    connect(grid, &DataGridView::entered, this, [&p] { p.DBGridAsigDepartEnter(); });
    connect(grid, &DataGridView::exited, this, [this, &p] {
        p.DBGridAsigDepartExit();
        frame_.StateChanged();
    });
    UseTipoEditor();
}

DepartPanel::~DepartPanel()
{
    planning_.reset();
    DBGridProfesDepart->setModel(nullptr);
    teachersModel_.reset();
}

void DepartPanel::UseTipoEditor()
{
    DataGridView* grid = frame_.DBGridAsigDepart;
    const int column = grid->Model().ColumnOfField("TIPO");
    if (column >= 0 && !dynamic_cast<TipoDelegate*>(grid->itemDelegateForColumn(column)))
        grid->setItemDelegateForColumn(column, new TipoDelegate(grid));
}

void DepartPanel::ShowTotals(const DepartTotals& totals)
{
    LDepartDepart2->setText(Ui(totals.department));
    LNumProfDepart2->setText(QString::number(totals.teachers));
    LTotalHorasDepart2->setText(QLocale().toString(static_cast<double>(totals.hours), 'g', 7));
    UseTipoEditor();
}

std::optional<std::string> DepartPanel::ChooseFolder(const std::string& prompt)
{
    std::optional<QString> chosen;
    if (chooseFolder) {
        chosen = chooseFolder(Ui(prompt));
    } else {
        const QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        const QString folder = QFileDialog::getExistingDirectory(this, Ui(prompt), start);
        if (!folder.isEmpty())
            chosen = folder;
    }
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return chosen->toStdString();
}

bool DepartPanel::ChooseDepartment() { return chooseDepartment ? chooseDepartment() : SearchDepartment(); }

bool DepartPanel::SearchDepartment()
{
    dbf::Cursor& table = frame_.Core().dataMod().TablaDepart;
    if (!table.Active())
        (void)table.Open();
    return RunSearchDialog(this, frame_.Core(), table, "wwSearchDialogDepart", QString::fromUtf8("Buscar departamento"),
                           "DEP", nullptr, 400);
}

std::vector<int32_t> DepartPanel::SelectedIds()
{
    std::vector<int32_t> ids;
    DataGridView* grid = frame_.CurrentGridView();
    if (!grid)
        return ids;
    dbf::Cursor& c = grid->Cursor();
    const dbf::Field id = c.FieldByName("ID");
    if (!id)
        return ids;
    for (uint32_t rec : grid->SelectedRecords())
        ids.push_back(LeadingNumber(c.ValueAt(rec, id.Index())));
    return ids;
}

void DepartPanel::SetCurrentColumn(const std::string& field) { frame_.DBGridAsigDepart->SetCurrentField(field); }

void DepartPanel::ClearSelection() { frame_.DBGridAsigDepart->ClearSelection(); }

void RegisterDepartmentPlanning()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DataFrameExtensions().push_back([](TMarcoDatos& f) {
        auto* panel = new DepartPanel(f, f.Draw3D7);
        f.Draw3D7->layout()->addWidget(panel);
        f.Draw3D7->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        f.Draw3D7->show();
        DepartmentPlanning& p = panel->Planning();
        f.RowChanges().Handlers().hooks.updateDepartTotals = [&p] { p.UpdateDepartTotals(); };
    });
}

} // namespace zw
