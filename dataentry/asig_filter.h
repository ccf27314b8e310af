#pragma once

// The filter dialog of the subject lines (wwFilterDialogAsig) without its
// window: the conditions it holds, one per field, and the predicate they
// make; and the filter command that runs the dialog and applies what it
// holds. The dialog's filter and the combo filter of the line tab exclude
// each other: conditions in the dialog clear the combos and hide their
// panel; a combo filter applied clears the dialog.
//
// A condition is a value compared with the field: exactly, at the start of
// the value (the default) or anywhere in it, without regard to case unless
// asked; or a range of values. A value may hold the words "or" and "and"
// between terms ("MAT or FIS"), "null" for an empty field, and "%" standing
// for any run of characters. Every term becomes a structured predicate of
// the dBase layer: nothing the user types is read as filter syntax, so a
// quote in a value is a quote.

#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_filter.h"

namespace zw {

class DataFrameCore;

enum class FilterMatch { Exact, Start, Anywhere };

struct FilterCondition {
    std::string field;
    bool byRange = false;
    std::string value;     // Windows-1252
    std::string low, high; // the range (either may be empty)
    FilterMatch match = FilterMatch::Start;
    bool caseSensitive = false;

    // Nothing to filter by.
    bool Empty() const;
    bool operator==(const FilterCondition&) const = default;
};

// The predicate of one condition (matches every row when it is empty). A
// numeric field compares its terms as numbers, whatever the match.
dbf::Predicate ConditionPredicate(const FilterCondition& c, bool numeric = false);

// The conditions the dialog holds, in the order their fields were first
// given one.
class FilterConditions {
public:
    const std::vector<FilterCondition>& All() const { return conditions_; }
    // The field's condition (an empty one when it has none).
    FilterCondition Of(const std::string& field) const;
    // Gives the field this condition; an empty one takes the field's away.
    void Set(const FilterCondition& c);
    void Clear() { conditions_.clear(); }
    bool Any() const { return !conditions_.empty(); }
    // Every condition at once; the fields of `table` tell the numeric ones.
    dbf::Predicate Predicate(const dbf::Cursor* table = nullptr) const;
    bool operator==(const FilterConditions&) const = default;

private:
    std::vector<FilterCondition> conditions_;
};

// The line tab's filter command and the frame's hooks around the dialog.
class AsigFilterDialog {
public:
    // Installs the frame's hooks that clear, put aside, restore and apply
    // the dialog's conditions; the destructor takes them away. The core must
    // outlive it.
    explicit AsigFilterDialog(DataFrameCore& core);
    ~AsigFilterDialog();
    AsigFilterDialog(const AsigFilterDialog&) = delete;
    AsigFilterDialog& operator=(const AsigFilterDialog&) = delete;

    FilterConditions& Conditions() { return conditions_; }

    // The filter command: only on the line tab's grid. `edit` shows the
    // dialog over a copy of the conditions and answers whether it was
    // accepted; then, when it was, the conditions become the filter of the
    // lines (none: the filter panel comes back), the notice says whether a
    // filter is on and the rows are numbered again.
    void RunFilterDialog(const std::function<bool(FilterConditions&)>& edit);
    // The conditions applied to the line table (nothing when it has none).
    void Apply();

private:
    DataFrameCore& core_;
    FilterConditions conditions_;
    FilterConditions saved_;
    bool savedActive_ = false;
};

} // namespace zw
