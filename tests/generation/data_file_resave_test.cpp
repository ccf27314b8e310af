// A data file read and saved with no change is written back byte for byte,
// whatever the writer that made it stored in the placements of its
// connection cells; a look at where a connection's sessions stand neither
// asks to save nor places a session in a cell of another grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/placed_example.h"
#include "model/connections.h"
#include "model/data_file.h"
#include "model/host.h"
#include "model/record_io.h"

namespace zw {
namespace {

// The offsets of the connection cells of a data file image of the current
// letter, in the order the file holds them.
std::vector<size_t> ConnectionCellOffsets(std::string_view bytes)
{
    DataFileHeader h;
    EXPECT_EQ(ScanDataFileHeader(bytes, h), HeaderCheck::Accepted);
    auto count = [&](DataHeaderField f) { return static_cast<size_t>(std::max(h.values[f], 0)); };
    size_t at = h.body + count(HSubjectNames) * SubjectNameImageSize
                + (count(HGroups) + count(HTeachers) + count(HRooms)) * ResourceImageSize
                + count(HSubjectAssignments) * SubjectAssignmentImageSize
                + count(HSubjectTeacherRows) * SubjectTeacherRowImageSize
                + count(HDepartmentLines) * DepartmentLineImageSize;
    std::vector<std::pair<int32_t, int32_t>> grids;
    for (int n = 0; n < MaxConnections; ++n, at += ConnectionHeaderImageSize) {
        int32_t rows = 0, columns = 0;
        std::memcpy(&rows, bytes.data() + at + 24, 4);
        std::memcpy(&columns, bytes.data() + at + 28, 4);
        if (rows > 0 && columns > 0)
            grids.emplace_back(rows, columns);
    }
    std::vector<size_t> cells;
    for (const auto& [rows, columns] : grids)
        for (int32_t k = 0; k < (rows + 1) * (columns + 1); ++k, at += ConnectionCellImageSize)
            cells.push_back(at);
    EXPECT_LE(at, bytes.size());
    return cells;
}

struct ResaveTest : ::testing::Test {
    // The example school placed once, as the program saves it.
    static const std::string& Placed()
    {
        static const std::string image = [] {
            std::unique_ptr<Model> x = testing::PlacedExampleSchool(Host::Null());
            return x ? DataFileImage(*x) : std::string();
        }();
        return image;
    }

    Model m;
    void SetUp() override
    {
        ASSERT_FALSE(Placed().empty());
        ASSERT_EQ(AllocateModel(m), 1);
    }
    int Read(const std::string& bytes) { return ReadDataFileBytes(m, bytes, "ejemplo.dat"); }
};

TEST_F(ResaveTest, ConnectionCellsAreWrittenBackAsTheFileStoresThem)
{
    // The placed example as another writer of the format stores it: the
    // placements of its connection cells not filled in (placed cell and
    // session -1), for every cell or for some, while the sessions stand in
    // the timetable; and as the program stores it.
    const std::vector<size_t> cells = ConnectionCellOffsets(Placed());
    ASSERT_GT(cells.size(), 100u);
    const int32_t none = -1;
    for (size_t every : {1u, 2u, 7u, 0u}) {
        SCOPED_TRACE(every);
        std::string bytes = Placed();
        for (size_t i = 0; every > 0 && i < cells.size(); i += every) {
            std::memcpy(bytes.data() + cells[i] + 16, &none, 4);
            std::memcpy(bytes.data() + cells[i] + 20, &none, 4);
        }
        ASSERT_EQ(Read(bytes), 1);
        ASSERT_GT(m.LastSession, 0);
        const std::string written = DataFileImage(m);
        ASSERT_EQ(written.size(), bytes.size());
        EXPECT_TRUE(written == bytes) << "first difference at byte "
                                      << std::mismatch(written.begin(), written.end(), bytes.begin()).first - written.begin();
        // A look at where the sessions of every connection stand asks
        // nothing.
        for (int32_t c = 0; c < MaxConnections; ++c)
            RefreshConnectionPlacements(m, c);
        EXPECT_FALSE(DataSetModified(m));
    }
}

TEST_F(ResaveTest, ALookAtAConnectionPlacesOnlyTheSessionsOfItsOwnGrid)
{
    ASSERT_EQ(Read(Placed()), 1);
    for (Connection& c : m.Connections)
        for (ConnectionCell& cell : c.grid)
            cell.placedCell = cell.session = -1;
    for (int32_t c = 0; c < MaxConnections; ++c)
        RefreshConnectionPlacements(m, c);
    int placed = 0;
    for (int32_t n = 0; n < MaxConnections; ++n) {
        const Connection& c = m.Connections[static_cast<size_t>(n)];
        for (const ConnectionCell& cell : c.grid) {
            if (cell.session < 0)
                continue;
            ++placed;
            // A cell without a line holds no session; a session stands in
            // the grid it was stacked from, in its own line's cell.
            EXPECT_NE(cell.assignment, kNone) << "connection " << n;
            ASSERT_LE(cell.session, m.LastSession);
            const Session& s = m.Sessions[static_cast<size_t>(cell.session)];
            EXPECT_EQ(GridOfSession(s), n);
            EXPECT_EQ(s.assignment, cell.assignment);
            EXPECT_EQ(cell.placedCell, s.cell);
        }
    }
    EXPECT_GT(placed, 0);
}

} // namespace
} // namespace zw
