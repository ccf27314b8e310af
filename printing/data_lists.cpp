/*
 * Turns a working table into a plain printed list. DataListOf picks the list from where the print
 * command was given, DataListColumns filters and titles the table's fields, and DataListLayout
 * sets the resulting columns side by side in pixels. LeaveOutColumnsPastBand then edits that
 * layout in place and hands back the dropped titles, which LeftOutColumnsNote joins into one
 * sentence. Much of what differs between the lists comes from one constant table searched by kind,
 * and no state is carried from one call to the next.
 */
#include "printing/data_lists.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "model/host.h"
#include "platform/dbf/dbf_types.h"
#include "printing/print_dispatch.h"
#include "printing/weekly_report.h"

namespace zw {

namespace {

struct KindInfo {
    DataListKind kind;
    std::string_view table;
    const char* titleKey;
    const char* titleDefault;
    std::initializer_list<std::string_view> leftOut;
};

// In the order the lists are chosen.
const std::array<KindInfo, 8>& Kinds()
{
    // Rows are found by their kind, not by position. The table has to be static: each leftOut only
    // refers to an array that lives as long as the table, and callers hold references to the rows.
    static const std::array<KindInfo, 8> kinds = {{
        {DataListKind::Incidences, "", "SListaInciden", "Lista de incidencias", {"NASIG"}},
        {DataListKind::Errors, "TablaErrores", "SListaErrores", "Errores", {}},
        {DataListKind::SubjectNames, "TablaNomAsg", "SListaNomAsig", "Lista de nombres de asignaturas",
         {"COLORFUENT", "COLORFONDO", "ESTILOFOND", "ID", "N2"}},
        {DataListKind::SubjectLines, "TablaAsig", "SListaAsig", "Lista de asignaturas",
         {"PREF", "ID", "N2", "PROFN", "GRUPN", "AULAN", "CUAD1", "CUAD2"}},
        {DataListKind::Teachers, "TablaProf", "SListaProf", "Lista de profesores", {"ID", "N", "CUAD1", "CUAD2", "PREF"}},
        {DataListKind::Groups, "TablaGrup", "SListaGrup", "Lista de grupos", {"ID", "N", "CUAD1", "CUAD2", "PREF"}},
        {DataListKind::Rooms, "TablaAula", "SListaAulas", "Lista de aulas", {"ID", "N", "CUAD1", "CUAD2", "PREF"}},
        {DataListKind::TeacherSubjects, "TablaAsigProf", "SListaAsigProf", "Lista de asignaturas de profesores", {}},
    }};
    return kinds;
}

// A value that matches no row gets the incidences row, so callers need no check.
const KindInfo& InfoOf(DataListKind kind)
{
    for (const KindInfo& k : Kinds())
        if (k.kind == kind)
            return k;
    return Kinds()[0];
}

bool ResourceList(DataListKind kind)
{
    return kind == DataListKind::Teachers || kind == DataListKind::Groups || kind == DataListKind::Rooms;
}

// The room fields depend on the caller's setting: with alternativeRooms false the subject lines
// lose AULA1 to AULA4 but keep AULA0, which FixedTitle numbers as room 1.
bool LeftOut(DataListKind kind, std::string_view field, bool alternativeRooms)
{
    for (std::string_view name : InfoOf(kind).leftOut)
        if (dbf::SameName(name, field))
            return true;
    if (kind == DataListKind::SubjectLines && !alternativeRooms) {
        for (std::string_view room : {"AULA1", "AULA2", "AULA3", "AULA4"})
            if (dbf::SameName(room, field))
                return true;
    }
    return false;
}

// The title a field prints under whatever its label, or nothing.
std::optional<std::string> FixedTitle(std::string_view field, Host& host)
{
    struct Title {
        std::string_view field;
        const char* key;
        const char* utf8;
        const char* key2 = nullptr;
        const char* utf82 = nullptr;
    };
    static const Title kTitles[] = {
        {"N", "SNum", "Nº"},
        {"ABREV", "SAbrev", "Abrev"},
        {"ABREV8", "SAbrevLarga", "Abrev.2"},
        {"NOMBRE", "SNombre", "Nombre"},
        {"POND", "SPond", "Pond."},
        {"ASIG", "SAsig", "Asig."},
        {"GRUP", "SGrupo", "Grupo"},
        {"PROF", "SProf", "Prof."},
        {"ACTIV", "SActiv", "Activ"},
        {"NALUM", "SAlum", "Alum"},
        {"NHORAS", "SHoras", "Horas"},
        {"SESI", "SSesiones", "Sesiones"},
        {"TIPO", "STipo", "Tipo"},
        {"NCON", "SConex", "Conex"},
        {"SESICON", "SSesiones", "Sesiones", "SCon", "Con"},
        {"NCONFLEX", "SConex", "Conex", "SFlex", "Flex"},
        {"NIVEL", "SNivel", "Nivel"},
        {"EDIFICIO", "SEdif", "Edif"},
        {"CURSO", "SCurso", "Curso"},
    };
    for (const Title& t : kTitles) {
        if (!dbf::SameName(t.field, field))
            continue;
        std::string title = host.Translate(t.key, t.utf8);
        if (t.key2)
            title += "~" + host.Translate(t.key2, t.utf82);   // two words, two lines
        return title;
    }
    // Fields count rooms from 0 and titles from 1, so AULA0 ends in "1" and AULA4 in "5".
    for (int i = 0; i < 5; ++i) {
        if (dbf::SameName(field, "AULA" + std::to_string(i)))
            return host.Translate("SAula", "Aula") + std::to_string(i + 1);
    }
    return std::nullopt;
}

} // namespace

// The order of the tests settles overlaps: an active incidences window wins in every frame, while
// the errors focus counts only in the Data frame and there beats the page. Page names are compared
// exactly, unlike field names, which go through dbf::SameName.
std::optional<DataListKind> DataListOf(const PrintPlace& p)
{
    if (p.incidencesActive)
        return DataListKind::Incidences;
    if (p.frame != WorkingFrame::Data)
        return std::nullopt;
    if (p.errorsGridFocused)
        return DataListKind::Errors;
    static const std::pair<std::string_view, DataListKind> kPages[] = {
        {"TabNomAsg", DataListKind::SubjectNames}, {"TabAsig", DataListKind::SubjectLines},
        {"TabProfes", DataListKind::Teachers},     {"TabGrupos", DataListKind::Groups},
        {"TabAulas", DataListKind::Rooms},         {"TabAsigProf", DataListKind::TeacherSubjects},
    };
    for (const auto& [page, kind] : kPages)
        if (p.dataPage == page)
            return kind;
    return std::nullopt;
}

std::string_view DataListTable(DataListKind kind)
{
    return InfoOf(kind).table;
}

std::string DataListTitle(DataListKind kind, Host& host)
{
    const KindInfo& k = InfoOf(kind);
    return host.Translate(k.titleKey, k.titleDefault);
}

std::vector<ColumnListLine> ErrorsColumnList()
{
    return {{"TEXTO", 150, "."}};
}

std::vector<ColumnListLine> IncidencesColumnList()
{
    return {{"TEXTO", 200, "Advertencias"}};
}

// These widths are not the last word. For the same three lists DataListColumns turns ABREV into 12
// and NIVEL into 7, and it drops PREF, which therefore gets no printed column although it is
// listed here.
std::vector<ColumnListLine> DataListColumnList(DataListKind kind)
{
    switch (kind) {
    case DataListKind::Teachers:
        return {{"ABREV", 4, "Abrev."}, {"NOMBRE", 40, "Nombre"}, {"MAXHDIA", 10, "MaxHDia"},
                {"MINHDIA", 10, "MinHDia"}, {"PREF", 80, "Preferencias"}};
    case DataListKind::Groups:
        return {{"ABREV", 4, "Abrev"},    {"TURNO", 4, "Turno"},     {"NIVEL", 5, "Nivel"},
                {"CURSO", 4, "Curso"},    {"GRUPO", 4, "Grupo"},     {"MAXALUM", 10, "MaxAlum"},
                {"PREF", 80, "Preferencias"}};
    case DataListKind::Rooms:
        return {{"ABREV", 4, "Abrev."}, {"NOMBRE", 40, "Nombre"}, {"MAXALUM", 10, "MaxAlum"},
                {"PREF", 80, "Preferencias"}};
    default: return {};
    }
}

std::vector<DataListColumn> DataListColumns(DataListKind kind, const std::vector<ListField>& fields,
                                            bool alternativeRooms, Host& host)
{
    std::vector<DataListColumn> columns;
    for (const ListField& f : fields) {
        if (LeftOut(kind, f.name, alternativeRooms))
            continue;
        DataListColumn c;
        c.field = f.name;
        c.width = f.width;
        if (ResourceList(kind)) {
            if (dbf::SameName(f.name, "ABREV"))
                c.width = 12;
            else if (dbf::SameName(f.name, "NIVEL"))
                c.width = 7;
        }
        // Comes after the overrides so that it holds for each column: a width of 0 or 1 becomes 3.
        c.width = std::max(c.width, 3);
        c.title = FixedTitle(f.name, host).value_or(f.label);
        columns.push_back(std::move(c));
    }
    return columns;
}

// Walks the columns from left to right, with x as the running left edge. With an "O" 10 wide and a
// blank 4 wide, a 12-character column gets 12 * 8 = 96 pixels and leaves 92 for its title; if the
// title still needs 110, the column grows to 114 and the next one starts at 119 instead of 101.
ListLayout DataListLayout(DataListKind kind, const std::vector<DataListColumn>& columns, const FontRecord& font,
                      TextMeasure& measure, Host& host)
{
    ListLayout layout;
    layout.title = DataListTitle(kind, host);
    layout.font = font;
    layout.headerHeight = 99;
    layout.detailHeight = 20;
    const double h = measure.Height(font);
    const double w = std::max(1.0, measure.Width(font, "O") - 2);
    // A title ends a blank before the next one, or the two read as one word.
    const double gap = measure.Width(font, " ");
    double x = 5;
    for (const DataListColumn& c : columns) {
        // The title reads whole: on two lines where it has a "~" or is wider
        // than the column less that blank, and the column widens to it when
        // even that is not enough.
        double needed = 0;
        const double room = c.width * w - gap;
        std::string title = TwoLineHeading(measure, font, c.title, room, needed, HeadingBreak::BetweenWords);
        const double width = needed > room ? std::ceil(needed + gap) : c.width * w;
        const double lines = title.find('\n') != std::string::npos ? 2 : 1;
        ListColumn col;
        col.field = c.field;
        col.title.left = x;
        // Titles sit at the bottom of the band: with h at 15, one line starts at 82 and two at 67,
        // and both end at 97.
        col.title.top = layout.headerHeight - lines * h - 2;
        col.title.width = width;
        col.title.height = lines * h;
        col.title.text = std::move(title);
        col.title.font = font;
        // The data cell starts as a copy so that it shares the title's left edge, width and font;
        // only what differs is then replaced.
        col.data = col.title;
        col.data.top = 2;
        col.data.height = h;
        col.data.text.clear();
        layout.columns.push_back(std::move(col));
        x = static_cast<int>(x + width);
    }
    return layout;
}

// Tests each column by its own right edge and does not move the ones that stay, so they keep the
// positions the layout gave them.
std::vector<std::string> LeaveOutColumnsPastBand(ListLayout& layout, double bandWidth)
{
    std::vector<std::string> left;
    std::vector<ListColumn> kept;
    for (ListColumn& c : layout.columns) {
        // The first column stays whatever its width (a text wider than the
        // sheet prints what the sheet holds of it).
        const double right = std::max(c.title.left + c.title.width, c.data.left + c.data.width);
        // The tiny allowance stops a rounding error from dropping a column that ends exactly at
        // the band's edge.
        if (right <= bandWidth + 1e-6 || kept.empty()) {
            kept.push_back(std::move(c));
            continue;
        }
        std::string title = c.title.text;
        // A title broken on two lines has to read as one line in the note.
        for (size_t at; (at = title.find("\r\n")) != std::string::npos;)
            title.replace(at, 2, " ");
        left.push_back(title.empty() ? c.field : title);
    }
    layout.columns = std::move(kept);
    return left;
}

std::string LeftOutColumnsNote(const std::vector<std::string>& titles, Host& host)
{
    if (titles.empty())
        return {};
    std::string note = host.Translate("SColumnasSinSitio", "Columnas que no caben en la hoja:");
    for (size_t i = 0; i < titles.size(); ++i)
        note += (i ? ", " : " ") + titles[i];
    return note;
}

} // namespace zw
