#pragma once

// Shared pieces of the exchange tests: a start folder with rebuilt working
// tables and its exchange folder, a host that records its messages, tables
// of other programs made in a few lines, and rows read back as texts.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/exchange_tables.h"
#include "model/host.h"
#include "model/model.h"
#include "platform/codepage.h"
#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_engine.h"
#include "platform/dbf_test_util.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"

namespace zw::testing {

using dbf::testing::TempDir;

class RecordingHost : public Host {
public:
    int ShowMessage(std::string_view text, std::string_view caption, MessageButtons buttons, MessageIcon icon) override
    {
        messages.push_back(Cp1252ToUtf8(text));
        return Host::ShowMessage(text, caption, buttons, icon);
    }
    bool Said(std::string_view part) const
    {
        for (const std::string& m : messages) {
            if (m.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
    std::vector<std::string> messages;
};

// The general-parameters dialog: cancelled, or accepted after setting the
// days and half periods.
class FakeSteps : public ImportSteps {
public:
    bool EditGeneralParameters(Model& m) override
    {
        ++shown;
        periodsShown = m.Periods;
        if (days > 0)
            m.Days = days;
        if (halfPeriods >= 0)
            m.MediasHoras = halfPeriods;
        return !cancel;
    }
    bool cancel = false;
    int days = 0;
    int halfPeriods = -1;   // as it was
    int shown = 0;
    int periodsShown = 0;
};

using Row = std::map<std::string, std::string>;

// A table of character fields (width 30 unless given as "NAME:width") with
// the given rows, in `folder`.
inline void MakeTable(const std::string& folder, const std::string& file, const std::vector<std::string>& fields,
                      const std::vector<std::vector<std::string>>& rows)
{
    dbf::Engine engine;
    dbf::TableDef def;
    for (const std::string& f : fields) {
        const size_t colon = f.find(':');
        def.fields.push_back(dbf::CharField(f.substr(0, colon), colon == std::string::npos ? 30 : std::stoi(f.substr(colon + 1))));
    }
    ASSERT_TRUE(engine.CreateTable(folder, file, def));
    dbf::Cursor c(engine, folder, file);
    ASSERT_TRUE(c.Open());
    for (const auto& row : rows) {
        ASSERT_TRUE(c.Append());
        for (size_t i = 0; i < row.size() && i < def.fields.size(); ++i)
            ASSERT_TRUE(c.FieldAt(static_cast<int>(i)).SetAsString(row[i]));
        ASSERT_TRUE(c.Post()) << c.LastError();
    }
}

// Every row of a table, field name -> text.
inline std::vector<Row> ReadRows(const std::string& folder, const std::string& file)
{
    dbf::Engine engine;
    dbf::Cursor c(engine, folder, file);
    std::vector<Row> rows;
    if (!c.Open())
        return rows;
    for (c.First(); !c.Eof(); c.Next()) {
        Row r;
        for (int i = 0; i < c.FieldCount(); ++i)
            r[dbf::UpperAscii(c.FieldDefAt(i).name)] = c.FieldAt(i).AsString();
        rows.push_back(std::move(r));
    }
    return rows;
}

// A dBase IV index file of other programs with one character tag per
// expression.
inline std::string IndexFile(const std::vector<std::string>& expressions)
{
    std::string bytes(2048 + 512 * expressions.size(), '\0');
    bytes[0] = 2;
    bytes[28] = static_cast<char>(expressions.size());
    for (size_t t = 0; t < expressions.size(); ++t) {
        dbf::WriteLe32(bytes, 544 + 32 * t, static_cast<uint32_t>(4 + t));
        bytes.replace(544 + 32 * t + 4, 3, "T" + std::to_string(t) + "X");
        bytes[544 + 32 * t + 20] = 'C';
        bytes.replace(2048 + 512 * t + 24, expressions[t].size(), expressions[t]);
    }
    return bytes;
}

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RebuildWorkTables(dm));
        ASSERT_EQ(AllocateModel(*model), 1);
        InitModel(*model);
        model->host = &host;
    }

    std::vector<Row> Work(const std::string& table) { return ReadRows(dm.StartFolder, table); }
    const std::string& Exchange() const { return dm.ExchangeFolder; }

    TempDir dir;
    DataMod dm{dir.path()};
    std::unique_ptr<Model> model = std::make_unique<Model>();
    Model& m = *model;
    RecordingHost host;
    FakeSteps steps;
};

} // namespace zw::testing
