#pragma once

// Edits that move many sessions at once, checked and confirmed through one
// consequences window: the permutation of up to nine marked sessions through
// each other's cells, the swap of two cells, days or periods of the sessions
// that match resource patterns, and the swap of the teachers of two subject
// lines. A refused or declined edit leaves the timetable exactly as it was.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace zw {

class SolutionEditor;
class GenerationLauncher;

// The consequences window of a many-session edit. The program checks each
// move with the manual-move check; tests fake it.
class ChangesWindow {
public:
    virtual ~ChangesWindow() = default;
    // A fresh window (before the first check).
    virtual void Open() = 0;
    // What putting the ring of the held session (m.CurrentSession) at
    // `anchor` implies: fills `displaced` (kDisplacedListSize entries, all
    // -1 on entry) and sets `impossible` / `warnings` when it finds a
    // blocking finding / something to tell (never clears them).
    virtual void CheckMove(Model& m, int anchor, bool& impossible, bool& warnings, int32_t* displaced) = 0;
    virtual void AddMessage(std::string_view text) = 0;
    // Shows the window and returns the answer: 2 "&No poner", 6 "Poner
    // desplazadas (&Generar)", anything else places.
    virtual int Show() = 0;
};

// One entry of the permutation list, -1 free.
struct PermutationEntry {
    int32_t session = -1;
    int32_t cell = -1;
    bool operator==(const PermutationEntry&) const = default;
};

// Answers of the permutation dialog.
enum PermutationAnswer : int { kPermute = 1, kPermuteClose = 2, kPermuteMark = 6, kPermuteClear = 7 };

// The swap dialog's values: days and hours counted from 0, -1 for the whole
// band; resource patterns ("*" everything); the two subject lines.
struct SwapRequest {
    int day1 = -1, hour1 = -1, day2 = -1, hour2 = -1;
    std::string teacherPattern = "*", groupPattern = "*", roomPattern = "*";
    std::string subject1, group1, teacher1, subject2, group2, teacher2;
};

// What a many-session edit came to.
enum MultiMoveResult : int {
    kMultiNothing = 0,    // nothing to do, or stopped before any change
    kMultiDone = 1,       // carried out
    kMultiUndone = 2,     // impossible or declined: everything put back
};

class MultiMoves {
public:
    // The permutation list is emptied whenever the editor's model resets
    // its sessions, and follows them when they are numbered again or the
    // week changes its shape.
    explicit MultiMoves(SolutionEditor& editor);
    MultiMoves(const MultiMoves&) = delete;
    MultiMoves& operator=(const MultiMoves&) = delete;

    Model& model() { return m_; }

    void SetChangesWindow(ChangesWindow* w) { window_ = w; }
    void SetGeneration(GenerationLauncher* g) { generation_ = g; }
    // Called when a swap of teachers changed subject line `line`, to write it
    // into the lines' working table (nothing by default).
    void SetLineWriter(std::function<void(int32_t)> writer) { lineWriter_ = std::move(writer); }
    // The statistics refresh after a command (nothing by default).
    void SetRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }
    // Called whenever the permutation list changed, by a command, a new frame
    // or the sessions and cells it follows, so that every view paints the
    // marks as the list now stands (nothing by default).
    void SetMarksChanged(std::function<void()> changed) { marksChanged_ = std::move(changed); }

    // ---- Permutation -------------------------------------------------------------
    // Entries 1..9 hold the marked sessions in marking order; entry 0 is
    // never used.
    std::array<PermutationEntry, 10> PermutationList;
    int ListedCount() const;

    // The answer of the permutation dialog for session s, selected at
    // `cell`: mark or unmark it, clear the list, or permute.
    int PermutationCommand(int answer, int32_t s, int cell);
    // Lists s (its ring to go to `cell`), or unlists the entry of its ring;
    // a tenth session is ignored. False when ignored.
    bool MarkForPermutation(int32_t s, int cell);
    void ClearPermutation();
    // The listed sessions under their new indices (`newOfOld`, as a
    // regeneration gives it): an entry whose session is gone, or whose ring
    // an earlier entry now lists, leaves the list, the rest close up in
    // their order; each keeps its cell.
    void RenumberPermutation(const std::vector<int32_t>& newOfOld);
    // The listed cells where the week's new shape put them (`newCellOfOld`,
    // as the week shape gives it), so that the sessions go on to where the
    // user sees the cells. When a listed cell went with its day or period,
    // the list cannot follow: it is emptied and the user told so.
    void MovePermutationCells(const std::vector<int32_t>& newCellOfOld);
    // Moves the session of entry e to the cell of entry e + 1 and the last to
    // the first's cell.
    int Permute();

    // ---- Swaps --------------------------------------------------------------------
    // The swap dialog's answer: 1 swaps cells or bands, 6 the teachers of two
    // lines (after checking that the request is complete and names two
    // teachers).
    int SwapCommand(int answer, const SwapRequest& request);
    int SwapCellsOrBands(const SwapRequest& request);
    int SwapSubjectTeachers(const SwapRequest& request);

private:
    struct Entry {
        int32_t session;
        int32_t cell;
        int anchor = -1;
    };
    int Anchor(int32_t s, int target) const;
    bool Matches(const Session& s, const SwapRequest& r) const;
    bool RingListed(const std::vector<Entry>& a, const std::vector<Entry>& b, int32_t s) const;
    void ClearMovedBits();
    // Checks the ring of s at `anchor` against the timetable as it stands,
    // takes out what the check displaces and places the ring; false (with
    // `impossible` set) when it cannot stand there.
    bool CheckAndPlace(int32_t s, int anchor, bool& impossible, bool& warnings);
    int Confirm(bool impossible, bool warnings);
    // Takes the listed rings out, then checks and places list 1, then list 2
    // (after `prepare`(1 or 2)), ring by ring; shows the window when a check
    // warned or failed, and puts everything back and returns false when it
    // failed or the user declined. `answer` is the user's.
    bool CarryOut(std::vector<Entry>& one, std::vector<Entry>& two, const std::function<void(int)>& prepare,
                  int& answer);
    void Finish(int answer);

    SolutionEditor& editor_;
    Model& m_;
    ChangesWindow* window_ = nullptr;
    GenerationLauncher* generation_ = nullptr;
    std::function<void(int32_t)> lineWriter_;
    std::function<void()> refresh_;
    std::function<void()> marksChanged_;
    void MarksChangedFrom(const std::array<PermutationEntry, 10>& before);
    std::shared_ptr<std::function<void(const std::vector<int32_t>*)>> onSessions_;
    std::shared_ptr<std::function<void(const std::vector<int32_t>&)>> onCells_;
};

} // namespace zw
