#include "frontend/check.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "frontend/probe.h"
#include "platform/platform.h"

namespace meshprobe {

namespace fs = std::filesystem;

namespace {

// A file to check: its path as printed, the path that opens it, and which
// file it is, so that a file reached twice is checked once.
struct Candidate {
    std::string path;
    std::string opened;
    std::optional<platform::FileId> id;
};

bool isSceneGraphName(const fs::path& name)
{
    std::string lower = name.string();
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower.ends_with(".3do") || lower.ends_with(".ptf");
}

// Finds the files named by the PATHs. Folders are walked recursively without
// following links to folders, so that no loop can arise.
class Walk {
public:
    Walk(std::ostream& err, CheckSummary& summary, const fs::path& folder)
        : err_(err)
        , summary_(summary)
        , folder_(folder)
    {
    }

    // False when the PATH does not exist.
    bool add(const std::string& given)
    {
        std::error_code error;
        const fs::file_status status = fs::status(resolve(folder_, given), error);
        if (status.type() == fs::file_type::not_found) {
            err_ << "meshtool check: " << given << ": no such file or folder\n";
            return false;
        }
        if (status.type() == fs::file_type::directory) {
            // "check ." lists "track/x.ptf", not "./track/x.ptf".
            walk(resolve(folder_, given), given == "." || given == "./" ? fs::path() : fs::path(given));
            return true;
        }
        if (error) {
            unreadable(given, error);
            return true;
        }
        // A file is checked whatever its name.
        addFile(fs::path(given));
        return true;
    }

    std::vector<Candidate> files()
    {
        std::sort(candidates_.begin(), candidates_.end(),
            [](const Candidate& a, const Candidate& b) { return checkOrder(a.path, b.path); });
        // One file under two paths keeps the first in path order.
        std::vector<Candidate> unique;
        std::vector<platform::FileId> seen;
        for (Candidate& candidate : candidates_) {
            if (!unique.empty() && unique.back().path == candidate.path)
                continue;
            if (candidate.id) {
                const auto same = [&](const platform::FileId& id) {
                    return id.device == candidate.id->device && id.index == candidate.id->index;
                };
                if (std::any_of(seen.begin(), seen.end(), same))
                    continue;
                seen.push_back(*candidate.id);
            }
            unique.push_back(std::move(candidate));
        }
        return unique;
    }

private:
    // `shown` is the folder's path as printed; empty for ".".
    void walk(const fs::path& folder, const fs::path& shown)
    {
        const std::string named = shown.empty() ? "." : platform::genericName(shown);
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        if (error) {
            unreadable(named, error);
            return;
        }
        for (; entries != fs::directory_iterator(); entries.increment(error)) {
            const fs::directory_entry& entry = *entries;
            const fs::path name = entry.path().filename();
            const fs::file_status own = entry.symlink_status(error);
            if (error) {
                unreadable(platform::genericName(shown / name), error);
                error.clear();
                continue;
            }
            if (own.type() == fs::file_type::directory) {
                walk(entry.path(), shown / name);
                continue;
            }
            if (!isSceneGraphName(name))
                continue;
            // A link to a folder is not followed; a link to anything else is checked.
            if (own.type() == fs::file_type::symlink && fs::is_directory(entry.path(), error))
                continue;
            addFile(shown / name);
        }
        if (error)
            unreadable(named, error);
    }

    void addFile(const fs::path& path)
    {
        const std::string shown = platform::genericName(path);
        const std::string opened = resolve(folder_, shown);
        candidates_.push_back({ shown, opened, platform::identify(opened) });
    }

    void unreadable(const std::string& path, const std::error_code& error)
    {
        err_ << "meshtool check: cannot read " << path << ": " << error.message() << '\n';
        ++summary_.unreadable;
    }

    std::ostream& err_;
    CheckSummary& summary_;
    const fs::path& folder_;
    std::vector<Candidate> candidates_;
};

// "N files done of M" on a terminal, at most ten times a second; cleared
// before anything else is written.
class Progress {
public:
    Progress(std::ostream& err, bool enabled, std::size_t total)
        : err_(err)
        , enabled_(enabled && total > 1)
        , total_(total)
    {
    }

    void show(std::size_t done)
    {
        if (!enabled_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (shown_ && now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        std::string line = "\r" + std::to_string(done) + " of " + std::to_string(total_) + " files checked";
        width_ = line.size();
        err_ << line << std::flush;
        shown_ = true;
    }

    void clear()
    {
        if (!shown_)
            return;
        err_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
        shown_ = false;
    }

private:
    std::ostream& err_;
    bool enabled_;
    std::size_t total_;
    bool shown_ = false;
    std::size_t width_ = 0;
    std::chrono::steady_clock::time_point last_;
};

FileReport checkFile(const std::string& path)
{
    // As meshprobe run from the file's own folder.
    return inspectFile(path, fs::path(path).parent_path());
}

// Checks every file and hands the reports to `done` in order, each as soon as
// it and all before it are ready, so that only the reports of files still
// waiting for an earlier one are held. With one job everything runs on the
// calling thread.
template <class Done, class Tick>
void checkInOrder(const std::vector<Candidate>& files, unsigned jobs, Done&& done, Tick&& tick)
{
    const std::size_t count = files.size();
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            done(i, checkFile(files[i].opened));
            tick(i + 1);
        }
        return;
    }
    std::vector<std::optional<FileReport>> reports(count);
    std::mutex mutex;
    std::condition_variable ready;
    std::size_t next = 0;
    std::size_t finished = 0;
    const auto work = [&] {
        for (;;) {
            std::size_t i = 0;
            {
                const std::lock_guard lock(mutex);
                if (next == count)
                    return;
                i = next++;
            }
            FileReport report = checkFile(files[i].opened);
            const std::lock_guard lock(mutex);
            reports[i] = std::move(report);
            ++finished;
            ready.notify_one();
        }
    };
    struct Workers {
        std::vector<std::thread> threads;
        ~Workers()
        {
            for (std::thread& thread : threads)
                thread.join();
        }
    } workers;
    for (std::size_t i = 0; i < std::min<std::size_t>(jobs, count); ++i) {
        try {
            workers.threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the system gives no more threads: go on with those there are
        }
    }
    if (workers.threads.empty())
        work();
    std::size_t shownDone = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock lock(mutex);
        while (!reports[i]) {
            if (finished == shownDone) {
                ready.wait(lock);
                continue;
            }
            shownDone = finished;
            lock.unlock();
            tick(shownDone);
            lock.lock();
        }
        FileReport report = std::move(*reports[i]);
        reports[i].reset();
        shownDone = finished;
        lock.unlock();
        done(i, report);
        tick(shownDone);
    }
}

std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + (count == 1 ? one : many);
}

// The text form of one file: its verdict, then its report lines indented.
std::string fileText(const std::string& path, const FileReport& report)
{
    switch (report.status) {
    case FileReport::Status::Ok:
        return path + ": no problems\n";
    case FileReport::Status::Findings: {
        std::string text = path + ": " + plural(report.findings.size(), " finding", " findings") + "\n";
        std::size_t start = 0;
        while (start < report.text.size()) {
            const std::size_t end = report.text.find('\n', start);
            text += "  ";
            text.append(report.text, start, end - start + 1);
            start = end + 1;
        }
        return text;
    }
    case FileReport::Status::FormatError:
    case FileReport::Status::Failed:
        break;
    }
    return locationLine(path, *report.error);
}

std::string summaryText(const CheckSummary& summary)
{
    std::string line = "Checked " + plural(summary.files, " file", " files") + ": " + std::to_string(summary.ok)
        + " without problems, " + std::to_string(summary.findings) + " with findings, "
        + std::to_string(summary.formatErrors + summary.failed) + " broken.";
    if (summary.unreadable != 0)
        line += " " + plural(summary.unreadable, " folder or entry", " folders or entries") + " could not be read.";
    return line + "\n";
}

void count(CheckSummary& summary, FileReport::Status status)
{
    switch (status) {
    case FileReport::Status::Ok:
        ++summary.ok;
        break;
    case FileReport::Status::Findings:
        ++summary.findings;
        break;
    case FileReport::Status::FormatError:
        ++summary.formatErrors;
        break;
    case FileReport::Status::Failed:
        ++summary.failed;
        break;
    }
}

int exitStatus(const CheckSummary& summary)
{
    return summary.ok == summary.files && summary.unreadable == 0 ? 0 : 1;
}

} // namespace

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err, bool progress, const fs::path& folder)
{
    CheckSummary summary;
    Walk walk(err, summary, folder);
    bool allFound = true;
    for (const std::string& path : options.paths)
        allFound = walk.add(path) && allFound;
    const std::vector<Candidate> files = walk.files();
    summary.files = files.size();

    Progress line(err, progress, files.size());
    if (options.json)
        out << checkJsonStart();
    checkInOrder(
        files, options.jobs,
        [&](std::size_t i, const FileReport& report) {
            count(summary, report.status);
            line.clear();
            out << (options.json ? checkJsonFile(files[i].path, report, i == 0) : fileText(files[i].path, report));
            out.flush();
        },
        [&](std::size_t done) { line.show(done); });
    line.clear();
    out << (options.json ? checkJsonEnd(summary, !files.empty()) : summaryText(summary));
    out.flush();

    if (!allFound)
        return 2;
    return exitStatus(summary);
}

namespace {

CheckedFile checked(const std::string& path, const FileReport& report)
{
    // The member without the separator before it, which depends on its place.
    std::string json = checkJsonFile(path, report, true);
    json.erase(0, json.find_first_not_of("\n "));
    return { path, report.status, std::move(json), fileText(path, report) };
}

} // namespace

bool checkOrder(const std::string& a, const std::string& b)
{
    // std::string compares its chars as unsigned bytes.
    return a < b;
}

CheckedFile checkOneFile(const std::string& path, const std::string& opened)
{
    try {
        return checked(path, checkFile(opened));
    } catch (const std::bad_alloc&) {
        // The load's own shortage is in the report already; this is the
        // report's, which ends the same way.
        return failedFile(path, "Not enough memory to load the file.");
    }
}

CheckedFile failedFile(const std::string& path, const std::string& message)
{
    FileReport report;
    report.status = FileReport::Status::Failed;
    report.text = message + "\n";
    report.error = LoadError(message);
    return checked(path, report);
}

AssembledCheck assembleCheck(std::vector<CheckedFile> files, std::size_t unreadable)
{
    std::sort(files.begin(), files.end(), [](const CheckedFile& a, const CheckedFile& b) { return checkOrder(a.path, b.path); });
    CheckSummary summary;
    summary.files = files.size();
    summary.unreadable = unreadable;
    AssembledCheck report;
    report.json = checkJsonStart();
    for (std::size_t i = 0; i < files.size(); ++i) {
        count(summary, files[i].status);
        report.json += (i == 0 ? "\n    " : ",\n    ") + files[i].json;
        report.text += files[i].text;
    }
    report.json += checkJsonEnd(summary, !files.empty());
    report.text += summaryText(summary);
    report.status = exitStatus(summary);
    return report;
}

} // namespace meshprobe
