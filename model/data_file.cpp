/*
 * Turns a model into the bytes of a data file, checks the header of such bytes, and words in
 * Spanish why a file cannot be opened or saved. ScanDataFileHeader and DataFileImage are two sides
 * of one format: the counts one accepts are the limits the other keeps to. Errors travel as
 * FileError or DataFileProblem values; FileCauseText names the cause, StoppedSaveAdvice adds what
 * the user can do, and DataFileRefusalText builds the whole message. Paths arrive in UTF-8 and are
 * converted to code page 1252 before they enter a text.
 */
#include "model/data_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "model/connections.h"
#include "model/data_file_internal.h"
#include "model/data_file_legacy.h"
#include "model/grids.h"
#include "model/host.h"
#include "model/lookup.h"
#include "model/placement.h"
#include "model/record_io.h"
#include "model/session_plans.h"
#include "model/text.h"
#include "model/time_frames.h"
#include "platform/codepage.h"
#include "platform/file_sets.h"
#include "platform/files.h"

#include <sys/stat.h>

namespace zw {

namespace fs = std::filesystem;
using namespace data_file_internal;

DataFileServices& DataFileServices::Null()
{
    // One object made on first use and shared by all callers. The reference is not const, so a
    // change made through it would be seen by the others.
    static DataFileServices services;
    return services;
}

namespace {

// ---- Messages and progress --------------------------------------------------------

void ShowText(Model& m, const std::string& text)
{
    // The text must already be in code page 1252, as the callers here build it, and m.host has to
    // be set.
    m.host->ShowMessage(text, CaptionAtencion(*m.host), MessageButtons::Ok, MessageIcon::Error);
}

} // namespace

namespace data_file_internal {

std::string ListRefusalText(Host& host, const FileError& error)
{
    // A foreign save is settled before the damage is looked at, because there the user's rights
    // are the reason, not the state of the list.
    if (error.kind == FileError::Kind::ForeignSave)
        return MessageText(host, "SCausaListaStickyAjena",
                           "su usuario no puede reemplazar estos archivos en esta carpeta, que tiene el bit sticky");
    // Damage with a text of its own answers at once. Any other value goes on to the finer tests
    // below, which read the error code and the file name.
    switch (error.damage) {
    case FileError::ListDamage::Cut:
        return MessageText(host, "SCausaListaCortada", "está cortada o dañada");
    case FileError::ListDamage::Empty:
        return MessageText(host, "SCausaListaVacia", "está vacía");
    case FileError::ListDamage::Outside:
        return MessageText(host, "SCausaListaAjena", "nombra archivos que no son de este horario");
    default:
        break;
    }
    // A new error of kind System is passed on instead of `error` itself: FileCauseText calls this
    // method for damaged lists, so handing the same error back would never end.
    if (error.code != 0)
        return FileCauseText(host, FileError{FileError::Kind::System, error.code, {}}, false);
    // leftOut has to be tested before the name, since both cases carry a file in error.other and
    // mean opposite things: one file is missing from the list, the other stands in it twice.
    if (error.leftOut)
        return FormattedMessage(host, "SCausaListaSinArchivo", "no nombra el archivo %s, que es de este horario",
                                Utf8ToCp1252(error.other));
    if (!error.other.empty())
        return FormattedMessage(host, "SCausaListaDosVeces", "nombra dos veces el archivo %s",
                                Utf8ToCp1252(error.other));
    return MessageText(host, "SCausaListaAjena", "nombra archivos que no son de este horario");
}

std::string NamesText(const std::vector<std::string>& files)
{
    // Names are joined with a comma and a blank, each converted from UTF-8; an empty list gives an
    // empty string.
    std::string names;
    for (const std::string& f : files)
        names += (names.empty() ? "" : ", ") + Utf8ToCp1252(f);
    return names;
}

std::string StandsText(Host& host, FileError::Stands stands)
{
    // The phrases carry their article because they are set into the middle of a sentence ("hay
    // ahora %s"). A value without a case gives an empty string.
    switch (stands) {
    case FileError::Stands::Link:
        return MessageText(host, "SHayEnlace", "un enlace simbólico");
    case FileError::Stands::DanglingLink:
        return MessageText(host, "SHayEnlaceRoto", "un enlace simbólico que no lleva a ningún archivo");
    case FileError::Stands::Folder:
        return MessageText(host, "SHayCarpeta", "una carpeta");
    case FileError::Stands::Fifo:
        return MessageText(host, "SHayTuberia", "una tubería (FIFO)");
    case FileError::Stands::Device:
        return MessageText(host, "SHayDispositivo", "un dispositivo");
    case FileError::Stands::Socket:
        return MessageText(host, "SHaySocket", "un socket");
    case FileError::Stands::OtherName:
        return MessageText(host, "SHayOtroNombre", "otro nombre (un enlace duro) de un archivo del horario");
    }
    return {};
}

std::string WithAdvice(Host& host, const std::string& cause, const FileError& error, bool writing)
{
    // Empty advice means there is nothing to add, and then the cause stands alone without a
    // trailing colon.
    const std::string advice = StoppedSaveAdvice(host, error, writing);
    return advice.empty() ? cause : cause + ": " + advice;
}

std::string StoppedSaveQuestion(Host& host, const std::string& path, const FileError& error,
                                const std::vector<std::string>& files)
{
    // The question itself offers the way out, so the cause is worded from a copy with remedy None.
    // That makes StoppedSaveAdvice return nothing and keeps WithAdvice from adding a second,
    // different instruction.
    FileError cause = error;
    cause.remedy = FileError::Remedy::None;
    const std::string shown = Utf8ToCp1252(path);
    const std::string why = FileCauseText(host, cause, false);
    // Finishing is asked in its own words, as it puts the kept files in place; the rest of the
    // method is about setting the stopped save aside.
    if (error.remedy == FileError::Remedy::Finish) {
        return FormattedMessage(host, "SPreguntaTerminarGuardado",
                                "%s quedó a medio guardar: %s.\\n\\nLo que ese guardado iba a poner en los demás "
                                "archivos del horario está en %s. ¿Ponerlo en su sitio y terminar ese guardado?\\n\\nSi "
                                "responde No, no se lee nada y todo queda como está.",
                                shown, why, NamesText(error.kept));
    }
    // What the files read as they stand are: of two saves, of one (the
    // stopped save put nothing in place), or what cannot be told.
    const bool twoSaves = error.kind == FileError::Kind::Mixed
                          || ((error.kind == FileError::Kind::Damaged || error.kind == FileError::Kind::Spoiled)
                              && !error.changed.empty() && error.unclear.empty());
    // The order of the choices matters: two saves known for certain come first, then a removed
    // file, then a save that put nothing in place. What is left over can only be said to be
    // possibly of two saves.
    const std::string how =
        twoSaves ? FormattedMessage(host, "SLeerDosGuardados", "con sus archivos (%s) como están, que son de dos guardados",
                                    NamesText(files))
        : error.kind == FileError::Kind::Removed
            ? FormattedMessage(host, "SLeerSinQuitado", "con los archivos que quedan (%s), sin el que se quitó",
                               NamesText(files))
        : error.kind == FileError::Kind::Spoiled
            ? FormattedMessage(host, "SLeerComoEstaban",
                               "con sus archivos (%s) como estaban antes de ese guardado", NamesText(files))
            : FormattedMessage(host, "SLeerComoEsta",
                               "con sus archivos (%s) como están, que pueden ser de dos guardados", NamesText(files));
    // Where the files read may be of two saves, the list moved aside stays
    // their record, which every reader reads: never called unused.
    if (error.kind != FileError::Kind::Spoiled || twoSaves)
        return FormattedMessage(host, "SPreguntaApartarGuardadoAviso",
                                "%s quedó a medio guardar: %s.\n\n¿Apartar ese guardado y leer el horario %s? Sus "
                                "archivos temporales (%s) quedan en la carpeta con otro nombre, que el programa ya no "
                                "usa ni quita; su lista (%s) queda también con otro nombre, y el programa la sigue "
                                "leyendo para avisar a quien abra el horario de que sus archivos pueden ser de dos "
                                "guardados, hasta que se guarde de nuevo.\n\nSi responde No, no se lee nada y todo "
                                "queda como está.",
                                shown, why, how, NamesText(error.kept), Utf8ToCp1252(error.file));
    // Here the list file and the temporaries share the same fate, so they are named together with
    // the list first. The other text names them apart because the list is still read afterwards.
    std::vector<std::string> named{error.file};
    named.insert(named.end(), error.kept.begin(), error.kept.end());
    return FormattedMessage(host, "SPreguntaApartarGuardado",
                            "%s quedó a medio guardar: %s.\\n\\n¿Apartar ese guardado y leer el horario %s? Su lista y "
                            "sus archivos temporales (%s) quedan en la carpeta con otro nombre, que el programa ya no "
                            "usa ni quita.\\n\\nSi responde No, no se lee nada y todo queda como está.",
                            shown, why, how, NamesText(named));
}

// The advice where `blocked` (a file or folder) is immutable: nobody may
// change it, whatever his rights, until an administrator lifts that; the
// folder `folder` can be copied meanwhile.
std::string ImmutableAdvice(Host& host, const std::string& blocked, const std::string& folder)
{
    // A file name without a folder has an empty parent path, which is shown as "." so that the
    // sentence still names a place.
    return FormattedMessage(host, "SConsejoInmutable",
                            "%s está protegido contra cambios (inmutable) y nadie puede cambiarlo, ni dándose "
                            "permisos, hasta que quien administre el equipo le quite esa protección; mientras, copie "
                            "la carpeta %s a otro sitio y abra allí el horario para decidir qué hacer con ese guardado",
                            Utf8ToCp1252(blocked), Utf8ToCp1252(folder.empty() ? std::string(".") : folder));
}

// The advice for a stopped save on a disk that cannot be written: nobody
// can settle it there, so it is settled in a copy of the folder.
std::string CopyFolderAdvice(Host& host, const FileError& error)
{
    // The folder comes from the list file in error.file. An empty parent path stands for the
    // current folder and is replaced by "." before the disk is asked about it.
    const std::string folder = std::filesystem::path(error.file).parent_path().string();
    // What keeps it from being written, as the mount and the folder say:
    // an immutable folder is on a disk that can be written.
    if (WriteBlockOf(folder.empty() ? std::string(".") : folder) == WriteBlock::Immutable)
        return ImmutableAdvice(host, folder.empty() ? std::string(".") : folder, folder);
    return FormattedMessage(host, "SConsejoCopiarCarpeta",
                            "la carpeta %s está en un disco en el que no se puede escribir; cópiela a un disco en el "
                            "que se pueda escribir y abra allí el horario para decidir qué hacer con ese guardado",
                            Utf8ToCp1252(folder.empty() ? std::string(".") : folder));
}

std::string StoppedSaveAdvice(Host& host, const FileError& error, bool writing)
{
    // An error without an owner falls back to user id 0 for the name. The text is made up front
    // and used only by the last two answers about whom to ask.
    const std::string owner = Utf8ToCp1252(UserNameOf(error.owner.value_or(0)));
    // Leaving the switch with break leads to the closing advice to save again; the other ways out
    // return their own text. Only ReturnFile, Finish and PutAside do so, and only while writing,
    // since a save rewrites the whole set.
    switch (error.remedy) {
    case FileError::Remedy::MoveAside:
        // For crossed files the file to move is error.file itself. In the other case something
        // stands where error.other belongs, and that is what has to go.
        if (error.kind == FileError::Kind::Crossed)
            return FormattedMessage(host, "SConsejoMoverCruzado", "mueva %s a otro sitio y vuelva a intentarlo",
                                    Utf8ToCp1252(error.file));
        return FormattedMessage(host, "SConsejoMoverAparte",
                                "mueva lo que hay en lugar de %s a otro sitio y vuelva a intentarlo",
                                Utf8ToCp1252(error.other));
    case FileError::Remedy::ReturnFile:
        if (writing)
            break;
        return FormattedMessage(host, "SConsejoDevolver",
                                "devuelva una copia de %s a su sitio, o abra el horario desde el programa que lo "
                                "tenga abierto y guárdelo, para rehacer sus archivos",
                                Utf8ToCp1252(error.other));
    case FileError::Remedy::Finish:
    case FileError::Remedy::PutAside:
        if (writing)
            break;
        return MessageText(host, "SConsejoAbrirDeNuevo",
                           "ábralo de nuevo desde aquí para decidir qué hacer con ese guardado");
    case FileError::Remedy::CopyFolder:
        return CopyFolderAdvice(host, error);
    case FileError::Remedy::AskWhoMayChange: {
        // No rights given, by anyone, make a disk mounted read-only
        // writable.
        // Nor of an immutable folder or file: decided from what the mount
        // and the files say, not from the error a user's rights give first.
        const std::string place = error.ownerOf.empty() ? error.file : error.ownerOf;
        const std::string held = std::filesystem::path(place).parent_path().string();
        // Tested before any question of ownership: on a read-only mount or in an immutable folder
        // no permission helps, so the advice is to copy the folder.
        if (WriteBlockOf(held.empty() ? std::string(".") : held) != WriteBlock::None)
            return CopyFolderAdvice(host, error);
        // The folder can be written, but the file itself may still be immutable, and then the
        // protected file is named in the advice.
        if (!place.empty() && WriteBlockOf(place) == WriteBlock::Immutable)
            return ImmutableAdvice(host, place, held);
    }
        // Never "ask yourself": what keeps this user from it is his own to
        // change, or the folder's owner is the one to ask.
        if (error.owner && *error.owner == static_cast<unsigned>(::geteuid())) {
            const std::string place = error.ownerOf.empty() ? error.file : error.ownerOf;
            const std::string folder = std::filesystem::path(place).parent_path().string();
            const std::string inFolder = folder.empty() ? std::string(".") : folder;
            struct stat held {};
            const bool folderWritable = ::access(inFolder.c_str(), W_OK) == 0;
            // Replacing or removing a file needs write permission on its folder, so a folder that
            // cannot be written is the obstacle; only when it can be written is the file looked
            // at.
            const std::string blocker = folderWritable ? place : inFolder;
            // Only the owner of a file may change its mode, apart from the superuser, so the
            // advice to give oneself permission requires that the obstacle belongs to this user.
            if (::stat(blocker.c_str(), &held) == 0 && held.st_uid == ::geteuid())
                return FormattedMessage(host, "SConsejoDarsePermiso",
                                        "dese permiso de escritura en %s, que es suyo, y vuelva a intentarlo",
                                        Utf8ToCp1252(blocker == inFolder ? folder : place));
            // The obstacle is the folder and it belongs to someone else. `held` is filled again
            // and its owner is named as the one to ask, not error.owner, who is the user himself.
            if (!folderWritable && ::stat(inFolder.c_str(), &held) == 0)
                return FormattedMessage(host, "SConsejoPedirDueno",
                                        "solo puede resolverlo quien pueda cambiar la carpeta (el usuario %s, dueño "
                                        "de %s, o quien la administre): pídale que lo resuelva",
                                        Utf8ToCp1252(UserNameOf(held.st_uid)), Utf8ToCp1252(folder));
            return MessageText(host, "SConsejoPedirAdministrador",
                               "solo puede resolverlo quien administre la carpeta: pídale que lo resuelva");
        }
        // The owner is another user or is not known. With a named place the text says what he
        // owns; without one he is introduced as the owner of the list.
        if (!error.ownerOf.empty())
            return FormattedMessage(host, "SConsejoPedirDueno",
                                    "solo puede resolverlo quien pueda cambiar la carpeta (el usuario %s, dueño de %s, "
                                    "o quien la administre): pídale que lo resuelva",
                                    owner, Utf8ToCp1252(error.ownerOf));
        return FormattedMessage(host, "SConsejoPedir",
                                "solo puede resolverlo quien pueda cambiar la carpeta (el usuario %s, dueño de la "
                                "lista, o quien la administre): pídale que abra el horario",
                                owner);
    case FileError::Remedy::None:
        // Callers read the empty string as "no advice"; StoppedSaveQuestion relies on it.
        return {};
    }
    // A save writes every file of the set: it makes them whole, once asked.
    return MessageText(host, "SConsejoGuardar",
                       "guarde el horario desde el programa que lo tenga abierto para rehacer sus archivos (se le "
                       "preguntará antes de reemplazar ese guardado)");
}

std::string MissingText(Host& host, const FileError& mixed)
{
    // One field serves two meanings: with leftOut set, error.other is a file the list does not
    // name, otherwise it is a temporary that is gone.
    return mixed.leftOut ? MissingText(host, {}, mixed.other) : MissingText(host, mixed.other, {});
}

std::string MissingText(Host& host, const std::string& temp, const std::string& target)
{
    // The temporary is tested first, so it wins if both names are given. With neither, the text
    // only says that the list is incomplete.
    if (!temp.empty())
        return FormattedMessage(host, "SFaltaTemporal", "falta su archivo temporal %s", Utf8ToCp1252(temp));
    if (!target.empty())
        return FormattedMessage(host, "SFaltaEnLista", "su lista no nombra %s", Utf8ToCp1252(target));
    return MessageText(host, "SFaltaEnListaAlguno", "su lista no nombra todos sus archivos");
}

} // namespace data_file_internal

namespace {

// The file of another user that stopped a step (`error.other`, `owner`).
FileError KeptFileError(const FileError& error)
{
    // A fresh error carries just the code, the file and its owner. Remedy, list and the other
    // details stay behind, so the text made from it gets no advice attached.
    FileError kept{FileError::Kind::OthersFile, error.code, {}};
    kept.other = error.other;
    kept.owner = error.owner;
    return kept;
}

} // namespace

std::string FileCauseText(Host& host, const FileError& error, bool writing)
{
    // The kind decides first. Kinds without a case here, such as System, leave through default and
    // are worded by their error code below. The results are phrases without a final stop, because
    // callers set them into longer sentences or brackets.
    switch (error.kind) {
    case FileError::Kind::Busy:
        return MessageText(host, "SCausaOtroPrograma", "otro programa está guardando o leyendo este horario");
    case FileError::Kind::BusyWriting:
        return MessageText(host, "SCausaOtroGuardando", "otro programa está guardando este horario");
    case FileError::Kind::BusyReading:
        return MessageText(host, "SCausaOtroLeyendo", "otro programa está leyendo este horario");
    case FileError::Kind::Vanished:
        return MessageText(host, "SCausaTemporalQuitado", "otro programa ha quitado el archivo temporal de este guardado");
    case FileError::Kind::Unfinished:
        // The reason in brackets comes from calling this method again with a new error of kind
        // OthersFile or System. Neither leads back to this case, so the nesting is one level deep.
        return FormattedMessage(host, "SCausaGuardadoAMedias",
                                "un guardado anterior de este horario quedó a medias y no se puede terminar (%s)",
                                error.owner ? FileCauseText(host, KeptFileError(error), true)
                                            : FileCauseText(host, FileError{FileError::Kind::System, error.code, {}},
                                                            true));
    case FileError::Kind::OthersFile:
        return FormattedMessage(host, "SCausaDeOtroUsuario",
                                "el archivo %s es de otro usuario (%s), y en esta carpeta cada usuario solo puede "
                                "cambiar o quitar sus propios archivos: puede hacerlo él, o quien administre la carpeta",
                                Utf8ToCp1252(error.other), Utf8ToCp1252(UserNameOf(error.owner.value_or(0))));
    case FileError::Kind::Mixed:
        // From here on the kinds that describe a stopped save pass through WithAdvice, which needs
        // the original error for its remedy and owner.
        return WithAdvice(host,
                          FormattedMessage(host, "SCausaMezcla",
                                           "los archivos de este horario son de dos guardados, pues el de la lista %s "
                                           "quedó a medias tras reemplazar parte de ellos, y %s",
                                           Utf8ToCp1252(error.file), MissingText(host, error)),
                          error, writing);
    case FileError::Kind::Removed:
        return WithAdvice(host,
                          FormattedMessage(host, "SCausaArchivoQuitado",
                                           "un guardado anterior de este horario quedó a medias (su lista %s) y "
                                           "después se quitó el archivo %s, que ese guardado ya no puede devolver",
                                           Utf8ToCp1252(error.file), Utf8ToCp1252(error.other)),
                          error, writing);
    case FileError::Kind::Linked:
        return WithAdvice(host,
                          FormattedMessage(host, "SCausaArchivoEnlazado",
                                           "un guardado anterior de este horario quedó a medias (su lista %s) y en "
                                           "lugar del archivo %s hay ahora %s, que ese guardado no reemplaza",
                                           Utf8ToCp1252(error.file), Utf8ToCp1252(error.other),
                                           StandsText(host, error.stands)),
                          error, writing);
    case FileError::Kind::Damaged: {
        // What the files hold of its save, as far as the list tells.
        const std::string list = Utf8ToCp1252(error.file), why = ListRefusalText(host, error);
        // Doubt comes first: if it is unclear for even one file, the text makes no claim about the
        // others. Without doubt, an empty `changed` means that no replaced file is reported, and
        // otherwise the replaced ones are named.
        const std::string cause =
            !error.unclear.empty()
                ? FormattedMessage(host, "SCausaListaDanadaIncierta",
                                   "un guardado anterior de este horario quedó a medias y su lista %s no se aplica "
                                   "(%s); por lo que queda de ella no se puede saber qué hay de ese guardado en %s",
                                   list, why, NamesText(error.unclear))
            : error.changed.empty()
                ? FormattedMessage(host, "SCausaListaDanadaSinCambios",
                                   "un guardado anterior de este horario quedó a medias y su lista %s no se aplica "
                                   "(%s)",
                                   list, why)
                : FormattedMessage(host, "SCausaListaDanada",
                                   "un guardado anterior de este horario quedó a medias y su lista %s no se aplica "
                                   "(%s); %s tiene ya lo que ese guardado iba a poner, y los demás archivos del "
                                   "horario no",
                                   list, why, NamesText(error.changed));
        return WithAdvice(host, cause, error, writing);
    }
    case FileError::Kind::Spoiled:
        // ENOENT tells a temporary that is gone from one that is there with other contents. Both
        // make the save impossible to finish, but the user has something different to look for.
        if (error.code == ENOENT)
            return WithAdvice(host,
                              FormattedMessage(host, "SCausaTemporalFalta",
                                               "un guardado anterior de este horario quedó a medias (su lista %s) y "
                                               "falta su archivo temporal %s, así que ese guardado no se puede "
                                               "terminar",
                                               Utf8ToCp1252(error.file), Utf8ToCp1252(error.other)),
                              error, writing);
        return WithAdvice(host,
                          FormattedMessage(host, "SCausaTemporalDanado",
                                           "un guardado anterior de este horario quedó a medias (su lista %s) y su "
                                           "archivo temporal %s ya no tiene lo que la lista dice (está cortado o ha "
                                           "cambiado), así que ese guardado no se puede terminar",
                                           Utf8ToCp1252(error.file), Utf8ToCp1252(error.other)),
                          error, writing);
    case FileError::Kind::ChangedAlone:
        return WithAdvice(host,
                          FormattedMessage(host, "SCausaArchivoCambiadoSolo",
                                           "un guardado anterior de este horario quedó a medias (su lista %s) y "
                                           "después cambió el archivo %s sin que cambiaran los demás (como al poner en "
                                           "su lugar una copia), así que no se sabe cuál de los dos guardados debe "
                                           "quedar",
                                           Utf8ToCp1252(error.file), Utf8ToCp1252(error.other)),
                          error, writing);
    case FileError::Kind::Unread:
        return WithAdvice(host,
                          FormattedMessage(host, "SCausaGuardadoSinLeer",
                                           "un guardado anterior de este horario quedó a medias (su lista %s) y este "
                                           "usuario no puede leer %s, así que no puede saber qué hacer con ese "
                                           "guardado",
                                           Utf8ToCp1252(error.file), Utf8ToCp1252(error.other)),
                          error, writing);
    case FileError::Kind::Crossed:
        // Two names can lead to one file in two ways: a hard link, which is another name of it, or
        // a path that leads to it. Each gets its own wording, with error.file first and
        // error.other as the file it meets.
        return WithAdvice(host,
                          error.stands == FileError::Stands::OtherName
                              ? FormattedMessage(host, "SCausaCruzadoNombre",
                                                 "el archivo %s es otro nombre del archivo %s, del mismo horario, y uno "
                                                 "solo no puede guardar los dos",
                                                 Utf8ToCp1252(error.file), Utf8ToCp1252(error.other))
                              : FormattedMessage(host, "SCausaCruzado",
                                                 "el archivo %s lleva al archivo %s, del mismo horario, y uno solo no "
                                                 "puede guardar los dos",
                                                 Utf8ToCp1252(error.file), Utf8ToCp1252(error.other)),
                          error, writing);
    case FileError::Kind::Raced:
        return MessageText(host, "SCausaCambiadoSinBloqueo",
                           "otro programa ha guardado este horario mientras se leía, y sin bloqueo no se puede leer "
                           "entero");
    case FileError::Kind::ForeignSave:
        return FormattedMessage(host, "SCausaGuardadoAjeno",
                                "un guardado a medias de otro usuario (su lista %s) no se aplica: en esta carpeta "
                                "(con el bit sticky) ese usuario no puede reemplazar estos archivos; solo él o quien "
                                "administre la carpeta puede resolverlo",
                                Utf8ToCp1252(error.file));
    case FileError::Kind::ChangedSince:
        return MessageText(host, "SCausaGuardadoDespues",
                           "otro programa lo ha guardado después de que este lo abriera o guardara");
    case FileError::Kind::ReadOnly:
        return MessageText(host, "SCausaSoloLectura", "el archivo es de solo lectura");
    case FileError::Kind::NotRegular:
        return MessageText(host, "SCausaNoNormal",
                           "no es un archivo normal (es una carpeta, un dispositivo o una tubería)");
    case FileError::Kind::Missing:
        // The same kind means different things: when writing, the file need not exist yet, so what
        // is missing is the folder.
        return writing ? MessageText(host, "SCausaNoCarpeta", "la carpeta no existe")
                       : MessageText(host, "SCausaNoExiste", "el archivo no existe");
    default:
        break;
    }
    // Reached by errors that are known only by their system code. `writing` matters for the codes
    // that name a different obstacle in each direction, such as EACCES and ENOENT.
    switch (error.code) {
    case ENOSPC:
    case EDQUOT:
        return MessageText(host, "SCausaDiscoLleno", "no queda espacio en el disco");
    case EFBIG:
        return MessageText(host, "SCausaDemasiadoGrande", "el archivo es demasiado grande");
    case EACCES:
    case EPERM:
        return writing ? MessageText(host, "SCausaSinPermisoEsc", "no hay permiso para escribir en la carpeta")
                       : MessageText(host, "SCausaSinPermisoLec", "no hay permiso para leer el archivo");
    case EROFS:
        return MessageText(host, "SCausaDiscoSoloLectura", "el disco es de solo lectura");
    case ENOENT:
    case ENOTDIR:
        return writing ? MessageText(host, "SCausaNoCarpeta", "la carpeta no existe")
                       : MessageText(host, "SCausaNoExiste", "el archivo no existe");
    case EISDIR:
        return MessageText(host, "SCausaCarpeta", "es una carpeta");
    case EIO:
        return MessageText(host, "SCausaErrorES", "error de lectura o escritura en el disco");
    case ELOOP:
        return MessageText(host, "SCausaEnlaces", "los enlaces simbólicos forman un ciclo");
    case ENAMETOOLONG:
        return MessageText(host, "SCausaNombreLargo", "el nombre es demasiado largo");
    case ENOLCK:
        return MessageText(host, "SCausaSinBloqueos", "el sistema de archivos no admite bloqueos");
    default:
        // An unlisted code is shown as a number; this also holds for code 0.
        return FormattedMessage(host, "SCausaSistema", "error del sistema %d", error.code);
    }
}

namespace data_file_internal {

void ShowSaveFailed(Model& m, const std::string& path, const FileError& error)
{
    // Goes through WriteRefusalText and not straight to FileCauseText, so a read-only disk or an
    // immutable file is named instead of a plain lack of permission.
    ShowText(m, FormattedMessage(*m.host, "SErrorGuardarDatos", "No se ha podido guardar el archivo %s: %s.",
                                 Utf8ToCp1252(path), WriteRefusalText(*m.host, error, path)));
}

std::string WriteRefusalText(Host& host, const FileError& error, const std::string& path)
{
    // Only refusals that a mount or a protection could explain are looked into again. Errors such
    // as a full disk keep their own text.
    const bool refused = (error.kind == FileError::Kind::System || error.kind == FileError::Kind::ReadOnly
                          || error.kind == FileError::Kind::Unfinished)
                         && (error.code == EACCES || error.code == EPERM || error.code == EROFS);
    if (refused && !path.empty()) {
        // What the mount and the files say, whatever the user's own rights
        // made the first call answer.
        const std::string folder = std::filesystem::path(path).parent_path().string();
        // The checks go from the widest obstacle to the narrowest: the mount, the folder, then the
        // file itself. The first that applies gives the text.
        const std::string in = folder.empty() ? std::string(".") : folder;
        const WriteBlock block = WriteBlockOf(in);
        // A permission error on a read-only mount is reworded as EROFS, so the user is not sent
        // looking for rights that would change nothing.
        if (block == WriteBlock::ReadOnlyMount)
            return FileCauseText(host, FileError{FileError::Kind::System, EROFS}, true);
        if (block == WriteBlock::Immutable)
            return FormattedMessage(host, "SCausaInmutable",
                                    "%s está protegido contra cambios (inmutable), y nadie puede cambiarlo hasta que "
                                    "quien administre el equipo le quite esa protección",
                                    Utf8ToCp1252(in));
        if (WriteBlockOf(path) == WriteBlock::Immutable)
            return FormattedMessage(host, "SCausaInmutable",
                                    "%s está protegido contra cambios (inmutable), y nadie puede cambiarlo hasta que "
                                    "quien administre el equipo le quite esa protección",
                                    Utf8ToCp1252(path));
    }
    // Nothing special blocks the path, so the error as it came says the most. The same way is
    // taken for an empty path, where there is nothing to ask about.
    return FileCauseText(host, error, true);
}

std::string WhoFinishesText(Host& host, const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const std::string in = folder.empty() ? std::string(".") : folder;
    // A block on the folder goes before one on the file, since it stops any file in it. Only a
    // folder without a block leads to the file being asked.
    const WriteBlock block = WriteBlockOf(in) != WriteBlock::None ? WriteBlockOf(in) : WriteBlockOf(path);
    if (block == WriteBlock::ReadOnlyMount)
        return MessageText(host, "STerminaDiscoEscribible",
                           "lo termina el primero que lo abra cuando se pueda escribir de nuevo en el disco");
    if (block == WriteBlock::Immutable)
        return MessageText(host, "STerminaSinProteccion",
                           "lo termina el primero que lo abra cuando quien administre el equipo quite esa protección");
    return FormattedMessage(host, "STerminaQuienEscribe",
                            "lo termina el primero que lo abra pudiendo escribir en la carpeta %s",
                            Utf8ToCp1252(in));
}

void ShowRefusal(Model& m, const std::string& path, const DataFileProblem& problem)
{
    // Words the problem in full before showing it; the path is passed in UTF-8 and converted
    // there.
    ShowText(m, DataFileRefusalText(*m.host, path, problem));
}

} // namespace data_file_internal

namespace {

// ---- Header ---------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void SkipBlanks(std::string_view b, size_t& pos)
{
    // Leaves pos at the first character that is not blank, or at the end of the bytes.
    while (pos < b.size() && IsBlank(b[pos]))
        ++pos;
}

// One decimal integer as "%d" scans it; nothing when there is none or it
// does not fit in 32 bits.
std::optional<int32_t> ScanInteger(std::string_view b, size_t& pos)
{
    // `pos` moves forward even when nothing is returned, so a caller has to stop at the first
    // failure, as ScanDataFileHeader does. Digits end at the first other character: "12x" gives 12
    // with pos at the x.
    SkipBlanks(b, pos);
    bool negative = false;
    if (pos < b.size() && (b[pos] == '-' || b[pos] == '+'))
        negative = b[pos++] == '-';
    const size_t start = pos;
    int64_t v = 0;
    while (pos < b.size() && b[pos] >= '0' && b[pos] <= '9') {
        v = v * 10 + (b[pos++] - '0');
        // Checked after each digit, so v cannot overflow however long the digits run. One more
        // than the 32-bit maximum is let through because -2147483648 has that magnitude; the range
        // test after the sign refuses the positive 2147483648.
        if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    // A sign without digits, or the end of the bytes, is not a number.
    if (pos == start)
        return std::nullopt;
    v = negative ? -v : v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(v);
}

// The older header's 15 integers at their current positions.
void PlaceOlderHeader(const std::array<int32_t, OlderHeaderIntegers>& v, DataFileHeader& h)
{
    // Fields the older header does not know stay 0.
    h.values.fill(0);
    h.values[HDays] = v[0];
    h.values[HPeriods] = v[1];
    // One integer carries two breaks in base 21: the remainder is the first and the quotient the
    // second. A stored 68 gives 68 % 21 = 5 for HBreak1 and 68 / 21 = 3 for HBreak5; v[3] is split
    // the same way.
    h.values[HBreak1] = v[2] % 21;
    h.values[HBreak5] = v[2] / 21;
    h.values[HBreak2] = v[3] % 21;
    h.values[HBreak6] = v[3] / 21;
    h.values[HMaxHorasDia] = v[4];
    h.values[HMinHorasDia] = v[5];
    h.values[HSubjectNames] = v[6];
    h.values[HGroups] = v[7];
    h.values[HTeachers] = v[8];
    h.values[HRooms] = v[9];
    h.values[HSubjectAssignments] = v[10];
    h.values[HBreak3] = v[11];
    h.values[HBreak4] = v[12];
    h.values[HMediasHoras] = v[13];
    h.values[HSubjectTeacherRows] = v[14];
    h.values[HLastSession] = 0;
}

} // namespace

HeaderCheck ScanDataFileHeader(std::string_view b, DataFileHeader& h, DataFileProblem* problem)
{
    // A caller that passes no problem still gets one to write to, so the code below needs no null
    // tests. It is cleared first, so nothing from an earlier scan is left in it.
    DataFileProblem ignored;
    DataFileProblem& why = problem ? *problem : ignored;
    why = {};
    // Each refusal goes through here, which keeps the kind and the return value in step: TooMany
    // becomes TooLarge and the other kinds Incompatible.
    auto refuse = [&](DataFileProblem::Kind kind) {
        why.kind = kind;
        return kind == DataFileProblem::Kind::TooMany ? HeaderCheck::TooLarge : HeaderCheck::Incompatible;
    };
    // The header is reset and then filled as the scan goes on, so after a refusal it may hold only
    // part of the values.
    h = DataFileHeader{};
    size_t pos = 0;
    SkipBlanks(b, pos);
    const size_t start = pos;
    while (pos < b.size() && !IsBlank(b[pos]))
        ++pos;
    h.magic.assign(b.substr(start, pos - start));
    // Eight letters of the magic word and one format letter are needed, so a shorter first word
    // cannot be a data file.
    if (h.magic.size() < 9)
        return refuse(DataFileProblem::Kind::NotDataFile);
    for (size_t i = 0; i < 8; ++i) {
        // Upper and lower case are taken as equal, both here and for the format letter.
        if (UpperAscii(h.magic[i]) != DataFileMagic[i])
            return refuse(DataFileProblem::Kind::NotDataFile);
    }
    h.letter = UpperAscii(h.magic[8]);
    if (h.letter < OldestFormatLetter || h.letter > CurrentFormatLetter) {
        // The letter is reported as the file has it, while the comparison uses its upper-case
        // form.
        why.letter = h.magic[8];
        return refuse(DataFileProblem::Kind::UnknownLetter);
    }

    // Letters from FirstSectionedLetter on have their integers stored in field order, so they go
    // straight into place. Older ones have fewer, in another order, and are read in full before
    // PlaceOlderHeader spreads them.
    if (h.letter >= FirstSectionedLetter) {
        for (int i = 0; i < HeaderIntegers; ++i) {
            const std::optional<int32_t> v = ScanInteger(b, pos);
            if (!v)
                return refuse(DataFileProblem::Kind::DamagedHeader);
            h.values[static_cast<size_t>(i)] = *v;
        }
    } else {
        std::array<int32_t, OlderHeaderIntegers> v{};
        for (int32_t& x : v) {
            const std::optional<int32_t> scanned = ScanInteger(b, pos);
            if (!scanned)
                return refuse(DataFileProblem::Kind::DamagedHeader);
            x = *scanned;
        }
        PlaceOlderHeader(v, h);
    }
    // The body starts one byte after the last integer.
    if (pos >= b.size())
        return refuse(DataFileProblem::Kind::DamagedHeader);
    h.body = pos + 1;

    const auto& v = h.values;
    auto value = [&](DataHeaderField f) { return v[static_cast<size_t>(f)]; };
    // Counts that no file can hold (damage), then counts beyond the tables.
    auto bad = [&](DataHeaderField f, int64_t shown) {
        why.field = f;
        why.value = shown;
        return refuse(DataFileProblem::Kind::BadCount);
    };
    // Damage is looked for before capacity, so a negative count is reported as invalid and does
    // not pass the later test merely for being small.
    for (DataHeaderField f : {HSubjectNames, HGroups, HTeachers, HRooms, HSubjectAssignments, HSubjectTeacherRows,
                              HCellTexts, HDepartmentLines}) {
        if (value(f) < 0)
            return bad(f, value(f));
    }
    // Sessions 0..last are stored; -1 stores none.
    if (value(HLastSession) < -1)
        return bad(HLastSession, static_cast<int64_t>(value(HLastSession)) + 1);
    if (value(HDays) < 1)
        return bad(HDays, value(HDays));
    if (value(HPeriods) < 1)
        return bad(HPeriods, value(HPeriods));
    // Each row pairs a count with the most the tables can hold. Where several are too large, the
    // first in this order is the one reported. Sessions are compared as a count, last index plus
    // 1.
    const struct {
        DataHeaderField field;
        int64_t count;
        int64_t limit;
    } capacities[] = {
        {HDays, value(HDays), MaxDays},
        {HPeriods, value(HPeriods), MaxPeriods},
        {HSubjectNames, value(HSubjectNames), MaxSubjectNames},
        {HGroups, value(HGroups), MaxGroups},
        {HTeachers, value(HTeachers), MaxTeachers},
        {HRooms, value(HRooms), MaxRooms},
        {HSubjectAssignments, value(HSubjectAssignments), MaxSubjectAssignments},
        {HSubjectTeacherRows, value(HSubjectTeacherRows), MaxSubjectTeacherRows},
        {HDepartmentLines, value(HDepartmentLines), MaxDepartmentLines},
        {HLastSession, static_cast<int64_t>(value(HLastSession)) + 1, MaxSessions},
        {HCellTexts, value(HCellTexts), MaxCellTexts},
    };
    for (const auto& c : capacities) {
        // A count equal to the limit is accepted. Field, count and limit are all kept, since the
        // message shows the three of them.
        if (c.count > c.limit) {
            why.field = c.field;
            why.value = c.count;
            why.limit = c.limit;
            return refuse(DataFileProblem::Kind::TooMany);
        }
    }
    return HeaderCheck::Accepted;
}

size_t MaxDataFileSize()
{
    // The header: the magic word and thirty integers of at most 11
    // characters, each with its blank.
    const size_t header = sizeof DataFileMagic + HeaderIntegers * 12;
    // DataFileImage writes one row and one column more than a grid has, so the largest grid counts
    // (100 + 1) * (280 + 1) = 28381 cells.
    const size_t gridCells = static_cast<size_t>(MaxAssignmentsPerConnection + 1) * (GridCells + 1);
    // This sum has to follow the sections that DataFileImage writes. A section added there and not
    // here would make a full file look larger than any data file can be.
    return header + SubjectNameImageSize * MaxSubjectNames
           + ResourceImageSize * static_cast<size_t>(MaxGroups + MaxTeachers + MaxRooms)
           + SubjectAssignmentImageSize * MaxSubjectAssignments + SubjectTeacherRowImageSize * MaxSubjectTeacherRows
           + DepartmentLineImageSize * MaxDepartmentLines + ConnectionHeaderImageSize * MaxConnections
           + ConnectionCellImageSize * gridCells * MaxConnections + 2 * CommentSize
           + SessionImageSize * MaxSessions + CellTextImageSize * MaxCellTexts
           + ResourceNoteImageSize * static_cast<size_t>(MaxGroups + MaxTeachers + MaxRooms);
}

namespace {

std::string CountName(Host& host, DataHeaderField field)
{
    // The names are plural nouns set after a number ("%lld %s"). A field without a name is shown
    // by its position in the header, counted from 1.
    switch (field) {
    case HDays: return MessageText(host, "SCuentaDias", "días");
    case HPeriods: return MessageText(host, "SCuentaHoras", "horas por día");
    case HSubjectNames: return MessageText(host, "SCuentaNomAsig", "nombres de asignatura");
    case HGroups: return MessageText(host, "SCuentaGrupos", "grupos");
    case HTeachers: return MessageText(host, "SCuentaProfes", "profesores");
    case HRooms: return MessageText(host, "SCuentaAulas", "aulas");
    case HSubjectAssignments: return MessageText(host, "SCuentaAsig", "líneas de asignaturas");
    case HSubjectTeacherRows: return MessageText(host, "SCuentaAsigProf", "filas de profesores por asignatura");
    case HDepartmentLines: return MessageText(host, "SCuentaDepart", "líneas de departamento");
    case HLastSession: return MessageText(host, "SCuentaSesiones", "sesiones");
    case HCellTexts: return MessageText(host, "SCuentaTextos", "textos de celda");
    default: return std::to_string(static_cast<int>(field) + 1);
    }
}

std::string SectionName(Host& host, DataFileSection section)
{
    // The names carry their article because they end the sentence "termina antes de acabar %s".
    // There is no default case, and a value outside the list gives an empty string.
    switch (section) {
    case DataFileSection::Header: return MessageText(host, "SSeccCabecera", "la cabecera");
    case DataFileSection::SubjectNames: return MessageText(host, "SSeccNomAsig", "los nombres de asignatura");
    case DataFileSection::Groups: return MessageText(host, "SSeccGrupos", "los grupos");
    case DataFileSection::Teachers: return MessageText(host, "SSeccProfes", "los profesores");
    case DataFileSection::Rooms: return MessageText(host, "SSeccAulas", "las aulas");
    case DataFileSection::SubjectAssignments: return MessageText(host, "SSeccAsig", "las líneas de asignaturas");
    case DataFileSection::SubjectTeacherRows:
        return MessageText(host, "SSeccAsigProf", "las filas de profesores por asignatura");
    case DataFileSection::DepartmentLines: return MessageText(host, "SSeccDepart", "las líneas de departamento");
    case DataFileSection::ConnectionHeaders: return MessageText(host, "SSeccConex", "las cabeceras de las conexiones");
    case DataFileSection::ConnectionGrids: return MessageText(host, "SSeccTablasConex", "las tablas de las conexiones");
    case DataFileSection::DataComment: return MessageText(host, "SSeccComentDatos", "el comentario de los datos");
    case DataFileSection::Sessions: return MessageText(host, "SSeccSesiones", "las sesiones");
    case DataFileSection::SolutionComment:
        return MessageText(host, "SSeccComentSoluc", "el comentario de la solución");
    case DataFileSection::CellTexts: return MessageText(host, "SSeccTextos", "los textos de celda");
    case DataFileSection::OlderSections:
        return MessageText(host, "SSeccAntiguas", "las secciones que anuncia su cabecera");
    }
    return {};
}

} // namespace

std::string DataFileRefusalText(Host& host, const std::string& utf8Path, const DataFileProblem& p)
{
    using Kind = DataFileProblem::Kind;
    // Converted once and used by each text below, so the raw UTF-8 path never gets into a message.
    const std::string path = Utf8ToCp1252(utf8Path);
    std::string head;
    std::string detail;
    // Each case sets a headline and a sentence with the details, joined by a line break at the
    // end. None shares the text of NotDataFile, so a caller without a set problem still gets a
    // whole message.
    switch (p.kind) {
    case Kind::None:
    case Kind::NotDataFile:
        head = MessageText(host, "SArchivNoComp", "Archivo incompatible.");
        detail = FormattedMessage(host, "SArchivNoEsDatos", "%s no es un archivo de datos de horarios.", path);
        break;
    case Kind::UnknownLetter:
        head = MessageText(host, "SArchivNoComp", "Archivo incompatible.");
        detail = FormattedMessage(host, "SArchivFormatoDesc", "%s es de un formato (%s) que este programa no lee.",
                                  path, std::string(1, p.letter));
        break;
    case Kind::DamagedHeader:
        head = MessageText(host, "SArchivDanado", "Archivo dañado.");
        detail = FormattedMessage(host, "SArchivCabecera", "La cabecera de %s no se puede leer.", path);
        break;
    case Kind::BadCount:
        // The casts to long long match %lld, which is read from the argument list without any
        // conversion.
        head = MessageText(host, "SArchivDanado", "Archivo dañado.");
        detail = FormattedMessage(host, "SArchivCuentaMal", "%s indica %lld %s, un número que no es válido.", path,
                                  static_cast<long long>(p.value), CountName(host, p.field));
        break;
    // Shows both the count and the limit, unlike BadCount, because here the header makes sense and
    // only the tables are too small for it.
    case Kind::TooMany:
        head = MessageText(host, "SArchivNoCabe", "Este archivo no cabe en la memoria.");
        detail = FormattedMessage(host, "SArchivCuentaMax", "%s indica %lld %s; caben como máximo %lld.", path,
                                  static_cast<long long>(p.value), CountName(host, p.field),
                                  static_cast<long long>(p.limit));
        break;
    case Kind::ShortFile:
        head = MessageText(host, "SArchivDanado", "Archivo dañado.");
        detail = FormattedMessage(host, "SArchivCorto", "%s termina antes de acabar %s.", path,
                                  SectionName(host, p.section));
        break;
    case Kind::BadConnection:
        head = MessageText(host, "SArchivDanado", "Archivo dañado.");
        detail = FormattedMessage(host, "SArchivConexion",
                                  "%s guarda para la conexión %lld una tabla mayor de lo que puede ser.", path,
                                  static_cast<long long>(p.value));
        break;
    case Kind::NotRegular:
        head = MessageText(host, "SImposibleAbrir", "Imposible abrir archivo.");
        detail = FormattedMessage(host, "SArchivNoNormal", "%s: %s.", path,
                                  FileCauseText(host, FileError{FileError::Kind::NotRegular, 0}, false));
        break;
    // About the size of the file in bytes, where TooMany is about a count in the header. The limit
    // comes with the problem and is not worked out here.
    case Kind::TooLarge:
        head = MessageText(host, "SArchivNoComp", "Archivo incompatible.");
        detail = FormattedMessage(host, "SArchivEnorme", "%s es mayor que el mayor archivo de datos (%lld bytes).",
                                  path, static_cast<long long>(p.limit));
        break;
    // Uses the detailed file error if one was set. Otherwise an error is made from the bare system
    // code, so that both ways end in FileCauseText.
    case Kind::CannotOpen:
        head = MessageText(host, "SImposibleAbrir", "Imposible abrir archivo.");
        detail = FormattedMessage(host, "SArchivNoAbre", "%s: %s.", path,
                                  FileCauseText(host,
                                                p.file.kind == FileError::Kind::None
                                                    ? FileError{FileError::Kind::System, p.code}
                                                    : p.file,
                                                false));
        break;
    case Kind::MidSave: {
        head = MessageText(host, "SImposibleAbrir", "Imposible abrir archivo.");
        std::string files;
        for (const std::string& f : p.midway)
            files += (files.empty() ? "" : ", ") + Utf8ToCp1252(f);
        // What keeps the files (a stopped save's list, each of its files
        // named), and what unblocks them.
        const std::string cause =
            p.file.file.empty() ? FileCauseText(host, FileError{FileError::Kind::System, p.code, {}}, false)
                                : FileCauseText(host, p.file, false);
        // Three forms, from the most to the least known: crossed files, which are no stopped save;
        // a stopped save whose list is named; and one without a list, where the files caught
        // midway are named instead. The list's name in p.file.file separates the last two.
        if (p.file.kind == FileError::Kind::Crossed)
            detail = FormattedMessage(host, "SArchivCruzado", "%s no se lee: %s.", path, cause);
        else if (!p.file.file.empty())
            detail = FormattedMessage(host, "SArchivAMediasLista",
                                      "%s quedó a medio guardar y no se lee nada, para no mezclar dos versiones: %s.",
                                      path, cause);
        else
            detail = FormattedMessage(host, "SArchivAMedias",
                                      "%s quedó a medio guardar (%s) y ese guardado no se puede terminar ni leer "
                                      "ahora: %s. No se lee nada, para no mezclar dos versiones.",
                                      path, files, cause);
        break;
    }
    }
    return head + "\n" + detail;
}

// ---- Writing -------------------------------------------------------------------------------

namespace {

template <size_t Size, typename Record, typename... Extra>
void Append(std::string& out, const Record& r, Extra... extra)
{
    // The image starts as zeros, so bytes that WriteImage leaves alone are the same each time and
    // images of equal records can be compared byte by byte. `extra` passes on what some records
    // need besides themselves, such as the kind of a resource table.
    std::array<char, Size> image{};
    WriteImage(r, extra..., std::span<char, Size>(image));
    out.append(image.data(), Size);
}

int32_t ClampCount(int32_t count, size_t available)
{
    // Keeps a count from reaching past the records that exist: a count of 50 with 40 records gives
    // 40, and a negative one gives 0. The header and the loops use the clamped value, so they
    // agree.
    return std::clamp<int32_t>(count, 0, static_cast<int32_t>(available));
}

// The header and grid of a connection as the file stores them: the column
// count cut to the last column used by a line within the row width of the
// week the header describes (1 when none), so that the reader takes the
// file back; rows and columns 0 for a connection without a usable grid (none, one
// too small for its header, or more rows than a connection has lines).
struct StoredConnection {
    // The header has the column count cut for the file and its own grid stays empty. The cells are
    // read later from the model's connection, which is why its row width is kept apart in
    // `stride`.
    Connection header;
    int32_t stride = 0;       // the grid's row width in memory
    bool withGrid = false;
};

StoredConnection StoreConnection(const Connection& c, int32_t weekWidth)
{
    StoredConnection s;
    s.header.backgroundColour = c.backgroundColour;
    s.header.fillStyle = c.fillStyle;
    s.header.fontColour = c.fontColour;
    s.header.kind = c.kind;
    s.header.rows = c.rows;
    s.header.columns = c.columns;
    if (c.rows <= 0 || c.columns <= 0)
        return s;
    const size_t rows = static_cast<size_t>(c.rows);
    const size_t width = static_cast<size_t>(c.columns);
    // One cell more than the rows fill is required, because DataFileImage also reads the cell
    // after the last column. With 2 rows of 60 columns uncut, the last one read is 2 * 60 + 60 =
    // 180, so 181 cells are needed.
    if (c.rows > MaxAssignmentsPerConnection || c.grid.size() < (rows + 1) * width + 1) {
        s.header.rows = s.header.columns = 0;
        return s;
    }
    int32_t last = -1;
    // The search stays within the week the header describes, and at least one column is looked at
    // even when the width given is 0 or less.
    const size_t inWeek = std::min(width, static_cast<size_t>(std::max(weekWidth, 1)));
    for (size_t r = 0; r < rows; ++r) {
        for (size_t k = 0; k < inWeek; ++k) {
            const int32_t a = c.grid[r * width + k].assignment;
            if (a >= 0 && a < MaxSubjectAssignments)
                last = std::max<int32_t>(last, static_cast<int32_t>(k));
        }
    }
    // `last` is an index, so a line last seen in column 11 stores 12 columns. A grid without lines
    // stores 1, because it still has rows to write.
    s.header.columns = last + 1 > 0 ? last + 1 : 1;
    s.stride = c.columns;
    s.withGrid = true;
    return s;
}

} // namespace

std::string DataFileImage(Model& m, DataImageUse use)
{
    // A cell of -1 marks an unused text. The count goes into the header and back into the model,
    // so making an image changes m.CellTextCount; the loop that writes the texts uses the same
    // test and matches it.
    int32_t cellTexts = 0;
    for (const CellText& t : m.CellTexts) {
        if (t.cell != -1)
            ++cellTexts;
    }
    m.CellTextCount = cellTexts;

    // Each count is cut both to the records present and to the table's limit, so that
    // ScanDataFileHeader takes the file back.
    const int32_t subjectNames = ClampCount(m.SubjectNameCount, std::min<size_t>(m.SubjectNames.size(), MaxSubjectNames));
    const int32_t groups = ClampCount(m.Groups.Count, m.Groups.Records().size());
    const int32_t teachers = ClampCount(m.Teachers.Count, m.Teachers.Records().size());
    const int32_t rooms = ClampCount(m.Rooms.Count, m.Rooms.Records().size());
    const int32_t lines = ClampCount(m.SubjectAssignmentCount,
                                     std::min<size_t>(m.SubjectAssignments.size(), MaxSubjectAssignments));
    const int32_t rows = ClampCount(m.SubjectTeacherRowCount,
                                    std::min<size_t>(m.SubjectTeacherRows.size(), MaxSubjectTeacherRows));
    const int32_t departmentLines = ClampCount(m.DepartmentLineCount,
                                               std::min<size_t>(m.DepartmentLines.size(), MaxDepartmentLines));
    // An index, not a count: -1 stores no session, and an empty session list gives an upper bound
    // of -1 as well.
    const int32_t lastSession = std::clamp<int32_t>(
        m.LastSession, -1, static_cast<int32_t>(std::min<size_t>(m.Sessions.size(), MaxSessions)) - 1);
    // Notes are counted over teachers, groups and rooms together, as the file holds them in one
    // stretch at its end.
    const int32_t notes = ClampCount(teachers + groups + rooms, m.ResourceNotes.size());

    // The week as the rest of the program takes it (model/placement.h).
    const int32_t days = std::clamp<int32_t>(m.Days, 1, MaxDays);
    const int32_t periods = std::clamp<int32_t>(m.Periods, 1, MaxPeriods);
    const int32_t weekWidth = days * periods * (m.MediasHoras ? 2 : 1);
    // The scan reads these integers by position, so their order is part of the format: moving or
    // inserting one would shift the meaning of all that follow.
    const int32_t header[HeaderIntegers] = {
        days, periods, subjectNames, groups, teachers, rooms, lines, rows, lastSession, cellTexts,
        m.Cortes[0], m.Cortes[1], m.Cortes[2], m.Cortes[3], m.Cortes[4], m.Cortes[5], m.MaxHorasDia,
        m.MinHorasDia, m.MediasHoras, m.SesionesMitadHora, m.PrGrAs, m.ProfIndet, m.AulaIndet, m.ConexFlex,
        m.MacrosPref, m.NoNuevosNomasgProfGrupAula, departmentLines, m.AulasAlter, m.UsarBandas,
        m.UsarNombresAsig,
    };

    std::string out;
    // Reserves one mebibyte at the start to save copying while the string grows; a larger image
    // still fits, as the string goes on growing.
    out.reserve(1 << 20);
    out += DataFileMagic;
    out += ' ';
    // Each number ends in one blank. The last of these is the single byte the scan skips before
    // the body, so nothing else may be written between header and sections. The longest number, 11
    // characters with its blank and terminator, takes 13 of the 16 bytes.
    for (int32_t v : header) {
        char number[16];
        std::snprintf(number, sizeof number, "%d ", v);
        out += number;
    }

    // The sections carry no marks of their own. Only the counts in the header tell where one ends,
    // so their order and the number of records must not differ from it.
    for (int32_t i = 0; i < subjectNames; ++i)
        Append<SubjectNameImageSize>(out, m.SubjectNames[static_cast<size_t>(i)]);
    for (ResourceTable* table : {&m.Groups, &m.Teachers, &m.Rooms}) {
        // The table's address picks the count clamped above, since the table's own Count may be
        // larger than its records.
        const int32_t count = table == &m.Groups ? groups : table == &m.Teachers ? teachers : rooms;
        for (int32_t i = 0; i < count; ++i)
            Append<ResourceImageSize>(out, (*table)[static_cast<size_t>(i)], table->Kind());
    }
    for (int32_t i = 0; i < lines; ++i)
        Append<SubjectAssignmentImageSize>(out, m.SubjectAssignments[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < rows; ++i)
        Append<SubjectTeacherRowImageSize>(out, m.SubjectTeacherRows[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < departmentLines; ++i)
        Append<DepartmentLineImageSize>(out, m.DepartmentLines[static_cast<size_t>(i)]);

    // Headers of all connections go before the first grid, so the stored forms are kept for the
    // second loop. A number the model has no connection for gets a default header, which keeps the
    // section at MaxConnections records.
    std::vector<StoredConnection> stored;
    stored.reserve(MaxConnections);
    for (int n = 0; n < MaxConnections; ++n) {
        stored.push_back(static_cast<size_t>(n) < m.Connections.size() ? StoreConnection(m.Connections[static_cast<size_t>(n)], weekWidth)
                                                                        : StoredConnection{});
        Append<ConnectionHeaderImageSize>(out, stored.back().header);
    }
    ConnectionCell compared;
    for (int n = 0; n < MaxConnections; ++n) {
        const StoredConnection& s = stored[static_cast<size_t>(n)];
        if (!s.withGrid)
            continue;
        const Connection& c = m.Connections[static_cast<size_t>(n)];
        // Both bounds are inclusive: the extra row is the pattern row, and each row carries one
        // cell more than its columns. A stored grid of 3 rows and 12 columns gives 4 * 13 = 52
        // cells. Rows are found with the width in memory, as the stored column count may be
        // smaller.
        for (int32_t r = 0; r <= s.header.rows; ++r) {
            for (int32_t k = 0; k <= s.header.columns; ++k) {
                const ConnectionCell& cell = c.grid[static_cast<size_t>(r) * static_cast<size_t>(s.stride) + static_cast<size_t>(k)];
                // A file takes the cells as they stand. Any other use takes a copy with the
                // placements blanked, so two images differ only when the data does; the model's
                // own cell is not touched.
                if (use == DataImageUse::File) {
                    Append<ConnectionCellImageSize>(out, cell);
                    continue;
                }
                // Where a cell's session stands follows the sessions, which
                // the image holds: the windows that show a connection write
                // it into the grid as they show it.
                compared = cell;
                compared.placedCell = -1;
                compared.session = -1;
                Append<ConnectionCellImageSize>(out, compared);
            }
        }
    }

    // A comment takes exactly CommentSize bytes with its last one set to 0, so it is terminated in
    // the file even if the buffer in memory was full.
    out.append(m.DataComment.data(), CommentSize - 1);
    out += '\0';
    // The bound is inclusive because lastSession is an index; with -1 the loop does not run.
    for (int32_t i = 0; i <= lastSession; ++i)
        Append<SessionImageSize>(out, m.Sessions[static_cast<size_t>(i)]);
    out.append(m.SolutionComment.data(), CommentSize - 1);
    out += '\0';
    for (const CellText& t : m.CellTexts) {
        if (t.cell != -1)
            Append<CellTextImageSize>(out, t);
    }
    // `notes` was cut to the notes present, so a short list simply ends the file earlier.
    for (int32_t i = 0; i < notes; ++i)
        Append<ResourceNoteImageSize>(out, m.ResourceNotes[static_cast<size_t>(i)]);
    return out;
}

} // namespace zw
