#pragma once

// The tree of the displacement search: each node holds up to ten rings, the
// root the ring being placed, every other node the rings that the placement
// of its parent entry displaced. The nodes come from a pool that the run
// keeps between searches, so the search takes memory only while its tree
// grows beyond the largest one so far, never per candidate cell.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "model/placement.h"

namespace zw {

struct SearchTreeNode;

struct SearchEntry {
    int32_t ring = -1;                 // first piece of the ring; -1 empty entry
    int32_t formerCell = -1;           // cell it left (root: the origin cell); -1 none
    int32_t newCell = -1;              // cell this search put it at; -1 not placed
    SearchTreeNode* child = nullptr;   // the rings its placement displaced
    SearchTreeNode* parent = nullptr;  // the node of the entry that displaced it
};

inline constexpr int kSearchNodeEntries = 10;

struct SearchTreeNode {
    std::array<SearchEntry, kSearchNodeEntries> entries{};
    bool indexed = false;  // its rings are counted in SearchWorkspace::inTree
};

// The memory of the searches: a pool of nodes and, per session, how many
// entries of the tree being searched name its ring (so that "is this ring in
// the tree" is one look-up instead of a walk of the tree).
class SearchWorkspace {
public:
    SearchWorkspace() = default;
    // A copy of a run starts with an empty workspace: nodes belong to the run
    // that took them.
    SearchWorkspace(const SearchWorkspace&) {}
    SearchWorkspace& operator=(const SearchWorkspace&) { return *this; }

    // A node with ten empty entries; null when memory ran out.
    SearchTreeNode* Take();
    // Gives a node back for the next Take (its entries are not looked at).
    void Give(SearchTreeNode* node);
    // Nodes held, in use or free.
    size_t NodesHeld() const { return nodes_.size(); }

    // Per session index: entries of the current tree whose ring holds it.
    std::vector<uint16_t> inTree;
    // Per session index: the user's flags (fixed, marked) of a ring the
    // search took out, given back wherever the ring is placed again.
    std::vector<uint8_t> userFlags;
    // True once the moved flags of every session were cleared; the sessions
    // the search marked moved since then, which are all a later try has to
    // clear. Outside a run's button handler this holds within the tries of
    // one ring; within it (marksKept) from one ring to the next as well, as
    // only the search sets the flag there.
    bool tidy = false;
    bool marksKept = false;
    std::vector<int32_t> markedSessions;
    // The room grids hold -1 for every free entry since the start of the
    // run (the placement primitives keep them so); cleared whenever the
    // grids may have changed outside the run.
    bool roomsTidy = false;
    // Set around a cell test whose caller takes any displacement as a
    // refusal (depth 0) and whose ring has no room or teacher left to
    // choose: the test may stop at the first ring it would displace.
    bool quickRefusal = false;
    // The scratch memory of placing rings and taking them out.
    RingScratch placement;
    // The members with several rooms of the ring whose cell is tested.
    std::vector<int32_t> severalRooms;

private:
    std::deque<SearchTreeNode> nodes_;
    std::vector<SearchTreeNode*> free_;
};

} // namespace zw
