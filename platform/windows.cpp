// The operating-system calls on Windows: files through the Win32 API with
// names in the system's code page, and the standard streams' text mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <conio.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

// The header keeps handles as std::intptr_t; this turns one back into the HANDLE the Win32 calls
// take, and the reinterpret_cast in each open() goes the other way.
HANDLE asHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// Every kind of sharing, so that opening never stands in another program's way.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Fills `info` for identify(). The access mask of 0 asks for attributes only, so the contents are
// never opened for reading; false means the name did not open or could not be queried.
bool describe(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    // Backup semantics let a folder open too, so that two names of one folder compare.
    const HANDLE file = ::CreateFileA(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    return known;
}

} // namespace

InputFile::~InputFile()
{
    ::CloseHandle(asHandle(handle_));
}

// Takes size and modification time from the open handle rather than from a name, so the stamp
// belongs to the very file being read even if its name has since moved to another.
bool InputFile::stampOf(std::intptr_t handle, Stamp& stamp)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileInformationByHandle(asHandle(handle), &info) == 0)
        return false;
    // Win32 gives 64-bit values as two 32-bit halves. The high half is widened before the shift,
    // or its bits would be lost: high 1 and low 5 give 4294967301.
    stamp.size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    stamp.modified = static_cast<std::int64_t>(static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32
        | info.ftLastWriteTime.dwLowDateTime);
    return true;
}

// Returns null unless the name opens as a disk file and its stamp can be read. The handle passes
// to the InputFile, whose destructor closes it.
std::unique_ptr<InputFile> InputFile::open(const std::string& path)
{
    // A folder does not open without backup semantics; a console, NUL, a COM
    // port or a pipe opens but is not a disk file.
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    Stamp stamp;
    // No InputFile owns the handle yet, so a refusal must close it here.
    if (::GetFileType(file) != FILE_TYPE_DISK || !stampOf(reinterpret_cast<std::intptr_t>(file), stamp)) {
        ::CloseHandle(file);
        return nullptr;
    }
    return std::unique_ptr<InputFile>(new InputFile(reinterpret_cast<std::intptr_t>(file), stamp));
}

// Returns how many bytes were read, which may be fewer than `size`. Zero stands for both the end
// of the file and a failed read.
std::size_t InputFile::readAt(std::uint64_t offset, void* into, std::size_t size)
{
    // On a handle opened without FILE_FLAG_OVERLAPPED the call still waits for its data, but
    // starts at the offset given here instead of the handle's current position.
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // ReadFile counts in 32 bits, so one call is held to 1 GiB; a request for 5 GiB gives at most
    // the first 1 GiB.
    const DWORD wanted = static_cast<DWORD>(size < (DWORD { 1 } << 30) ? size : (DWORD { 1 } << 30));
    DWORD got = 0;
    if (::ReadFile(asHandle(handle_), into, wanted, &got, &at) == 0)
        return 0;
    return got;
}

// Present means that it opens for reading: a folder gives false, while a device such as NUL gives
// true, though InputFile::open refuses it.
bool isPresent(const std::string& path)
{
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

// Volume serial and file index tell whether two names reach one file; size and modification time
// go along with them. A folder is identified too.
std::optional<FileId> identify(const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!describe(path, info))
        return std::nullopt;
    return FileId { info.dwVolumeSerialNumber, static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
        static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow,
        static_cast<std::int64_t>(static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32
            | info.ftLastWriteTime.dwLowDateTime) };
}

// Gives the path with forward slashes in the system's code page, the form the A-suffixed calls in
// this file take.
std::string genericName(const std::filesystem::path& path)
{
    const std::wstring wide = path.generic_wstring();
    // WideCharToMultiByte treats a length of 0 as an error, so an empty name returns early.
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    // The first call only measures and the second converts. As the length is passed explicitly, no
    // terminator is counted or written.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

bool namesLikeWindows()
{
    return true;
}

// Length of the leading part that names a place rather than an entry in it: 3 for "C:\x", 2 for
// "C:x", 1 for "\x", 0 for "x" or an empty name.
std::size_t rootLength(std::string_view name)
{
    const auto separator = [&](std::size_t at) { return at < name.size() && (name[at] == '\\' || name[at] == '/'); };
    if (separator(0) && separator(1)) {
        // \\server\share\: the server and the share name the place together.
        std::size_t at = 2;
        // Each round passes one name and the separator after it. For "\\srv\share\a" the position
        // goes from 2 to 6, then to 12, which leaves "a".
        for (int part = 0; part < 2 && at < name.size(); ++part) {
            while (at < name.size() && !separator(at))
                ++at;
            if (separator(at))
                ++at;
        }
        return at;
    }
    if (separator(0))
        return 1;
    const bool drive = name.size() >= 2 && name[1] == ':'
        && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (drive)
        return separator(2) ? 3 : 2;
    return 0;
}

std::optional<std::vector<std::string>> listFolder(const std::string& path)
{
    std::string pattern = path.empty() ? std::string(".") : path;
    // "C:" stays without a separator, since "C:*" lists the drive's current folder while "C:\*"
    // would list its root.
    if (!pattern.ends_with('\\') && !pattern.ends_with('/') && !pattern.ends_with(':'))
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA entry {};
    const HANDLE search = ::FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<std::string> names;
    // FindFirstFileA has already filled the first entry, so the test comes after the body.
    do {
        const std::string_view name = entry.cFileName;
        if (name != "." && name != "..")
            names.emplace_back(name);
    } while (::FindNextFileA(search, &entry) != 0);
    ::FindClose(search);
    return names;
}

namespace {

// Writes all of `bytes` to `file` and closes it.
bool writeAll(HANDLE file, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        // WriteFile also counts in 32 bits, so larger data goes out in pieces of at most 1 GiB.
        const DWORD wanted = static_cast<DWORD>(left < (std::size_t { 1 } << 30) ? left : (std::size_t { 1 } << 30));
        DWORD wrote = 0;
        // A call that succeeds but writes nothing would otherwise repeat this loop forever.
        if (::WriteFile(file, bytes.data() + done, wanted, &wrote, nullptr) == 0 || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

// CREATE_ALWAYS empties an existing file at once, so the old contents are gone even if a later
// write fails. Others may read the file meanwhile, but not write to it.
HANDLE openForWriting(const std::string& path)
{
    return ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Takes over `file` and closes it on every path. Closing counts as part of the write: if it fails,
// the result is NotWritten.
WriteStatus writeAndClose(HANDLE file, std::string_view bytes, bool durable)
{
    if (!writeAll(file, bytes)) {
        ::CloseHandle(file);
        return WriteStatus::NotWritten;
    }
    if (durable && ::FlushFileBuffers(file) == 0) {
        ::CloseHandle(file);
        return WriteStatus::NotWritten;
    }
    return ::CloseHandle(file) != 0 ? WriteStatus::Written : WriteStatus::NotWritten;
}

} // namespace

WriteStatus writeFile(const std::string& path, std::string_view bytes)
{
    const HANDLE file = openForWriting(path);
    if (file == INVALID_HANDLE_VALUE)
        return WriteStatus::NotOpened;
    return writeAndClose(file, bytes, false);
}

std::unique_ptr<OutputFile> OutputFile::open(const std::string& path)
{
    const HANDLE file = openForWriting(path);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::unique_ptr<OutputFile>(new OutputFile(reinterpret_cast<std::intptr_t>(file)));
}

// After close() the handle value may already belong to something else, so it must not be closed
// again here.
OutputFile::~OutputFile()
{
    if (open_)
        ::CloseHandle(asHandle(handle_));
}

// Nothing is set aside here: the writes go as they did.
void OutputFile::expect(std::uint64_t) { }

void OutputFile::trimRoom() noexcept { }

bool OutputFile::write(std::string_view bytes)
{
    return writeAll(asHandle(handle_), bytes);
}

bool OutputFile::close()
{
    // Cleared before the call, so that the destructor leaves the handle alone even when closing
    // fails.
    open_ = false;
    return ::CloseHandle(asHandle(handle_)) != 0;
}

// Writes the bytes to a temporary file in the same folder and then renames it over `path`, so a
// failed write leaves the old file as it was.
WriteStatus replaceFile(const std::string& path, std::string_view bytes)
{
    // A device (NUL, CON) is written as it is: a rename would fail on it.
    const HANDLE existing = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        const DWORD type = ::GetFileType(existing);
        ::CloseHandle(existing);
        if (type != FILE_TYPE_DISK)
            return writeFile(path, bytes);
    }
    // A name of its own beside `path`; CREATE_NEW never takes over a file
    // that is there already.
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temporary = path + ".new-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(attempt);
        file = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name already taken is worth another attempt; any other error, such as a missing
        // folder, would come back each time.
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return WriteStatus::NotOpened;
    }
    if (file == INVALID_HANDLE_VALUE)
        return WriteStatus::NotOpened;
    // Flushed to disk before the rename, so that `path` does not come to name a file whose data is
    // still only in the cache.
    const WriteStatus written = writeAndClose(file, bytes, true);
    if (written == WriteStatus::Written
        && ::MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return WriteStatus::Written;
    ::DeleteFileA(temporary.c_str());
    // Reached when the write or the rename failed. A failed rename is reported as NotOpened,
    // because the target itself could not be taken.
    return written == WriteStatus::Written ? WriteStatus::NotOpened : written;
}

void adviseHugePages(void*, std::size_t) noexcept
{
}

void prepareLargeBlock(void*, std::size_t) noexcept
{
}

void* allocatePages(std::size_t bytes) noexcept
{
    // The block is aligned to its own size, so `bytes` must be a power of two, as _aligned_malloc
    // requires of an alignment.
    return ::_aligned_malloc(bytes, bytes);
}

// Memory from _aligned_malloc must go back through _aligned_free, not free(); the size is not
// needed for that.
void releasePages(void* pages, std::size_t) noexcept
{
    ::_aligned_free(pages);
}

bool backgroundThreads() noexcept
{
    return true;
}

bool isTerminal(std::FILE* stream)
{
    return ::_isatty(::_fileno(stream)) != 0;
}

// In text mode the runtime writes each "\n" as "\r\n" and takes Ctrl-Z as the end of input, which
// would alter binary data.
void setBinary(std::FILE* stream)
{
    ::_setmode(::_fileno(stream), _O_BINARY);
}

void holdConsoleAtExit()
{
    // Two slots are enough: GetConsoleProcessList returns the full number of attached processes
    // even when they do not fit, and the ids themselves are not used.
    DWORD processes[2];
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so a stream redirected to a file or pipe
    // gives false; the mode it stores is not used.
    const bool input = ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
    const bool output = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    if (!keepConsoleOpen(::GetConsoleProcessList(processes, 2), input, output))
        return;
    std::fputs("Press any key to close this window.\n", stdout);
    // The prompt must be visible before _getch blocks, which it does until a single key, without
    // Enter.
    std::fflush(stdout);
    ::_getch();
}

} // namespace platform
