/*
 * Copies subject-teacher rows to TablaAsigProf and back, writes the colours of connections in use
 * to TablaConex, and splits the data comment into lines. Reading a row also resolves its subject
 * and its ten teacher names to indices in the model, so subject names and teachers must be loaded
 * before it. Both writers empty their table first and carry on after a row that cannot be
 * appended, reporting the failure at the end.
 */
#include "tables/copy_subject_teachers.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "model/lookup.h"
#include "model/text.h"
#include "tables/copy_common.h"

namespace zw {

namespace {

void ResetRow(SubjectTeacherRow& r)
{
    r = EmptySubjectTeacherRow();
}

// Columns count from 1 and the arrays from 0: k = 0 gives PR1 and k = 9 gives PR10.
std::string PrField(int k) { return "PR" + std::to_string(k + 1); }
std::string NgrField(int k) { return "NGR" + std::to_string(k + 1); }

} // namespace

dbf::Result WriteAsigProfTable(Model& m, DataMod& dm, DataFrameServices& frame)
{
    dbf::Cursor& t = dm.TablaAsigProf;
    t.Close();
    if (dbf::Result r = OpenEmptied(dm, t); !r)
        return r;

    RowWriter w(t);
    {
        ControlsOff off(t);
        ScopedFlag loading(dm.LoadingTables);
        int32_t row = 1;
        const int32_t count = SubjectTeacherRowsInUse(m);
        for (int32_t slot = 0; slot < count; ++slot) {
            const SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(slot)];
            if (r.id < 0 || r.id >= MaxSubjectTeacherRows)
                continue;
            frame.SetRowNumber(RowNumberTable::SubjectTeacherRows, slot, slot + 1);
            if (!w.Append())
                continue;
            w.Number("N", row++);
            w.Number("ID", r.id);
            w.Text("ASIG", TextOf(r.ASIG));
            w.Text("NIVEL", TextOf(r.NIVEL));
            w.Text("CURSO", TextOf(r.CURSO));
            for (int k = 0; k < 10; ++k) {
                w.Text(PrField(k), TextOf(r.PR[k]));
                // A zero goes out as an empty field, not as the digit 0.
                w.Text(NgrField(k), r.NGR[k] != 0 ? std::to_string(r.NGR[k]) : std::string());
            }
            w.Post();
        }
        t.First();
    }
    return w.Result("the subject-teacher rows could not all be written");
}

dbf::Result ReadAsigProfTable(Model& m, DataMod& dm, DataFrameServices& frame)
{
    dbf::Cursor& t = dm.TablaAsigProf;
    if (dbf::Result r = ReadyToRead(t, "the subject-teacher table", "the subject-teacher row"); !r)
        return r;

    // The clearing matters because the record reader leaves a slot untouched when its row has no
    // subject; without it, such a slot would keep its earlier contents.
    for (int32_t i = 0; i < SubjectTeacherRowSlots(m); ++i)
        ResetRow(m.SubjectTeacherRows[static_cast<size_t>(i)]);
    frame.SetCurrentTable(&t);
    m.SubjectTeacherRowCount = 0;
    ReadRecordRowsInPlace(t, MaxSubjectTeacherRows, [&](int32_t id) { ReadAsigProfRecord(m, dm, frame, id); });
    frame.CheckTeacherAssignments(m);
    frame.AdjustErrorPane();
    return {};
}

void ReadAsigProfRecord(Model& m, DataMod& dm, DataFrameServices& frame, int32_t id)
{
    if (id < 0 || id >= SubjectTeacherRowSlots(m))
        return;
    dbf::Cursor& t = dm.TablaAsigProf;
    // Tested before the slot is reset, so a rejected row changes neither the slot nor the count.
    const std::string asig = FieldText(t, "ASIG");
    if (asig.empty() || asig == "-" || asig == ".")
        return;
    SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(id)];
    ResetRow(r);
    r.id = id;
    frame.SetRowNumber(RowNumberTable::SubjectTeacherRows, id, FieldInteger(t, "N"));
    CopyText(r.ASIG, asig);
    r.subjectName = FindSubjectName(m, TextOf(r.ASIG), -1);
    CopyText(r.NIVEL, FieldText(t, "NIVEL"));
    CopyText(r.CURSO, FieldText(t, "CURSO"));
    for (int k = 0; k < 10; ++k) {
        std::string name = FieldText(t, PrField(k));
        if (name == "*")
            name.clear();
        CopyText(r.PR[k], name);
        // The search uses the text now held in the slot. A name that matches no teacher stays in
        // PR, while its index and NGR keep their reset values.
        const int32_t teacher = FindResourceByName(m, m.Teachers, TextOf(r.PR[k]), -1);
        if (IsRealIndex(teacher)) {
            r.teachers[k] = teacher;
            // The number has to fit in one byte, so 300 becomes 255.
            r.NGR[k] = static_cast<uint8_t>(std::clamp(LeadingNumber(FieldText(t, NgrField(k))), 0, 255));
        }
    }
    if (id >= m.SubjectTeacherRowCount)
        m.SubjectTeacherRowCount = id + 1;
}

dbf::Result WriteConexTable(Model& m, DataMod& dm, DataFrameServices& frame)
{
    dbf::Cursor& t = dm.TablaConex;
    t.Close();
    if (dbf::Result r = OpenEmptied(dm, t); !r)
        return r;

    RowWriter w(t);
    {
        ControlsOff off(t);
        ScopedFlag loading(dm.LoadingTables);
        const int32_t numbers = std::min<int32_t>(MaxConnections, static_cast<int32_t>(m.Connections.size()));
        for (int32_t n = 0; n < numbers; ++n) {
            Connection& c = m.Connections[static_cast<size_t>(n)];
            // A number with no assignments gets no row, and its colours are left uncorrected.
            if (c.assignments.empty())
                continue;
            char text[16];
            std::snprintf(text, sizeof text, "%03d", static_cast<int>(n));
            // The table is ordered by ABREV, so the three-digit text is the key: number 7 is
            // looked up as 007 and is not added a second time.
            if (t.FindKey(text))
                continue;
            if (!w.Append())
                continue;
            w.Text("ABREV", text);
            c.backgroundColour = ColourRule(c.backgroundColour, PaletteColour(m, n));
            w.Text("COLORFONDO", std::to_string(c.backgroundColour));
            c.fillStyle = StyleRule(c.fillStyle);
            w.Number("ESTILOFOND", c.fillStyle);
            c.fontColour = ColourRule(c.fontColour, 0);
            w.Text("COLORFUENT", std::to_string(c.fontColour));
            w.Post();
        }
        t.First();
        frame.ShowConnectionsGrid(t.TableRowCount() > 0);
    }
    return w.Result("the connection colours could not all be written");
}

// Accepts CR, LF and CR LF as a break. Blank lines in the middle are kept, and empty text gives no
// lines.
std::vector<std::string> DataCommentLines(const Model& m)
{
    const std::string_view text = TextOf(m.DataComment);
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // The LF of a pair is skipped, or it would end a second, empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it is cleared before being filled
            // again.
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(std::move(line));
    // At most one empty line is dropped: text ending in two breaks still keeps one blank line. The
    // push just above guarantees that back() has an element.
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

} // namespace zw
