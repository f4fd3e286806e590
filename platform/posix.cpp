// The operating-system calls on Linux and other POSIX systems, and in the
// browser build, where Emscripten provides the same calls over its own file
// system (the few differences are marked __EMSCRIPTEN__).
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr std::uintptr_t hugePage = std::uintptr_t { 1 } << 21;
// Below this the system calls cost more than the faults they save.
constexpr std::size_t smallestPrepared = std::size_t { 1 } << 18;

int openForReading(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

#ifdef __EMSCRIPTEN__
// Emscripten's file system answers an open of a name that is not there by
// throwing an error, caught again inside open and once more by the system
// call: a check looks for every missing texture twice, and those throws
// were a third of a small file's check. One lookup answers the same
// question with one.
EM_JS(int, presentInBrowser, (const char* path), {
    try {
        return FS.isDir(FS.lookupPath(UTF8ToString(path), { follow: true }).node.mode) ? 0 : 1;
    } catch (error) {
        return 0;
    }
});
#endif

} // namespace

InputFile::~InputFile()
{
    ::close(static_cast<int>(handle_));
}

bool InputFile::stampOf(std::intptr_t handle, Stamp& stamp)
{
    struct stat info {};
    if (::fstat(static_cast<int>(handle), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

std::unique_ptr<InputFile> InputFile::open(const std::string& path)
{
    const int fd = openForReading(path);
    if (fd < 0)
        return nullptr;
    Stamp stamp;
    if (!stampOf(fd, stamp)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<InputFile>(new InputFile(fd, stamp));
}

std::size_t InputFile::readAt(std::uint64_t offset, void* into, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::pread(static_cast<int>(handle_), into, size, static_cast<off_t>(offset));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            return 0;
    }
}

bool isPresent(const std::string& path)
{
#ifdef __EMSCRIPTEN__
    return presentInBrowser(path.c_str()) != 0;
#else
    const int fd = openForReading(path);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool present = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return present;
#endif
}

std::optional<FileId> identify(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileId { static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::uint64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

std::string genericName(const std::filesystem::path& path)
{
    return path.generic_string();
}

bool namesLikeWindows()
{
    return false;
}

std::size_t rootLength(std::string_view name)
{
    return name.starts_with('/') ? 1 : 0;
}

std::optional<std::vector<std::string>> listFolder(const std::string& path)
{
    DIR* folder = ::opendir(path.empty() ? "." : path.c_str());
    if (folder == nullptr)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(folder);
    return names;
}

namespace {

// Writes all of `bytes` to `fd`.
bool writeAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

int openForWriting(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
}

// Writes all of `bytes` to `fd` and closes it.
WriteStatus writeAndClose(int fd, std::string_view bytes, bool durable)
{
    if (!writeAll(fd, bytes)) {
        ::close(fd);
        return WriteStatus::NotWritten;
    }
    if (durable && ::fsync(fd) != 0 && errno != EINVAL) {
        ::close(fd);
        return WriteStatus::NotWritten;
    }
    // Some file systems report a failed write only when the file is closed.
    return ::close(fd) == 0 ? WriteStatus::Written : WriteStatus::NotWritten;
}

} // namespace

WriteStatus writeFile(const std::string& path, std::string_view bytes)
{
    const int fd = openForWriting(path);
    if (fd < 0)
        return WriteStatus::NotOpened;
    return writeAndClose(fd, bytes, false);
}

std::unique_ptr<OutputFile> OutputFile::open(const std::string& path)
{
    const int fd = openForWriting(path);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<OutputFile>(new OutputFile(fd));
}

OutputFile::~OutputFile()
{
    if (open_) {
        trimRoom();
        ::close(static_cast<int>(handle_));
    }
}

void OutputFile::expect(std::uint64_t bytes)
{
#if defined(__linux__)
    // Kept to the size written, so that a reader of the file meanwhile sees
    // no bytes that were never written. A file system without the call, a
    // pipe or a device refuses it, and the writes go on as they would.
    if (bytes > written_ && bytes <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())
        && ::fallocate(static_cast<int>(handle_), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(written_),
               static_cast<off_t>(bytes - written_))
            == 0)
        room_ = std::max(room_, bytes);
#else
    (void)bytes;
#endif
}

bool OutputFile::write(std::string_view bytes)
{
    if (!writeAll(static_cast<int>(handle_), bytes))
        return false;
    written_ += bytes.size();
    return true;
}

void OutputFile::trimRoom() noexcept
{
    // Cutting the file at its own size frees the blocks set aside past it.
    if (room_ > written_)
        (void)::ftruncate(static_cast<int>(handle_), static_cast<off_t>(written_));
    room_ = 0;
}

bool OutputFile::close()
{
    trimRoom();
    open_ = false;
    return ::close(static_cast<int>(handle_)) == 0;
}

WriteStatus replaceFile(const std::string& given, std::string_view bytes)
{
    // A link is followed, so that the file it leads to is replaced, not the
    // link. A device or a FIFO is written as it is: a rename would take its
    // name over.
    std::string path = given;
    struct stat status;
    if (::stat(given.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return writeFile(given, bytes);
        if (char* real = ::realpath(given.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    // A name of its own beside `path`, so that the rename stays on one file
    // system; O_EXCL never takes over a file that is there already.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST)
            return WriteStatus::NotOpened;
    }
    if (fd < 0)
        return WriteStatus::NotOpened;
    const WriteStatus written = writeAndClose(fd, bytes, true);
    if (written == WriteStatus::Written && ::rename(temporary.c_str(), path.c_str()) == 0)
        return WriteStatus::Written;
    ::unlink(temporary.c_str());
    return written == WriteStatus::Written ? WriteStatus::NotOpened : written;
}

void adviseHugePages(void* data, std::size_t bytes) noexcept
{
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t hugeBegin = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t hugeEnd = (begin + bytes) & ~(hugePage - 1);
    if (hugeBegin < hugeEnd)
        ::madvise(reinterpret_cast<void*>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
}

void prepareLargeBlock(void* data, std::size_t bytes) noexcept
{
    if (bytes < smallestPrepared)
        return;
    adviseHugePages(data, bytes);
#ifdef MADV_POPULATE_WRITE
    // Only the pages wholly inside the block: the others may hold other data.
    constexpr std::uintptr_t page = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t pageBegin = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t pageEnd = (begin + bytes) & ~(page - 1);
    if (pageBegin < pageEnd)
        ::madvise(reinterpret_cast<void*>(pageBegin), pageEnd - pageBegin, MADV_POPULATE_WRITE);
#endif
}

void* allocatePages(std::size_t bytes) noexcept
{
#ifdef __EMSCRIPTEN__
    // Its mmap comes from the heap and cannot unmap part of a mapping.
    return std::aligned_alloc(bytes, bytes);
#else
    // Twice the size, then the aligned part is kept and the rest unmapped.
    void* raw = ::mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t block = (start + bytes - 1) & ~(bytes - 1);
    if (block != start)
        ::munmap(raw, block - start);
    if (block + bytes != start + 2 * bytes)
        ::munmap(reinterpret_cast<void*>(block + bytes), start + bytes - block);
    return reinterpret_cast<void*>(block);
#endif
}

void releasePages(void* pages, std::size_t bytes) noexcept
{
#ifdef __EMSCRIPTEN__
    std::free(pages);
    static_cast<void>(bytes);
#else
    ::munmap(pages, bytes);
#endif
}

bool backgroundThreads() noexcept
{
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

bool isTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) != 0;
}

void setBinary(std::FILE*)
{
}

void holdConsoleAtExit()
{
    // A terminal window outlives the program in it.
}

} // namespace platform
