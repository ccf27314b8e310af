#pragma once

// Shared pieces of the tests of the model <-> working-table copies and of the
// row handlers: a data-entry frame that records what it is asked, a host that
// answers questions as told, a fixture with rebuilt working tables, and a
// school whose every copied field holds a value.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/school_builder.h"
#include "model/host.h"
#include "model/model.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "tables/data_frame_services.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"
#include "tables_test_util.h"

namespace zw::testing {

class RecordingFrame : public DataFrameServices {
public:
    DataTab ActiveTab() override { return tab; }
    std::string LineFilterText(LineFilter which) override { return filters[static_cast<size_t>(which)]; }
    bool FlexibleConnectionShown() override { return flexible; }
    void RefreshPreferencePanel() override { calls.push_back("preference panel"); }
    void SaveAndClearLineFilterDialog() override { calls.push_back("save filter dialog"); }
    void RestoreLineFilterDialog() override { calls.push_back("restore filter dialog"); }
    void ApplyLineFilter() override { calls.push_back("apply line filter"); }
    void BindLineLookups() override { calls.push_back("bind lookups"); }
    void ShowConnectionsGrid(bool show) override { calls.push_back(show ? "show conex" : "hide conex"); }
    void CloseSolutionTables(ResourceKind) override { calls.push_back("close solution tables"); }
    void ReopenSolutionTables(ResourceKind) override { calls.push_back("reopen solution tables"); }
    void SetRowNumber(RowNumberTable t, int32_t slot, int32_t row) override { rows[{t, slot}] = row; }
    void CheckSubjectNames(Model&) override { calls.push_back("check names"); }
    void CheckGroupsTeachersRooms(Model&, std::string_view kind) override
    {
        calls.push_back("check " + std::string(kind));
    }
    void CheckTeacherAssignments(Model&) override { calls.push_back("check asigprof"); }
    void AddMissingAsigProfRows(Model&) override { calls.push_back("add asigprof rows"); }
    void AdjustErrorPane() override { calls.push_back("error pane"); }

    bool Called(const std::string& what) const
    {
        for (const std::string& c : calls)
            if (c == what)
                return true;
        return false;
    }
    int32_t Row(RowNumberTable t, int32_t slot) const
    {
        auto it = rows.find({t, slot});
        return it == rows.end() ? -1 : it->second;
    }

    DataTab tab = DataTab::Other;
    std::array<std::string, 5> filters;
    bool flexible = false;
    std::vector<std::string> calls;
    std::map<std::pair<RowNumberTable, int32_t>, int32_t> rows;
};

// Answers every question with `answer` and keeps what was shown (UTF-8).
class AnsweringHost : public Host {
public:
    int ShowMessage(std::string_view text, std::string_view caption, MessageButtons, MessageIcon) override
    {
        shown.push_back(Cp1252ToUtf8(text));
        captions.push_back(Cp1252ToUtf8(caption));
        return answer;
    }
    int answer = IDYES;
    std::vector<std::string> shown, captions;
};

// A start folder of its own with every working table rebuilt, a model, a
// recording frame and an answering host.
class TablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm = std::make_unique<DataMod>(dir.path());
        ASSERT_TRUE(RebuildWorkTables(*dm));
        if (m.Sessions.empty()) {
            ASSERT_EQ(AllocateModel(m), 1);
        }
        m.host = &host;
    }

    TempDir dir;
    std::unique_ptr<DataMod> dm;
    Model m;
    RecordingFrame frame;
    AnsweringHost host;
};

template <size_t N>
void Set(char (&field)[N], const char* text)
{
    CopyText(field, text);
}

// A school of 7 days x 20 periods in which every field the copies carry
// holds a value: groups 1A, 1B, 2A; teachers ANA, (a free slot), CAR, DAN;
// rooms AU1, LAB, GYM; subject lines (one of them freed) with a '*'
// teacher, two rooms, an activity, connection numbers and a level; an
// activity subject ACT; two subject-teacher rows around a free slot.
inline void BuildRichSchool(Model& m)
{
    test::SchoolBuilder b(m, 7, 20);
    const int32_t g1a = b.Group("1A"), g1b = b.Group("1B", 1), g2a = b.Group("2A");
    struct GroupNames {
        const char *turno, *nivel, *curso, *grupo, *tutor, *descrip;
        int pupils;
    };
    const GroupNames groupNames[] = {{"M", "ESO", "1", "A", "ANA", "Primero A", 25},
                                     {"M", "ESO", "1", "B", "", "Primero B", 24},
                                     {"T", "BACH", "2", "A", "CAR", "", 0}};
    for (int32_t g : {g1a, g1b, g2a}) {
        Resource& r = m.Groups[static_cast<size_t>(g)];
        const GroupNames& n = groupNames[g];
        std::memset(r.names, 0, sizeof r.names);
        CopyText(r.TURNO(), kTurnoSize, n.turno);
        CopyText(r.NIVEL(), kNivelSize, n.nivel);
        CopyText(r.CURSO(), kCursoSize, n.curso);
        CopyText(r.GRUPO(), kGrupoSize, n.grupo);
        CopyText(r.TUTOR(), kTutorSize, n.tutor);
        CopyText(r.DESCRIP(), kDescripSize, n.descrip);
        r.MAXALUM() = n.pupils;
        r.N = 10 * (g + 1);
        r.grid.fill('.');
        r.grid[3] = 'x';
    }

    const int32_t ana = b.Teacher("ANA"), gone = b.Teacher("OLD"), car = b.Teacher("CAR"), dan = b.Teacher("DAN");
    for (int32_t t : {ana, car, dan}) {
        Resource& r = m.Teachers[static_cast<size_t>(t)];
        std::memset(r.names, 0, sizeof r.names);
        CopyText(r.names, std::string("Profesor ") + TextOf(r.ABREV).data());
        CopyText(r.DEPART(), kDepartSize, t == dan ? "" : "Ciencias");
        CopyText(r.EMAIL, t == ana ? "ana@example.org" : "");
        r.MAXHDIA = 5 + t;
        r.MINHDIA = t;
        r.N = 100 - t;
        r.grid.fill('.');
        r.grid[250] = 'z'; // past the first 200 cells: into CUAD2
        r.distribution[0] = 'A';
    }
    m.Teachers[static_cast<size_t>(gone)] = Resource{};
    m.Teachers[static_cast<size_t>(gone)].grid.fill('.');

    const int32_t au1 = b.Room("AU1"), lab = b.Room("LAB", '2'), gym = b.Room("GYM", '3');
    for (int32_t r : {au1, lab, gym}) {
        Resource& room = m.Rooms[static_cast<size_t>(r)];
        std::memset(room.names, 0, sizeof room.names);
        CopyText(room.names, std::string("Aula ") + TextOf(room.ABREV).data());
        CopyText(room.EDIFICIO(), kEdificioSize, r == gym ? "" : "B");
        room.MAXALUM() = 20 + r;
    }

    const int32_t act = b.Subject("ACT");
    SubjectName& activity = m.SubjectNames[static_cast<size_t>(act)];
    activity.ACTIV = 1;
    Set(activity.NOMBRE, "Actividad");

    const int32_t l0 = b.Assignment("MAT", g1a, ana, au1);
    const int32_t l1 = b.Assignment("LEN", g1b, kSeveral, au1);
    b.ExtraRoom(l1, 1, lab);
    m.SubjectAssignments[static_cast<size_t>(l1)].room = kSeveral; // two rooms
    const int32_t l2 = b.Assignment("FIS", g2a, car, lab);
    const int32_t l3 = b.Assignment("QUI", g2a, dan, gym);
    const int32_t l4 = b.Assignment("ING", kNone, car, kNone);
    b.Sessions(l0, "3", "111", "1", 5, kNone, 3);
    b.Sessions(l1, "2", "2", "", kNone, 7, 20);
    b.Sessions(l2, "1½", "1½", "");
    SubjectAssignment& a0 = m.SubjectAssignments[static_cast<size_t>(l0)];
    Set(a0.ACTIV, "ACT");
    a0.activity = act;
    a0.EDIFICIO = 'B';
    a0.NALUM = 25;
    a0.TIPO = 'T';
    a0.MARCA = 1;
    a0.grid.fill('.');
    a0.grid[7] = 'p';
    a0.distribution[0] = 'Q';
    m.SubjectAssignments[static_cast<size_t>(l3)] = SubjectAssignment{}; // a freed line among used ones
    m.SubjectAssignments[static_cast<size_t>(l3)].grid.fill('.');
    (void)l4;

    // Subject names: every copied field.
    for (int32_t s = 0; s < m.SubjectNameCount; ++s) {
        SubjectName& n = m.SubjectNames[static_cast<size_t>(s)];
        Set(n.ABREV8, (std::string(TextOf(n.ABREV)) + "8").c_str());
        n.POND = static_cast<int8_t>(s % 5 + 1);
        Set(n.DENIVEL, "ESO");
        Set(n.DECURSO, "1");
        n.COLORFONDO = 0x00102030 + s;
        n.ESTILOFOND = s % 8;
        n.COLORFUENT = s % 2 ? -16777201 : 0x0000FF;
    }
    m.SubjectNames[static_cast<size_t>(act) + 1].POND = static_cast<int8_t>(200); // a weight above 127

    SubjectTeacherRow& row = m.SubjectTeacherRows[0];
    row.id = 0;
    row.subjectName = m.SubjectAssignments[static_cast<size_t>(l1)].subjectName;
    Set(row.ASIG, "LEN");
    Set(row.NIVEL, "ESO");
    Set(row.CURSO, "1");
    for (int32_t& t : row.teachers)
        t = kNone;
    Set(row.PR[0], "ANA");
    row.teachers[0] = ana;
    row.NGR[0] = 2;
    Set(row.PR[3], "CAR");
    row.teachers[3] = car;
    row.NGR[3] = 1;
    SubjectTeacherRow& row2 = m.SubjectTeacherRows[2];
    row2 = row;
    row2.id = 2;
    Set(row2.CURSO, "2");
    row2.NGR[0] = 0;
    m.SubjectTeacherRowCount = 3;
}

} // namespace zw::testing
