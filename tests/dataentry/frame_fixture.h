/*
 * Stands in for the window and the message boxes around DataFrameCore, so a test can drive the
 * core and then read plain fields. SetUp prepares sort orders, tables and an empty model, but no
 * core: a test first calls Start or StartWithExample, which fills the validation tables from the
 * model and opens the frame. After that, the view and host hold what the core sent them, and the
 * cursor helpers read back the tables.
 */
#pragma once

// The data-entry frame's core over rebuilt working tables in a scratch
// start folder, with a view that records what it is shown, for the tests of
// the frame's rules without widgets.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "dataentry/data_frame.h"
#include "generation/validation.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/model.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/dbf_test_util.h"
#include "tables/copy_common.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"
#include "dataentry/table_rows.h"

namespace zw::test {

// Getters and setters share the same fields, so text the core sets is what it later reads back,
// and a test can plant input by assigning a field directly.
class FakeView : public DataFrameView {
public:
    std::string LineFilterText(LineFilter f) override { return filters[static_cast<size_t>(f)]; }
    void SetLineFilterItems(LineFilter f, const std::vector<std::string>& items) override
    {
        lists[static_cast<size_t>(f)] = items;
    }
    void SetLineFilterText(LineFilter f, const std::string& text) override { filters[static_cast<size_t>(f)] = text; }
    std::string CommentText() override { return comment; }
    // Joins with CR LF between lines and none at the end: {"a", "b"} gives "a\r\nb", and an empty
    // list gives an empty comment.
    void SetCommentLines(const std::vector<std::string>& lines) override
    {
        comment.clear();
        for (size_t i = 0; i < lines.size(); ++i)
            comment += (i ? "\r\n" : "") + lines[i];
    }
    void EnableGenerationCommands(bool first, bool others) override
    {
        generationFirst = first;
        generationOthers = others;
    }
    void EnablePrint(bool on) override { print = on; }
    void AdjustErrorPane() override { ++errorPanes; }
    bool UndockedSolutionOpen() override { return undocked; }

    // Indexed by the numeric value of LineFilter without a bounds check, so those values must stay
    // below 5.
    std::array<std::string, 5> filters;
    std::array<std::vector<std::string>, 5> lists;
    std::string comment;
    // print starts true, unlike the other flags, so that a call turning it off is visible.
    bool generationFirst = false, generationOthers = false, print = true;
    int errorPanes = 0;
    bool undocked = false;
};

// Records every look-up and answers questions as told.
class RecordingHost : public Host {
public:
    std::string Translate(std::string_view key, std::string_view utf8Default) override
    {
        keys.emplace_back(key);
        return Host::Translate(key, utf8Default);
    }
    int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon) override
    {
        // Stored as UTF-8, so expected texts are compared in UTF-8 and not in code page 1252.
        shown.push_back(Cp1252ToUtf8(text));
        return answer;
    }
    std::vector<std::string> keys, shown;
    // Returned for every message whatever its buttons; set it before the action that asks.
    int answer = IDOK;
};

struct FrameTest : ::testing::Test {
    // Declared first and so destroyed last: the folder outlasts the tables opened in it.
    dbf::testing::TempDir dir;
    std::unique_ptr<DataMod> dm;
    Model m;
    InMemoryValidationTables checks;
    FakeView view;
    RecordingHost host;
    std::unique_ptr<DataFrameCore> core;

    void SetUp() override
    {
        // These orders live outside the fixture, so a change made by one test would otherwise
        // carry over into the next.
        const auto initial = InitialSortOrders();
        for (size_t i = 0; i < initial.size(); ++i)
            ProgramSortOrders()[i] = std::string(initial[i]);
        dm = std::make_unique<DataMod>(dir.path());
        ASSERT_TRUE(RebuildWorkTables(*dm));
        ASSERT_EQ(AllocateModel(m), 1);
        m.host = &host;
    }
    void TearDown() override
    {
        // The core was built on *dm, so it must go before the tables do.
        core.reset();
        dm.reset();
    }

    // The example school read into the model and the frame made over it.
    void StartWithExample()
    {
        ASSERT_EQ(Leer(m, ZW_SOURCE_DIR "/data/example/ejemplo.dat"), 1);
        // Set again after the read, so the recording host is in place whatever Leer did to the
        // model.
        m.host = &host;
        Start(0);
    }
    void Start(int mode)
    {
        // Rows are taken from the model as it stands now, so a test changes m before calling
        // Start.
        checks.RowsFromModel(m);
        core = std::make_unique<DataFrameCore>(m, *dm, checks, view);
        core->FormCreate(mode);
        core->FirstShow();
    }

    // The lines of asig.dbf in the table's current order: (N, ID).
    std::vector<std::pair<int32_t, int32_t>> Rows(dbf::Cursor& c)
    {
        std::vector<std::pair<int32_t, int32_t>> rows;
        // Walks a list of record numbers and leaves the cursor on the last one visited.
        for (uint32_t rec : RowSnapshot(c)) {
            c.GotoRecNo(rec);
            rows.emplace_back(FieldInteger(c, "N"), FieldInteger(c, "ID"));
        }
        return rows;
    }
    std::vector<std::string> Texts(dbf::Cursor& c, const char* field)
    {
        std::vector<std::string> out;
        for (uint32_t rec : RowSnapshot(c)) {
            c.GotoRecNo(rec);
            out.push_back(FieldText(c, field));
        }
        return out;
    }
    // Moves a cursor to the first row whose field holds `value`.
    bool GoTo(dbf::Cursor& c, const char* field, const std::string& value) { return test::GoToValue(c, field, value); }
    // Needs a started core; gives the first exact match, or nullptr if the grid has no such field.
    const GridColumn* Column(DataGrid g, const std::string& field)
    {
        for (const GridColumn& c : core->Columns(g))
            if (c.field == field)
                return &c;
        return nullptr;
    }
};

} // namespace zw::test
