#pragma once

// The online store: up to 20 timetables of a school kept on the maker's web
// server, each as the archive "<name>.zip" of a data file and its settings
// file. The web scripts list the centre's archives and record uploads,
// departures and deletions; the archives themselves travel by FTP; the
// folder "nube" under the start folder keeps the local copies.
//
// What the store does, without a window:
//   - the list reply, refused unless it begins as the store's list does,
//     parsed into at most 20 entries, never reading past its end;
//   - the name a timetable is stored under, made safe for a file name, an
//     FTP command and a URL;
//   - a save: the data and settings images written as "<name>.dat" and
//     "<name>.CFG" in the nube folder, zipped, uploaded, then recorded. The
//     upload replaces the stored archive only once the new one is whole on
//     the server (net::FtpClient::Put); a save stopped between its steps
//     (the program killed, the link cut) is finished by the next list or
//     open, and what it left is deleted by the next save of that name; on
//     a server that will not delete it, the next save takes it over, so
//     that the server keeps one old copy of a timetable at most, and the
//     save where the server begins to keep it names it to the user; a
//     server that will not let a save take it over either keeps every old
//     copy, and the save where they begin to pile up names them; a save
//     that fails names what it uploaded and the server would not let it
//     delete;
//   - an open in two halves: Fetch downloads the archive, reads only the two
//     expected members (each within its own limit), checks the data file's
//     header and writes them to the nube folder, all before the data set in
//     memory is touched (an archive that fails to arrive or is refused is
//     not left in the nube folder); Release,
//     called only once the data file was read, records the departure and
//     deletes the archive on the server;
//   - a delete.
// An open or a delete that takes a timetable out of the store also deletes
// every working copy its saves left (net::FtpClient::DeleteWorkNames): the
// old copies moved aside are older than what was taken, and the new file
// of a save stopped before it took the name would bring the timetable back
// at the next list; what the server will not let go is named to the user.
// One wait per operation: once the FTP server stops answering (or cannot
// be reached, or the user cancels), a save, open or delete ends with that
// cause, and nothing else is sent to it; a list goes on to the web
// scripts, which give it, without the repair.
// Every query value is percent-encoded; an empty centre id is refused.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/network_settings.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/zip_archive.h"

namespace zw {

class Host;

inline constexpr int kStoreCapacity = 20;
// The list reply and the names are kept to these sizes.
inline constexpr size_t kStoreReplyLimit = 64 * 1024;
inline constexpr size_t kStoreNameLimit = 200;
inline constexpr const char* kStoreFolderName = "nube";

struct StoreEntry {
    std::string name;    // the archive's name without folder and extension
    std::string date;    // as the server wrote it
};

struct StoreList {
    std::vector<StoreEntry> entries;   // at most kStoreCapacity
    int fileCount = 1;                 // entries + 1
};

// The first 10 characters of the list script's reply: a reply that does not
// begin with them is no list of the store (a captive portal's page, an
// error page answered with 200).
inline constexpr std::string_view kStoreListHead = "LISTA_NUBE";

// True when `reply` begins as the store's list does.
bool IsStoreListReply(std::string_view reply);

// The list reply: the first 10 characters are skipped; then, while the next
// character is at least '0' and below 0x80 and fewer than 20 entries were
// read, an entry: 19 characters of date, 5 skipped, the server's path of
// the archive up to "<br", and the next entry 6 characters after that
// "<br". An entry without "<br" ends at the end of the reply and is the
// last.
StoreList ParseStoreList(std::string_view reply);

// The name of the timetable a typed text (already folded by StripAccents)
// is stored under: lower case, blanks as '_', the file-name part without
// folder and extension, every byte that is not a letter, digit, '-' or '_'
// as '_', at most kStoreNameLimit bytes. Empty when nothing is left.
std::string StoreFileName(std::string_view folded);

enum class StoreScript { List, Upload, Leave, Remove };

// The request target of a web script ("/clp16/nube/lista_nube.php?cod_centro=…"
// and "&fichero=<archive>" for the others), every value percent-encoded.
// Empty when the centre id is empty.
std::string StoreTarget(StoreScript script, std::string_view centreId, std::string_view archive = {});

// How a step of the store ended.
struct StoreOutcome {
    enum class Step {
        None,
        NotConfigured,   // `detail`: the missing setting
        BadName,         // a name that is empty once made safe
        Full,            // 20 timetables are stored already
        LocalFiles,      // the nube folder or a file in it could not be written (`detail`, `file`)
        Zip,             // the archive could not be built (`detail`)
        List,            // the list request (`net`)
        NotStore,        // the list script's reply is not the store's list (`detail`: how it began)
        Upload,          // the FTP upload (`net`)
        Notice,          // the request that records an upload, a departure or a deletion (`net`)
        Download,        // the FTP download (`net`)
        Archive,         // the downloaded archive is not a timetable (`detail`)
        ServerDelete,    // the FTP deletion after an open (`net`)
        RemoveCopies,    // the FTP deletion of the working copies after a delete or an open, the
                         // timetable gone (`net`; `detail`: the copies that may be left, if known)
    };
    Step step = Step::None;
    net::Result net;
    std::string detail;
    // Copies of the timetable the server keeps for good (names on the
    // server), each told to the user once:
    enum class Copies {
        Kept,         // a save that went through, on a server that will not
                      // delete the old copy it moved aside: on the save where
                      // the server begins to keep one, and on the one where
                      // they begin to pile up (a server that will not let a
                      // save take one over either)
        Failed,       // a save that failed: what it uploaded and could not delete
        NotRemoved,   // a delete or an open: the working copies the server
                      // would not let it delete
    };
    std::vector<std::string> keptCopies;   // empty: nothing to tell
    Copies copies = Copies::Kept;
    FileError file;   // LocalFiles: why `detail` (the file) could not be written
    bool ok() const { return step == Step::None; }
};

// The message of a failed step (Windows-1252); empty for a success.
std::string StoreFailureText(Host& host, const StoreOutcome& o);
// The notice of the copies of the timetable `name` left on the server for
// good (`o.keptCopies`), Windows-1252; empty when there are none.
std::string StoreKeptCopiesText(Host& host, const std::string& name, const StoreOutcome& o);

// A save's local copies may be the program's own data file (a timetable
// opened from the store is read from them, and saved there): what the save
// asks before it replaces them and tells once it did, holding their lock.
struct LocalCopyHooks {
    // Called once what an interrupted write of the copies left is settled,
    // with the lists of stopped saves the settle kept (a save committed
    // them: asked about as saves whose files are not in place): false
    // writes nothing, and the save fails at LocalFiles
    // (FileError::Kind::ChangedSince).
    std::function<bool(const std::vector<FileError>& kept)> mayReplace;
    // Called after the copies were written (true) or their write failed,
    // maybe after its commit (false).
    std::function<void(bool written)> written;
};

class CloudStore {
public:
    // `startFolder` with or without its trailing '/'.
    CloudStore(NetworkSettings settings, std::string startFolder, net::Progress progress = {});

    const NetworkSettings& Settings() const { return settings_; }
    // The callback of the transfers from now on (a window's Cancel).
    void SetProgress(net::Progress progress) { progress_ = std::move(progress); }
    // Who sees a wait for another program's save or read of a local copy,
    // and hears that no lock can be had there (the main window's host).
    void SetHost(Host& host) { host_ = &host; }
    // The missing setting, empty when the store is configured.
    std::string Missing() const { return MissingStoreSetting(settings_); }
    // <start folder>/nube and the paths of a name's files in it.
    const std::string& Folder() const { return folder_; }
    std::string DataPath(const std::string& name) const;
    std::string SettingsPath(const std::string& name) const;
    std::string ArchivePath(const std::string& name) const;

    StoreOutcome List(StoreList& list);
    // `listedFiles`: the file count of the last list (entries + 1); a save
    // is refused when it is above 20. `hooks`: see LocalCopyHooks.
    StoreOutcome Save(const std::string& name, std::string_view dataImage, std::string_view settingsImage,
                      int listedFiles, const LocalCopyHooks& hooks = {});
    // The first half of an open: `dataFile` gets the path of the data file
    // written in the nube folder.
    StoreOutcome Fetch(const std::string& name, std::string& dataFile);
    // The second half, once the data file was read.
    StoreOutcome Release(const std::string& name);
    StoreOutcome Delete(const std::string& name);

private:
    StoreOutcome Notice(StoreScript script, const std::string& name);
    // Deletes every working copy of the timetable `name` on the server, once
    // the timetable itself is gone from it; what the server keeps is named
    // in the outcome, and so are, on a failure (RemoveCopies), the copies
    // that may be left (`detail`, empty when that is not known).
    StoreOutcome RemoveCopies(const std::string& name);
    // The members of a downloaded archive of the timetable `name`, checked.
    StoreOutcome ReadArchive(const std::string& archive, const std::string& name, std::vector<zip::Member>& members,
                             bool& withSettings);
    // Sets right on the server what saves stopped between their steps left
    // (see net::FtpClient::FinishUploads); `tidy` ("<name>.zip", or empty)
    // has all that earlier saves of it left deleted, and `kept` gets its
    // working names that the server would not delete (the first for the
    // upload to take over). A listing that fails ends the repair; a
    // server refusal is left to the step that follows, while a failure
    // that ends the operation (net::HaltsOperation) is returned.
    net::Result FinishInterruptedSaves(const std::string& tidy, std::vector<std::string>* kept = nullptr);

    NetworkSettings settings_;
    std::string folder_;
    net::Progress progress_;
    Host* host_;
    net::FtpClient ftp_;
};

} // namespace zw
