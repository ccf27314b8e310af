// The data-entry frame's rules over the example school: the pages and what
// each makes current, the commands each offers, the order and numbering of
// the rows, the read-back after a sort, the captions and the option
// switches, and the creation after an import.

#include <algorithm>
#include <map>
#include <set>

#include "frame_fixture.h"
#include "model/school_builder.h"
#include "model/session_plans.h"
#include "tables/copy_resources.h"
#include "tables/copy_subject_lines.h"
#include "tables/copy_subject_names.h"

namespace zw::test {
namespace {

using C = EditCommand;

// ChangePage alone must leave the page, its grid and its tables consistent, so each case asks the
// frame for all of them after one call and compares cursor addresses, not names.
TEST_F(FrameTest, EveryPageMakesItsGridAndTablesCurrent)
{
    StartWithExample();
    // The table is what the page's grid lists, the entity is the table whose current row decides
    // those lines, and records is the model array behind that entity. A null pointer is itself an
    // expected answer: the frame must report that the page has none.
    struct Case {
        DataPage page;
        DataGrid grid;
        dbf::Cursor* table;
        dbf::Cursor* entity;
        ResourceTable* records;
    };
    // Profes, Grupos, Aulas and Conex share the one cursor TablaAsigEstruct, so a page change
    // between them has to refill it for the new entity. Depart and Conex have an entity table but
    // no ResourceTable.
    const Case cases[] = {
        {DataPage::NomAsg, DataGrid::NomAsg, &dm->TablaNomAsg, nullptr, nullptr},
        {DataPage::Profes, DataGrid::AsigProf, &dm->TablaAsigEstruct, &dm->TablaProf, &m.Teachers},
        {DataPage::Grupos, DataGrid::AsigGrup, &dm->TablaAsigEstruct, &dm->TablaGrup, &m.Groups},
        {DataPage::Aulas, DataGrid::AsigAula, &dm->TablaAsigEstruct, &dm->TablaAula, &m.Rooms},
        {DataPage::Depart, DataGrid::AsigDepart, &dm->TablaAsigDepart, &dm->TablaDepart, nullptr},
        {DataPage::PGA, DataGrid::None, nullptr, nullptr, nullptr},
        {DataPage::Asig, DataGrid::Asig, &dm->TablaAsig, nullptr, nullptr},
        {DataPage::AsigProf, DataGrid::AsigDeProf, &dm->TablaAsigProf, nullptr, nullptr},
        {DataPage::Conex, DataGrid::Conex, &dm->TablaAsigEstruct, &dm->TablaConex, nullptr},
        {DataPage::ResPref, DataGrid::None, nullptr, nullptr, nullptr},
        {DataPage::Coment, DataGrid::None, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        core->ChangePage(c.page);
        SCOPED_TRACE(PageInfo(c.page).sheet);
        EXPECT_EQ(core->ActivePage(), c.page);
        EXPECT_EQ(core->CurrentGrid(), c.grid);
        EXPECT_EQ(core->CurrentTable(), c.table);
        EXPECT_EQ(core->EntityTable(), c.entity);
        EXPECT_EQ(core->EntityRecords(), c.records);
        // PGA, ResPref and Coment have no table, so the pointer must be tested before it is
        // followed.
        if (c.table) {
            EXPECT_TRUE(c.table->Active());
        }
        // The grid names the table the page makes current.
        if (c.grid != DataGrid::None) {
            // Taking the address proves that both look-ups give the same cursor object and not two
            // cursors over equal data.
            EXPECT_EQ(&core->TableOfGrid(c.grid), c.table);
        }
    }
}

// Walks each page through three moments, the show, the entry into its grid and a selection of two
// rows, and compares the whole set of enabled commands each time.
TEST_F(FrameTest, ThePageCommandsFollowThePageAndTheSelection)
{
    StartWithExample();
    // Every command has a handler here, so that what is enabled is what
    // the rules want.
    for (const EditCommandInfo& info : DataEditCommands())
        core->Commands().SetHandler(info.command, [] {});
    // A set is compared rather than single commands, so a command that is on by mistake fails the
    // test just as a missing one does.
    auto enabled = [this] {
        std::set<C> on;
        for (const EditCommandInfo& info : DataEditCommands())
            if (core->Commands().Enabled(info.command))
                on.insert(info.command);
        return on;
    };
    struct Case {
        DataPage page;
        std::set<C> shown;   // after the page's show
        std::set<C> entered; // after its grid was entered
        std::set<C> selected; // after two rows were selected
    };
    const std::set<C> none;
    // Where two neighbouring sets are equal, that step must change nothing. On Profes and Conex
    // the show offers nothing and the commands come with the grid entry; on Asig the show already
    // offers them and the selection adds Cut, Copy, Delete and SendToDepart.
    const Case cases[] = {
        {DataPage::NomAsg, {C::Search, C::Suppress, C::Insert}, {C::Search, C::Suppress, C::Insert},
         {C::Search, C::Suppress, C::Insert}},
        {DataPage::Profes, none, {C::Suppress, C::Insert, C::Duplicate}, {C::Suppress, C::Insert, C::Duplicate}},
        {DataPage::Asig,
         {C::Search, C::Suppress, C::Insert, C::Duplicate, C::Replicate, C::Filter},
         {C::Search, C::Suppress, C::Insert, C::Duplicate, C::Replicate, C::Filter},
         {C::Search, C::Suppress, C::Insert, C::Duplicate, C::Replicate, C::Filter, C::Cut, C::Copy, C::Delete,
          C::SendToDepart}},
        {DataPage::AsigProf, {C::Search, C::Suppress, C::Insert, C::Duplicate},
         {C::Search, C::Suppress, C::Insert, C::Duplicate},
         // Its rows are no subject lines to send to the departments.
         {C::Search, C::Suppress, C::Insert, C::Duplicate, C::Cut, C::Copy, C::Delete}},
        {DataPage::Conex, none, {C::Suppress, C::Insert, C::Duplicate}, {C::Suppress, C::Insert, C::Duplicate}},
        {DataPage::Coment, none, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PageInfo(c.page).sheet);
        core->ChangePage(c.page);
        EXPECT_EQ(enabled(), c.shown);
        // The Asig grid has its own entry call and the grids of lines share another. NomAsg,
        // AsigProf and Coment get no call, so their entered set repeats the shown one.
        if (c.page == DataPage::Asig)
            core->AsigGridEntered();
        else if (c.page != DataPage::NomAsg && c.page != DataPage::AsigProf && c.page != DataPage::Coment)
            core->LinesGridEntered();
        EXPECT_EQ(enabled(), c.entered);
        // Coment has no grid in which rows could be selected.
        if (c.page != DataPage::Coment)
            core->SelectionChanged(2);
        EXPECT_EQ(enabled(), c.selected);
        // Dropping the selection must withdraw the commands that depend on it, and it also gives
        // the next case a start without selected rows.
        core->SelectionChanged(0);
        for (C gone : {C::Cut, C::Copy, C::Delete, C::SendToDepart})
            EXPECT_FALSE(core->Commands().Enabled(gone));
    }
    // Without a handler a command stays off whatever the rules want.
    core->ChangePage(DataPage::Asig);
    // A command runs only when the rules want it and a handler is set. Removing the handler leaves
    // Wanted true while Enabled turns false, and Run reports false instead of calling an empty
    // function.
    core->Commands().SetHandler(C::Search, nullptr);
    EXPECT_TRUE(core->Commands().Wanted(C::Search));
    EXPECT_FALSE(core->Commands().Enabled(C::Search));
    EXPECT_FALSE(core->Commands().Run(C::Search));
}

// PageControlEnter works out both generation flags anew from the model, so each change of the
// model is followed by that call before the view is read.
TEST_F(FrameTest, GenerationCommandsNeedNoErrorsAndMovesASolution)
{
    StartWithExample();
    m.SolutionExists = 1;
    m.DataErrors = 0;
    core->PageControlEnter();
    EXPECT_TRUE(view.generationFirst);
    EXPECT_TRUE(view.generationOthers);
    // The first generation needs no earlier solution; the other generation commands do, so only
    // they go off here.
    m.SolutionExists = 0;
    core->PageControlEnter();
    EXPECT_TRUE(view.generationFirst);
    EXPECT_FALSE(view.generationOthers);
    m.SolutionExists = 1;
    m.DataErrors = 1;
    core->PageControlEnter();
    EXPECT_FALSE(view.generationFirst);
    EXPECT_FALSE(view.generationOthers);
    // Listed warnings that alone stopped the last generation are no errors:
    // the next one may start (and skip their tests).
    checks.stoppingWarnings = 3;
    // DataErrors is still 1 at this point, so it is the count of stopping warnings that lets both
    // flags come on again.
    core->PageControlEnter();
    EXPECT_TRUE(view.generationFirst);
    EXPECT_TRUE(view.generationOthers);
    // Emptying the list forgets them.
    core->ClearErrorsTable();
    // Set again so that the refusal below comes from an error without stopping warnings, whatever
    // ClearErrorsTable does to the error count.
    m.DataErrors = 1;
    core->PageControlEnter();
    EXPECT_FALSE(view.generationFirst);
}

// SessionsUpToDate may survive PageControlExit only while no edit is pending; losing it without
// cause would have the sessions rebuilt for nothing.
TEST_F(FrameTest, LeavingThePagesKeepsTheSessionsFlagWithoutEdits)
{
    StartWithExample();
    // Both pending marks and DataModified are cleared first, so that nothing left over from
    // loading the example can count as an edit.
    dm->EditsPendingCheck = 0;
    dm->EditsPendingRebuild = 0;
    m.DataModified = 0;
    m.SessionsUpToDate = 1;
    core->PageControlExit();
    EXPECT_EQ(m.SessionsUpToDate, 1);
    // One pending mark is enough to make the sessions out of date, even with the other two values
    // still at 0.
    dm->EditsPendingCheck = 1;
    core->PageControlExit();
    EXPECT_EQ(m.SessionsUpToDate, 0);
}

// A title click sorts by that column and then renumbers the rows, so the table can stay on index N
// and still show the new order.
TEST_F(FrameTest, ASortByAnotherColumnNumbersTheRowsInItsOrder)
{
    StartWithExample();
    core->ChangePage(DataPage::Asig);
    dbf::Cursor& t = dm->TablaAsig;
    core->TitleButtonClick(DataGrid::Asig, "GRUP");
    EXPECT_EQ(core->SortOrder(SortSlot::Asig), "GRUP");
    EXPECT_EQ(t.IndexName(), "N");
    const auto rows = Rows(t);
    const std::vector<std::string> groups = Texts(t, "GRUP");
    ASSERT_FALSE(rows.empty());
    // Numbers start at 1 and have no gaps: the row at index 0 carries 1, the row at index 1
    // carries 2.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].first, static_cast<int32_t>(i + 1));
    // Equal neighbours are allowed, since several lines can belong to one group: 1A, 1A, 1B counts
    // as sorted.
    EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
    // The title of the grouped column shows its order; a second click
    // orders by the groups' numbers.
    EXPECT_EQ(Column(DataGrid::Asig, "GRUP")->title, "Grupo~(abr)");
    EXPECT_TRUE(core->TitleIsSortField(DataGrid::Asig, "GRUP"));
    EXPECT_FALSE(core->TitleIsSortField(DataGrid::Asig, "ASIG"));
    // The order now reads GRUPN, which is no column of its own; TitleIsSortField must still answer
    // true for GRUP. A third click goes back to GRUP, so the two orders alternate.
    core->TitleButtonClick(DataGrid::Asig, "GRUP");
    EXPECT_EQ(core->SortOrder(SortSlot::Asig), "GRUPN");
    EXPECT_EQ(Column(DataGrid::Asig, "GRUP")->title, "Grupo~(num)");
    EXPECT_TRUE(core->TitleIsSortField(DataGrid::Asig, "GRUP"));
    core->TitleButtonClick(DataGrid::Asig, "GRUP");
    EXPECT_EQ(core->SortOrder(SortSlot::Asig), "GRUP");
    // Another column: the group title loses its mark.
    core->TitleButtonClick(DataGrid::Asig, "ASIG");
    EXPECT_EQ(Column(DataGrid::Asig, "GRUP")->title, "Grupo");
    EXPECT_TRUE(core->TitleIsSortField(DataGrid::Asig, "ASIG"));
}

TEST_F(FrameTest, TitleClicksThatGiveNoOrderChangeNothing)
{
    StartWithExample();
    core->ChangePage(DataPage::Asig);
    dbf::Cursor& t = dm->TablaAsig;
    // Copied before the clicks, so that both the order and the numbering of the rows can be
    // compared afterwards.
    const auto before = Rows(t);
    // N, and SESI, which has no index of its own.
    for (const char* field : {"N", "SESI"}) {
        core->TitleButtonClick(DataGrid::Asig, field);
        EXPECT_EQ(core->SortOrder(SortSlot::Asig), "ASIG") << field;
        EXPECT_EQ(Rows(t), before) << field;
    }
}

// Sorting while the grid lists one teacher's lines must not drop the lines the filter hides. The
// proof goes from the model to the line table, then to a saved file and back into a second model.
TEST_F(FrameTest, AFilteredSortKeepsEveryLineOfTheFile)
{
    StartWithExample();
    const int32_t lines = SubjectLinesInUse(m);
    const int32_t count = m.SubjectAssignmentCount;
    ASSERT_GT(lines, 100);
    core->ChangePage(DataPage::Profes);
    // A teacher with a few lines, in the middle of the slots.
    ASSERT_TRUE(GoTo(dm->TablaProf, "ABREV", "MAT1"));
    // GoTo only moves the cursor here; this notice makes the frame list the lines of the teacher
    // now current.
    core->DataChanged({DataSource::Prof, DataChangeKind::Moved});
    dbf::Cursor& lines1 = dm->TablaAsigEstruct;
    const int shown = lines1.RecordCount();
    ASSERT_GT(shown, 0);
    // With more than 100 lines in the file and fewer than 20 shown, most lines are hidden during
    // the sort, which is the situation the test needs.
    ASSERT_LT(shown, 20);
    core->TitleButtonClick(DataGrid::AsigProf, "GRUP");
    EXPECT_EQ(m.SubjectAssignmentCount, count);
    EXPECT_EQ(SubjectLinesInUse(m), count);
    // A change that rewrites the line table (as a rename does), then a save.
    ASSERT_TRUE(WriteAsigTable(m, *dm, *core));
    // TableRowCount is checked against the whole file's lines, unlike the RecordCount above, which
    // gave the filtered number.
    EXPECT_EQ(dm->TablaAsig.TableRowCount(), lines);
    const std::string file = dir.File("guardado.dat");
    ASSERT_EQ(SaveDataFile(m, file), 1);
    Model back;
    ASSERT_EQ(AllocateModel(back), 1);
    ASSERT_EQ(Leer(back, file), 1);
    // Slots can be empty, marked by the id kNone, so the lines read back are counted by their ids
    // and not taken from SubjectAssignmentCount.
    int32_t used = 0;
    for (int32_t i = 0; i < back.SubjectAssignmentCount; ++i)
        used += back.SubjectAssignments[static_cast<size_t>(i)].id != kNone ? 1 : 0;
    EXPECT_EQ(used, lines);
}

TEST_F(FrameTest, TheTeacherPageListsTheTeachersLinesNumbered)
{
    StartWithExample();
    core->ChangePage(DataPage::Profes);
    ASSERT_TRUE(GoTo(dm->TablaProf, "ABREV", "ING1"));
    core->DataChanged({DataSource::Prof, DataChangeKind::Moved});
    dbf::Cursor& t = dm->TablaAsigEstruct;
    const std::vector<std::string> teachers = Texts(t, "PROF");
    // Without this check an empty list would pass the loops below without comparing anything.
    ASSERT_FALSE(teachers.empty());
    for (const std::string& p : teachers)
        EXPECT_EQ(p, "ING1");
    const auto rows = Rows(t);
    // The numbering is that of the teacher's own list: it starts at 1 here too, wherever the lines
    // stand in the whole file.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].first, static_cast<int32_t>(i + 1));
    // The undetermined teacher's row lists the lines of teacher "*".
    ASSERT_TRUE(GoTo(dm->TablaProf, "ABREV", "*"));
    core->DataChanged({DataSource::Prof, DataChangeKind::Moved});
    for (const std::string& p : Texts(t, "PROF"))
        EXPECT_EQ(p, "*");
    // The row "*" stands for no real teacher, so its edit fields are locked.
    EXPECT_FALSE(core->PanelState(DataPage::Profes).editsEnabled);
    // A posted edit of a teacher reaches the model.
    ASSERT_TRUE(GoTo(dm->TablaProf, "ABREV", "ING1"));
    // The ID field is the teacher's index in m.Teachers, which is how the posted row is found in
    // the model.
    const int32_t id = FieldInteger(dm->TablaProf, "ID");
    ASSERT_TRUE(dm->TablaProf.Edit());
    ASSERT_TRUE(dm->TablaProf.FieldByName("NOMBRE").SetAsString("Nombre Nuevo"));
    ASSERT_TRUE(dm->TablaProf.Post());
    EXPECT_EQ(TextOf(m.Teachers[static_cast<size_t>(id)].names), "Nombre Nuevo");
}

TEST_F(FrameTest, ThePagesKeepTheirOrderAcrossFrames)
{
    StartWithExample();
    core->ChangePage(DataPage::Asig);
    core->TitleButtonClick(DataGrid::Asig, "PROF");
    // The old frame is destroyed before the new one starts, so the order can only come back from
    // something that outlives the frame.
    core.reset();
    Start(0);
    core->ChangePage(DataPage::Asig);
    EXPECT_EQ(core->SortOrder(SortSlot::Asig), "PROF");
    EXPECT_EQ(Column(DataGrid::Asig, "PROF")->title, "Prof.~(abr)");
    const std::vector<std::string> teachers = Texts(dm->TablaAsig, "PROF");
    EXPECT_TRUE(std::is_sorted(teachers.begin(), teachers.end()));
}

// Leaving the comment page is what writes the memo to the model. Of the 1500 characters typed, the
// first 1190 are kept and the other 310 are cut off. Printing is off on this page and comes back
// on the next.
TEST_F(FrameTest, LeavingTheCommentKeepsAtMostItsCapacity)
{
    StartWithExample();
    core->ChangePage(DataPage::Coment);
    EXPECT_FALSE(view.comment.empty());
    EXPECT_FALSE(view.print);
    view.comment = std::string(1500, 'x');
    core->ChangePage(DataPage::NomAsg);
    EXPECT_EQ(TextOf(m.DataComment), std::string(1190, 'x'));
    EXPECT_TRUE(view.print);
}

// The comment page is not opened here, so the empty memo is no edit by the user. Taking it as one
// would wipe the school's comment at the next commit.
TEST_F(FrameTest, AMemoNeverShownLeavesTheCommentAlone)
{
    StartWithExample();
    const std::string before(TextOf(m.DataComment));
    ASSERT_FALSE(before.empty());
    view.comment.clear();
    core->ReadDataComment();
    core->CommitPendingEdits();
    EXPECT_EQ(TextOf(m.DataComment), before);
}

TEST_F(FrameTest, TheTeacherSubjectPageNeedsNamesAndTeachers)
{
    Start(0); // an empty model
    // With neither subject names nor teachers there is nothing to pair, so the request ends on
    // NomAsg instead of the page asked for.
    core->ChangePage(DataPage::AsigProf);
    EXPECT_EQ(core->ActivePage(), DataPage::NomAsg);
    // The empty subject-name page opens on a new row.
    EXPECT_EQ(dm->TablaNomAsg.State(), dbf::CursorState::Insert);
}

// The host records each text key it is asked for. The test checks the order of these look-ups
// first and then the default titles that result when the language has no texts.
TEST_F(FrameTest, EmptyLanguageGivesTheDefaultTitlesInTheirOrder)
{
    StartWithExample();
    // The options are switched on so that the optional columns take their full titles, such as
    // Aula1 instead of plain Aula.
    m.AulasAlter = 1;
    m.ConexFlex = 1;
    m.UsarNombresAsig = 1;
    // Forgets the look-ups made while the frame started, so that index 0 is the first one of the
    // translation below.
    host.keys.clear();
    core->TranslateDataFrameTexts();
    // Repeated keys are part of the order: a text used in two places is looked up twice, and
    // leaving one out would shift the rest.
    const std::vector<std::string> expected = {
        "SListaNomAsig", "SListaGrup", "SListaProf", "SListaAulas", "SListaNivCur", "SConexiones", "SListaActiv",
        "SNum", "SAbrev", "SAbrevLarga", "SNombre", "SPond", "SDeNivel", "SActiv", "SDeCurso", "SNum", "SMarca",
        "SAsig", "SNomAsig", "SGrupo", "SProf", "SActiv", "SAula", "SNalum", "SNHor", "SSesiones", "STipo",
        "SConex", "SSesiones", "SConexion", "SConex", "SFlex", "SNivel", "SCon", "SFlex", "SEdif", "SCurso",
        "SCurso", "SActiva", "SNumGrup", "SGruposSepComas", "SProfIndet", "SProf", "SGrupos", "SProfe",
        "SwwBuscarPor", "SwwBuscarCar", "SwwBuscarCar", "SwwTodos", "SwwBuscados", "SwwOrdenCampos",
        "SwwAlfebetico", "SwwLogico", "SwwValorCampo", "SwwTipoBusqueda", "SwwCoincExacta", "SwwParcialComienzo",
        "SwwParcial", "SwwSensiMayusc", "SwwPorValor", "SwwPorRango", "SwwComienzoInterv", "SwwFinalInterv",
        "SwwVerResumen", "SwwVerResumen", "SwwOtraBusqueda", "SwwOtraBusqueda", "SwwLimpiar", "SwwLimpiar",
        "SwwVaciar", "SwwBorrarRegistro", "SwwNoCriterio", "SwwNoCoinciden", "SwwNoMasCoinciden"};
    // Further look-ups may follow the listed ones, so only a minimum is required; it also keeps
    // the indexing below within bounds.
    ASSERT_GE(host.keys.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(host.keys[i], expected[i]) << "look-up " << i;

    // Titles are held in code page 1252, so they are converted before being compared with the
    // UTF-8 literals of this source.
    auto title = [this](DataGrid g, const char* f) { return Cp1252ToUtf8(Column(g, f)->title); };
    for (DataGrid g : {DataGrid::Asig, DataGrid::AsigProf, DataGrid::Conex}) {
        EXPECT_EQ(title(g, "SESICON"), "Sesiones~Conexión");
        EXPECT_EQ(title(g, "NCONFLEX"), "Conex~Flex");
        EXPECT_EQ(title(g, "NIVELCON"), "Nivel~CFlex");
        EXPECT_EQ(title(g, "NALUM"), "Nº~Alum");
        // Only the first five characters are compared, so a sort mark after the name does not
        // matter.
        EXPECT_EQ(title(g, "AULA0").substr(0, 5), "Aula1");
        // Field numbers start at 0 and titles at 1: AULA1 is titled Aula2, and AULA4 is titled
        // Aula5.
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(title(g, ("AULA" + std::to_string(i)).c_str()), "Aula" + std::to_string(i + 1));
    }
    EXPECT_EQ(title(DataGrid::NomAsg, "ABREV8"), "Abrev.larga");
    EXPECT_EQ(title(DataGrid::AsigDepart, "MARCA"), "Act~iva");
    EXPECT_EQ(Cp1252ToUtf8(core->TranslatedText("wwSearchDialogProf")), "Lista de profesores");
    EXPECT_EQ(Cp1252ToUtf8(core->TranslatedText("Navigator.ConfirmDeleteMessage")), "¿Borrar registro actual?");
    EXPECT_EQ(Cp1252ToUtf8(core->TranslatedText("FilterDialog.SearchTypeLabel")), "Tipo de Búsqueda");
    EXPECT_EQ(Cp1252ToUtf8(core->TranslatedText("FilterDialog.BtnClearMin")), "Vaciar");
}

// Builds a one-line school by hand, checks that the optional columns and pages are hidden, then
// turns the options on and checks that they appear.
TEST_F(FrameTest, OptionsOffHideTheirColumnsAndPages)
{
    // A school whose lines use no option: nothing turns them on again.
    SchoolBuilder b(m);
    const int32_t g = b.Group("1A"), t = b.Teacher("ANA"), r = b.Room("A1");
    b.Subject("MAT");
    b.Assignment("MAT", g, t, r);
    // The school is built directly in the model without StartWithExample, so the host is attached
    // here, before the frame starts.
    m.host = &host;
    Start(0);
    core->ChangePage(DataPage::Asig);
    core->PageControlEnter();
    for (DataGrid g2 : {DataGrid::Asig, DataGrid::AsigProf, DataGrid::AsigGrup, DataGrid::AsigAula, DataGrid::Conex})
        for (const char* f : {"AULA1", "AULA2", "AULA3", "AULA4", "NCONFLEX", "NIVELCON", "NOMASIG"})
            EXPECT_FALSE(Column(g2, f)->visible) << GridInfo(g2).name << " " << f;
    // The first room column belongs to no option and stays. Without alternative rooms it needs no
    // number, so its title is Aula; with them it becomes Aula1.
    EXPECT_TRUE(Column(DataGrid::Asig, "AULA0")->visible);
    EXPECT_EQ(Column(DataGrid::Asig, "AULA0")->title, "Aula");
    EXPECT_FALSE(core->PageVisible(DataPage::PGA));
    EXPECT_FALSE(core->PageVisible(DataPage::AsigProf));
    EXPECT_FALSE(core->Flags().teacherSummaryVisible);

    m.AulasAlter = 1;
    m.UsarNombresAsig = 1;
    m.PrGrAs = 1;
    // Changing the model's options alone does not touch the grids; the frame picks them up on the
    // page change and the entry that follow.
    core->ChangePage(DataPage::Profes);
    core->PageControlEnter();
    for (const char* f : {"AULA1", "AULA4", "NOMASIG"})
        EXPECT_TRUE(Column(DataGrid::AsigProf, f)->visible) << f;
    EXPECT_EQ(Column(DataGrid::AsigProf, "AULA0")->title, "Aula1");
    EXPECT_TRUE(core->PageVisible(DataPage::PGA));
}

TEST_F(FrameTest, NoNewRecordsLocksTheDataButTheTeacherSubjectRows)
{
    StartWithExample();
    for (const EditCommandInfo& info : DataEditCommands())
        core->Commands().SetHandler(info.command, [] {});
    m.NoNuevosNomasgProfGrupAula = 1;
    // Going through another page has NomAsg shown anew with the option already on.
    core->ChangePage(DataPage::Profes);
    core->ChangePage(DataPage::NomAsg);
    // The page's show offers no creation...
    EXPECT_TRUE(core->Commands().Enabled(C::Search));
    EXPECT_FALSE(core->Commands().Enabled(C::Insert));
    EXPECT_FALSE(core->Commands().Enabled(C::Suppress));
    // ... and entering the pages with the option on offers no command.
    core->PageControlEnter();
    EXPECT_TRUE(core->Flags().noNewRecords);
    EXPECT_FALSE(core->Commands().Enabled(C::Search));
    EXPECT_FALSE(core->PanelState(DataPage::Profes).abbreviationEnabled);
    // Other teacher data stays editable under the option. The second half allows for the current
    // row being "*", whose edits are locked in any case.
    EXPECT_TRUE(core->PanelState(DataPage::Profes).editsEnabled || FieldText(dm->TablaProf, "ABREV") == "*");
    // The rows of this page pair existing records and create no new name or teacher, so the option
    // leaves their commands on.
    core->ChangePage(DataPage::AsigProf);
    core->PageControlEnter();
    for (C on : {C::Suppress, C::Insert, C::Duplicate, C::Recover})
        EXPECT_TRUE(core->Commands().Enabled(on));
}

} // namespace
} // namespace zw::test
