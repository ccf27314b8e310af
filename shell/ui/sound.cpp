/*
 * Finds a wave file in a folder, ignoring case in its path, and hands it to the first desktop
 * player that is installed, either detached from the program or waited for within time limits.
 */
#include "shell/ui/sound.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/files.h"

namespace zw {

bool PlaySoundFile(const std::string& startFolder, const std::string& file, bool waitForEnd)
{
    // With no '/' allowed, the name cannot point to a file in another folder.
    if (file.empty() || file.find('/') != std::string::npos)
        return false;
    std::string folder = startFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string path = FindPathNoCase(folder + file);
    if (path.empty())
        return false;
    for (const char* player : {"paplay", "pw-play", "aplay"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromUtf8(player));
        if (program.isEmpty())
            continue;
        QStringList arguments;
        if (QString::fromUtf8(player) == "aplay")
            arguments << "-q";
        arguments << QString::fromStdString(path);
        // Only the first player found is tried here: if it does not start, the result is false.
        if (!waitForEnd)
            return QProcess::startDetached(program, arguments);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        // When waiting, a player that fails to start gives way to the next one.
        if (!process.waitForStarted(2000))
            continue;
        if (!process.waitForFinished(10000))
            process.kill();
        return true;
    }
    return false;
}

} // namespace zw
