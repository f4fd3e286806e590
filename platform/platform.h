// The operating-system calls of the program, in one place: opening the file
// to load, probing referenced files, telling two names of one file apart,
// memory hints and the standard streams. One implementation per system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A regular file opened for reading. Reads take an explicit offset, so that
// a reader may come back to any part of the file.
class InputFile {
public:
    // Opens `path` when it names a regular file. Folders, FIFOs, devices and
    // the reserved names of the system (CON, NUL) give nullptr, and opening
    // never waits for input.
    static std::unique_ptr<InputFile> open(const std::string& path);

    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The size when the file was opened.
    std::uint64_t size() const { return size_; }

    // Copies up to `size` bytes from `offset` on into `into`; returns how
    // many, 0 only at the end of the file or on a read error.
    std::size_t readAt(std::uint64_t offset, void* into, std::size_t size);

    // Whether the file still has the size and modification time it had when
    // it was opened.
    bool unchanged() const
    {
        Stamp now;
        return stampOf(handle_, now) && now == stamp_;
    }

private:
    struct Stamp {
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    InputFile(std::intptr_t handle, Stamp stamp)
        : handle_(handle)
        , size_(stamp.size)
        , stamp_(stamp)
    {
    }
    // The size and modification time of an open file; false when they
    // cannot be had.
    static bool stampOf(std::intptr_t handle, Stamp& stamp);

    std::intptr_t handle_;
    std::uint64_t size_;
    Stamp stamp_;
};

// A file written from its start, piece by piece: created, or emptied, when
// opened, as writeFile does; closed when released, if close() was not called.
class OutputFile {
public:
    static std::unique_ptr<OutputFile> open(const std::string& path);

    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Sets aside room on the disk for about `bytes` in all, where the system
    // can, before they are written: writes into room set aside take less
    // time. The file's size stays what was written; room not written is
    // given back when the file is closed. Nothing fails here.
    void expect(std::uint64_t bytes);
    // Writes all of `bytes` after what was written before; false when the
    // system took fewer.
    bool write(std::string_view bytes);
    // Closes the file; false when it reports a failed write only now, as
    // some file systems do.
    bool close();

private:
    explicit OutputFile(std::intptr_t handle)
        : handle_(handle)
    {
    }

    // Gives back the room set aside past what was written.
    void trimRoom() noexcept;

    std::intptr_t handle_;
    bool open_ = true;
    std::uint64_t written_ = 0;
    std::uint64_t room_ = 0; // set aside by expect()
};

// Whether a referenced file is there: `path` opens for reading and is not a
// folder. Opening never blocks; nothing is read.
bool isPresent(const std::string& path);

// Which file a name leads to, and the size and modification time that tell
// whether it changed: two names of one file have the same device and index.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};
std::optional<FileId> identify(const std::string& path);

// A path in the form the other functions here take, with '/' between its
// parts: the bytes of the stored names, in the system's code page on Windows
// (where std::filesystem would give UTF-8).
std::string genericName(const std::filesystem::path& path);

// Whether the system finds a name as Windows does: whatever its letter case,
// and with a backslash between folders as well as '/'.
bool namesLikeWindows();

// How much of `name` says where it starts independently of the current
// folder: 1 for "/x" on POSIX; on Windows a drive ("C:" with its separator
// if any), a server and share with the separators around them, or a leading
// separator; 0 for a relative name.
std::size_t rootLength(std::string_view name);

// The names a folder holds, without "." and "..", in the form the other
// functions here take; none when it cannot be listed.
std::optional<std::vector<std::string>> listFolder(const std::string& path);

// Whether two names, both existing, lead to the same file (another spelling,
// a link).
bool sameFile(const std::string& a, const std::string& b);

// Creates `path` or empties it, and writes `bytes` into it as they are.
enum class WriteStatus { Written, NotOpened, NotWritten };
WriteStatus writeFile(const std::string& path, std::string_view bytes);

// Writes `bytes` to a new file beside `path`, then renames it to `path`: the
// file at `path` holds what it held before or all of `bytes`, never a part,
// and nothing is left behind when the write fails. NotOpened: the new file
// could not be made, or not renamed.
WriteStatus replaceFile(const std::string& path, std::string_view bytes);

// Asks for huge pages for the whole pages inside a block of memory not
// touched yet, so that filling it costs a fault per huge page instead of one
// per small page. A hint: systems without it ignore it.
void adviseHugePages(void* data, std::size_t bytes) noexcept;

// Prepares a large block of memory about to be written in full: huge pages,
// and the block mapped in one call where the system can.
void prepareLargeBlock(void* data, std::size_t bytes) noexcept;

// Pages of memory straight from the system, aligned to `bytes`, a power of
// two of at least 64 KiB; nullptr when there are none. Released with
// releasePages and the same size.
void* allocatePages(std::size_t bytes) noexcept;
void releasePages(void* pages, std::size_t bytes) noexcept;

// Whether work may run on threads of its own beside the caller's: not in the
// browser, where the page runs each worker on one thread.
bool backgroundThreads() noexcept;

// Whether the stream is a terminal (a console on Windows).
bool isTerminal(std::FILE* stream);

// Whether a program should keep its console window open when it ends, for
// its output to be read: the console belongs to it alone (`consoleProcesses`
// is 1: Explorer made the window for it, for a double-click or a drop) and
// both standard input and output are that console. Started from a console,
// a script or a pipe, it never waits.
inline bool keepConsoleOpen(unsigned long consoleProcesses, bool inputIsConsole, bool outputIsConsole)
{
    return consoleProcesses == 1 && inputIsConsole && outputIsConsole;
}

// When keepConsoleOpen holds for this process (on Windows), prints "Press
// any key to close this window." on standard output and waits for a key;
// elsewhere does nothing. Called last, after the output is flushed.
void holdConsoleAtExit();

// Makes the stream write bytes as they are: no line-end translation where
// the system has it (Windows). Text output keeps the system's line ends.
void setBinary(std::FILE* stream);

} // namespace platform
