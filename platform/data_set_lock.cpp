#include "platform/data_set_lock.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/staging.h"

namespace zw {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLockMark = ".bloqueo~zentawin";


// The data file that `dataFile` names, its folders found whatever their
// case and every link followed (it need not exist yet); empty when it
// names none.
fs::path RealDataFile(const std::string& dataFile)
{
    if (dataFile.empty())
        return {};
    const std::string resolved = ResolvePathForWriting(dataFile);
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::absolute(resolved.empty() ? dataFile : resolved, ec), ec);
    // A folder is no data file: its set has no lock (nor a lock file beside
    // it, in the folder above).
    if (ec || real.filename().empty() || fs::is_directory(real, ec))
        return {};
    return real;
}

std::string LockPathOf(const fs::path& real)
{
    if (real.empty())
        return {};
    const std::string name = "." + UpperAscii(SplitPath(real.filename().string()).name);
    // Shortened where the school's name leaves no room for the mark.
    return (real.parent_path() / FittingName(name, kLockMark, 0)).string();
}


} // namespace

std::string DataSetLockPath(const std::string& dataFile)
{
    return LockPathOf(RealDataFile(dataFile));
}

bool IsDataSetLockName(std::string_view entry)
{
    return entry.size() > kLockMark.size() && entry.front() == '.' && entry.ends_with(kLockMark);
}

DataSetLock::State DataSetLock::Lock(const std::string& dataFile, Mode mode, std::chrono::milliseconds wait,
                                     LockWaitShow* show)
{
    const fs::path real = RealDataFile(dataFile);
    return RecordLock::Lock(LockPathOf(real), real.string(), mode, wait, show);
}

} // namespace zw
