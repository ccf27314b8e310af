#pragma once

// What every bench shares in reading its command line: "--help" (or "-h")
// answers with the usage and writes nothing, and a data file given as input
// is worked on as a copy, so that a bench never writes into its input files
// (the program saves a data file's settings beside it when its windows
// close).

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/ascii.h"

namespace zw::bench {

// Whether any argument asks for the usage.
inline bool AsksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h")
            return true;
    }
    return false;
}

// Prints `usage` (one or more lines, without the final newline) to standard
// output; the exit status of a program asked for it.
inline int PrintUsage(const char* usage)
{
    std::printf("%s\n", usage);
    return 0;
}

// The example school: data/example/ejemplo.dat below the current folder
// when it is there (a run from the sources' top folder), else the one in the
// sources this bench was built from.
inline std::string ExampleSchoolFile()
{
    const std::filesystem::path local = "data/example/ejemplo.dat";
    if (std::filesystem::exists(local))
        return local.string();
    return (std::filesystem::path(ZW_SOURCE_DIR) / local).string();
}

// Makes the output folder `folder` (and the folders above it) when it is
// not there. False, with the reason on standard error, when it cannot be
// made.
inline bool MakeOutputFolder(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "cannot make the output folder %s: %s\n", folder.c_str(),
                     ec ? ec.message().c_str() : "a file of that name is in the way");
        return false;
    }
    return true;
}

// A copy of the data file `input` in `folder`, with the settings file that
// stands beside it (the same name with the extension ".CFG", letter case
// ignored) when there is one. The path of the copied data file; empty when
// it could not be copied.
inline std::string CopyOfDataFile(const std::string& input, const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path from = fs::absolute(input, ec);
    fs::create_directories(folder, ec);
    const fs::path to = folder / from.filename();
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
        return {};
    for (const fs::directory_entry& e : fs::directory_iterator(from.parent_path(), ec)) {
        const fs::path& p = e.path();
        if (e.is_regular_file() && EqualNoCase(p.stem().string(), from.stem().string()) &&
            EqualNoCase(p.extension().string(), ".CFG"))
            fs::copy_file(p, folder / p.filename(), fs::copy_options::overwrite_existing, ec);
    }
    return to.string();
}

} // namespace zw::bench
