#pragma once

// The frame's core over rebuilt working tables (tests/dataentry's fixture)
// with the templates the program ships copied into the start folder.

#include <filesystem>
#include <string>

#include "dataentry/frame_fixture.h"

namespace zw::test {

struct TemplatesTest : FrameTest {
    void SetUp() override
    {
        FrameTest::SetUp();
        std::filesystem::copy(ZW_SOURCE_DIR "/data/start/plantillas", dir.File("plantillas"),
                              std::filesystem::copy_options::recursive);
    }
};

} // namespace zw::test
