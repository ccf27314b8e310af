#pragma once

// The incidences of a generation run: one row per subject assignment at most,
// kept in the incidences table (inciden.dbf) that the generation window shows
// after the run. The engine writes through `IncidenceSink`; the working-tables
// layer implements it over the table, tests use `MemoryIncidenceSink`.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zw {

// A row of the incidences list: the subject assignment and the text.
struct IncidenceRow {
    int32_t assignment = 0;
    std::string text;   // Windows-1252

    bool operator==(const IncidenceRow&) const = default;
};

class IncidenceSink {
public:
    virtual ~IncidenceSink() = default;
    virtual bool HasIncidence(int32_t assignment) = 0;
    // `text` is Windows-1252, at most 200 characters are kept.
    virtual void AddIncidence(int32_t assignment, std::string_view text) = 0;
    // Empties the list (a run starts). The default keeps nothing to empty.
    virtual void Clear() {}
    // The rows as the incidences window lists them: ascending assignment.
    virtual std::vector<IncidenceRow> ListRows() { return {}; }

    // Drops everything (the default sink of a fresh run).
    static IncidenceSink& Null();
};

inline constexpr size_t kIncidenceTextSize = 200;

// Rows in assignment order, as the table's index lists them.
class MemoryIncidenceSink : public IncidenceSink {
public:
    bool HasIncidence(int32_t assignment) override { return rows_.count(assignment) != 0; }
    void AddIncidence(int32_t assignment, std::string_view text) override;
    void Clear() override { rows_.clear(); }
    std::vector<IncidenceRow> ListRows() override;
    const std::map<int32_t, std::string>& Rows() const { return rows_; }

private:
    std::map<int32_t, std::string> rows_;
};

} // namespace zw
