/*
 * Moves subject names between the model and TablaNomAsg, one row per slot in use. The table reader
 * empties the slots and hands rows to the record reader, which fills a single slot and raises
 * SubjectNameCount. TablaNomAsgList names the same file as TablaNomAsg, so the writer also closes
 * and reopens it, and the table reader refreshes it.
 */
#include "tables/copy_subject_names.h"

#include <algorithm>
#include <string>

#include "model/text.h"
#include "tables/copy_common.h"

namespace zw {

dbf::Result WriteNomAsgTable(Model& m, DataMod& dm, DataFrameServices& frame)
{
    dbf::Cursor& t = dm.TablaNomAsg;
    t.Close();
    dm.TablaNomAsgList.Close();
    if (dbf::Result r = OpenEmptied(dm, t); !r)
        return r;

    RowWriter w(t);
    {
        ControlsOff off(t);
        ScopedFlag loading(dm.LoadingTables);
        // N numbers the appended rows without gaps, since the counter moves on after a successful
        // append: slots 0 and 2 in use give N 1 and 2.
        int32_t row = 1;
        const int32_t count = SubjectNamesInUse(m);
        for (int32_t slot = 0; slot < count; ++slot) {
            SubjectName& s = m.SubjectNames[static_cast<size_t>(slot)];
            if (s.id < 0 || s.id >= MaxSubjectNames)
                continue;
            frame.SetRowNumber(RowNumberTable::SubjectNames, slot, slot + 1);
            if (!w.Append())
                continue;
            w.Number("N", row++);
            w.Number("ID", s.id);
            w.Text("NOMBRE", TextOf(s.NOMBRE));
            w.Text("ABREV", TextOf(s.ABREV));
            w.Text("ABREV8", TextOf(s.ABREV8));
            w.Number("POND", static_cast<uint8_t>(s.POND));
            w.Number("ACTIV", s.ACTIV);
            // The corrected colour is stored in the slot before it is written, so model and row
            // agree. It goes out as text, which is why the record reader takes it back with
            // LeadingNumber.
            s.COLORFONDO = ColourRule(s.COLORFONDO, PaletteColour(m, slot));
            w.Text("COLORFONDO", std::to_string(s.COLORFONDO));
            s.ESTILOFOND = StyleRule(s.ESTILOFOND);
            w.Number("ESTILOFOND", s.ESTILOFOND);
            s.COLORFUENT = ColourRule(s.COLORFUENT, 0);
            w.Text("COLORFUENT", std::to_string(s.COLORFUENT));
            w.Text("DENIVEL", TextOf(s.DENIVEL));
            w.Text("DECURSO", TextOf(s.DECURSO));
            w.Post();
        }
    }
    t.First();
    // Reopened once the rows are in place; if this fails, its error is returned ahead of the
    // writer's own result.
    if (dbf::Result r = dm.TablaNomAsgList.Open(); !r)
        return r;
    return w.Result("the subject names could not all be written");
}

dbf::Result ReadNomAsgTable(Model& m, DataMod& dm, DataFrameServices& frame)
{
    dbf::Cursor& t = dm.TablaNomAsg;
    if (dbf::Result r = ReadyToRead(t, "the subject-name table", "the subject-name row"); !r)
        return r;
    if (dm.TablaNomAsgList.Active())
        dm.TablaNomAsgList.Refresh();

    for (int32_t i = 0; i < SubjectNameSlots(m); ++i)
        m.SubjectNames[static_cast<size_t>(i)] = SubjectName{};
    // The record reader can only raise the count, so it must start from zero here, or slots past
    // the last row would still count as used.
    m.SubjectNameCount = 0;
    ReadRecordRowsInPlace(t, MaxSubjectNames, [&](int32_t id) { ReadNomAsgRecord(m, dm, frame, id); });
    frame.CheckSubjectNames(m);
    frame.AdjustErrorPane();
    return {};
}

void ReadNomAsgRecord(Model& m, DataMod& dm, DataFrameServices& frame, int32_t id)
{
    if (id < 0 || id >= SubjectNameSlots(m))
        return;
    dbf::Cursor& t = dm.TablaNomAsg;
    SubjectName& s = m.SubjectNames[static_cast<size_t>(id)];
    s = SubjectName{};
    CopyText(s.ABREV, FieldText(t, "ABREV"));
    s.id = id;
    frame.SetRowNumber(RowNumberTable::SubjectNames, id, FieldInteger(t, "N"));
    CopyText(s.NOMBRE, FieldText(t, "NOMBRE"));
    CopyText(s.ABREV8, FieldText(t, "ABREV8"));
    // The writer sends POND as an unsigned byte, so -1 is stored as 255; the mask and the casts
    // turn 255 back into -1.
    s.POND = static_cast<int8_t>(static_cast<uint8_t>(FieldInteger(t, "POND") & 0xFF));
    s.ACTIV = FieldInteger(t, "ACTIV");
    // A subject that some line takes as its activity is marked, whatever the
    // row says; a mark read from the row is kept.
    const int32_t lines =
        std::min<int32_t>(m.SubjectAssignmentCount, static_cast<int32_t>(m.SubjectAssignments.size()));
    for (int32_t i = 0; i < lines; ++i) {
        const SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        if (a.id != kNone && a.activity == id) {
            s.ACTIV = 1;
            break;
        }
    }
    s.COLORFONDO = ColourRule(LeadingNumber(FieldText(t, "COLORFONDO")), PaletteColour(m, id));
    s.ESTILOFOND = StyleRule(FieldInteger(t, "ESTILOFOND"));
    s.COLORFUENT = ColourRule(LeadingNumber(FieldText(t, "COLORFUENT")), 0);
    CopyText(s.DENIVEL, FieldText(t, "DENIVEL"));
    CopyText(s.DECURSO, FieldText(t, "DECURSO"));
    // The count is one past the highest slot filled, whatever the order of the rows: ids 4 and
    // then 1 leave it at 5.
    if (id >= m.SubjectNameCount)
        m.SubjectNameCount = id + 1;
}

} // namespace zw
