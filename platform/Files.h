#pragma once
// Files and folders: the persistent data folder, listing, creation, recursive deletion and whole-file
// text reads and crash-safe writes. Nothing throws: every failure comes back with a reason that
// names the path, and the caller logs it.
#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// Outcome of an operation without a value; error is empty on success.
struct FileStatus {
    std::string error;
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

// Outcome of an operation with a value; error is set exactly when value is empty.
template <class T>
struct FileResult {
    std::optional<T> value;
    std::string error;
    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
};

// Where a crash-safe write can be made to fail, for tests.
enum class WriteFailure {
    None,
    WritingTemporary,  // writing the temporary file fails
    BeforeRename,      // the temporary file is complete and synced, the rename fails
    SyncingFolder,     // the new file is in place, syncing its folder fails
};

// Why a name cannot be the name of one folder inside another.
enum class FolderNameFault {
    None,
    Blank,             // empty or only white space
    DotName,           // "." or "..": the folder itself or its parent
    Separator,         // '/' or '\\': a path, not a name
    ControlCharacter,  // below U+0020, DEL, or U+0080 to U+009F
    NotUtf8,           // bytes that are not well-formed UTF-8
    TooLong,           // more than 255 bytes
};

// Why a name was refused, for a message: "it contains control characters", ...; empty for None.
const char* FolderNameFaultText(FolderNameFault fault);

// One change made through Files, as the test recording sees it (paths as given to Files).
struct FileOperation {
    enum class Kind {
        MakeFolder,  // path
        CreateFile,  // path, empty
        WriteFile,   // path, data: the whole content written since it was created
        SyncFile,    // path
        Rename,      // path over target
        SyncFolder,  // path
        Remove,      // path (a file)
    };
    Kind kind;
    std::string path;
    std::string target;
    std::string data;
};

class Files {
public:
    // The persistent data folder: the --data flag, else $KAVELT_DATA, else
    // $XDG_DATA_HOME/kavelt/data, else ~/.local/share/kavelt/data. Absolute, no trailing slash.
    static std::string ResolveDataFolder(const std::optional<std::string>& flag);
    // Uses path as the data folder from now on and creates it (with parents).
    static FileStatus SetDataFolder(const std::string& path);
    // The data folder, no trailing slash; resolved from the environment if never set.
    static const std::string& DataFolder();

    // True unless the path is known not to exist (a path that cannot be looked at counts as
    // existing, so that nothing replaces it).
    static bool Exists(const std::string& path);
    static bool IsFolder(const std::string& path);

    // Names (not paths) of the entries of a folder, in the order the file system returns them.
    static FileResult<std::vector<std::string>> ListFolders(const std::string& path);
    static FileResult<std::vector<std::string>> ListFiles(const std::string& path);

    static FileStatus CreateFolders(const std::string& path);
    // Deletes a folder and everything in it; a missing path or a file is an error.
    static FileStatus DeleteFolder(const std::string& path);

    // A whole regular file of at most maxBytes. Anything else is refused unread, with a reason
    // that names the path: a larger file, a folder, a device (/dev/zero never ends), a pipe or a
    // socket (either could hold a read open for ever). Every file the program reads whole goes
    // through here with a bound that fits what the file is for.
    static FileResult<std::string> ReadText(const std::string& path, std::size_t maxBytes);
    // As above, for files whose size something else already bounds (region files the store has
    // read before, test files); still only regular files.
    static FileResult<std::string> ReadText(const std::string& path);
    // Replaces the file whole: a temporary file in the same folder is written, synced and renamed
    // over the target, then the folder is synced. A reader sees the old or the new content.
    // Temporary names are ".NAME.tmp-" and a random suffix; a name that is taken is drawn again.
    // A device, pipe or socket at path is never replaced (as root, a rename would turn
    // /dev/full into a plain file); that is refused before anything is written.
    static FileStatus WriteText(const std::string& path, const std::string& text);
    // As WriteText, but the new file has these permission bits (0777 at most, whatever the umask)
    // from the moment it is made, so a copy of a private file is never readable by others.
    static FileStatus WriteText(const std::string& path, const std::string& text, unsigned mode);

    // What a path names, not following a link at its end. An error when it cannot be looked at.
    enum class EntryType { Missing, File, Folder, Link, Other };
    static FileResult<EntryType> TypeOf(const std::string& path);
    // A regular file's bytes and permission bits.
    struct Content {
        std::string bytes;
        unsigned mode = 0;
    };
    // Reads a regular file whole without following a link: the path is opened with O_NOFOLLOW
    // (and without blocking, so a pipe cannot hold the caller) and the opened descriptor must be a
    // regular file. A link, folder, device or pipe is refused unread, as is a file larger than
    // maxBytes; the reason says which.
    static FileResult<Content> ReadRegularFile(const std::string& path, std::size_t maxBytes);
    // Names of every entry of a folder whatever its type (links are listed, not followed).
    static FileResult<std::vector<std::string>> ListEntries(const std::string& path);
    // Empty when path is missing or a regular file (not a link); else why a file to be written
    // there whole, such as a report, must go elsewhere ("it is a character device, not a regular
    // file").
    static FileStatus CheckRegularOrMissing(const std::string& path);

    // Names that become folder names (worlds) pass this check before any path is made of them.
    static FolderNameFault CheckFolderName(const std::string& name);
    static constexpr std::size_t kLongestName = 255;

    // When the entry was last modified, in seconds since 1970 (UTC); links are not followed.
    static FileResult<std::int64_t> ModifiedTime(const std::string& path);

    // The folder holding the running program, no trailing slash; empty when it cannot be told.
    static std::string ExecutableFolder();

    // Removes the temporary files that interrupted writes left in a folder (not below it) and
    // returns how many there were. A missing folder holds none.
    static FileResult<int> RemoveTemporaries(const std::string& folder);
    static bool IsTemporaryName(const std::string& name);

    // Only writes whose path contains onlyPathsWith fail (all when it is empty).
    static void SetFailureInjection(WriteFailure stage, std::string onlyPathsWith = {});
    // Tests: where the random part of temporary names comes from; nullptr restores the default.
    static void SetTemporarySuffixSource(std::function<std::string()> source);

    // Test mode: from StartRecording on, every change made through Files is appended to a record
    // that StopRecording hands back (and ends).
    static void StartRecording();
    static std::vector<FileOperation> StopRecording();
};

}  // namespace kv
