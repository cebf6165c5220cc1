/*
 * Keeps named texts in files through POSIX calls and hands out the current store: the one last
 * given to Install, or else a FileStorage built on first use. A save runs in a fixed order: write
 * a temporary file beside the target, sync it, rename it over the target, sync the folder.
 * Stopping before the rename therefore leaves the old content in place. Failures come back as a
 * status, a flag or an empty name.
 */
#include "engine/platform/FileStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

Storage* g_installed = nullptr;

std::string ErrnoText(int err) { return std::strerror(err); }

// A bare name such as a.json has an empty parent; "." stands in for it, so the result can be
// opened and synced like a named folder.
std::string ParentDir(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// write may take only part of the bytes: if 4 of 10 go through, the next call starts at offset 4.
// On false, errno still holds the cause for the caller.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool MakeParent(const std::string& name, std::string& error) {
    const std::string dir = ParentDir(name);
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories also returns false for a folder that already exists, so only ec tells a
    // real failure.
    if (ec) {
        error = "cannot create folder " + dir + " (" + ec.message() + ")";
        return false;
    }
    return true;
}

}  // namespace

Storage& Storage::Current() {
    // Never destroyed: the stored settings' exit flush may come after static teardown began.
    static FileStorage* files = new FileStorage();
    return g_installed ? *g_installed : *files;
}

// Keeps only the pointer: the object must outlive its time as the installed one. Null brings the
// file storage back.
void Storage::Install(Storage* storage) { g_installed = storage; }

// Missing is kept apart from Failed, and only Failed fills error. A read error midway leaves the
// bytes read so far in out.
Storage::ReadStatus FileStorage::Read(const std::string& name, std::string& out, std::string& error) {
    out.clear();
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return ReadStatus::Missing;
        error = ErrnoText(err);
        return ReadStatus::Failed;
    }
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = ErrnoText(errno);
            ::close(fd);
            return ReadStatus::Failed;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadStatus::Ok;
}

bool FileStorage::Replace(const std::string& name, const std::string& text, std::string& error) {
    // The same file is replaced again and again (with every coin): its names are worked out once.
    if (name != replaced_.name) {
        replaced_.name = name;
        replaced_.temp = name + ".tmp";
        replaced_.dir = ParentDir(name);
    }
    const std::string& temp = replaced_.temp;
    // O_TRUNC drops whatever an interrupted save left in the temporary file.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Most likely the folder is missing (first save, or removed since): make it and try once more.
        if (!MakeParent(name, error)) return false;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        error = "cannot create " + temp + " (" + ErrnoText(errno) + ")";
        return false;
    }
    // Synced before the rename: otherwise a crash could leave the new name pointing at empty blocks.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    // close can report a late write error and may change errno, so the cause of an earlier failure
    // was saved first and wins.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = "writing " + temp + " failed (" + ErrnoText(err) + ")";
        return false;
    }
    if (::rename(temp.c_str(), name.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        error = "rename from " + temp + " failed (" + ErrnoText(err) + ")";
        return false;
    }
    // The rename itself lives in the folder: sync it so the new file survives a power cut.
    if (!SyncDir(replaced_.dir)) Log::Warning("{} saved but its folder could not be synced", name);
    // Still a success if the folder sync failed: the rename has already put the new text in place.
    return true;
}

// Adds the line as given, with no newline of its own and no sync, so a power cut can lose the
// latest lines.
bool FileStorage::Append(const std::string& name, const std::string& line, std::string& error) {
    if (!MakeParent(name, error)) return false;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open " + name + " (" + ErrnoText(errno) + ")";
        return false;
    }
    bool ok = WriteAll(fd, line);
    const int err = errno;
    if (::close(fd) != 0) ok = false;
    if (!ok) error = "writing " + name + " failed (" + ErrnoText(err) + ")";
    return ok;
}

std::string FileStorage::SetAside(const std::string& name) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string base = name + ".damaged-" + stamp;
    std::string target = base;
    struct stat st {};
    // rename would overwrite an existing file, so a free name is sought: a second one within the
    // same second gets -2, the next -3.
    for (int n = 2; ::lstat(target.c_str(), &st) == 0; ++n) target = base + "-" + std::to_string(n);
    if (::rename(name.c_str(), target.c_str()) != 0) return "";
    SyncDir(ParentDir(name));
    return target;
}

}  // namespace engine
