// The operating-system calls on Linux and other POSIX systems, and in the
// browser build, where Emscripten provides the same calls over its own file
// system (the few differences are marked __EMSCRIPTEN__).
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
    const int fd = openForReading(path);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool present = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return present;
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

bool sameFile(const std::string& a, const std::string& b)
{
    const auto first = identify(a);
    const auto second = identify(b);
    return first && second && first->device == second->device && first->index == second->index;
}

WriteStatus writeFile(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return WriteStatus::NotOpened;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            ::close(fd);
            return WriteStatus::NotWritten;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // Some file systems report a failed write only when the file is closed.
    return ::close(fd) == 0 ? WriteStatus::Written : WriteStatus::NotWritten;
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
