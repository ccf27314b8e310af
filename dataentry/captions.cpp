// The columns of the frame's grids, their titles in the language's words,
// the option switches that show and hide pages and columns, and the key
// rules of the line grids.

#include <cstring>

#include "dataentry/data_frame.h"
#include "model/host.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"

namespace zw {

namespace {

// Each column starts with its field name as title, so a grid has headings even before
// TranslateDataFrameTexts puts the translated ones in their place.
GridColumn Col(const char* field, int width = 0, bool readOnly = false)
{
    GridColumn c;
    c.field = field;
    c.title = field;
    c.width = width;
    c.readOnly = readOnly;
    return c;
}

// The one list behind the five line grids. SetUpColumns stores a separate copy for each grid, so a
// title or visibility changed in one leaves the others alone. SetFieldVisible and SetFieldTitle
// find the columns by name, so a field renamed here must be renamed in their calls too, or the
// call silently does nothing.
GridColumns LineColumns()
{
    GridColumns cs;
    cs.push_back(Col("N", 4));
    cs.push_back(Col("MARCA", 5));
    cs.push_back(Col("ASIG"));
    cs.push_back(Col("NOMASIG", 24, true));
    cs.push_back(Col("GRUP"));
    cs.push_back(Col("PROF"));
    for (const char* room : {"AULA0", "AULA1", "AULA2", "AULA3", "AULA4"})
        cs.push_back(Col(room));
    cs.push_back(Col("ACTIV"));
    cs.push_back(Col("EDIFICIO", 4));
    cs.push_back(Col("NALUM", 4));
    cs.push_back(Col("NHORAS", 4));
    cs.push_back(Col("SESI", 10));
    cs.push_back(Col("TIPO", 4));
    cs.push_back(Col("NCON", 5));
    cs.push_back(Col("SESICON", 10));
    cs.push_back(Col("NCONFLEX", 5));
    cs.push_back(Col("NIVELCON", 5));
    return cs;
}

} // namespace

// Has to run before TranslateDataFrameTexts, because titles and visibility can be set only on
// columns that already exist. Running it again replaces the lists, which loses translated titles,
// hidden columns and sort marks until the texts are translated once more.
void DataFrameCore::SetUpColumns()
{
    GridColumns names;
    for (const char* f : {"N", "ABREV", "ABREV8", "NOMBRE", "POND", "DENIVEL", "DECURSO", "ACTIV"})
        names.push_back(Col(f, std::strcmp(f, "NOMBRE") == 0 ? 40 : 0));
    // Index 0 is N because it stands first in the list above. A field put in front of it would
    // take this width instead.
    names[0].width = 4;
    columns_[Index(DataGrid::NomAsg)] = names;

    for (DataGrid g : {DataGrid::Asig, DataGrid::AsigProf, DataGrid::AsigGrup, DataGrid::AsigAula, DataGrid::Conex})
        columns_[Index(g)] = LineColumns();

    GridColumns rows{Col("N", 4), Col("ASIG"), Col("NIVEL"), Col("CURSO")};
    // Adds the pairs PR1, NGR1 to PR10, NGR10 after the four fixed columns, 24 columns in all. The
    // bound of 10 has to agree with the title loop in TranslateDataFrameTexts, which builds the
    // same names.
    for (int i = 1; i <= 10; ++i) {
        rows.push_back(Col(("PR" + std::to_string(i)).c_str()));
        rows.push_back(Col(("NGR" + std::to_string(i)).c_str(), 5));
    }
    columns_[Index(DataGrid::AsigDeProf)] = rows;

    GridColumns depart{Col("N", 4),     Col("MARCA", 5),     Col("ASIG"),  Col("NIVEL"),         Col("CURSO"),
                       Col("NHORAS", 4), Col("SESI", 10),    Col("TIPO", 4), Col("NGRUPOS", 6), Col("THORAS", 6, true),
                       Col("GRUPOS", 16), Col("PROFINDET", 5)};
    // Three columns for each of ten numbers follow the twelve fixed ones, which makes 42. The
    // columns of one number stay side by side: PR1, NGR1, GR1, then PR2.
    for (int i = 1; i <= 10; ++i) {
        depart.push_back(Col(("PR" + std::to_string(i)).c_str()));
        depart.push_back(Col(("NGR" + std::to_string(i)).c_str(), 5));
        depart.push_back(Col(("GR" + std::to_string(i)).c_str(), 12));
    }
    columns_[Index(DataGrid::AsigDepart)] = depart;
    for (int i = 0; i < kDataGridCount; ++i)
        for (GridColumn& c : columns_[static_cast<size_t>(i)])
            c.title = c.field;
}

// The result points into the grid's own list, so it must be used at once and not kept across a
// call that replaces or extends that list. An unknown field gives null, which callers have to
// test.
GridColumn* DataFrameCore::Column(DataGrid g, const std::string& field)
{
    for (GridColumn& c : columns_[Index(g)])
        if (dbf::SameName(c.field, field))
            return &c;
    return nullptr;
}

// A field the grid lacks is passed over without a message, so one title can be offered to several
// grids without first asking which of them have the column.
void DataFrameCore::SetColumnTitle(DataGrid g, const std::string& field, const std::string& title)
{
    if (GridColumn* c = Column(g, field))
        c->title = title;
}

// `asig`: the grid of TablaAsig; `estruct`: the four grids of TablaAsigEstruct.
void DataFrameCore::SetFieldVisible(bool asig, bool estruct, const std::string& field, bool visible)
{
    for (DataGrid g : {DataGrid::Asig, DataGrid::AsigProf, DataGrid::AsigGrup, DataGrid::AsigAula, DataGrid::Conex}) {
        // The main line grid follows the first switch and the other four follow the second. A grid
        // whose switch is false keeps its present state; it is not set to the opposite.
        const bool mine = g == DataGrid::Asig ? asig : estruct;
        if (!mine)
            continue;
        if (GridColumn* c = Column(g, field))
            c->visible = visible;
    }
}

void DataFrameCore::SetFieldTitle(bool asig, bool estruct, const std::string& field, const std::string& title)
{
    for (DataGrid g : {DataGrid::Asig, DataGrid::AsigProf, DataGrid::AsigGrup, DataGrid::AsigAula, DataGrid::Conex}) {
        const bool mine = g == DataGrid::Asig ? asig : estruct;
        if (mine)
            SetColumnTitle(g, field, title);
    }
}

// Writes both states, not just the hidden one, so a column comes back when its option is switched
// on again. AULA0 is not touched: it stays in view when alternative rooms are off, and only AULA1
// to AULA4 go.
void DataFrameCore::HideUnusedColumns()
{
    const bool names = m_.UsarNombresAsig != 0, flexible = m_.ConexFlex != 0, rooms = m_.AulasAlter != 0;
    SetFieldVisible(true, true, "NOMASIG", names);
    SetFieldVisible(true, true, "NCONFLEX", flexible);
    SetFieldVisible(true, true, "NIVELCON", flexible);
    for (const char* f : {"AULA1", "AULA2", "AULA3", "AULA4"})
        SetFieldVisible(true, true, f, rooms);
    Changed();
}

void DataFrameCore::ResetLineTitles()
{
    if (!IsLinesGrid(grid_))
        return;
    // This order matches no entry of kFields, so the three titles are rebuilt without a sort mark.
    // Changed() is not called on this path, unlike in the overload without arguments.
    SetLineSortTitles(grid_, std::string());
}

void DataFrameCore::SetLineSortTitles(DataGrid grid, const std::string& order)
{
    // Each row pairs the order by abbreviation with the order by number for one column. The rows
    // must stand in the same sequence as lineTitles_, which is filled as teacher, group, room,
    // because one index serves both.
    static constexpr const char* kFields[3][2] = {{"PROF", "PROFN"}, {"GRUP", "GRUPN"}, {"AULA0", "AULAN"}};
    for (size_t i = 0; i < 3; ++i) {
        GridColumn* c = Column(grid, kFields[i][0]);
        if (!c)
            continue;
        // The title is rebuilt from the plain word each time, so marks of earlier orders do not
        // pile up. With the order GRUPN and the word Grupo the result is Grupo~(num). The room
        // needs its 1 again here, because this assignment overwrites the title that carried it.
        c->title = lineTitles_[i] + (i == 2 && m_.AulasAlter ? "1" : "");
        if (order == kFields[i][0])
            c->title += "~(abr)";
        else if (order == kFields[i][1])
            c->title += "~(num)";
    }
}

void DataFrameCore::SetLineSortTitles()
{
    if (!IsLinesGrid(grid_))
        return;
    // Uses the order of the page now in view, so grid_ must already name that page's grid when
    // this is called.
    SetLineSortTitles(grid_, PageSortOrder());
    Changed();
}

// Fills texts_ and the column titles from the host's translations, then applies the option
// switches, and puts the sort marks on last because they are built from the translated words. It
// can be repeated after a change of language or options, since titles and texts are overwritten
// and not appended to.
void DataFrameCore::TranslateDataFrameTexts()
{
    Host& h = *m_.host;
    // This object lives until the method returns, so the Changed() calls in HideUnusedColumns and
    // at the end still run under it.
    ScopedFlag bulk(dm_.LoadingTables);
    // The second argument is the Spanish text handed to the host along with the message key.
    auto tr = [&h](const char* key, const char* utf8) { return h.Translate(key, utf8); };
    auto text = [this](const std::string& target, const std::string& value) { texts_[target] = value; };

    // Dialog titles.
    const std::string nomAsgList = tr("SListaNomAsig", "Lista de nombres de asignaturas");
    for (const char* d : {"wwDBLookupComboDlgNomAsg", "wwDBLookupComboDlgNomAsg1", "wwDBLookupComboDlgAsig2"})
        text(d, nomAsgList);
    const std::string groupList = tr("SListaGrup", "Lista de grupos");
    for (const char* d : {"wwDBLookupComboDlgGrupos", "wwSearchDialogGrup", "wwDBLookupComboDlgGrupos1",
                          "wwDBLookupComboDlgGrup2"})
        text(d, groupList);
    const std::string teacherList = tr("SListaProf", "Lista de profesores");
    for (const char* d : {"wwDBLookupComboDlgProfes", "wwSearchDialogProf", "wwDBLookupComboDlgProfes1",
                          "wwDBLookupComboDlgProf2", "wwDBLookupComboDlgProfes3", "wwDBLookupComboDlgProfes4"})
        text(d, teacherList);
    const std::string roomList = tr("SListaAulas", "Lista de aulas");
    for (const char* d : {"wwDBLookupComboDlgAulas00", "wwDBLookupComboDlgAulas01", "wwDBLookupComboDlgAulas02",
                          "wwDBLookupComboDlgAulas03", "wwDBLookupComboDlgAulas04", "wwSearchDialogAula",
                          "wwDBLookupComboDlgAulas1", "wwDBLookupComboDlgAulas2"})
        text(d, roomList);
    const std::string levelList = tr("SListaNivCur", "Lista de Niveles y Cursos");
    for (const char* d : {"wwDBLookupComboDlgNivCurNiv", "wwDBLookupComboDlgNivCurCur", "wwDBLookupComboDlgNivCurNiv2",
                          "wwDBLookupComboDlgNivCurCur2"})
        text(d, levelList);
    text("wwSearchDialogConex", tr("SConexiones", "Conexiones"));
    const std::string activities = tr("SListaActiv", "Lista de actividades");
    text("wwDBLookupComboDlgNomActiv", activities);
    text("wwDBLookupComboDlgNomActiv2", activities);

    // Subject names and the look-up lists.
    const DataGrid names = DataGrid::NomAsg;
    SetColumnTitle(names, "N", tr("SNum", "Nº"));
    if (GridColumn* c = Column(names, "N"))
        c->width = 4;
    const std::string abbreviation = tr("SAbrev", "Abrev");
    SetColumnTitle(names, "ABREV", abbreviation);
    // Look-up list columns have no GridColumn here. Their titles go into texts_ under table name,
    // dot and field name, and TranslatedText needs exactly that spelling.
    for (const char* t : {"TablaNomAsgList", "TablaGrupList", "TablaProfList", "TablaAulaList"})
        text(std::string(t) + ".ABREV", abbreviation);
    SetColumnTitle(names, "ABREV8", tr("SAbrevLarga", "Abrev.larga"));
    const std::string name = tr("SNombre", "Nombre");
    SetColumnTitle(names, "NOMBRE", name);
    // TablaGrupList is left out of this list, so no NOMBRE title is stored for it here.
    for (const char* t : {"TablaNomAsgList", "TablaProfList", "TablaAulaList"})
        text(std::string(t) + ".NOMBRE", name);
    SetColumnTitle(names, "POND", tr("SPond", "Pond."));
    SetColumnTitle(names, "DENIVEL", tr("SDeNivel", "de Nivel"));
    SetColumnTitle(names, "ACTIV", tr("SActiv", "Activ."));
    SetColumnTitle(names, "DECURSO", tr("SDeCurso", "de Curso"));

    // Subject-line columns, in both line tables and the named grids.
    SetFieldVisible(true, false, "ID", false);
    SetFieldVisible(false, true, "N", true);
    // Passing true twice reaches the five line grids. AsigDeProf and AsigDepart are not among
    // them, which is why titles they share are set again by separate calls.
    auto lines = [this](const char* field, const std::string& title) { SetFieldTitle(true, true, field, title); };
    const std::string number = tr("SNum", "Nº");
    lines("N", number);
    SetColumnTitle(DataGrid::AsigDeProf, "N", number);
    SetColumnTitle(DataGrid::AsigDepart, "N", number);
    lines("MARCA", tr("SMarca", "Marca"));
    const std::string subject = tr("SAsig", "Asig.");
    lines("ASIG", subject);
    SetColumnTitle(DataGrid::AsigDeProf, "ASIG", subject);
    SetColumnTitle(DataGrid::AsigDepart, "ASIG", subject);
    lines("NOMASIG", tr("SNomAsig", "Nombre de asignatura"));
    const std::string groupTitle = tr("SGrupo", "Grupo");
    lines("GRUP", groupTitle);
    const std::string teacherTitle = tr("SProf", "Prof.");
    lines("PROF", teacherTitle);
    lines("ACTIV", tr("SActiv", "Activ."));
    const std::string room = tr("SAula", "Aula");
    // A lone room column is titled Aula; with alternative rooms on it becomes Aula1, to fit the
    // numbered ones after it.
    lines("AULA0", room + (m_.AulasAlter ? "1" : ""));
    // Titles count from one while the fields count from zero, so AULA1 reads Aula2 and AULA4 reads
    // Aula5. They are set even when the columns are hidden, ready for the option to be switched
    // on.
    for (int i = 1; i <= 4; ++i)
        lines(("AULA" + std::to_string(i)).c_str(), room + std::to_string(i + 1));
    lines("NALUM", tr("SNalum", "Nº~Alum"));
    const std::string hours = tr("SNHor", "Nº~Hor");
    lines("NHORAS", hours);
    SetColumnTitle(DataGrid::AsigDepart, "NHORAS", hours);
    const std::string sessions = tr("SSesiones", "Sesiones");
    lines("SESI", sessions);
    SetColumnTitle(DataGrid::AsigDepart, "SESI", sessions);
    const std::string type = tr("STipo", "Tipo");
    lines("TIPO", type);
    SetColumnTitle(DataGrid::AsigDepart, "TIPO", type);
    lines("NCON", tr("SConex", "Conex"));
    const std::string sessions2 = tr("SSesiones", "Sesiones");
    lines("SESICON", sessions2 + "~" + tr("SConexion", "Conexión"));
    const std::string conex = tr("SConex", "Conex");
    lines("NCONFLEX", conex + "~" + tr("SFlex", "Flex"));
    // Holds only until HideUnusedColumns below, which sets NCONFLEX and NIVELCON by the ConexFlex
    // option.
    SetFieldVisible(true, true, "NCONFLEX", true);
    const std::string level = tr("SNivel", "Nivel");
    const std::string con = tr("SCon", "C");
    // With the Spanish defaults this gives Nivel~CFlex.
    lines("NIVELCON", level + "~" + con + tr("SFlex", "Flex"));
    SetFieldVisible(true, true, "NIVELCON", true);
    SetColumnTitle(DataGrid::AsigDeProf, "NIVEL", level);
    SetColumnTitle(DataGrid::AsigDepart, "NIVEL", level);
    lines("EDIFICIO", tr("SEdif", "Edif"));
    // Keeps the bare words for SetLineSortTitles, so it must come before the loop over the pages
    // near the end. The room is stored without its 1, which is added there when needed.
    lineTitles_ = {teacherTitle, groupTitle, room};

    // Subject-teacher rows and department lines.
    SetColumnTitle(DataGrid::AsigDeProf, "CURSO", tr("SCurso", "Curso"));
    SetColumnTitle(DataGrid::AsigDepart, "CURSO", tr("SCurso", "Curso"));
    SetColumnTitle(DataGrid::AsigDepart, "MARCA", tr("SActiva", "Act~iva"));
    const std::string groupCount = tr("SNumGrup", "Num~grupos");
    SetColumnTitle(DataGrid::AsigDepart, "NGRUPOS", groupCount);
    SetColumnTitle(DataGrid::AsigDepart, "GRUPOS", tr("SGruposSepComas", "Grupos~(separados por comas)"));
    SetColumnTitle(DataGrid::AsigDepart, "PROFINDET", tr("SProfIndet", "Prof~indet"));
    const std::string teacher = tr("SProf", "Prof.");
    const std::string groups = tr("SGrupos", "Grupos");
    // The department grid repeats the plain teacher word over its ten columns, while the
    // AsigDeProf grid numbers it, from Prof.1 to Prof.10.
    for (int i = 1; i <= 10; ++i) {
        const std::string k = std::to_string(i);
        SetColumnTitle(DataGrid::AsigDepart, "PR" + k, teacher);
        SetColumnTitle(DataGrid::AsigDepart, "GR" + k, groups);
        SetColumnTitle(DataGrid::AsigDepart, "NGR" + k, groupCount);
        SetColumnTitle(DataGrid::AsigDeProf, "PR" + k, teacher + k);
        SetColumnTitle(DataGrid::AsigDeProf, "NGR" + k, groupCount);
    }
    text("DBGridProfesDepart.NOMBRE", tr("SProfe", "Profesor"));

    // The option switches.
    pageVisible_[Index(DataPage::PGA)] = m_.PrGrAs != 0 && (onlyPage_ < 0 || onlyPage_ == static_cast<int>(DataPage::PGA));
    pageVisible_[Index(DataPage::AsigProf)] =
        m_.ProfIndet != 0 && (onlyPage_ < 0 || onlyPage_ == static_cast<int>(DataPage::AsigProf));
    // Follows the option alone, so it can be true while the AsigProf page is held back by
    // onlyPage_.
    flags_.teacherSummaryVisible = m_.ProfIndet != 0;
    HideUnusedColumns();
    flags_.noNewRecords = m_.NoNuevosNomasgProfGrupAula != 0;
    if (flags_.noNewRecords)
        commands_.DisableAll();

    // The texts of the search, filter and navigator dialogs.
    const std::pair<const char*, std::pair<const char*, const char*>> intl[] = {
        {"SearchDialog.SearchByLabel", {"SwwBuscarPor", "Buscar &por"}},
        {"SearchDialog.SearchCharLabel", {"SwwBuscarCar", "&Buscar caracteres"}},
        {"FilterDialog.FieldsLabel", {"SwwBuscarCar", "&Buscar caracteres"}},
        {"FilterDialog.AllFieldsLabel", {"SwwTodos", "&Todos"}},
        {"FilterDialog.SearchedFieldsLabel", {"SwwBuscados", "&Buscados"}},
        {"FilterDialog.FieldOrderLabel", {"SwwOrdenCampos", "Orden de los campos"}},
        {"FilterDialog.AlphabeticLabel", {"SwwAlfebetico", "&Alfabético"}},
        {"FilterDialog.LogicalLabel", {"SwwLogico", "&Lógico"}},
        {"FilterDialog.FieldValueLabel", {"SwwValorCampo", "&Valor del campo"}},
        {"FilterDialog.SummarySearchLabel|SearchTypeLabel", {"SwwTipoBusqueda", "Tipo de Búsqueda"}},
        {"FilterDialog.MatchExactLabel", {"SwwCoincExacta", "coincidencia &Exacta"}},
        {"FilterDialog.MatchStartLabel", {"SwwParcialComienzo", "&Parcial al comienzo"}},
        {"FilterDialog.MatchAnyLabel", {"SwwParcial", "Parcial &cualquier lugar"}},
        {"FilterDialog.CaseSensitiveLabel", {"SwwSensiMayusc", "Sensible mayúsculas"}},
        {"FilterDialog.ByValueLabel", {"SwwPorValor", "por &Valor"}},
        {"FilterDialog.ByRangeLabel", {"SwwPorRango", "por &Rango"}},
        {"FilterDialog.StartingRangeLabel", {"SwwComienzoInterv", "&Comienzo del intervalo"}},
        {"FilterDialog.EndingRangeLabel", {"SwwFinalInterv", "&Final del intervalo"}},
        {"FilterDialog.BtnViewSummary", {"SwwVerResumen", "Ver resumen"}},
        {"FilterDialog.BtnViewSummaryHint", {"SwwVerResumen", "Ver resumen"}},
        {"FilterDialog.BtnNewSearch", {"SwwOtraBusqueda", "Otra búsqueda"}},
        {"FilterDialog.BtnNewSearchHint", {"SwwOtraBusqueda", "Otra búsqueda"}},
        {"FilterDialog.BtnClearFilterValue", {"SwwLimpiar", "Limpiar"}},
        {"FilterDialog.BtnClearFilterValueHint", {"SwwLimpiar", "Limpiar"}},
        {"FilterDialog.BtnClearMax|BtnClearMin", {"SwwVaciar", "Vaciar"}},
        {"Navigator.ConfirmDeleteMessage", {"SwwBorrarRegistro", "¿Borrar registro actual?"}},
        {"UserMessages.FilterDlgNoCriteria", {"SwwNoCriterio", "No ha seleccionado ningún criterio de búsqueda"}},
        {"UserMessages.LocateNoMatches", {"SwwNoCoinciden", "No se han encontrado coincidencias"}},
        {"UserMessages.LocateNoMoreMatches", {"SwwNoMasCoinciden", "No se han encontrado más coincidencias"}},
    };
    // A property may name two controls that share one text, parted by a bar. The first half
    // carries its dialog prefix and the second does not, so FilterDialog.BtnClearMax|BtnClearMin
    // is stored as FilterDialog.BtnClearMax and FilterDialog.BtnClearMin. Only the first bar is
    // split, and the added prefix suits FilterDialog entries alone.
    for (const auto& [property, lookup] : intl) {
        const std::string value = tr(lookup.first, lookup.second);
        std::string p = property;
        if (const size_t bar = p.find('|'); bar != std::string::npos) {
            text(p.substr(0, bar), value);
            text("FilterDialog." + p.substr(bar + 1), value);
        } else {
            text(p, value);
        }
    }
    // The total hours of a department line.
    SetColumnTitle(DataGrid::AsigDepart, "THORAS", tr("STotHoras", "Total~horas"));
    // The abbreviation columns show the order of their own page.
    for (const DataPageInfo& p : DataPages())
        if (IsLinesGrid(p.grid))
            SetLineSortTitles(p.grid, SortOrder(p.sortSlot));
    // HideUnusedColumns has already called Changed(), but before the dialog texts and the sort
    // marks were set, so a second call is needed.
    Changed();
}

const std::string& DataFrameCore::TranslatedText(std::string_view target) const
{
    // Static, because the method returns a reference and an unknown target needs a string that
    // outlives the call. A found target refers to the stored text itself, which the next
    // translation rewrites.
    static const std::string none;
    const auto it = texts_.find(std::string(target));
    return it == texts_.end() ? none : it->second;
}

// Returns the character to enter, which may differ from the key typed, or 0 to drop it. Field
// names are compared exactly, so another spelling or case falls through to the end, where any key
// passes.
char FilterLineKey(std::string_view field, char key)
{
    // 0xBD is the one-half sign in Latin-1 and Windows-1252. The cast is needed because the value
    // does not fit a signed char.
    constexpr char kHalf = static_cast<char>(0xBD);
    // Backspace is let through before the field rules, or typing errors in the numeric fields
    // could not be deleted.
    if (key == '\b')
        return key;
    const bool digit = key >= '0' && key <= '9';
    if (field == "NALUM" || field == "NCON" || field == "NCONFLEX")
        return digit ? key : 0;
    if (field == "NHORAS" || field == "SESI" || field == "SESICON") {
        // The double quote is the key for a half: typing 2 and then a quote in NHORAS enters 2½.
        if (key == '"')
            return kHalf;
        if (digit)
            return key;
        // The three fields widen step by step: NHORAS takes digits and halves, SESI also the
        // point, SESICON also parentheses. A point is therefore dropped in NHORAS and kept in
        // SESI.
        if (field != "NHORAS" && key == '.')
            return key;
        if (field == "SESICON" && (key == '(' || key == ')'))
            return key;
        return 0;
    }
    return key;
}

} // namespace zw
