/*
 * Converts and compares paths, explains in French why a file cannot be used, reads input files
 * under a size limit and writes output files by replacement. Output goes through AtomicFile: the
 * constructor checks the target and opens a temporary file beside it, write() fills that file, and
 * commit() puts it in the target's place. The first error is stored in the object and makes the
 * later steps do nothing, so a caller may check commit() alone. Without a successful commit the
 * destructor removes the temporary file.
 */
#include "file_io.h"

#include <cerrno>
#include <fstream>
#include <random>
#include <system_error>

namespace agenda {

// Goes through u8string() so that the text is UTF-8 on every platform; string() would use the
// system's code page on Windows. path_from_utf8() is the way back.
std::string path_text(const std::filesystem::path& path) {
    auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::filesystem::path path_from_utf8(std::string_view utf8) {
    std::u8string u8(utf8.begin(), utf8.end());
    return std::filesystem::path(u8);
}

namespace {

// weakly_canonical() follows links in the part of the path that exists and tidies the rest, so a
// file not yet created can be compared too. If it fails, the path is only made absolute and
// cleaned as text.
std::filesystem::path resolved(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path r = std::filesystem::weakly_canonical(p, ec);
    if (ec) r = std::filesystem::absolute(p, ec).lexically_normal();
    return r;
}

}  // namespace

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    // Asks the system first, which also recognises two hard links to one file. It cannot answer
    // for files that do not exist; the resolved paths are then compared.
    if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
#ifdef _WIN32
    std::wstring x = resolved(a).wstring(), y = resolved(b).wstring();
    auto lower = [](std::wstring& s) {
        for (wchar_t& c : s) {
            // Windows ignores case in names and accepts both separators, so C:/Agenda and
            // c:\agenda must match. Only A to Z are folded; accented letters are compared as
            // written.
            if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
            if (c == L'/') c = L'\\';
        }
    };
    lower(x);
    lower(y);
    return x == y;
#else
    return resolved(a) == resolved(b);
#endif
}

// Checks from the most specific obstacle to the most general: each file's kind, access to the
// record file, then access to the folder. Empty means that nothing was found, not that an open
// would succeed.
std::string what_prevents(const std::filesystem::path& file, bool write) {
    namespace fs = std::filesystem;
    const auto quoted = [](const fs::path& p) { return "« " + path_text(p) + " »"; };
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    // The record file itself, then its rollback journal and lock mark beside it.
    for (const char* side : {"", ".journal", ".lock"}) {
        fs::path p = file;
        p += side;
        std::error_code ec;
        const auto st = fs::status(p, ec);
        // A missing file is no obstacle and passes on to the next test. Other errors than a
        // refused permission give no explanation here, and the caller falls back on its own code.
        if (ec && ec != std::errc::no_such_file_or_directory) {
            if (ec == std::errc::permission_denied) {
                return "le dossier " + quoted(folder) +
                       " n'est pas accessible (permission refusée)";
            }
            return {};
        }
        if (!fs::exists(st)) continue;
        if (fs::is_directory(st)) {
            return quoted(p) +
                   " est un dossier, pas un fichier ; mettez-le de côté ou donnez un "
                   "autre dossier avec --dossier";
        }
        if (!fs::is_regular_file(st)) {
            return quoted(p) +
                   " n'est pas un fichier ordinaire (un tube nommé, un périphérique ou "
                   "une socket s'y trouve) ; mettez-le de côté ou donnez un autre "
                   "dossier avec --dossier";
        }
        // The journal and the lock mark are checked for their kind only; the access test below is
        // for the record file, whose suffix is the empty one.
        if (*side) continue;
        if (std::string why = access_refused(p, write, false); !why.empty()) {
            return quoted(p) + (write ? " ne s'ouvre pas en écriture : " : " ne se lit pas : ") +
                   why;
        }
    }
    if (std::string why = access_refused(folder, write, true); !why.empty()) {
        if (!write) return "le dossier " + quoted(folder) + " n'est pas accessible : " + why;
        return "le dossier " + quoted(folder) + " n'accepte pas de nouveaux fichiers : " + why +
               " ; Rappelette y écrit, à côté de ses fichiers, un journal et un verrou le temps "
               "d'une écriture";
    }
    return {};
}

Parsed<std::unique_ptr<std::ifstream>> open_regular_input(const std::filesystem::path& path) {
    using R = Parsed<std::unique_ptr<std::ifstream>>;
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        return R::fail("le fichier « " + path_text(path) + " » n'existe pas");
    }
    // The kind is checked before opening, because opening a named pipe for reading can block until
    // something writes to it.
    if (!std::filesystem::is_regular_file(status)) {
        return R::fail("« " + path_text(path) + " » n'est pas un fichier ordinaire");
    }
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*in) return R::fail("le fichier « " + path_text(path) + " » ne peut pas être lu");
    return R::ok(std::move(in));
}

Parsed<std::string> read_file_capped(const std::filesystem::path& path, std::size_t max_bytes) {
    using R = Parsed<std::string>;
    auto opened = open_regular_input(path);
    if (!opened) return R::fail(opened.error);
    std::ifstream& in = **opened;
    std::string content;
    // One byte more than the limit is asked for, which tells a full file from one that is too
    // long: with a limit of 4, reading 5 bytes means too long and reading 4 means it fits. The
    // whole buffer is allocated up front, whatever the file's size.
    content.resize(max_bytes + 1);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    // A file shorter than the buffer sets the stream's eof and fail bits in normal use, so bad()
    // alone is taken as a read error.
    if (in.bad()) return R::fail("la lecture de « " + path_text(path) + " » a échoué");
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (content.size() > max_bytes) {
        return R::fail("le fichier « " + path_text(path) + " » dépasse " +
                       std::to_string(max_bytes >> 20) + " Mio ; ce n'est pas un agenda");
    }
    return R::ok(std::move(content));
}

std::string errno_text(int error) {
    // Values without a text of their own keep their number in the message. EDQUOT is guarded
    // because not every platform defines it.
    switch (error) {
        case ENOENT:
            return "le fichier ou son dossier n'existe pas";
        case EACCES:
        case EPERM:
            return "accès refusé";
        case ENOSPC:
            return "le disque est plein";
#ifdef EDQUOT
        case EDQUOT:
            return "le quota de ce disque est atteint";
#endif
        case EROFS:
            return "le disque est en lecture seule";
        case EISDIR:
            return "c'est un dossier";
        case ENOTDIR:
            return "un élément du chemin n'est pas un dossier";
        case ENAMETOOLONG:
            return "le nom est trop long";
        case EBUSY:
            return "le fichier est occupé par un autre programme";
        case EIO:
            return "erreur de lecture ou d'écriture sur le disque";
        case EMFILE:
        case ENFILE:
            return "trop de fichiers ouverts";
        case EFBIG:
            return "le fichier est trop gros pour ce disque";
        case EINVAL:
            return "nom de fichier incorrect";
        case EXDEV:
            return "le dossier est sur un autre disque";
        default:
            return "erreur système " + std::to_string(error);
    }
}

// Does not report by exception when the target is unsuitable: it fills error_ and leaves open_
// false, so nothing is written and the destructor has nothing to remove.
AtomicFile::AtomicFile(const std::filesystem::path& given) : path_(given) {
    const std::string name = "« " + path_text(given) + " »";
    std::error_code ec;
    // The usual mistakes, said plainly before the system has its say.
    if (std::filesystem::is_directory(given, ec)) {
        error_ = name + " est un dossier";
        return;
    }
    // The file is replaced by a rename: only a regular file, or a new name, may be replaced so.
    // A link is followed to the regular file it names, which is replaced and stays linked; a
    // device, a pipe or anything else is never replaced by a file.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(given, ec))) {
        // From here on path_ is the real file, so the temporary file is created in that file's
        // folder and the rename leaves the link itself alone.
        path_ = std::filesystem::canonical(given, ec);
        if (ec) {
            error_ = name +
                     " est un lien vers un fichier absent ; rien n'a été écrit (donnez le nom "
                     "du fichier lui-même)";
            return;
        }
    }
    const auto target = std::filesystem::status(path_, ec);
    if (std::filesystem::exists(target) && !std::filesystem::is_regular_file(target)) {
        error_ = name +
                 " n'est pas un fichier ordinaire (un périphérique, un tube ou un autre objet du "
                 "système) ; il n'est pas remplacé, rien n'a été écrit";
        return;
    }
    const std::filesystem::path& path = path_;
    std::filesystem::path folder = path.parent_path();
    // A bare name has no parent path and goes into the current folder, so there is nothing to
    // check.
    if (!folder.empty()) {
        auto st = std::filesystem::status(folder, ec);
        if (!std::filesystem::exists(st)) {
            error_ = name + " ne peut pas être écrit : le dossier « " + path_text(folder) +
                     " » n'existe pas";
            return;
        }
        if (!std::filesystem::is_directory(st)) {
            error_ = name + " ne peut pas être écrit : « " + path_text(folder) +
                     " » n'est pas un dossier";
            return;
        }
    }
    std::random_device rd;
    // Kept in the target's folder because a rename cannot cross file systems. The random suffix
    // keeps two writers of the same file from sharing a temporary one.
    temporary_ = path;
    temporary_ += ".tmp-" + std::to_string(rd());
    // Streams do not say why they failed, so errno is read instead; it is cleared first so that an
    // older error is not reported.
    errno = 0;
    out_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error_ = name + " ne peut pas être écrit : " + errno_text(errno);
        return;
    }
    open_ = true;
}

AtomicFile::~AtomicFile() {
    if (!open_ || committed_) return;
    // Closed before removal, since Windows normally refuses to delete a file that is still open.
    // The error code overload keeps remove() from throwing inside a destructor.
    out_.close();
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
}

void AtomicFile::fail(int error) {
    // The first failure is the one worth telling; later ones usually follow from it.
    if (!error_.empty()) return;
    error_ = "« " + path_text(path_) + " » ne peut pas être écrit : " +
             (error != 0 ? errno_text(error) : "l'écriture a échoué (disque plein ?)");
}

// True means that the stream took the bytes, which may still be in its buffer; a full disk may
// show up only in commit().
bool AtomicFile::write(std::string_view bytes) {
    if (!error_.empty()) return false;
    errno = 0;
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out_) fail(errno);
    return error_.empty();
}

std::string AtomicFile::commit() {
    if (!error_.empty()) return error_;
    errno = 0;
    out_.flush();
    if (!out_) {
        fail(errno);
        return error_;
    }
    // Closing can fail as well, so it is checked before the target is touched; up to here the old
    // file is intact.
    out_.close();
    if (!out_) {
        fail(errno);
        return error_;
    }
    std::string why = flush_and_replace(temporary_, path_);
    if (!why.empty()) {
        error_ = why;
        return why;  // the destructor removes the temporary file
    }
    committed_ = true;
    return {};
}

std::string write_file_atomically(const std::filesystem::path& path, std::string_view content) {
    AtomicFile file(path);
    // The result can be ignored, because commit() returns the stored error and replaces nothing
    // after a failed write.
    file.write(content);
    return file.commit();
}

}  // namespace agenda
