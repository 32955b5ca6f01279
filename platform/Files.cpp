#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kv {
namespace fs = std::filesystem;
namespace {

struct FilesState {
    std::string dataFolder;
    bool dataFolderKnown = false;
    WriteFailure failure = WriteFailure::None;
    unsigned temporaryCounter = 0;
};

FilesState& State() {
    static FilesState s;
    return s;
}

FileStatus Fail(std::string text) { return FileStatus{std::move(text)}; }

std::string Errno() { return std::strerror(errno); }

std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

std::string WithoutTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string Absolute(const std::string& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return WithoutTrailingSlash(ec ? p : abs.string());
}

enum class EntryKind { Folder, File };

FileResult<std::vector<std::string>> List(const std::string& path, EntryKind kind) {
    FileResult<std::vector<std::string>> result;
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) {
        result.error = "Cannot list " + path + ": " + ec.message();
        return result;
    }
    std::vector<std::string> names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        std::error_code typeEc;
        const bool match = kind == EntryKind::Folder ? it->is_directory(typeEc)
                                                     : it->is_regular_file(typeEc);
        if (match && !typeEc) names.push_back(it->path().filename().string());
    }
    if (ec) {
        result.error = "Cannot list " + path + ": " + ec.message();
        return result;
    }
    result.value = std::move(names);
    return result;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable.
FileStatus SyncFolder(const std::string& folder) {
    if (State().failure == WriteFailure::SyncingFolder) return Fail("injected failure");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(Errno());
    const bool synced = ::fsync(fd) == 0;
    const std::string reason = synced ? "" : Errno();
    ::close(fd);
    return synced ? FileStatus{} : Fail(reason);
}

}  // namespace

std::string Files::ResolveDataFolder(const std::optional<std::string>& flag) {
    if (flag && !flag->empty()) return Absolute(*flag);
    if (auto v = Env("KAVELT_DATA")) return Absolute(*v);
    // Relative XDG paths are invalid and ignored.
    if (auto v = Env("XDG_DATA_HOME"); v && v->front() == '/')
        return WithoutTrailingSlash(*v) + "/kavelt/data";
    if (auto v = Env("HOME")) return WithoutTrailingSlash(*v) + "/.local/share/kavelt/data";
    return Absolute("kavelt-data");
}

FileStatus Files::SetDataFolder(const std::string& path) {
    FilesState& s = State();
    s.dataFolder = WithoutTrailingSlash(path);
    s.dataFolderKnown = true;
    return CreateFolders(s.dataFolder);
}

const std::string& Files::DataFolder() {
    FilesState& s = State();
    if (!s.dataFolderKnown) {
        s.dataFolder = ResolveDataFolder(std::nullopt);
        s.dataFolderKnown = true;
    }
    return s.dataFolder;
}

bool Files::Exists(const std::string& path) {
    // Only a path known to be missing counts as missing: callers replace missing files, and a
    // file that merely cannot be looked at now must not be replaced.
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec) return ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory;
    return st.type() != fs::file_type::not_found;
}

bool Files::IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

FileResult<std::vector<std::string>> Files::ListFolders(const std::string& path) {
    return List(path, EntryKind::Folder);
}

FileResult<std::vector<std::string>> Files::ListFiles(const std::string& path) {
    return List(path, EntryKind::File);
}

FileStatus Files::CreateFolders(const std::string& path) {
    if (path.empty()) return Fail("Cannot create a folder with an empty path");
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return Fail("Cannot create the folder " + path + ": " + ec.message());
    if (!fs::is_directory(path, ec)) return Fail("Cannot create the folder " + path + ": a file is in the way");
    return {};
}

FileStatus Files::DeleteFolder(const std::string& path) {
    // Never the root, never the working folder by accident.
    if (path.empty() || fs::path(path).relative_path().empty())
        return Fail("Refusing to delete the folder '" + path + "'");
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return Fail("Cannot delete the folder " + path + ": it does not exist");
    if (!fs::is_directory(path, ec)) return Fail("Cannot delete the folder " + path + ": it is not a folder");
    // remove_all removes links without following them.
    fs::remove_all(path, ec);
    if (ec) return Fail("Cannot delete the folder " + path + ": " + ec.message());
    return {};
}

FileResult<std::string> Files::ReadText(const std::string& path) {
    FileResult<std::string> result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = "Cannot read " + path + ": " + Errno();
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        result.error = "Cannot read " + path + ": it is a folder";
        return result;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = "Cannot read " + path + ": " + Errno();
            ::close(fd);
            return result;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    result.value = std::move(text);
    return result;
}

FileStatus Files::WriteText(const std::string& path, const std::string& text) {
    const fs::path target(path);
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..")
        return Fail("Cannot write " + path + ": it names no file");
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    FilesState& s = State();
    // Hidden, and unique per process and call, so writers never share a temporary file.
    const std::string temporary = folder + "/." + name + ".tmp-" + std::to_string(::getpid()) +
                                  "-" + std::to_string(++s.temporaryCounter);
    const std::string head = "Cannot write " + path + ": ";

    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(head + "cannot create " + temporary + ": " + Errno());

    auto abandon = [&](const std::string& reason) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return Fail(head + reason);
    };
    if (s.failure == WriteFailure::WritingTemporary) {
        WriteAll(fd, text.data(), text.size() / 2);
        return abandon("writing " + temporary + " failed: injected failure");
    }
    if (!WriteAll(fd, text.data(), text.size()))
        return abandon("writing " + temporary + " failed: " + Errno());
    if (::fsync(fd) != 0) return abandon("syncing " + temporary + " failed: " + Errno());
    if (::close(fd) != 0) {
        const std::string reason = Errno();
        ::unlink(temporary.c_str());
        return Fail(head + "closing " + temporary + " failed: " + reason);
    }

    std::string renameError;
    if (s.failure == WriteFailure::BeforeRename) renameError = "injected failure";
    else if (::rename(temporary.c_str(), path.c_str()) != 0) renameError = Errno();
    if (!renameError.empty()) {
        ::unlink(temporary.c_str());
        return Fail(head + "renaming " + temporary + " over it failed: " + renameError);
    }

    if (FileStatus synced = SyncFolder(folder); !synced)
        return Fail("Wrote " + path + " but syncing its folder " + folder + " failed: " + synced.error);
    return {};
}

FolderNameFault Files::CheckFolderName(const std::string& name) {
    if (name.find_first_not_of(" \t\r\n\f\v") == std::string::npos) return FolderNameFault::Blank;
    if (name == "." || name == "..") return FolderNameFault::DotName;
    for (unsigned char ch : name) {
        if (ch == '/' || ch == '\\') return FolderNameFault::Separator;
        if (ch < 0x20 || ch == 0x7F) return FolderNameFault::ControlCharacter;
    }
    if (name.size() > kLongestName) return FolderNameFault::TooLong;
    return FolderNameFault::None;
}

FileResult<std::int64_t> Files::ModifiedTime(const std::string& path) {
    FileResult<std::int64_t> result;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        result.error = "Cannot look at " + path + ": " + Errno();
        return result;
    }
    result.value = static_cast<std::int64_t>(st.st_mtime);
    return result;
}

std::string Files::ExecutableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path().string();
}

void Files::SetFailureInjection(WriteFailure stage) { State().failure = stage; }

}  // namespace kv
