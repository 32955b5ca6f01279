#include "platform/Files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/Utf8.h"

namespace kv {
namespace fs = std::filesystem;
namespace {

struct FilesState {
    std::string dataFolder;
    bool dataFolderKnown = false;
    WriteFailure failure = WriteFailure::None;
    std::string failurePaths;
    std::function<std::string()> suffixSource;
    bool recording = false;
    std::vector<FileOperation> record;
};

FilesState& State() {
    static FilesState s;
    return s;
}

// WriteText puts this mark into names and IsTemporaryName looks for it, so temporaries left under
// an older mark would not be recognised after a change.
constexpr const char* kTemporaryMark = ".tmp-";
constexpr int kTemporaryNameTries = 16;

void Record(FileOperation::Kind kind, std::string path, std::string target = {}, std::string data = {}) {
    FilesState& s = State();
    if (s.recording) s.record.push_back({kind, std::move(path), std::move(target), std::move(data)});
}

// An empty failurePaths matches every path; otherwise the text may occur anywhere in the path.
bool Injected(WriteFailure stage, const std::string& path) {
    const FilesState& s = State();
    return s.failure == stage && (s.failurePaths.empty() || path.find(s.failurePaths) != std::string::npos);
}

// 64 random bits as 16 hex digits. The process id is no help: in a container every run can be
// process 1, and a killed write leaves its temporary file behind.
std::string RandomSuffix() {
    std::uint64_t bits = 0;
    // GRND_NONBLOCK makes the call fail rather than wait while the system has no random bits
    // ready. A failed or short read falls back to a generator seeded once per process.
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        static std::mt19937_64 fallback(std::random_device{}() ^
                                        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        bits = fallback();
    }
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Lowest four bits first: the value 0x2A gives "a2" and then fourteen zeros.
    for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = digits[(bits >> (4 * i)) & 0xF];
    return out;
}

FileStatus Fail(std::string text) { return FileStatus{std::move(text)}; }

// Call it before anything else that may set errno, such as close or unlink.
std::string Errno() { return std::strerror(errno); }

std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to nothing counts as unset, so the next choice is tried.
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

std::string WithoutTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // "/a//" becomes "/a", while "/" stays as the root.
    return p;
}

std::string Absolute(const std::string& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return WithoutTrailingSlash(ec ? p : abs.string());
}

enum class EntryKind { Folder, File, Any };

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
        const bool match = kind == EntryKind::Any      ? true
                           : kind == EntryKind::Folder ? it->is_directory(typeEc)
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
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a
        // signal before any byte was taken just repeats the call.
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
FileStatus SyncFolder(const std::string& folder, const std::string& forPath) {
    if (Injected(WriteFailure::SyncingFolder, forPath)) return Fail("injected failure");
    Record(FileOperation::Kind::SyncFolder, folder);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(Errno());
    const bool synced = ::fsync(fd) == 0;
    // Taken before close, which may overwrite errno.
    const std::string reason = synced ? "" : Errno();
    ::close(fd);
    return synced ? FileStatus{} : Fail(reason);
}

// What an entry that is not a regular file is, for a message.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a link";
    return "not a regular file";
}

// "it is a folder" for folders, as before; "it is a character device, not a regular file" for the rest.
std::string NotRegular(mode_t mode) {
    return S_ISDIR(mode) ? std::string("it is a folder") : std::string("it is ") + KindOf(mode) + ", not a regular file";
}

}  // namespace

const char* FolderNameFaultText(FolderNameFault fault) {
    switch (fault) {
        case FolderNameFault::None: return "";
        case FolderNameFault::Blank: return "it is empty or only white space";
        case FolderNameFault::DotName: return "it is . or ..";
        case FolderNameFault::Separator: return "it contains / or \\";
        case FolderNameFault::ControlCharacter: return "it contains control characters";
        case FolderNameFault::NotUtf8: return "it is not valid UTF-8";
        case FolderNameFault::TooLong: return "it is longer than 255 bytes";
    }
    return "it cannot be a folder name";
}

// The first usable source wins: the flag, KAVELT_DATA, XDG_DATA_HOME, HOME, then the working
// folder. The first two name the data folder itself, while the XDG and HOME paths get a subfolder:
// XDG_DATA_HOME=/srv/ gives /srv/kavelt/data.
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
    // The path is kept even when creating the folder fails below.
    s.dataFolderKnown = true;
    return CreateFolders(s.dataFolder);
}

const std::string& Files::DataFolder() {
    FilesState& s = State();
    // Resolved once at first use, so later changes to the environment have no effect. The folder
    // is not created here.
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
    // A permission error, for example, gives true; only the two errors that prove absence give
    // false.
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
    // Each folder made here is synced into its parent: a new world folder whose entry is lost in
    // a power cut would take its seed and regions with it.
    const fs::path target = fs::path(path).lexically_normal();
    fs::path built;
    // For "/a/b/" the parts are "/", "a", "b" and an empty one. built grows to "/a" and "/a/b",
    // and the root and the empty part are passed over.
    for (const fs::path& part : target) {
        built /= part;
        if (part.empty() || part == "." || part == "/") continue;
        std::string folder = built.string();
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // Creating first and accepting EEXIST leaves no gap in which another process could make
        // the folder between a check and the call. Folders that were already there are not synced.
        if (::mkdir(folder.c_str(), 0755) == 0) {
            Record(FileOperation::Kind::MakeFolder, folder);
            // A single relative name has no parent path, so the working folder is synced.
            const std::string parent = built.has_parent_path() && built.parent_path() != built
                                           ? built.parent_path().string() : ".";
            if (FileStatus synced = SyncFolder(parent.empty() ? "." : parent, folder); !synced)
                return Fail("Created the folder " + folder + " but syncing " + parent + " failed: " + synced.error);
        } else if (errno != EEXIST) {
            return Fail("Cannot create the folder " + path + ": " + Errno());
        }
    }
    // EEXIST is also what mkdir reports for a plain file, hence this last look.
    if (!fs::is_directory(path, ec)) return Fail("Cannot create the folder " + path + ": a file is in the way");
    return {};
}

FileStatus Files::DeleteFolder(const std::string& path) {
    // Never the root, never the working folder by accident.
    if (path.empty() || fs::path(path).relative_path().empty())
        return Fail("Refusing to delete the folder '" + path + "'");
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link passes as existing and is then
    // refused as no folder.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return Fail("Cannot delete the folder " + path + ": it does not exist");
    if (!fs::is_directory(path, ec)) return Fail("Cannot delete the folder " + path + ": it is not a folder");
    // remove_all removes links without following them.
    fs::remove_all(path, ec);
    if (ec) return Fail("Cannot delete the folder " + path + ": " + ec.message());
    return {};
}

// SIZE_MAX stands for no limit.
FileResult<std::string> Files::ReadText(const std::string& path) { return ReadText(path, SIZE_MAX); }

FileResult<std::string> Files::ReadText(const std::string& path, std::size_t maxBytes) {
    FileResult<std::string> result;
    // Looked at before it is opened: opening a device can itself do something, and opening a
    // pipe waits for a writer. O_NONBLOCK covers a path that changes in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        result.error = "Cannot read " + path + ": " + NotRegular(st.st_mode);
        return result;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.error = "Cannot read " + path + ": " + Errno();
        return result;
    }
    const bool looked = ::fstat(fd, &st) == 0;
    if (!looked || !S_ISREG(st.st_mode)) {
        const std::string reason = looked ? NotRegular(st.st_mode) : Errno();
        ::close(fd);
        result.error = "Cannot read " + path + ": " + reason;
        return result;
    }
    if (maxBytes != SIZE_MAX && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        result.error = "Cannot read " + path + ": it holds " + std::to_string(st.st_size) +
                       " bytes, more than the " + std::to_string(maxBytes) + " it may hold";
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
        if (text.size() > maxBytes) {  // grew while it was read
            ::close(fd);
            result.error = "Cannot read " + path + ": it holds more than the " + std::to_string(maxBytes) +
                           " bytes it may hold";
            return result;
        }
    }
    ::close(fd);
    result.value = std::move(text);
    return result;
}

namespace {

// WriteText's work. The file is created with createMode less the umask; with exactMode it gets
// createMode itself.
FileStatus WriteWhole(const std::string& path, const std::string& text, unsigned createMode, bool exactMode) {
    const fs::path target(path);
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..")
        return Fail("Cannot write " + path + ": it names no file");
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    FilesState& s = State();
    const std::string head = "Cannot write " + path + ": ";
    // The rename would replace the node itself, not write to what it stands for.
    if (struct stat st {}; ::lstat(path.c_str(), &st) == 0 &&
                           (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        return Fail(head + NotRegular(st.st_mode) + "; it is left as it is");

    // Hidden, and drawn at random, so no other writer (this process or any other, now or before
    // a crash) holds the same name; a name that is taken is drawn again.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameTries && fd < 0; ++attempt) {
        temporary = folder + "/." + name + kTemporaryMark + (s.suffixSource ? s.suffixSource() : RandomSuffix());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode & 0777);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return Fail(head + "cannot create " + temporary + ": " + Errno());
    Record(FileOperation::Kind::CreateFile, temporary);
    // The umask only takes bits away; an exact mode puts back the ones it took.
    if (exactMode && ::fchmod(fd, createMode & 0777) != 0) {
        const std::string reason = Errno();
        ::close(fd);
        ::unlink(temporary.c_str());
        Record(FileOperation::Kind::Remove, temporary);
        return Fail(head + "setting the mode of " + temporary + " failed: " + reason);
    }

    auto abandon = [&](const std::string& reason) {
        ::close(fd);
        ::unlink(temporary.c_str());
        Record(FileOperation::Kind::Remove, temporary);
        return Fail(head + reason);
    };
    if (Injected(WriteFailure::WritingTemporary, path)) {
        WriteAll(fd, text.data(), text.size() / 2);
        Record(FileOperation::Kind::WriteFile, temporary, {}, text.substr(0, text.size() / 2));
        return abandon("writing " + temporary + " failed: injected failure");
    }
    if (!WriteAll(fd, text.data(), text.size())) {
        const std::string reason = Errno();
        Record(FileOperation::Kind::WriteFile, temporary, {}, text);  // some of it may have landed
        return abandon("writing " + temporary + " failed: " + reason);
    }
    Record(FileOperation::Kind::WriteFile, temporary, {}, text);
    if (::fsync(fd) != 0) return abandon("syncing " + temporary + " failed: " + Errno());
    Record(FileOperation::Kind::SyncFile, temporary);
    if (::close(fd) != 0) {
        const std::string reason = Errno();
        ::unlink(temporary.c_str());
        Record(FileOperation::Kind::Remove, temporary);
        return Fail(head + "closing " + temporary + " failed: " + reason);
    }

    std::string renameError;
    if (Injected(WriteFailure::BeforeRename, path)) renameError = "injected failure";
    else if (::rename(temporary.c_str(), path.c_str()) != 0) renameError = Errno();
    if (!renameError.empty()) {
        ::unlink(temporary.c_str());
        Record(FileOperation::Kind::Remove, temporary);
        return Fail(head + "renaming " + temporary + " over it failed: " + renameError);
    }
    Record(FileOperation::Kind::Rename, temporary, path);

    if (FileStatus synced = SyncFolder(folder, path); !synced)
        return Fail("Wrote " + path + " but syncing its folder " + folder + " failed: " + synced.error);
    return {};
}

}  // namespace

FileStatus Files::WriteText(const std::string& path, const std::string& text) { return WriteWhole(path, text, 0644, false); }

FileStatus Files::WriteText(const std::string& path, const std::string& text, unsigned mode) {
    return WriteWhole(path, text, mode, true);
}

FileResult<Files::EntryType> Files::TypeOf(const std::string& path) {
    FileResult<EntryType> result;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) result.value = EntryType::Missing;
        else result.error = "Cannot look at " + path + ": " + Errno();
        return result;
    }
    result.value = S_ISREG(st.st_mode)   ? EntryType::File
                   : S_ISDIR(st.st_mode) ? EntryType::Folder
                   : S_ISLNK(st.st_mode) ? EntryType::Link
                                         : EntryType::Other;
    return result;
}

FileResult<Files::Content> Files::ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    FileResult<Content> result;
    const std::string head = "Cannot read " + path + ": ";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.error = head + (errno == ELOOP ? "it is a link, and links are not followed" : Errno());
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.error = head + Errno();
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result.error = head + NotRegular(st.st_mode);
        return result;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        result.error = head + "it holds " + std::to_string(st.st_size) + " bytes, more than the " +
                       std::to_string(maxBytes) + " it may hold";
        return result;
    }
    Content content;
    content.mode = static_cast<unsigned>(st.st_mode) & 07777;
    // The size is a hint for the buffer, capped: a huge file must not fail in one allocation.
    content.bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), std::size_t{64} << 20));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = head + Errno();
            ::close(fd);
            return result;
        }
        content.bytes.append(buffer, static_cast<std::size_t>(n));
        if (content.bytes.size() > maxBytes) {  // grew while it was read
            ::close(fd);
            result.error = head + "it holds more than the " + std::to_string(maxBytes) + " bytes it may hold";
            return result;
        }
    }
    ::close(fd);
    result.value = std::move(content);
    return result;
}

FileResult<std::vector<std::string>> Files::ListEntries(const std::string& path) { return List(path, EntryKind::Any); }

FileStatus Files::CheckRegularOrMissing(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return Fail("Cannot look at " + path + ": " + Errno());
    }
    if (S_ISREG(st.st_mode)) return {};
    return Fail(path + ": " + NotRegular(st.st_mode));
}

FolderNameFault Files::CheckFolderName(const std::string& name) {
    if (name.find_first_not_of(" \t\r\n\f\v") == std::string::npos) return FolderNameFault::Blank;
    if (name == "." || name == "..") return FolderNameFault::DotName;
    for (unsigned char ch : name) {
        if (ch == '/' || ch == '\\') return FolderNameFault::Separator;
        if (ch < 0x20 || ch == 0x7F) return FolderNameFault::ControlCharacter;
    }
    // Names reach reports, logs and the screen as text; bytes that are not text would make them fail.
    if (!IsValidUtf8(name)) return FolderNameFault::NotUtf8;
    // In well-formed UTF-8 the C1 controls (U+0080 to U+009F) are exactly C2 80 to C2 9F.
    for (std::size_t i = 0; i + 1 < name.size(); ++i)
        if (static_cast<unsigned char>(name[i]) == 0xC2 && static_cast<unsigned char>(name[i + 1]) <= 0x9F)
            return FolderNameFault::ControlCharacter;
    if (name.size() > kLongestName) return FolderNameFault::TooLong;
    return FolderNameFault::None;
}

FileResult<std::int64_t> Files::ModifiedTime(const std::string& path) {
    FileResult<std::int64_t> result;
    struct stat st {};
    // lstat gives a link's own time, not that of what it points to.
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
    // An empty result means that the folder could not be found out.
    if (ec || exe.empty()) return {};
    return exe.parent_path().string();
}

bool Files::IsTemporaryName(const std::string& name) {
    // The search starts at 1, so some name must stand between the dot and the mark: ".a.tmp-0f"
    // matches, ".tmp-0f" does not.
    return name.size() > 1 && name.front() == '.' && name.find(kTemporaryMark, 1) != std::string::npos;
}

// Goes by name alone, not by age, so it must not run while a write into this folder is under way.
// One failed removal does not stop the others, but the result is then the joined errors and not
// the count.
FileResult<int> Files::RemoveTemporaries(const std::string& folder) {
    FileResult<int> result;
    FileResult<std::vector<std::string>> names = ListFiles(folder);
    if (!names) {
        // A missing folder holds no temporaries, which is a success with 0.
        if (!Exists(folder)) result.value = 0;
        else result.error = names.error;
        return result;
    }
    int removed = 0;
    std::string failures;
    const std::string base = WithoutTrailingSlash(folder);
    for (const std::string& name : *names.value) {
        if (!IsTemporaryName(name)) continue;
        const std::string path = base + "/" + name;
        if (::unlink(path.c_str()) == 0) {
            Record(FileOperation::Kind::Remove, path);
            ++removed;
        } else {
            failures += (failures.empty() ? "" : "; ") + ("cannot remove " + path + ": " + Errno());
        }
    }
    if (!failures.empty()) {
        result.error = failures;
        return result;
    }
    result.value = removed;
    return result;
}

// Stays in force for later calls until it is set again.
void Files::SetFailureInjection(WriteFailure stage, std::string onlyPathsWith) {
    State().failure = stage;
    State().failurePaths = std::move(onlyPathsWith);
}

// With an empty function WriteText draws from RandomSuffix. A source that keeps repeating a taken
// name uses up the kTemporaryNameTries tries, and the write fails.
void Files::SetTemporarySuffixSource(std::function<std::string()> source) { State().suffixSource = std::move(source); }

void Files::StartRecording() {
    State().record.clear();
    State().recording = true;
}

std::vector<FileOperation> Files::StopRecording() {
    State().recording = false;
    // Hands the list over by move; StartRecording clears what is left before the next recording.
    return std::move(State().record);
}

}  // namespace kv
