/*
 * Lets the user choose a subject and prints its week. The combo and the search dialog take their
 * lists from the subject names table, while the abbreviation chosen is looked up in the model in
 * memory. BOKClick builds the timetable from the model and writes it to a table, and
 * MakeSubjectTimetableReport reads that table back, so the write has to come first. Besides the
 * table, the report needs the subject's name and the largest cell count, which the dialog keeps in
 * its fields.
 */
#include "printing/ui/subject_timetable_print.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/host.h"
#include "model/lookup.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/qt/report_preview.h"
#include "printing/subject_timetable.h"
#include "printing/ui/form_helpers.h"
#include "printing/ui/list_print.h"
#include "printing/ui/weekly_print.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/ui/frames.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "tables/data_module.h"
#include "tables/dbf_messages.h"

namespace zw {

namespace {

// Set by the constructor of the dialog and cleared by its destructor; it doesn't own the dialog.
TFormSelecAsig* gShown = nullptr;

// The subject names' abbreviations and names, in the order of ABREV.
std::vector<std::pair<std::string, std::string>> SubjectNameRows(DataMod& dm)
{
    std::vector<std::pair<std::string, std::string>> rows;
    dbf::Cursor names(dm.Engine(), std::string(dbf::kAliasZentas), "NomAsg.dbf", "ABREV");
    // A table that can't be opened gives an empty list: the combo then has no items, but an
    // abbreviation can still be typed.
    if (!names.Open())
        return rows;
    for (const std::vector<std::string>& row : ReadListRows(names, {"ABREV", "NOMBRE"})) {
        // Rows without an abbreviation are left out, since the combo and the search hand on
        // nothing but the abbreviation.
        if (!row[0].empty())
            rows.emplace_back(row[0], row[1]);
    }
    return rows;
}

// The look-up's search dialog: the subject names with their abbreviations,
// narrowed to the rows that hold what is typed.
class SubjectSearchDialog : public QDialog {
public:
    SubjectSearchDialog(const std::vector<std::pair<std::string, std::string>>& rows, const QString& typed,
                        Host& host, QWidget* parent)
        : QDialog(parent)
    {
        setObjectName("SearchDialog");
        setWindowTitle(FromCp1252(host.Translate("SNombresAsignaturas", "Nombres de asignaturas")));
        auto* column = new QVBoxLayout(this);
        auto* search = new QHBoxLayout;
        Search = Named(new QLineEdit(this), "EditBuscar");
        Search->setClearButtonEnabled(true);
        auto* label = new QLabel(FromCp1252(host.Translate("SBuscarPor", "Buscar:")), this);
        label->setBuddy(Search);
        search->addWidget(label);
        search->addWidget(Search, 1);
        column->addLayout(search);

        List = Named(new QTableWidget(static_cast<int>(rows.size()), 2, this), "Lista");
        List->setHorizontalHeaderLabels({QStringLiteral("ABREV"), QStringLiteral("NOMBRE")});
        List->setSelectionBehavior(QAbstractItemView::SelectRows);
        List->setSelectionMode(QAbstractItemView::SingleSelection);
        List->setEditTriggers(QAbstractItemView::NoEditTriggers);
        List->verticalHeader()->setVisible(false);
        List->horizontalHeader()->setStretchLastSection(true);
        // The search opens on the row whose abbreviation is already typed in the combo, or on the
        // first row when none matches.
        int current = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            const QString abbreviation = FromCp1252(rows[r].first);
            List->setItem(static_cast<int>(r), 0, new QTableWidgetItem(abbreviation));
            List->setItem(static_cast<int>(r), 1, new QTableWidgetItem(FromCp1252(rows[r].second)));
            if (abbreviation.compare(typed.trimmed(), Qt::CaseInsensitive) == 0)
                current = static_cast<int>(r);
        }
        // ABREV 4 characters wide, NOMBRE 40.
        const int o = List->fontMetrics().horizontalAdvance('O');
        List->setColumnWidth(0, std::max(6 * o, List->fontMetrics().horizontalAdvance(QStringLiteral("ABREV")) + 16));
        // 46 is the 6 of the first column plus 40 for the names: with an O 8 pixels wide, 368
        // pixels.
        List->setMinimumWidth(46 * o);
        // An empty list has no row to select, and Chosen then returns an empty text.
        if (List->rowCount() > 0)
            List->selectRow(current);
        column->addWidget(List, 1);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
        buttons->button(QDialogButtonBox::Cancel)->setText(FromCp1252(host.Translate("SCancelar", "Cancelar")));
        column->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(List, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
        connect(Search, &QLineEdit::textChanged, this, [this] { Narrow(); });
        resize(560, 420);
    }

    // The abbreviation of the row chosen; empty when none is.
    QString Chosen() const
    {
        const QList<QTableWidgetItem*> selected = List->selectedItems();
        // Hiding a row doesn't deselect it, so hidden rows are passed over and a row the user
        // can't see is not returned.
        for (const QTableWidgetItem* item : selected) {
            if (!List->isRowHidden(item->row()))
                return List->item(item->row(), 0)->text();
        }
        return {};
    }

    QLineEdit* Search = nullptr;
    QTableWidget* List = nullptr;

private:
    void Narrow()
    {
        const QString wanted = Search->text().trimmed();
        int first = -1;
        for (int r = 0; r < List->rowCount(); ++r) {
            // The abbreviation has to start with the text, the name may hold it anywhere: "gua"
            // keeps a row named Lengua, but a row with the abbreviation AGUA only if its name
            // holds it too.
            const bool match = wanted.isEmpty() || List->item(r, 0)->text().startsWith(wanted, Qt::CaseInsensitive)
                               || List->item(r, 1)->text().contains(wanted, Qt::CaseInsensitive);
            List->setRowHidden(r, !match);
            if (match && first < 0)
                first = r;
        }
        // The first row left is selected, so OK can take it without a click. With no match the
        // selection goes, and OK then leaves the combo as it was.
        if (first >= 0)
            List->selectRow(first);
        else
            List->clearSelection();
    }
};

} // namespace

// Reads the rows back from the table, lays out the columns for `largestCount` lines in a cell,
// sets a heading that repeats on the pages, and adds one band for each part that PlanSubjectBands
// makes of a row.
std::unique_ptr<report::Report> MakeSubjectTimetableReport(ListPrintContext& ctx, const std::string& subjectName,
                                                           int largestCount, const std::string& timetableWord)
{
    std::vector<SubjectTimetable::Row> rows;
    if (!ReadSubjectTimetableTable(ctx.dm.Engine(), rows))
        return nullptr;
    const ListPaper paper = kSubjectTimetablePaper;
    auto rep = std::make_unique<report::Report>(ListPageSetup(paper));
    const double width = rep->ColumnWidth();
    QtTextMeasure measure;
    const SubjectTimetableLayout layout = LayOutSubjectTimetable(ctx.m, largestCount, width, ctx.screenFont, measure);
    const std::string title = timetableWord + " - " + subjectName;
    rep->SetTitle(FromCp1252(title));
    const ListHeadingTexts heading = ListHeadingTextsOf(ctx, title);
    const QImage logo = LoadListLogo(ctx.startFolder);
    std::vector<ListLabel> captions;
    // Each caption is taken by value, as clipping and fitting work on the copy and leave the
    // layout's own titles alone.
    for (ListLabel caption : layout.dayTitles) {
        if (caption.text.empty() || !ClipToBand(caption, width))
            continue;
        FitListLabel(measure, caption);
        captions.push_back(std::move(caption));
    }
    // The report keeps this function and outlives the locals here, so everything is captured by
    // value; a reference would dangle once the report is returned.
    rep->SetPageHeader([layout, heading, logo, captions, width](report::Band& band, int) {
        band.height = layout.headerHeight;
        AddListHeading(band, heading, logo, width);
        for (const ListLabel& caption : captions)
            band.items.push_back(ListTextItem(caption));
        // One pixel above the lower edge, so the line stays inside the header band.
        band.items.push_back(report::LineItem{QPointF(0, layout.headerHeight - 1), QPointF(width, layout.headerHeight - 1)});
    });
    // Lines [first, first + count) of a cell, one text each, cut to its
    // column when too wide.
    auto addLines = [&](report::Band& band, const ListLabel& box, const std::vector<std::string>& lines, int first,
                        int count) {
        for (int line = 0; line < count && first + line < static_cast<int>(lines.size()); ++line) {
            ListLabel l = box;
            // Counted from the top of this band and not from the cell's first line, so a continued
            // part starts at the top again.
            l.top = box.top + line * layout.lineHeight;
            l.height = layout.lineHeight;
            l.text = lines[static_cast<size_t>(first + line)];
            if (l.text.empty() || !ClipToBand(l, width))
                continue;
            FitListLabel(measure, l);
            band.items.push_back(ListTextItem(l));
        }
    };
    // A row longer than a page goes on at the top of the next, its number
    // again beside it.
    const report::PageSetup& page = rep->Setup();
    // The height left for rows on a page: the paper without its top and bottom margins and without
    // the header. Paper 210 mm high with margins of 10 mm leaves 190 mm, less the header.
    // PlanSubjectBands splits longer rows by this.
    const double columnRoom = report::MmToPixels(page.heightMm - page.marginBottomMm) -
                              report::MmToPixels(page.marginTopMm) - layout.headerHeight;
    for (const SubjectBand& part : PlanSubjectBands(rows, largestCount, columnRoom, layout)) {
        const SubjectTimetable::Row& row = rows[part.row];
        report::Band band;
        band.height = layout.BandHeight(part.span);
        addLines(band, layout.hour, SubjectCellLines(row.hora), 0, part.span > 0 ? 1 : 0);
        // Stops at the shorter of the two lists, so a row with fewer days than the layout has
        // columns leaves the rest blank.
        for (size_t d = 0; d < layout.days.size() && d < row.days.size(); ++d)
            addLines(band, layout.days[d], SubjectCellLines(row.days[d]), part.firstLine, part.lines);
        // The rule closes the row, so it is drawn under its last part only; a row split over pages
        // has no line at the break.
        if (part.last)
            band.items.push_back(report::LineItem{QPointF(0, band.height - 1), QPointF(width, band.height - 1)});
        rep->Add(band);
    }
    return rep;
}

TFormSelecAsig::TFormSelecAsig(TMainForm& main) : QDialog(&main), main_(main)
{
    setObjectName("FormSelecAsig");
    setWindowTitle(QStringLiteral("Imprimir horario de asignatura"));
    auto* column = new QVBoxLayout(this);
    LSelecAsig = NamedLabel(this, "LSelecAsig", QStringLiteral("Seleccionar una asignatura para imprimir su horario:"));
    column->addWidget(LSelecAsig);

    auto* lookup = new QHBoxLayout;
    wwDBLookupComboDlgNomAsg = Named(new QComboBox(this), "wwDBLookupComboDlgNomAsg");
    wwDBLookupComboDlgNomAsg->setEditable(true);
    // Typed text must not become an item, as the items stand for the abbreviations of the table.
    wwDBLookupComboDlgNomAsg->setInsertPolicy(QComboBox::NoInsert);
    wwDBLookupComboDlgNomAsg->setMinimumContentsLength(12);
    LSelecAsig->setBuddy(wwDBLookupComboDlgNomAsg);
    for (const auto& [abbreviation, name] : SubjectNameRows(main.program.dm)) {
        wwDBLookupComboDlgNomAsg->addItem(FromCp1252(abbreviation));
        // addItem appends, so the row just added is count() - 1; its full name shows as a tool
        // tip.
        wwDBLookupComboDlgNomAsg->setItemData(wwDBLookupComboDlgNomAsg->count() - 1, FromCp1252(name),
                                              Qt::ToolTipRole);
    }
    // Adding items makes the first one current in the combo. Clearing the text means OK without a
    // choice finds no subject instead of printing the first.
    wwDBLookupComboDlgNomAsg->setEditText(QString());
    BBuscarNomAsg = Named(new QToolButton(this), "BBuscarNomAsg");
    BBuscarNomAsg->setText(QStringLiteral("..."));
    lookup->addWidget(wwDBLookupComboDlgNomAsg, 1);
    lookup->addWidget(BBuscarNomAsg);
    column->addLayout(lookup);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    BOK = NamedButton(this, "BOK", QStringLiteral("OK"));
    BCancel = NamedButton(this, "BCancel", QStringLiteral("Cancelar"));
    BOK->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(BOK);
    buttons->addWidget(BCancel);
    column->addLayout(buttons);

    connect(BBuscarNomAsg, &QToolButton::clicked, this, &TFormSelecAsig::SearchSubject);
    // BOKClick runs before accept because the preview window is opened modally with this dialog as
    // its parent.
    connect(BOK, &QPushButton::clicked, this, [this] {
        BOKClick();
        accept();
    });
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    MarkDesignedCaptions(*this);
    gShown = this;
}

TFormSelecAsig::~TFormSelecAsig()
{
    // A later dialog may have taken the pointer over; only the one it points to may clear it.
    if (gShown == this)
        gShown = nullptr;
}

void TFormSelecAsig::SearchSubject()
{
    // The names are read from the table again at each search, so the list can differ from the
    // combo's items, which were read once.
    SubjectSearchDialog dialog(SubjectNameRows(main_.program.dm), wwDBLookupComboDlgNomAsg->currentText(), main_.host(),
                               this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString chosen = dialog.Chosen();
    if (!chosen.isEmpty())
        wwDBLookupComboDlgNomAsg->setEditText(chosen);
}

// Resolves the abbreviation to a subject, builds and writes its timetable, then renders the report
// and shows it. Each step that fails returns false before the next begins.
bool TFormSelecAsig::BOKClick()
{
    Program& program = main_.program;
    Model& m = program.model;
    // The look-up takes what is typed as the abbreviation of its list that
    // it spells, whatever the case.
    QString typed = wwDBLookupComboDlgNomAsg->currentText();
    // MatchFixedString ignores case, so " mat " finds the item MAT and takes its spelling. Text
    // that matches no item goes on as typed, for FindSubjectName to look up.
    if (const int item = wwDBLookupComboDlgNomAsg->findText(typed.trimmed(), Qt::MatchFixedString); item >= 0)
        typed = wwDBLookupComboDlgNomAsg->itemText(item);
    std::string abbreviation = ToCp1252(typed);
    while (!abbreviation.empty() && abbreviation.back() == ' ')
        abbreviation.pop_back();
    const int32_t subject = abbreviation.empty() ? kNone : FindSubjectName(m, abbreviation, -1);
    // Lets through only a real index into SubjectNames. The test for negative values comes before
    // the cast, which would turn them into huge positive ones.
    if (subject < 0 || subject >= kSeveral || static_cast<size_t>(subject) >= m.SubjectNames.size())
        return false;
    SubjectName = std::string(TextOf(m.SubjectNames[static_cast<size_t>(subject)].NOMBRE));

    const SubjectTimetable timetable = BuildSubjectTimetable(m, subject);
    LargestCount = timetable.largestCount;
    Host& host = main_.host();
    // The report reads this table, not `timetable`, so after a failed write it stops here instead
    // of printing what an earlier run left.
    if (const dbf::Result written = WriteSubjectTimetableTable(program.dm.Engine(), timetable); !written) {
        host.ShowMessage(DbfErrorText(host, written), CaptionAtencion(host), MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    ListPrintContext ctx = ListPrintContextOf(main_);
    ctx.parent = this;
    std::unique_ptr<report::Report> rep = MakeSubjectTimetableReport(ctx, SubjectName, LargestCount,
                                                                     std::string(TextOf(program.settings.TimetableWord)));
    if (!rep)
        return false;
    // A caller that sets `preview` takes the report over for the length of the call; it belongs to
    // this method and is deleted on return.
    if (preview) {
        preview(*rep);
        return true;
    }
    report::ReportPreview window(*rep, this);
    // Capturing host by reference holds because the window is a local and exec returns before host
    // goes out of scope.
    window.translate = [&host](const char* key, const char* utf8Default) {
        return FromCp1252(host.Translate(key, utf8Default));
    };
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.exec();
    return true;
}

TFormSelecAsig* CurrentSelecAsigForm()
{
    return gShown;
}

void RegisterSubjectTimetable()
{
    // The main window becomes the dialog's parent, so it deletes the dialog if nobody has done so
    // before.
    Windows().dialogs["TFormSelecAsig"] = [](TMainForm& main) -> QDialog* { return new TFormSelecAsig(main); };
}

} // namespace zw
