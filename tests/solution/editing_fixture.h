#pragma once

// What the editing core's tests share: a host that records its messages and
// answers questions from a queue, a stand-in for the manual-move check that
// asks the editor about every first piece of the held ring, the same for the
// consequences window of a permutation or a swap, a room dialog that answers
// as told, and an image of everything a refused edit must leave
// alone.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/host.h"
#include "model/model.h"
#include "model/occupancy_check.h"
#include "model/placement.h"
#include "model/school_builder.h"
#include "solution/permutation.h"
#include "solution/solution_editor.h"

namespace zw::test {

class RecordingHost : public Host {
public:
    std::vector<std::string> messages;
    std::deque<int> answers;          // IDYES / IDNO for questions; IDYES when empty
    std::map<std::string, std::string, std::less<>> translations;
    std::string status;

    std::string Translate(std::string_view key, std::string_view utf8Default) override
    {
        if (auto it = translations.find(key); it != translations.end())
            return it->second;
        return Host::Translate(key, utf8Default);
    }
    int ShowMessage(std::string_view text, std::string_view, MessageButtons buttons, MessageIcon) override
    {
        messages.emplace_back(text);
        if (buttons == MessageButtons::Ok)
            return IDOK;
        if (answers.empty())
            return IDYES;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowStatus(std::string_view text) override { status = text; }
};

// Asks CheckSessionAtCell about each first piece of the held ring, as the
// manual-move check does, and answers with `answer` when something must be
// told (displaced rings or warnings).
class CheckingConfirmation : public MoveConfirmation {
public:
    SolutionEditor* editor = nullptr;
    int answer = kMovePlaced;
    int shown = 0;                    // times the consequences were shown
    std::vector<int> results;         // CheckSessionAtCell results of the last move

    bool lastImpossible = false;      // what the last move's check found

    int ConfirmMove(Model& m, int cell, int32_t* displaced, bool& impossible) override
    {
        const int answer = Check(m, cell, displaced, impossible);
        lastImpossible = impossible;
        return answer;
    }

    int Check(Model& m, int cell, int32_t* displaced, bool& impossible)
    {
        impossible = false;
        results.clear();
        bool warnings = false;
        const int32_t s = m.CurrentSession;
        if (s < 0)
            return kMovePlaced;
        WalkRing(m, s, [&](int32_t k) {
            const Session& x = m.Sessions[static_cast<size_t>(k)];
            if (!IsRealMember(x) || x.piece != 0)
                return true;
            const int r = editor->CheckSessionAtCell(k, cell, displaced);
            results.push_back(r);
            const int flags = r / 256, count = r % 256;
            if (flags & (kPartDoesNotFit | kFixedInTheWay | kNoTeacherForWildcard) || count > 9)
                impossible = true;
            warnings = warnings || flags != 0 || count > 0;
            return !impossible;
        });
        if (!impossible && !warnings)
            return kMovePlaced;
        ++shown;
        return answer;
    }
};

// Checks every move as the manual-move check does, through the editor's
// cell check; `alwaysWarn` stands for a warning found on every move.
class FakeChanges : public ChangesWindow {
public:
    SolutionEditor* editor = nullptr;
    int answer = 0;
    bool alwaysWarn = false;
    int opened = 0, shown = 0;
    std::vector<std::string> messages;

    void Open() override { ++opened; }
    void CheckMove(Model& m, int anchor, bool& impossible, bool& warnings, int32_t* displaced) override
    {
        warnings = warnings || alwaysWarn;
        WalkRing(m, m.CurrentSession, [&](int32_t k) {
            const Session& x = m.Sessions[static_cast<size_t>(k)];
            if (!IsRealMember(x) || x.piece != 0)
                return true;
            const int r = editor->CheckSessionAtCell(k, anchor, displaced);
            const int flags = r / 256, count = r % 256;
            if (flags & (kPartDoesNotFit | kFixedInTheWay | kNoTeacherForWildcard))
                impossible = true;
            warnings = warnings || flags != 0 || count > 0;
            return !impossible;
        });
    }
    void AddMessage(std::string_view text) override { messages.emplace_back(text); }
    int Show() override
    {
        ++shown;
        return answer;
    }
};

class ScriptedRooms : public RoomChooser {
public:
    RoomAnswer answer{true, true, -1};
    int asked = 0;
    RoomRequest last;
    RoomAnswer ChooseRoom(const RoomRequest& request) override
    {
        ++asked;
        last = request;
        RoomAnswer a = answer;
        if (a.room == -2)             // the first room offered
            a.room = request.rooms.empty() ? -1 : request.rooms.front();
        return a;
    }
};

// Everything an edit can change, with the moved bit left out: the sessions
// (their chosen teachers and rooms too), the grids, the texts, the
// given-groups counters and the state flags. Capture reuses the storage of
// the last image.
struct ModelImage {
    std::vector<Session> sessions;
    std::vector<int32_t> groups, teachers, rooms;
    std::vector<CellText> texts;
    std::vector<uint8_t> given;
    int32_t lastSession = 0;
    std::array<uint8_t, 5> state{};

    ModelImage() = default;
    explicit ModelImage(const Model& m) { Capture(m); }
    void Capture(const Model& m)
    {
        lastSession = m.LastSession;
        sessions.assign(m.Sessions.begin(), m.Sessions.begin() + (m.LastSession + 1));
        for (Session& s : sessions)
            s.flags &= static_cast<uint8_t>(~kMovedBySearch);
        auto grids = [](const ResourceTable& t, std::vector<int32_t>& out) {
            out.clear();
            for (int32_t i = 0; i < t.Count; ++i) {
                auto g = t.Occupancy(static_cast<size_t>(i));
                out.insert(out.end(), g.begin(), g.end());
            }
        };
        grids(m.Groups, groups);
        grids(m.Teachers, teachers);
        grids(m.Rooms, rooms);
        texts.assign(m.CellTexts.begin(), m.CellTexts.end());
        given.clear();
        for (const SubjectTeacherRow& r : m.SubjectTeacherRows)
            given.insert(given.end(), std::begin(r.given), std::end(r.given));
        state = {m.SolutionExists, m.SolutionModified, m.DataModified, m.DataChanged, m.SessionsUpToDate};
    }
    bool operator==(const ModelImage&) const = default;
};

// A fresh school with an editor, a recording host and the checking stand-in.
struct EditingTest : ::testing::Test {
    Model m;
    RecordingHost host;
    CheckingConfirmation confirmation;
    ScriptedRooms rooms;
    std::unique_ptr<SchoolBuilder> b;
    std::unique_ptr<SolutionEditor> editor;

    void SetUp() override
    {
        b = std::make_unique<SchoolBuilder>(m);
        m.host = &host;
        editor = std::make_unique<SolutionEditor>(m);
        confirmation.editor = editor.get();
        editor->SetConfirmation(&confirmation);
        editor->SetRoomChooser(&rooms);
    }
    void TearDown() override
    {
        editor.reset();
        m.host = &Host::Null();
    }

    Session& S(int32_t i) { return m.Sessions[static_cast<size_t>(i)]; }
    int Cell(int day, int halfSlot) const { return day * m.Periods * 2 + halfSlot; }
    void Place(int32_t ring, int cell) { ASSERT_EQ(PlaceRing(m, ring, cell), 1) << "ring " << ring; }
    // Puts session s at the cell through the editor.
    int Move(int32_t s, int day, int halfSlot)
    {
        m.CurrentSession = s;
        return editor->PlaceCurrentSession(day, halfSlot);
    }
};

} // namespace zw::test
