#pragma once
// For the tests of the messages that name files: a folder as deep as the
// tests want it, and the look at a message that must name each of its files
// whole and end as its own text ends (never cut inside a name or a
// sentence).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zw::testing {

// A folder under `base` (made, with the folders between) whose path is
// `length` bytes long, of folders of at most 200 bytes, each with an
// accented letter.
inline std::string DeepFolder(const std::filesystem::path& base, size_t length)
{
    std::string folder = base.string();
    const std::string word = "Centro-Peñalara-horarios-del-curso-";
    while (folder.size() + 1 < length) {
        const size_t room = std::min<size_t>(200, length - folder.size() - 1);
        std::string name;
        while (name.size() < room)
            name += word;
        name.resize(room);
        // Never half the "ñ" at the cut.
        if (static_cast<unsigned char>(name.back()) >= 0xC0)
            name.back() = 'x';
        folder += "/" + name;
    }
    std::filesystem::create_directories(folder);
    return folder;
}

// A message as it was shown (UTF-8), the names of files (and of users) it
// must hold whole, and the words it must end with: its own last words,
// with the last name in them where the text ends with one.
struct NamedMessage {
    std::string text;
    std::vector<std::string> names;
    std::string ending;
};

inline ::testing::AssertionResult NamesWholeAndEndsWhole(const NamedMessage& m)
{
    if (m.text.empty())
        return ::testing::AssertionFailure() << "no message was shown";
    for (const std::string& name : m.names)
        if (name.empty() || m.text.find(name) == std::string::npos)
            return ::testing::AssertionFailure() << "the message does not name " << name << " whole:\n" << m.text;
    if (m.ending.empty() || !m.text.ends_with(m.ending))
        return ::testing::AssertionFailure() << "the message does not end with \"" << m.ending << "\":\n" << m.text;
    return ::testing::AssertionSuccess();
}

} // namespace zw::testing
