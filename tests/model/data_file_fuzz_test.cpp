// Damaged data files: thousands of mutations of small school files of the
// current and older formats (bytes flipped, integers replaced by edge values,
// header numbers and format letters changed, files cut short) must each
// either load or be refused with exactly one message, and a file that loads
// must settle in one save: written, read back and written again, it gives
// the same bytes.
// Run under the sanitizers, a read or write outside a table is a failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "model/host.h"

namespace zw {
namespace {

class CountingHost : public Host {
public:
    int messages = 0;
    int ShowMessage(std::string_view, std::string_view, MessageButtons b, MessageIcon) override
    {
        ++messages;
        return b == MessageButtons::Ok ? IDOK : IDYES;
    }
};

constexpr int32_t kEdgeValues[] = {-1, 0, 1, 2, 7, 20, 21, 99, 100, 101, 255, 256, 279, 280, 281, 999, 1000,
                                   1001, 4000, 19999, 20000, 29997, 29998, 29999, 30000, 32767, -32768, 65535,
                                   INT32_MIN, INT32_MAX};

// Where the header ends: the position after the blank that follows the
// last integer (30 of them, 15 for letters before 'H').
size_t HeaderEnd(const std::string& bytes)
{
    const size_t integers = bytes[8] >= 'H' ? 30 : 15;
    size_t blanks = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == ' ' && ++blanks == integers + 1)
            return i + 1;
    }
    return 0;
}

struct Base {
    std::string bytes;
    size_t headerEnd = 0;
};

// The small school of the current format (most of the files) and files of
// older letters with each of their layouts.
std::vector<Base> BaseFiles()
{
    std::vector<std::string> files = {test::SmallSchool().Bytes()};
    for (char letter : {'3', '8', '9', 'A', 'B', 'C', 'D', 'G', 'H', 'K', 'M', 'O', 'Q', 'R'}) {
        test::OlderLayout layout;
        layout.letter = letter;
        files.push_back(test::OlderFile(layout));
    }
    std::vector<Base> bases;
    for (std::string& f : files) {
        const size_t end = HeaderEnd(f);
        bases.push_back({std::move(f), end});
    }
    return bases;
}

std::string Mutate(const std::string& base, size_t headerEnd, std::mt19937& rng)
{
    std::string b = base;
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    const int kind = static_cast<int>(rng() % 7);
    switch (kind) {
    case 0: {   // a few bytes anywhere
        for (size_t n = 1 + pick(8); n > 0; --n)
            b[pick(b.size())] = static_cast<char>(rng());
        break;
    }
    case 1:
    case 2: {   // integers of the body replaced by edge values
        for (size_t n = 1 + pick(4); n > 0; --n) {
            const size_t at = headerEnd + pick(b.size() - headerEnd - 4);
            const auto v = static_cast<uint32_t>(kEdgeValues[pick(std::size(kEdgeValues))]);
            const size_t width = kind == 1 ? 4 : 2;
            for (size_t i = 0; i < width; ++i)
                b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
        break;
    }
    case 3: {   // one header number replaced
        std::vector<size_t> starts;
        for (size_t i = 1; i < headerEnd; ++i)
            if (b[i - 1] == ' ')
                starts.push_back(i);
        const size_t at = starts[pick(starts.size())];
        const size_t end = b.find(' ', at);
        b.replace(at, end - at, std::to_string(kEdgeValues[pick(std::size(kEdgeValues))]));
        break;
    }
    case 4:     // another format letter
        b[8] = static_cast<char>('0' + pick(44));
        break;
    case 5:     // cut short
        b.resize(pick(b.size()));
        break;
    default: {  // a header digit changed
        const size_t at = 14 + pick(headerEnd - 14);
        if (b[at] >= '0' && b[at] <= '9')
            b[at] = static_cast<char>('0' + pick(10));
        else
            b[at] = static_cast<char>(rng());
        break;
    }
    }
    return b;
}

// Two thousand damaged files in four tests of five hundred, each with its
// own random sequences.
constexpr int kShards = 4;
constexpr int kFiles = 500;

struct DataFileFuzz : ::testing::TestWithParam<int> {};

TEST_P(DataFileFuzz, DamagedFilesLoadOrAreRefusedWithAMessage)
{
    const std::vector<Base> bases = BaseFiles();
    for (const Base& b : bases)
        ASSERT_GT(b.headerEnd, 0u);

    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::atomic<int> loaded{0}, refused{0}, faults{0};
    std::vector<std::string> firstFault(threads);

    auto work = [&](unsigned t) {
        Model m;
        if (!AllocateModel(m)) {
            ++faults;
            return;
        }
        CountingHost host;
        m.host = &host;
        std::mt19937 rng(1234u + 100u * static_cast<unsigned>(GetParam()) + t);
        for (int i = static_cast<int>(t); i < kFiles; i += static_cast<int>(threads)) {
            // Half of the files from the current format, half from older ones.
            const Base& base = rng() % 2 ? bases[0] : bases[1 + rng() % (bases.size() - 1)];
            const std::string damaged = Mutate(base.bytes, base.headerEnd, rng);
            host.messages = 0;
            const int result = ReadDataFileBytes(m, damaged, "/nonexistent/fuzz.dat");
            if (result == 1 && host.messages == 0) {
                // What loaded settles in one save: written, read back and
                // written again, it gives the same bytes.
                ++loaded;
                const std::string saved = DataFileImage(m);
                if (ReadDataFileBytes(m, saved, "/nonexistent/fuzz.dat") != 1 || host.messages != 0) {
                    if (faults++ == 0)
                        firstFault[t] = "file " + std::to_string(i) + " loaded but its copy did not";
                } else if (const std::string again = DataFileImage(m); again != saved) {
                    if (faults++ == 0) {
                        const size_t at = static_cast<size_t>(
                            std::mismatch(saved.begin(), saved.end(), again.begin(), again.end()).first - saved.begin());
                        firstFault[t] = "file " + std::to_string(i) + " (letter " + std::string(1, damaged.size() > 8 ? damaged[8] : '?')
                                        + ") changed when saved again, first at byte " + std::to_string(at) + " of "
                                        + std::to_string(saved.size());
                    }
                }
            } else if (result == 0 && host.messages == 1) {
                ++refused;
            } else if (faults++ == 0) {
                firstFault[t] = "file " + std::to_string(i) + ": result " + std::to_string(result) + " with "
                                + std::to_string(host.messages) + " messages";
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work, t);
    for (std::thread& th : pool)
        th.join();

    std::string faultText;
    for (const std::string& f : firstFault)
        faultText += f;
    EXPECT_EQ(faults.load(), 0) << faultText;
    EXPECT_EQ(loaded + refused, kFiles);
    // Both outcomes occur, so the mutations reach past the header checks.
    EXPECT_GT(loaded.load(), kFiles / 10);
    EXPECT_GT(refused.load(), kFiles / 10);
}

INSTANTIATE_TEST_SUITE_P(Shards, DataFileFuzz, ::testing::Range(0, kShards));

} // namespace
} // namespace zw
