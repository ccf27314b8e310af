#pragma once

// A small school for the data checks: subject names MAT, LEN and the
// activity ACT; group 1A (level 1ESO, course 1, group A); teachers ANA and
// BEA; rooms AU1 and AU2; plans for every line. Lines are added clean
// (three hours as "21", no connection) and then broken by each test. The
// host translates every key to "[key]" followed by its default, so that a
// row shows which key produced it.

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "generation/validation.h"
#include "model/host.h"
#include "model/model.h"
#include "model/text.h"
#include "platform/codepage.h"

namespace zw::test {

class KeyHost : public Host {
public:
    // Translations (UTF-8) that replace the "[key]default" form.
    std::map<std::string, std::string> translations;

    std::string Translate(std::string_view key, std::string_view utf8Default) override
    {
        if (const auto it = translations.find(std::string(key)); it != translations.end())
            return Utf8ToCp1252(it->second);
        return "[" + std::string(key) + "]" + Utf8ToCp1252(utf8Default);
    }
};

// A row as the tests compare it: the text in UTF-8.
struct Row {
    std::string text;
    std::string table;
    int line;
    int item;

    bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << '{' << r.text << " | " << r.table << " | " << r.line << " | " << r.item << '}';
}

class CheckSchool {
public:
    CheckSchool() : model_(std::make_unique<Model>()), m(*model_)
    {
        if (!AllocateModel(m))
            throw std::runtime_error("model allocation failed");
        InitModel(m);
        m.host = &host;
        m.Days = 5;
        m.Periods = 6;
        m.SessionPlans.assign(MaxSubjectAssignments + SpareRecords, SessionPlan{});
        Subject("MAT");
        Subject("LEN");
        Subject("ACT").ACTIV = 1;
        Group("1A", "1ESO", "1", "A");
        Teacher("ANA");
        Teacher("BEA");
        Room("AU1");
        Room("AU2");
    }

    SubjectName& Subject(const char* abrev, int pond = 1)
    {
        const int32_t i = m.SubjectNameCount++;
        SubjectName& s = m.SubjectNames[static_cast<size_t>(i)];
        s = SubjectName{};
        s.id = i;
        CopyText(s.ABREV, abrev);
        CopyText(s.NOMBRE, abrev);
        s.POND = static_cast<int8_t>(pond);
        return s;
    }

    Resource& Group(const char* abrev, const char* level, const char* course, const char* group)
    {
        Resource& r = NewResource(m.Groups, abrev);
        CopyText(r.NIVEL(), kNivelSize, level);
        CopyText(r.CURSO(), kCursoSize, course);
        CopyText(r.GRUPO(), kGrupoSize, group);
        return r;
    }
    Resource& Teacher(const char* abrev) { return NewResource(m.Teachers, abrev); }
    Resource& Room(const char* abrev) { return NewResource(m.Rooms, abrev); }

    // A clean line: MAT, 1A, ANA, AU1, three hours as 2 + 1. Its plan row is
    // its slot + 1 unless set.
    SubjectAssignment& Line(const char* asig = "MAT", const char* prof = "ANA")
    {
        const int32_t i = m.SubjectAssignmentCount++;
        SubjectAssignment& a = m.SubjectAssignments[static_cast<size_t>(i)];
        a.id = i;
        CopyText(a.ASIG, asig);
        CopyText(a.GRUP, "1A");
        CopyText(a.PROF, prof);
        CopyText(a.AULA[0], "AU1");
        CopyText(a.NHORAS, "3");
        CopyText(a.SESI, "21");
        m.SessionPlans[static_cast<size_t>(i)].rowNumber = i + 1;
        return a;
    }

    // Connection numbers and connection sessions of a line.
    static SubjectAssignment& Connect(SubjectAssignment& a, int ncon, int nconflex, int level, const char* sesicon)
    {
        a.NCON = static_cast<int16_t>(ncon);
        a.NCONFLEX = static_cast<int16_t>(nconflex);
        a.NIVELCON = static_cast<int16_t>(level);
        CopyText(a.SESICON, sesicon);
        return a;
    }

    SubjectTeacherRow& TeacherRow(const char* asig, const char* level, const char* course)
    {
        const int32_t i = m.SubjectTeacherRowCount++;
        SubjectTeacherRow& r = m.SubjectTeacherRows[static_cast<size_t>(i)];
        r.id = i;
        r.subjectName = 0;
        CopyText(r.ASIG, asig);
        CopyText(r.NIVEL, level);
        CopyText(r.CURSO, course);
        return r;
    }

    std::vector<Row> Rows() const
    {
        std::vector<Row> rows;
        for (const ErrorRow& r : tables.Rows)
            rows.push_back(Row{Cp1252ToUtf8(r.text), r.table, r.line, r.item});
        return rows;
    }

private:
    static Resource& NewResource(ResourceTable& t, const char* abrev)
    {
        const int32_t i = t.Count++;
        Resource& r = t[static_cast<size_t>(i)];
        r = Resource{};
        r.id = i;
        r.N = i + 1;
        CopyText(r.ABREV, abrev);
        r.grid.fill('.');
        return r;
    }

    std::unique_ptr<Model> model_;

public:
    Model& m;
    KeyHost host;
    InMemoryValidationTables tables;
};

} // namespace zw::test
