/*
 * Stores one text per assignment for later listing, or drops everything through a shared sink that
 * keeps nothing.
 */
#include "generation/incidences.h"

namespace zw {

namespace {
class NullIncidenceSink : public IncidenceSink {
public:
    bool HasIncidence(int32_t) override { return false; }
    void AddIncidence(int32_t, std::string_view) override {}
};
} // namespace

IncidenceSink& IncidenceSink::Null()
{
    // Built on the first call; callers share this one stateless object.
    static NullIncidenceSink none;
    return none;
}

void MemoryIncidenceSink::AddIncidence(int32_t assignment, std::string_view text)
{
    // The first text for an assignment wins.
    if (HasIncidence(assignment))
        return;
    // Longer texts are cut; shorter ones are stored whole.
    rows_.emplace(assignment, std::string(text.substr(0, kIncidenceTextSize)));
}

std::vector<IncidenceRow> MemoryIncidenceSink::ListRows()
{
    std::vector<IncidenceRow> rows;
    rows.reserve(rows_.size());
    for (const auto& [assignment, text] : rows_)
        rows.push_back({assignment, text});
    return rows;
}

} // namespace zw
