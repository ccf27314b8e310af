/*
 * Finds which report list a tab or report name stands for and builds the column layout of that
 * list. The lookups scan two constant tables. SessionListLayout places a fixed set of columns and
 * shifts them only to make room for the last one, while ResourceListLayout derives its columns
 * from the fields it is given, in the order and with the label form that ResourceListFields
 * produces. Both return plain ListLayout data in pixels and keep no state between calls.
 */
#include "printing/solution_lists.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/host.h"
#include "model/text.h"
#include "printing/weekly_report.h"

namespace zw {

namespace {

// Both lookups compare whole names and take the first match, so report names and pages must stay
// unique; the order of the rows carries no meaning.
constexpr SessionListInfo kSessionLists[] = {
    {"sincolocar", "TabSinColocar", "TablaSinColocar", "SSesSinColoc", "Sesiones sin colocar"},
    {"colocadas", "TabColocadas", "TablaColocadas", "SSesColocadas", "Sesiones colocadas"},
    {"libres", "TabLibres", "TablaReasig", "SSesReasig", "Sesiones reasignadas"},
    {"marcadas", "TabMarcadas", "TablaMarcadas", "SSesMarcadas", "Sesiones marcadas"},
    {"fijas", "TabFijas", "TablaFijas", "SSesFijadas", "Sesiones fijadas"},
    {"nopref", "TabNoPrefer", "TablaNoPref", "SSesNoPref", "Sesiones que no cumplen preferencias"},
    {"noprohib", "TabNoProhib", "TablaNoProhib", "SSesNoProhib", "Sesiones que no cumplen prohibiciones"},
    {"noalter", "TabNoAlter", "TablaNoAlter", "SSesNoAlter", "Sesiones que no cumplen alternancia"},
};

// The first row doubles as the answer of ResourceListInfoOf for a kind it does not find.
constexpr ResourceListInfo kResourceLists[] = {
    {ResourceListKind::TeacherReport, "TabInfHorProf", "infoprof", "TablaInfoProf", "SInfoProf",
     "Informe de horarios de profesores"},
    {ResourceListKind::TeacherAvailability, "TabProfDisp", "profdisp", "TablaProfDisp", "SProfDisp",
     "Disponibilidad de horas de profesores"},
    {ResourceListKind::RoomAvailability, "TabAulasDisp", "aulasdisp", "TablaAulasDisp", "SAulasDisp",
     "Disponibilidad de horas de aulas"},
};

// A letter's place is its day number, counted from 0. ResourceListFields builds names and labels
// from it and ResourceListLayout searches it to get the day back, so the letters must differ and
// there must be one for each of the MaxDays days.
constexpr char kDayLetters[] = "LMXJVSD";

} // namespace

// ---- Session state lists ------------------------------------------------------------------

std::optional<SessionListInfo> SessionListOf(std::string_view reportName)
{
    for (const SessionListInfo& l : kSessionLists)
        if (l.reportName == reportName)
            return l;
    return std::nullopt;
}

// The outer page wins when it shows a list of its own: with "TabColocadas" outside, the answer is
// "colocadas" whatever the inner page is.
std::string_view SessionListPage(std::string_view outerPage, std::string_view innerPage)
{
    // The two lists of the outer pages, else the inner page's list.
    const std::string_view page =
        outerPage == "TabSinColocar" || outerPage == "TabColocadas" ? outerPage : innerPage;
    for (const SessionListInfo& l : kSessionLists)
        if (l.page == page)
            return l.reportName;
    return {};
}

// First works out how much each reassigned column must give up, then walks the columns from left
// to right with a running shift, so that a column keeps its designed place less what the columns
// before it gave up.
ListLayout SessionListLayout(const SessionListInfo& list, const FontRecord& font, Host& host, double bandWidth,
                             double dayHourWidth)
{
    struct Column {
        std::string_view field;
        double titleLeft, titleTop;
        // A width above 0 also makes the title wrap inside the box; with 0 the title's width comes
        // from where the next title starts.
        double boxWidth, boxHeight;       // 0: one line
        double dataLeft, dataWidth;
        bool reassigned;                  // gives up room to the day and period
    };
    // The tops are set against the 114-pixel header: one-line titles start at 94, and the wrapped
    // boxes end at 80 + 31 = 111 or 78 + 35 = 113. Titles and SessionListFields follow this same
    // order.
    static constexpr Column kColumns[] = {
        {"NUM", 0, 94, 0, 0, 2, 41, false},         {"ASIG", 44, 94, 0, 0, 43, 55, false},
        {"PROF", 97, 94, 0, 0, 97, 55, false},      {"PROFR", 153, 80, 51, 31, 152, 55, true},
        {"GRUP", 207, 94, 0, 0, 207, 55, false},    {"GRUPR", 262, 80, 51, 31, 262, 55, true},
        {"AULA", 317, 94, 0, 0, 317, 55, false},    {"AULAR", 372, 78, 50, 35, 372, 55, true},
        {"SESION", 427, 94, 0, 0, 426, 41, false},  {"TIPO", 475, 94, 0, 0, 474, 41, false},
        {"CON", 523, 94, 0, 0, 522, 41, false},     {"CONFLEX", 571, 94, 0, 0, 573, 41, false},
        {"NIVELCON", 619, 94, 0, 0, 618, 28, false}, {"DIAHORA", 657, 94, 0, 0, 654, 71, false},
    };
    const std::string teacher = host.Translate("SProf", "Prof."), group = host.Translate("SGrup", "Grup."),
                      room = host.Translate("SAula", "Aula"), reassigned = host.Translate("SReasig", "Reasig");
    // Paired with kColumns by position, so a column added or moved there needs the same change
    // here.
    const std::string titles[] = {
        host.Translate("SNum", "Nº"),
        host.Translate("SAsig", "Asig."),
        teacher,
        teacher + " " + reassigned,
        group,
        group + " " + reassigned,
        room,
        room + " " + reassigned,
        host.Translate("SSesiones", "Sesiones"),
        host.Translate("STipo", "Tipo"),
        host.Translate("SConexion", "Conexión"),
        host.Translate("SCon", "Con") + host.Translate("SFlex", "Flex"),
        host.Translate("SNivel", "Nivel"),
        host.Translate("SDia", "Día") + " (" + host.Translate("SHora", "Hora") + ")",
    };
    constexpr size_t n = std::size(kColumns);
    const Column& last = kColumns[n - 1];

    // The day and period: as wide as its longest text, within the band. The
    // room it lacks comes from the three reassigned columns, which mostly
    // stand empty, each kept wide enough for an abbreviation.
    constexpr double kNarrowestReassigned = 35;
    // The 4 pixels keep the text clear of the column's edge; the designed 71 is the least width.
    const double wanted = std::max(last.dataWidth, std::ceil(dayHourWidth) + 4);
    // With the default band of 718 and no measured width, 654 + 71 = 725 already passes the band
    // by 7, so each reassigned column gives up 3 pixels.
    const double lacking = std::max(0.0, last.dataLeft + wanted - bandWidth);
    // Split evenly over the three columns and rounded up. A day text 81 pixels wide wants 85,
    // lacks 654 + 85 - 718 = 21 and cuts 7 from each. The cap of 20 leaves a column 35 wide, so at
    // most 60 pixels can be gained.
    const double cut = std::min(std::ceil(lacking / 3), 55 - kNarrowestReassigned);

    ListLayout layout;
    layout.title = host.Translate(list.titleKey, list.titleDefault);
    layout.font = font;
    layout.headerHeight = 114;
    layout.detailHeight = 20;
    const FontRecord data = SessionListDataFont();
    double shift = 0;                     // what the columns so far gave up
    for (size_t i = 0; i < n; ++i) {
        const Column& c = kColumns[i];
        const double narrower = c.reassigned ? cut : 0;
        ListColumn col;
        col.field = std::string(c.field);
        col.title.text = titles[i];
        col.title.font = font;
        col.title.left = c.titleLeft - shift;
        col.title.top = c.titleTop;
        col.data.font = data;
        col.data.left = c.dataLeft - shift;
        col.data.top = 3;                 // clear of the heading's line
        // The last column takes what it wants as far as the band reaches from its shifted place,
        // but never less than its designed width. In the example above it starts at 633 and gets
        // the full 85.
        col.data.width = i + 1 < n ? c.dataWidth - narrower
                                   : std::max(c.dataWidth, std::min(wanted, bandWidth - col.data.left));
        col.data.height = 17;
        if (c.boxWidth > 0) {
            col.title.width = c.boxWidth - narrower;
            col.title.height = c.boxHeight;
            col.title.wrap = true;
        } else {
            // Up to the next title, the last as wide as its data text.
            const double next = i + 1 < n ? kColumns[i + 1].titleLeft - shift : col.data.left + col.data.width;
            // The same shift applies to both titles because a one-line column gives up nothing
            // itself. The first title gets 44 - 0 - 2 = 42 pixels.
            col.title.width = std::max(10.0, next - col.title.left - 2);
            col.title.height = layout.headerHeight - c.titleTop - 2;
        }
        // Added only after the column is placed: a narrowed column keeps its left edge and loses
        // width on the right, and only those after it move.
        shift += narrower;
        layout.columns.push_back(std::move(col));
    }
    return layout;
}

std::vector<std::string> SessionListFields()
{
    return {"NUM", "ASIG", "PROF", "PROFR", "GRUP", "GRUPR", "AULA", "AULAR", "SESION", "TIPO", "CON",
            "CONFLEX", "NIVELCON", "DIAHORA"};
}

// The width passed to SessionListLayout as dayHourWidth has to be measured in this font, since the
// data texts print in it.
FontRecord SessionListDataFont()
{
    return MakeFont("Arial", 7);
}

// ---- Teachers' report and availability ---------------------------------------------------

std::optional<ResourceListInfo> ResourceListOf(std::string_view innerPage)
{
    for (const ResourceListInfo& l : kResourceLists)
        if (l.page == innerPage)
            return l;
    return std::nullopt;
}

const ResourceListInfo& ResourceListInfoOf(ResourceListKind kind)
{
    for (const ResourceListInfo& l : kResourceLists)
        if (l.kind == kind)
            return l;
    // A reference has to refer to something, so an unmatched kind gets the first list.
    return kResourceLists[0];
}

// The number in each field is its display width in characters, and a "~" in a label marks where
// its title may break. The teachers' report returns before the day-and-period fields are added.
std::vector<ListField> ResourceListFields(ResourceListKind kind)
{
    std::vector<ListField> fields;
    switch (kind) {
    case ResourceListKind::TeacherReport:
        fields = {{"NUM", "Num", 5},         {"PROF", "Prof", 14},         {"NOMPROF", "Nombre", 50},
                  {"PUESTAS", "Puestas", 8}, {"SINPONER", "Sin~Poner", 9}, {"HUECOS", "Huecos", 8},
                  {"PERMANEN", "Permanencia", 13}, {"HDISPEXT", "Horas~Disponibles", 10}, {"MAXMIN", "Max/Min", 14}};
        return fields;
    case ResourceListKind::TeacherAvailability:
        fields = {{"NUM", "Num", 4}, {"PROF", "Prof", 14}, {"NOMPROF", "Nombre", 50}};
        break;
    case ResourceListKind::RoomAvailability:
        fields = {{"NUM", "N\xBA", 4}, {"AULA", "Aula", 14}, {"NOMAULA", "Nombre", 30}};
        break;
    }
    // Covers the largest possible week, whatever the timetable uses; ResourceListLayout leaves out
    // the days and periods beyond the model's.
    for (int d = 0; d < MaxDays; ++d) {
        for (int p = 1; p <= MaxPeriods; ++p) {
            const std::string letter(1, kDayLetters[d]), period = std::to_string(p);
            // The name is "L1" and the label "L~1" for the first day's first period.
            // ResourceListLayout reads the label back by position: letter at 0, period from 2.
            fields.push_back({letter + period, letter + "~" + period, 2});
        }
    }
    return fields;
}

// Works in passes over the fields: which day-and-period fields are shown, how wide the other
// titles need their columns, how far apart the day columns stand, and last the columns themselves.
// The order matters, since each width decides the room left for the next step.
ListLayout ResourceListLayout(ResourceListKind kind, const std::vector<ListField>& fields, const Model& m,
                          const FontRecord& screenFont, TextMeasure& measure, Host& host, double bandWidth)
{
    const bool availability = kind != ResourceListKind::TeacherReport;
    const ResourceListInfo& info = ResourceListInfoOf(kind);
    ListLayout layout;
    layout.title = host.Translate(info.titleKey, info.titleDefault);
    layout.font = screenFont;
    if (availability)
        layout.font = MakeFont("Arial", 8);
    layout.headerHeight = 100;
    layout.detailHeight = 20;
    layout.lineUnderDetail = availability;
    const bool anyWidth = bandWidth <= 0;

    // Measured in the screen font even where the list prints in Arial 8, so row height and column
    // widths follow the screen font.
    const double h = measure.Height(screenFont);
    const double w = std::max(1.0, measure.Width(screenFont, "O"));
    FontRecord dayData = layout.font;
    dayData.size = 6;
    // Held to at least 1 because the pitch below divides by the number of periods.
    const int days = std::clamp(m.Days, 1, MaxDays), periods = std::clamp(m.Periods, 1, MaxPeriods);

    // The day-and-period fields of the days and periods in use; the day of
    // each (its letter's place) and its period's text.
    struct DayField {
        bool shown = false;
        int day = -1;
        std::string period;
    };
    // Parallel to `fields`; the first three entries keep their defaults, as those are the number,
    // abbreviation and name.
    std::vector<DayField> dayFields(fields.size());
    size_t dayColumns = 0;
    for (size_t i = 0; availability && i < fields.size(); ++i) {
        if (i < 3)
            continue;
        const std::string_view label = fields[i].label;
        // An empty label searches for '?', which is no day letter, so its field is not shown.
        const size_t day = std::string_view(kDayLetters).find(label.empty() ? '?' : label[0]);
        DayField& f = dayFields[i];
        f.period = std::string(label.size() > 2 ? label.substr(2, 2) : std::string_view());
        // Text that is no number gives 0, which the range test below rejects.
        const int period = std::atoi(f.period.c_str());
        f.shown = day != std::string_view::npos && static_cast<int>(day) < days && period >= 1 && period <= periods;
        f.day = static_cast<int>(day);
        dayColumns += f.shown ? 1 : 0;
    }

    // The titles of the other fields in the report's font: the display
    // label on one line, or, when that is wider than its column, on two
    // lines where its "~" breaks it, the column widened to the wider line
    // where the page has room; else on one line, fitted to its column.
    struct Title {
        std::string text;
        double width = 0;                 // the column's
        double data = 0;                  // its data text's
        bool twoLines = false;
    };
    std::vector<Title> titles(fields.size());
    double natural = 5, wider = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (availability && i >= 3)
            continue;
        const ListField& f = fields[i];
        // A name field of 50 characters is held to 20 by the cap below; with an "O" 7 pixels wide
        // its column is 140.
        int c = f.width;
        if (kind == ResourceListKind::TeacherReport && i >= 3)
            c = 8;
        c = std::min(c, 20);
        Title& t = titles[i];
        t.width = t.data = c * w;
        t.text = JoinedLabel(f.label);
        // Cut to whole pixels as the columns' left edges are when they are placed, so the sum
        // matches the real positions.
        natural += static_cast<int>(t.width);
        if (f.label.find('~') != std::string::npos && measure.Width(layout.font, t.text) > t.width) {
            double needed = 0;
            const std::string broken = TwoLineHeading(measure, layout.font, f.label, t.width, needed);
            t.text = broken;
            t.twoLines = true;
            // Only the growth is summed: a line of 60.3 in a column of 56 needs 61 + 2 - 56 = 7
            // more.
            wider += std::max(0.0, std::ceil(needed) + 2 - t.width);
        }
    }
    // One decision for all titles: either every column that needs it is widened or none is. The
    // day columns count at their least, 8 pixels each.
    const bool widen = anyWidth || natural + wider + static_cast<double>(dayColumns) * 8 <= bandWidth;
    for (size_t i = 0; i < fields.size(); ++i) {
        Title& t = titles[i];
        if (!t.twoLines)
            continue;
        const size_t brk = t.text.find("\r\n");
        const double needed = std::max(measure.Width(layout.font, t.text.substr(0, brk)),
                                       measure.Width(layout.font, t.text.substr(brk + 2)));
        // Both lines fit the column as it is, so the title stays broken without widening.
        if (needed <= t.width)
            continue;
        if (widen) {
            // Only the title's column grows; the data text keeps the width set in `data`.
            t.width = std::ceil(needed) + 2;
        } else {
            t.text = JoinedLabel(fields[i].label);
            t.twoLines = false;
        }
    }

    // The day-and-period headings as large as the marks under them, 8
    // pixels apart, or wider apart where the page has room and the period
    // numbers or a day's name need it; on a page without that room, as far
    // apart as it allows, the headings smaller where they must be (never
    // below 4 points).
    FontRecord heading = dayData;
    double pitch = 8;
    if (dayColumns > 0) {
        double number = 0, dayName = 0;
        for (int p = 1; p <= periods; ++p)
            number = std::max(number, measure.Width(heading, std::to_string(p)));
        for (int d = 0; d < days; ++d)
            dayName = std::max(dayName, measure.Width(heading, TextOf(m.DayNames[d])));
        // The day's name is spread over its periods: with 6 periods a name 56 wide asks for (56 +
        // 4) / 6 = 10 a column, and a number 9.2 wide asks for 10 + 2 = 12, so 12 is wanted.
        const double wanted = std::max({8.0, std::ceil(number) + 2, std::ceil((dayName + 4) / periods)});
        double start = 5;
        for (size_t i = 0; i < 3 && i < titles.size(); ++i)
            start += static_cast<int>(titles[i].width);
        // Where the week does not fit beside the names 8 pixels a column,
        // its days go on onto further column pages: as many whole days a
        // page as fit with their numbers as large as the marks, spread over
        // it.
        double perPage = static_cast<double>(dayColumns);
        if (!anyWidth && perPage * 8 > bandWidth - start) {
            const double need = std::max(8.0, std::ceil(number) + 1);
            // With 418 pixels beside the names, 12 periods and numbers 8.4 wide, a column needs
            // 10, a day 120, and 3 whole days fit: 36 columns, which are then given floor(418 /
            // 36) = 11 pixels each.
            perPage = std::max(1.0, std::floor((bandWidth - start) / (need * periods))) * periods;
        }
        const double room = anyWidth ? wanted : std::floor((bandWidth - start) / perPage);
        pitch = std::max(8.0, std::min(wanted, room));
        // The last period's number stands for the widest, with one pixel kept clear. The marks
        // keep their own size, as only `heading` shrinks.
        while (heading.size > 4 && measure.Width(heading, std::to_string(periods)) + 1 > pitch)
            --heading.size;
    }
    // Measured after the shrinking, so the title boxes fit the final size.
    const double h4 = measure.Height(heading);

    double x = 5;
    for (size_t i = 0; i < fields.size(); ++i) {
        const ListField& f = fields[i];
        const bool dayField = availability && i >= 3;
        if (dayField && !dayFields[i].shown)
            continue;

        ListColumn col;
        col.field = f.name;
        col.title.font = layout.font;
        col.title.left = x;
        col.data.font = layout.font;
        col.data.left = x;
        col.data.top = 2;
        // A day's mark stands in its own column.
        col.data.width = dayField ? pitch : titles[i].data;
        col.data.height = h;
        if (dayField) {
            col.title.font = heading;
            col.data.font = dayData;
            col.group = dayFields[i].day;
            const size_t tilde = f.label.find('~');
            const std::string after = tilde == std::string::npos ? f.label : f.label.substr(tilde + 1);
            // The day's name over its periods (from `first`), cut to them
            // when it is wider.
            auto dayTitle = [&](int first) {
                // Uses the outer column's title as its base, so font and left edge must be set
                // before it is called.
                std::string name(TextOf(m.DayNames[dayFields[i].day]));
                // With 6 periods and a pitch of 10, period 1 has 58 pixels for the name and period
                // 4 has 28.
                const double span = pitch * (periods - first + 1) - 2;
                if (measure.Width(heading, name) > span) {
                    while (!name.empty() && measure.Width(heading, name + std::string(kEllipsis)) > span)
                        name.pop_back();
                    name += kEllipsis;
                }
                ListLabel t = col.title;
                // Both kinds of day title end 2 pixels above the header's bottom. With a line of
                // 9, this box starts at 80 and its second line at 89, where the one-line numbers
                // also start.
                t.top = layout.headerHeight - 2 * h4 - 2;
                t.height = 2 * h4;
                // Wider than the column on purpose, since the day's name runs on over the columns
                // of its other periods.
                t.width = std::max(100.0, pitch + 2);
                t.text = name + "\r\n" + after;
                return t;
            };
            if (dayFields[i].period == "1") {
                col.title = dayTitle(1);
            } else {
                col.title.top = layout.headerHeight - h4 - 2;
                col.title.height = h4;
                col.title.width = std::max(10.0, pitch + 2);
                col.title.text = after;
                // Leading a column page, a period takes its day's name.
                col.leadTitle = dayTitle(std::atoi(dayFields[i].period.c_str()));
            }
        } else {
            const Title& t = titles[i];
            const double lines = t.twoLines ? 2 : 1;
            // Titles stand on the bottom of the header, so one-line and two-line titles share
            // their last line.
            col.title.top = layout.headerHeight - lines * h - 2;
            col.title.height = lines * h;
            col.title.width = t.width;
            col.title.text = t.text;
        }
        // A day column advances by the pitch, as its title box may be far wider than the column.
        x = dayField ? x + pitch : static_cast<int>(x + col.title.width);
        // The translated title replaces the label after the widths are settled, so it does not
        // change the column.
        if (f.name == "NOMPROF" || f.name == "NOMAULA")
            col.title.text = host.Translate("SNombre", "Nombre");
        layout.columns.push_back(std::move(col));
    }
    return layout;
}

} // namespace zw
