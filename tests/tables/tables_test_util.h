#pragma once

// Helpers for the working tables' tests: a start folder of its own per test
// and listings of the files in a folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/dbf_test_util.h"
#include "tables/data_module.h"

namespace zw::testing {

using dbf::testing::ReadAll;
using dbf::testing::TempDir;
using dbf::testing::WriteAll;

// Regular files of a folder: name -> size.
inline std::map<std::string, std::uintmax_t> FilesIn(const std::string& folder)
{
    std::map<std::string, std::uintmax_t> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            out[it->path().filename().string()] = it->file_size();
    return out;
}

inline std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// File names of a folder in lower case.
inline std::set<std::string> LowerNamesIn(const std::string& folder)
{
    std::set<std::string> out;
    for (const auto& [name, size] : FilesIn(folder))
        out.insert(Lower(name));
    return out;
}

// Appends one row with the given texts and posts it.
inline void AppendRow(dbf::Cursor& c, std::initializer_list<std::pair<const char*, std::string>> values)
{
    ASSERT_TRUE(c.Append()) << c.LastError();
    for (const auto& [field, value] : values)
        ASSERT_TRUE(c.FieldByName(field).SetAsString(value)) << field;
    ASSERT_TRUE(c.Post()) << c.LastError();
}

} // namespace zw::testing
