/*
 * Turns the conditions typed for the subject lines into one predicate and sets it as the filter of
 * TablaAsig. Text is split into terms, terms become predicates, those are joined per condition,
 * and FilterConditions joins the conditions so that a row must meet them all. AsigFilterDialog
 * holds the current set and one set put aside; changing either does not touch the table until
 * Apply() runs.
 */
#include "dataentry/asig_filter.h"

#include <algorithm>

#include "dataentry/data_frame.h"
#include "model/host.h"
#include "platform/ascii.h"
#include "tables/data_module.h"

namespace zw {

namespace {

using dbf::Predicate;

// Strips blanks only; tabs and other white space stay part of the term.
std::string Trimmed(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

// The value split at the words "or" and "and" standing between terms: the
// groups joined by "or", each of terms joined by "and". A value in which a
// word leaves a term empty ("or", "a and") is one term as it stands.
std::vector<std::vector<std::string>> SmartTerms(const std::string& value)
{
    std::vector<std::vector<std::string>> groups(1);
    // Lowering ASCII letters keeps the length, so a position found here is valid in the value too;
    // the terms themselves are cut from the value with their case kept.
    const std::string lower = LowerAscii(value);
    size_t start = 0, i = 0;
    bool split = true;
    // Ends the current term at `end`. One empty term is enough to give up the whole split: in "a
    // or or b" nothing but a blank stands between the two words, so the value comes back as a
    // single term.
    auto close = [&](size_t end) {
        std::string term = Trimmed(std::string_view(value).substr(start, end - start));
        if (term.empty())
            split = false;
        groups.back().push_back(std::move(term));
    };
    while (i < value.size()) {
        // A word counts only with a blank on both sides, so the "or" in "Mayor" is plain text. In
        // "MAT or FIS" it is found at 4: "MAT" is closed, a new group begins, and the scan goes on
        // at 6, giving {MAT} and {FIS}.
        const bool wordStart = i > 0 && value[i - 1] == ' ';
        size_t length = 0;
        if (wordStart) {
            for (const char* word : {"or", "and"}) {
                const size_t n = std::char_traits<char>::length(word);
                if (lower.compare(i, n, word) == 0 && i + n < value.size() && value[i + n] == ' ')
                    length = n;
            }
        }
        if (length == 0) {
            ++i;
            continue;
        }
        close(i);
        // Length 2 means "or", which opens a new group; after "and" the next term joins the
        // current one.
        if (length == 2)
            groups.emplace_back();
        i += length;
        start = i;
    }
    close(value.size());
    if (!split)
        return {{value}};
    return groups;
}

// The order of the tests matters. "null", in any case, comes first and so works for numeric fields
// too; a numeric field then compares for equality, so "%" is no wildcard there. In text a "%"
// overrides the chosen match: "%MAT" finds values ending in MAT even when the match is Start.
Predicate TermPredicate(const FilterCondition& c, const std::string& term, bool numeric)
{
    if (LowerAscii(term) == "null")
        return Predicate::IsNull(c.field);
    if (numeric)
        return Predicate::Equals(c.field, term);
    Predicate p;
    if (term.find('%') != std::string::npos)
        p = Predicate::Like(c.field, term);
    else if (c.match == FilterMatch::Exact)
        p = Predicate::Equals(c.field, term);
    else if (c.match == FilterMatch::Start)
        p = Predicate::StartsWith(c.field, term);
    else
        p = Predicate::Like(c.field, "%" + term + "%");
    return c.caseSensitive ? p : p.IgnoringCase();
}

// A missing or closed table, or an unknown field, counts as text.
bool NumericField(const dbf::Cursor* table, const std::string& field)
{
    if (!table || !table->Active())
        return false;
    for (int i = 0; i < table->FieldCount(); ++i) {
        const dbf::FieldLayout& f = table->FieldDefAt(i);
        if (dbf::SameName(f.name, field))
            return f.type == dbf::FieldType::Numeric || f.type == dbf::FieldType::Float ||
                   f.type == dbf::FieldType::Long || f.type == dbf::FieldType::Double;
    }
    return false;
}

} // namespace

bool FilterCondition::Empty() const
{
    if (byRange)
        return Trimmed(low).empty() && Trimmed(high).empty();
    return Trimmed(value).empty();
}

dbf::Predicate ConditionPredicate(const FilterCondition& c, bool numeric)
{
    if (c.Empty())
        return {};
    // In a range the words "or", "and" and "null" have no special meaning. Both ends are included,
    // and a blank end is left open: low "10" with no high gives the single bound >= 10.
    if (c.byRange) {
        std::vector<Predicate> bounds;
        if (!Trimmed(c.low).empty())
            bounds.push_back(Predicate::Compare(c.field, dbf::CompareOp::GreaterEqual, Trimmed(c.low)));
        if (!Trimmed(c.high).empty())
            bounds.push_back(Predicate::Compare(c.field, dbf::CompareOp::LessEqual, Trimmed(c.high)));
        const Predicate p = Predicate::AllOf(bounds);
        return c.caseSensitive || numeric ? p : p.IgnoringCase();
    }
    std::vector<Predicate> alternatives;
    // "and" binds tighter than "or": "A and B or C" becomes AnyOf(AllOf(A, B), C).
    for (const std::vector<std::string>& group : SmartTerms(c.value)) {
        std::vector<Predicate> terms;
        for (const std::string& term : group)
            terms.push_back(TermPredicate(c, term, numeric));
        alternatives.push_back(terms.size() == 1 ? terms.front() : Predicate::AllOf(terms));
    }
    return alternatives.size() == 1 ? alternatives.front() : Predicate::AnyOf(alternatives);
}

// ---- The conditions ----------------------------------------------------------------------

FilterCondition FilterConditions::Of(const std::string& field) const
{
    for (const FilterCondition& c : conditions_)
        if (dbf::SameName(c.field, field))
            return c;
    // The empty condition carries the field's name, so a caller can fill it in and hand it to
    // Set().
    FilterCondition none;
    none.field = field;
    return none;
}

// Replaces in place, which keeps the order of the fields, and erases instead of storing an empty
// condition. Any() relies on this: a condition held is one that filters.
void FilterConditions::Set(const FilterCondition& c)
{
    const auto it = std::find_if(conditions_.begin(), conditions_.end(),
                                 [&](const FilterCondition& o) { return dbf::SameName(o.field, c.field); });
    if (c.Empty()) {
        if (it != conditions_.end())
            conditions_.erase(it);
    } else if (it != conditions_.end()) {
        *it = c;
    } else {
        conditions_.push_back(c);
    }
}

dbf::Predicate FilterConditions::Predicate(const dbf::Cursor* table) const
{
    std::vector<dbf::Predicate> all;
    for (const FilterCondition& c : conditions_)
        all.push_back(ConditionPredicate(c, NumericField(table, c.field)));
    if (all.empty())
        return {};
    return all.size() == 1 ? all.front() : dbf::Predicate::AllOf(all);
}

// ---- The filter command --------------------------------------------------------------------

AsigFilterDialog::AsigFilterDialog(DataFrameCore& core) : core_(core)
{
    DataFrameHooks& h = core_.hooks;
    h.clearFilterDialog = [this] { conditions_.Clear(); };
    // There is one place to put conditions aside, so a second save overwrites the first. Restoring
    // brings back the conditions only; the table is filtered again when the apply hook is called.
    h.saveAndClearFilterDialog = [this] {
        saved_ = conditions_;
        conditions_.Clear();
    };
    h.restoreFilterDialog = [this] { conditions_ = saved_; };
    h.applyFilterDialog = [this] { Apply(); };
}

// The hooks capture this object, so they must not stay behind on a core that outlives it.
AsigFilterDialog::~AsigFilterDialog()
{
    DataFrameHooks& h = core_.hooks;
    h.clearFilterDialog = nullptr;
    h.saveAndClearFilterDialog = nullptr;
    h.restoreFilterDialog = nullptr;
    h.applyFilterDialog = nullptr;
}

void AsigFilterDialog::Apply()
{
    dbf::Cursor& lines = core_.dataMod().TablaAsig;
    // Switched off before anything else, so that with no conditions left the table shows its lines
    // unfiltered.
    lines.SetFiltered(false);
    if (!conditions_.Any() || !lines.Active())
        return;
    core_.Report(lines.SetFilter(conditions_.Predicate(&lines)));
    lines.SetFiltered(true);
}

void AsigFilterDialog::RunFilterDialog(const std::function<bool(FilterConditions&)>& edit)
{
    DataMod& dm = core_.dataMod();
    if (core_.CurrentGrid() != DataGrid::Asig || core_.CurrentTable() != &dm.TablaAsig)
        return;
    core_.CommitPendingEdits();
    // The dialog works on a copy, so a cancelled one leaves the conditions and the filter
    // untouched.
    FilterConditions edited = conditions_;
    if (!edit || !edit(edited))
        return;
    conditions_ = edited;
    Host& h = *core_.model().host;
    std::string notice;
    if (!conditions_.Any()) {
        core_.SetFilterDialogActive(false);
        dm.TablaAsig.SetFiltered(false);
        notice = MessageText(h, "SFiltDesAct", "Filtro desactivado");
    } else {
        // The combo filter gives way: its texts go, so that no page show
        // brings it back over the dialog's.
        core_.SetFilterDialogActive(true);
        core_.ClearLineFilterTexts();
        Apply();
        notice = MessageText(h, "SFiltAct", "Filtro activado");
    }
    h.ShowMessage(notice, CaptionAtencion(h), MessageButtons::Ok, MessageIcon::Warning);
    // Has to follow the change of filter, since that decides which rows there are to number.
    core_.RenumberRows();
    core_.CommandsChanged();
}

} // namespace zw
