/*
 * Saves the data set in memory to a store on the server, or opens a timetable from it; Mode() says
 * which. The first showing of the window asks for the list, which LoadList brings into list_ and
 * the grid, and BOK and BBorrar need that list before they are enabled. The name in EdNombre is
 * what the save, the open and the delete work on; a click in the grid only fills it in. Each
 * network call runs inside a BusyWindow that sets busy_, and watch_ carries its progress and its
 * cancelling.
 */
#include "exchange/ui/nube_form.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "exchange/ui/exchange_ui.h"
#include "model/data_file.h"
#include "platform/files.h"
#include "shell/file_commands.h"
#include "shell/language.h"
#include "shell/settings.h"
#include "shell/ui/cp1252_text.h"
#include "shell/ui/file_commands.h"
#include "shell/ui/main_form.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/qt_host.h"

namespace zw {

namespace {

constexpr int kRows = kStoreCapacity + 1;   // row 0 holds the titles

} // namespace

TFormNube::TFormNube(TMainForm& main)
    : TFormNube(main, std::make_unique<CloudStore>(ReadNetworkSettings(ProgramIniPath(main.program.app)),
                                                   main.program.app.StartFolder, KeepWindowsPainted()))
{
}

// Build makes the watch that reports to the progress bar, so the store gets its callback only
// afterwards; taken earlier, it would belong to the watch that Build replaces.
TFormNube::TFormNube(TMainForm& main, std::unique_ptr<CloudStore> store)
    : QDialog(&main), main_(main), store_(std::move(store))
{
    Build();
    store_->SetProgress(watch_.Progress());
    store_->SetHost(main_.host());
}

TFormNube::~TFormNube() = default;

void TFormNube::Build()
{
    setObjectName("FormNube");
    setWindowTitle("Salvar el la nube");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    Draw3D1 = new QFrame(this);
    Draw3D1->setObjectName("Draw3D1");
    Draw3D1->setFrameShape(QFrame::StyledPanel);

    SG = new QTableWidget(kRows, 3, Draw3D1);
    SG->setObjectName("SG");
    SG->horizontalHeader()->hide();
    SG->verticalHeader()->hide();
    SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG->setSelectionMode(QAbstractItemView::SingleSelection);
    SG->verticalHeader()->setDefaultSectionSize(20);
    SG->setColumnWidth(0, 34);
    SG->setColumnWidth(1, 398);
    SG->horizontalHeader()->setStretchLastSection(true);
    // Twenty pixels for each row, the section size set above, plus the frame, so the full grid
    // fits without vertical scrolling.
    SG->setMinimumSize(600, kRows * 20 + 2 * SG->frameWidth() + 2);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < 3; ++c)
            SG->setItem(r, c, new QTableWidgetItem);
    }
    for (int c = 0; c < 3; ++c) {
        QFont bold = SG->font();
        bold.setBold(true);
        SG->item(0, c)->setFont(bold);
        SG->item(0, c)->setFlags(Qt::ItemIsEnabled);
    }

    LNombre = NamedLabel(Draw3D1, "LNombre", "Nombre:");
    EdNombre = new QLineEdit(Draw3D1);
    EdNombre->setObjectName("EdNombre");
    EdNombre->setMaxLength(static_cast<int>(kStoreNameLimit));
    LNombre->setBuddy(EdNombre);
    BOK = NamedButton(Draw3D1, "BOK", "OK");
    BCancel = NamedButton(Draw3D1, "BCancel", "Cancelar");
    BBorrar = NamedButton(Draw3D1, "BBorrar", "Borrar archivo");
    BBorrar->setDefault(true);
    PBProgreso = new QProgressBar(Draw3D1);
    PBProgreso->setObjectName("PBProgreso");
    PBProgreso->setTextVisible(false);
    PBProgreso->hide();
    watch_ = TransferWatch(PBProgreso, &main_.host());

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(LNombre);
    nameRow->addWidget(EdNombre, 1);
    nameRow->addWidget(BBorrar);
    auto* inner = new QVBoxLayout(Draw3D1);
    inner->addWidget(SG, 1);
    inner->addLayout(nameRow);
    auto* buttons = ButtonRow({BOK, BCancel});
    buttons->insertWidget(0, PBProgreso, 1);
    inner->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Draw3D1);

    connect(BOK, &QPushButton::clicked, this, &TFormNube::BOKClick);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBorrar, &QPushButton::clicked, this, &TFormNube::BBorrarClick);
    connect(SG, &QTableWidget::cellClicked, this, [this] { SGClick(); });
    connect(EdNombre, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    MarkDesignedCaptions(*this);

    // The name part of the current data file.
    const std::string current = main_.program.app.CurrentDataFile;
    EdNombre->setText(QString::fromStdString(current.empty() ? std::string() : SplitPath(current).name));
    // setText gives no textChanged when the text stays the same, as when there is no current file,
    // so the buttons are set here too.
    UpdateButtons();
    EdNombre->setFocus();
}

// The dynamic property Tag with the value 2 means open; anything else, an unset property (read as
// 0) included, means save.
int TFormNube::Mode() const
{
    return property("Tag").toInt() == 2 ? 2 : 1;
}

// While a transfer runs, BCancel, Esc and the close button only ask it to stop; the window stays
// until the call has returned, so its outcome can still be reported.
void TFormNube::reject()
{
    if (busy_)
        watch_.Cancel();
    else
        QDialog::reject();
}

void TFormNube::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!listAsked_) {
        listAsked_ = true;
        // The list is asked for from the event loop, after showEvent has returned, because the
        // call blocks and the window would otherwise not be painted yet. listed_ is looked at
        // again there, as a list may have come in between.
        QTimer::singleShot(0, this, [this] {
            RunOutsideLockWait(this, [this] {
                if (!listed_)
                    LoadList();
            });
        });
    }
}

void TFormNube::Message(const std::string& text, MessageIcon icon)
{
    ShowMessageBox(this, text, CaptionAtencion(main_.host()), MessageButtons::Ok, icon);
}

bool TFormNube::Report(const StoreOutcome& o)
{
    if (o.ok())
        return true;
    Message(StoreFailureText(main_.host(), o), MessageIcon::Error);
    return false;
}

void TFormNube::ReportCopies(const std::string& name, const StoreOutcome& o)
{
    if (const std::string copies = StoreKeptCopiesText(main_.host(), name, o); !copies.empty())
        Message(copies, MessageIcon::Warning);
}

// Compares the trimmed text in code page 1252 with the store's names, byte for byte, so capitals
// and accents count. An empty text is never listed.
bool TFormNube::IsListed(const QString& name) const
{
    const std::string typed = ToCp1252(name.trimmed());
    for (const StoreEntry& e : list_.entries) {
        if (!typed.empty() && e.name == typed)
            return true;
    }
    return false;
}

// Both buttons need a list and no transfer running. To save, BOK takes any name that is not blank
// while a data set is loaded; to open, only a listed one. BBorrar needs a listed name in both
// modes.
void TFormNube::UpdateButtons()
{
    const bool named = !EdNombre->text().trimmed().isEmpty();
    // A full store still takes the click: OK then says that it is full.
    const bool canSave = Mode() == 1 && main_.model().DataLoaded;
    const bool canOpen = Mode() == 2 && IsListed(EdNombre->text());
    BOK->setEnabled(!busy_ && listed_ && named && (canOpen || canSave));
    BBorrar->setEnabled(!busy_ && listed_ && IsListed(EdNombre->text()));
}

// Runs at the first showing and again after a delete. listAsked_ is set here too, so that a call
// made before the window is shown spares the one from showEvent.
void TFormNube::LoadList()
{
    listAsked_ = true;
    StoreList list;
    StoreOutcome o;
    {
        BusyWindow busy(*this, busy_, watch_, *BCancel);
        o = store_->List(list);
    }
    listed_ = o.ok();
    if (!listed_) {
        // Nothing can be done without the store: only "Cancelar" stays.
        BOK->hide();
        BBorrar->hide();
        Report(o);
        return;
    }
    ShowList(list);
}

void TFormNube::ShowList(const StoreList& list)
{
    listed_ = true;
    FillCloudList(list);
    // An open takes a listed timetable only.
    if (Mode() == 2 && !IsListed(EdNombre->text()))
        EdNombre->clear();
    BOK->show();
    BBorrar->show();
    UpdateButtons();
}

void TFormNube::FillCloudList(const StoreList& list)
{
    list_ = list;
    // Cleared first, since a shorter list would leave old names below it that SGClick could still
    // pick.
    for (int r = 1; r < kRows; ++r) {
        for (int c = 0; c < 3; ++c)
            SG->item(r, c)->setText(QString());
    }
    Host& host = main_.host();
    SG->item(0, 0)->setText(QString::fromUtf8("Nº"));
    SG->item(0, 1)->setText(FromCp1252(MessageText(host, "SHorario", "Horario")));
    SG->item(0, 2)->setText(FromCp1252(MessageText(host, "SFecha", "Fecha")));
    // Row 0 holds the titles, so entry i goes to row i + 1: the first entry stands in row 1 with
    // the number 1. Entries that find no row are left out of the grid, but list_ keeps them and
    // IsListed finds them.
    for (size_t i = 0; i < list.entries.size() && i + 1 < static_cast<size_t>(kRows); ++i) {
        const int r = static_cast<int>(i) + 1;
        SG->item(r, 0)->setText(QString::number(r));
        SG->item(r, 1)->setText(FromCp1252(list.entries[i].name));
        SG->item(r, 2)->setText(FromCp1252(list.entries[i].date));
    }
}

// No current cell (row -1), the title row and empty rows leave the typed name as it is.
void TFormNube::SGClick()
{
    const int row = SG->currentRow();
    if (row < 1 || row >= kRows)
        return;
    const QString name = SG->item(row, 1)->text();
    if (!name.isEmpty())
        EdNombre->setText(name);
}

void TFormNube::BOKClick()
{
    if (busy_ || !listed_ || !BOK->isEnabled())
        return;
    if (Mode() == 1)
        Save();
    else
        Open();
}

void TFormNube::Save()
{
    if (list_.fileCount > kStoreCapacity) {
        const std::string full = MessageText(main_.host(), "SMaxArchivosNube", "El número máximo de archivos es 20.");
        Message(full, MessageIcon::Error);
        setWindowTitle(FromCp1252(full));
        BOK->hide();
        return;
    }
    // The folded name is put back into the field, so that the user sees it without its accents.
    const std::string folded = StripAccents(ToCp1252(EdNombre->text()));
    EdNombre->setText(FromCp1252(folded));
    const std::string name = StoreFileName(folded);
    if (name.empty()) {
        StoreOutcome bad;
        bad.step = StoreOutcome::Step::BadName;
        Report(bad);
        return;
    }
    // Must come before the two images, which are taken from the model as it stands then.
    main_.PrepareDataSetForSave();
    Program& p = main_.program;
    const std::string data = DataFileImage(p.model);
    const std::string settings = SettingsImage(p.model, p.settings, p.app, DataSettings);
    // The local copy may be the data file this program read (a timetable
    // opened from the store): another program's save of it is replaced
    // only when the user says so, and what this one writes there is its own.
    const std::string local = ResolvePathForWriting(store_->DataPath(name));
    NewerSave agreed, newer;
    LocalCopyHooks hooks;
    // Says whether the local copy may be replaced, and leaves in `newer` what stood in the way,
    // for the loop below. It does not ask the user itself, since it runs while the window is busy.
    hooks.mayReplace = [&](const std::vector<FileError>& kept) {
        newer = NewerSaveOf(p.model, local, SeenFiles::DataSet, agreed, kept);
        return !newer;
    };
    hooks.written = [&](bool written) { NoteDataSetFilesWritten(p.model, local, data, settings, !written); };
    StoreOutcome o;
    // One pass is enough when no newer save is met. Otherwise the call comes back with `newer` set
    // and the user is asked outside the busy block. A Yes moves it into `agreed`, which
    // NewerSaveOf is given on the next pass; the question comes again if that pass meets another
    // newer save. A No leaves the dialog open, with no outcome reported.
    for (;;) {
        newer = {};
        {
            BusyWindow busy(*this, busy_, watch_, *BCancel);
            // A copy for the store: the data set keeps its own name and its
            // modified flags, since its own file has not been saved.
            o = store_->Save(name, data, settings, list_.fileCount, hooks);
        }
        if (!newer)
            break;
        if (!AskReplaceNewerSave(main_.host(), local, newer, SeenFiles::DataSet))
            return;
        agreed = std::move(newer);
    }
    const bool saved = Report(o);
    // Copies the server keeps for good are told after the save's own
    // outcome.
    ReportCopies(name, o);
    if (saved)
        accept();
}

// Fetch brings the file, ReadDataFileInPlace loads it, and only then does Release run. If either
// of the first two fails, the window stays open and Release is not called.
void TFormNube::Open()
{
    const std::string typed = ToCp1252(EdNombre->text().trimmed());
    if (typed.empty())
        return;
    std::string dataFile;
    StoreOutcome o;
    {
        BusyWindow busy(*this, busy_, watch_, *BCancel);
        o = store_->Fetch(typed, dataFile);
    }
    if (!Report(o))
        return;
    // The data set in memory is replaced only now, by a file that was
    // downloaded whole and whose header was accepted; a file the reader
    // refuses leaves it as it was, and the archive stays in the store.
    if (!ReadDataFileInPlace(main_, dataFile))
        return;
    {
        BusyWindow busy(*this, busy_, watch_, *BCancel);
        o = store_->Release(typed);
    }
    // The timetable is already in memory by now, so a failed Release is told but the dialog still
    // accepts.
    Report(o);
    ReportCopies(typed, o);
    accept();
}

void TFormNube::BBorrarClick()
{
    if (busy_ || !listed_ || !BBorrar->isEnabled())
        return;
    const std::string typed = ToCp1252(EdNombre->text().trimmed());
    if (typed.empty())
        return;
    Host& host = main_.host();
    if (ShowMessageBox(this, MessageText(host, "SEstaSeguro", "¿Esta usted seguro?."), CaptionAdvertencia(host),
                       MessageButtons::YesNo, MessageIcon::Question)
        != IDYES)
        return;
    StoreOutcome o;
    {
        BusyWindow busy(*this, busy_, watch_, *BCancel);
        o = store_->Delete(typed);
    }
    const bool deleted = Report(o);
    // Told before the early return, so that kept copies are reported after a failed delete too.
    ReportCopies(typed, o);
    if (!deleted)
        return;
    // The deleted timetable is no longer there to open, delete or replace.
    if (IsListed(EdNombre->text()))
        EdNombre->clear();
    // Fetched again rather than edited in place, so that the grid and the fileCount that Save
    // checks come from the store. If this fails, LoadList hides BOK and BBorrar.
    LoadList();
}

} // namespace zw
