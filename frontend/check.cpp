// meshtool check: finds the .3do and .ptf files under the PATHs, inspects
// them on a pool of threads, each as meshprobe does from the file's own
// folder, and writes the verdicts in path order with a progress line and the
// counts at the end.
#include "frontend/check.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <set>
#include <tuple>
#include <optional>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "frontend/messages.h"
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
    Walk(std::ostream& err, CheckSummary& summary, const fs::path& folder, const char* command = "check")
        : err_(err)
        , summary_(summary)
        , folder_(folder)
        , command_(command)
    {
    }

    // False when the PATH does not exist.
    bool add(const std::string& given)
    {
        std::error_code error;
        const fs::file_status status = fs::status(resolve(folder_, given), error);
        if (status.type() == fs::file_type::not_found) {
            err_ << "meshtool " << command_ << ": " << given << ": no such file or folder\n";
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
        err_ << "meshtool " << command_ << ": cannot read " << path << ": " << error.message() << '\n';
        ++summary_.unreadable;
    }

    std::ostream& err_;
    CheckSummary& summary_;
    const fs::path& folder_;
    const char* command_;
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
        // Appended piece by piece: GCC 12 takes "literal" + std::string for an
        // overlapping copy at -O3 and warns (-Wrestrict, GCC bug 105329).
        std::string line = "\r";
        line += std::to_string(done) + " of " + std::to_string(total_) + " files checked";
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

FileReport checkFile(const std::string& path, const FileFinder& finder, bool validate = false)
{
    // As meshprobe run from the file's own folder, its names looked for by check's rule.
    return inspectFile(path, fs::path(path).parent_path(), finder, validate);
}

// Checks every file and hands the reports to `done` in order, each as soon as
// it and all before it are ready, so that only the reports of files still
// waiting for an earlier one are held. With one job everything runs on the
// calling thread.
template <class Done, class Tick>
void checkInOrder(const std::vector<Candidate>& files, unsigned jobs, const FileFinder& finder, bool validate,
    Done&& done, Tick&& tick)
{
    const std::size_t count = files.size();
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            FileReport report = checkFile(files[i].opened, finder, validate);
            done(i, report);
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
            FileReport report = checkFile(files[i].opened, finder, validate);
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

// A line's code as the text form shows it, and whether a baseline holds it.
std::string tagOf(const char* code, bool baseline)
{
    return std::string(" [") + code + "]" + (baseline ? " (baseline)" : "");
}

// Each line of `text` indented by `indent` spaces, with `tag` after the first.
void appendCoded(std::string& out, const std::string& text, const std::string& tag, std::size_t indent)
{
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.append(indent, ' ');
        out.append(text, start, end - start);
        if (first)
            out += tag;
        out += '\n';
        first = false;
        start = end + 1;
    }
}

// A finding's line with its code, and under it where the file is instead
// or which names match it in other letter case.
void appendFinding(std::string& out, const Finding& finding, std::size_t indent)
{
    appendCoded(out, findingText(finding, false), tagOf(findingCode(finding), finding.baseline), indent);
    const std::string under(indent + 2, ' ');
    if (!finding.elsewhere.empty())
        out += under + "Found elsewhere: " + finding.elsewhere + "\n";
    if (!finding.candidates.empty()) {
        out += under + "Matches in other letter case:";
        for (const std::string& candidate : finding.candidates)
            out += " " + candidate;
        out += "\n";
    }
}

// The lines a finding shows with a code: a track object's header stands for
// the lines under it.
std::size_t shownCount(const std::vector<Finding>& findings)
{
    std::size_t count = 0;
    for (const Finding& finding : findings) {
        if (finding.kind != FindingKind::TrackObject)
            ++count;
        else
            count += finding.object->error ? 1 : finding.object->findings.size();
    }
    return count;
}

} // namespace

// The text form of one file: its verdict, then its findings indented, each
// with its code, and a track object's own lines indented under its header.
std::string checkTextFile(const std::string& path, const FileReport& report)
{
    switch (report.status) {
    case FileReport::Status::Ok:
        return path + ": no problems\n";
    case FileReport::Status::Findings: {
        std::string text = path + ": " + plural(shownCount(report.findings), " finding", " findings") + "\n";
        for (const Finding& finding : report.findings) {
            if (finding.kind != FindingKind::TrackObject) {
                appendFinding(text, finding, 2);
                continue;
            }
            const std::string all = findingText(finding, false);
            appendCoded(text, all.substr(0, all.find('\n') + 1), tagOf(findingCode(finding), finding.baseline), 2);
            const TrackObjectResult& object = *finding.object;
            if (object.error)
                appendCoded(text, object.error->message, tagOf(codeOfError(object.error->message), false), 4);
            for (const Finding& inner : object.findings)
                appendFinding(text, inner, 4);
        }
        return text;
    }
    case FileReport::Status::FormatError:
    case FileReport::Status::Failed:
        break;
    }
    std::string line = locationLine(path, *report.error);
    line.insert(line.size() - 1, tagOf(codeOfError(report.error->message), report.error->baseline));
    return line;
}

std::string checkTextSummary(const CheckSummary& summary)
{
    // Appended piece by piece, as in Progress::show.
    std::string line = "Checked ";
    line += plural(summary.files, " file", " files") + ": " + std::to_string(summary.ok)
        + " without problems, " + std::to_string(summary.findings) + " with findings, "
        + std::to_string(summary.formatErrors + summary.failed) + " broken.";
    if (summary.unreadable != 0) {
        line += ' ';
        line += plural(summary.unreadable, " folder or entry", " folders or entries") + " could not be read.";
    }
    if (summary.baselineGiven) {
        line += ' ';
        line += plural(summary.newProblems, " new finding or error", " new findings or errors") + ", "
            + std::to_string(summary.baselined) + " in the baseline.";
    }
    if (summary.filtered) {
        line += ' ';
        line += plural(summary.ignored, " finding", " findings") + " ignored.";
    }
    return line + "\n";
}

namespace {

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

// The bytes that `utf8` holds as Latin-1 characters: a path of a JSON report
// as the file system names it.
std::string utf8ToLatin1(std::string_view utf8)
{
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
            bytes += static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            bytes += utf8[i];
        }
    }
    return bytes;
}

// The findings and errors of an earlier report, by path, code and text.
// Paths compare by the place they name, seen from the folder of the run.
class Baseline {
public:
    explicit Baseline(const fs::path& folder)
        : folder_(folder)
    {
    }

    // Empty when `document` is a report this meshtool writes; otherwise why not.
    std::string read(const nlohmann::json& document)
    {
        if (!document.is_object() || !document.contains("files") || !document["files"].is_array())
            return "is not a report of meshtool check --format json";
        if (document.value("version", nlohmann::json()) != 1)
            return "is a report of another version (this meshtool reads version 1)";
        for (const nlohmann::json& file : document["files"]) {
            if (!file.is_object() || !file.contains("path") || !file["path"].is_string())
                return "is not a report of meshtool check --format json";
            const std::string path = samePlace(folder_, utf8ToLatin1(file["path"].get<std::string>()));
            paths_.insert(path);
            if (file.contains("findings") && file["findings"].is_array()) {
                for (const nlohmann::json& finding : file["findings"])
                    add(path, finding, "text");
            }
            if (file.contains("error"))
                add(path, file["error"], "message");
        }
        return {};
    }

    // Marks what the baseline holds in `report` (a file at `path`), and counts.
    void mark(const std::string& path, FileReport& report, CheckSummary& summary)
    {
        const std::string shown = samePlace(folder_, path);
        if (paths_.contains(shown))
            matched_ = true;
        for (Finding& finding : report.findings) {
            finding.baseline = holds(shown, findingCode(finding), findingText(finding, false));
            ++(finding.baseline ? summary.baselined : summary.newProblems);
        }
        if (report.error) {
            report.error->baseline = holds(shown, codeOfError(report.error->message), report.error->message);
            ++(report.error->baseline ? summary.baselined : summary.newProblems);
        }
    }

    // Whether the baseline names files and none of them was checked.
    bool unmatched() const { return !paths_.empty() && !matched_; }

private:
    void add(const std::string& path, const nlohmann::json& entry, const char* field)
    {
        if (!entry.is_object() || !entry.contains(field) || !entry[field].is_string())
            return;
        // A report written before codes existed matches on its texts alone.
        const std::string code = entry.contains("code") && entry["code"].is_string() ? entry["code"].get<std::string>() : "";
        entries_.insert({ path, code, utf8ToLatin1(entry[field].get<std::string>()) });
    }

    bool holds(const std::string& path, const std::string& code, const std::string& text) const
    {
        return entries_.contains({ path, code, text }) || entries_.contains({ path, "", text });
    }

    const fs::path& folder_;
    std::set<std::tuple<std::string, std::string, std::string>> entries_;
    std::set<std::string> paths_;
    bool matched_ = false;
};

// 1 when a file fails the run or something could not be read; 0 otherwise.
int exitStatus(const CheckSummary& summary)
{
    return summary.failing == 0 && summary.unreadable == 0 ? 0 : 1;
}

// A report written to a file as well as to standard output.
struct Output {
    std::string name; // as given
    std::ofstream stream;
    std::unique_ptr<ReportWriter> writer;
};

} // namespace

std::optional<ReportFormat> parseReportFormat(std::string_view word)
{
    if (word == "text")
        return ReportFormat::Text;
    if (word == "json")
        return ReportFormat::Json;
    if (word == "sarif")
        return ReportFormat::Sarif;
    if (word == "junit")
        return ReportFormat::Junit;
    if (word == "github")
        return ReportFormat::Github;
    return std::nullopt;
}

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err, bool progress, const fs::path& folder)
{
    CheckSummary summary;
    summary.filtered = options.filter.active();
    Baseline baseline(folder);
    if (!options.baseline.empty()) {
        // Read before any --output file is opened, which may be the same file.
        std::ifstream file(resolve(folder, options.baseline), std::ios::binary);
        nlohmann::json document;
        std::string problem;
        if (!file) {
            problem = "cannot be read";
        } else {
            try {
                document = nlohmann::json::parse(file);
                problem = baseline.read(document);
            } catch (const nlohmann::json::exception&) {
                problem = "is not JSON";
            }
        }
        if (!problem.empty()) {
            err << "meshtool check: the baseline " << options.baseline << ' ' << problem << '\n';
            return 2;
        }
        summary.baselineGiven = true;
    }
    // Every --output file opens before anything is checked, so that a wrong
    // name costs nothing; one that fails later is named at the end.
    std::vector<std::unique_ptr<Output>> outputs;
    for (const std::string& given : options.outputs) {
        auto output = std::make_unique<Output>();
        const std::size_t colon = given.find(':');
        const std::optional<ReportFormat> format = parseReportFormat(std::string_view(given).substr(0, colon));
        output->name = colon == std::string::npos ? std::string() : given.substr(colon + 1);
        if (!format || output->name.empty()) {
            err << "meshtool check: --output " << given << ": expected FORMAT:FILE, FORMAT one of text, json, sarif, junit, github\n";
            return 2;
        }
        std::error_code error;
        const std::string opened = resolve(folder, output->name);
        if (fs::is_directory(opened, error)) {
            err << "meshtool check: cannot write " << output->name << ": it is a folder\n";
            return 2;
        }
        output->stream.open(opened, std::ios::binary | std::ios::trunc);
        if (!output->stream) {
            err << "meshtool check: cannot write " << output->name << '\n';
            return 2;
        }
        output->writer = makeReportWriter(*format, output->stream, summary.baselineGiven);
        outputs.push_back(std::move(output));
    }
    const std::unique_ptr<ReportWriter> shown = makeReportWriter(options.format, out, summary.baselineGiven);
    const auto each = [&](auto&& write) {
        write(*shown);
        for (const auto& output : outputs)
            write(*output->writer);
    };

    Walk walk(err, summary, folder);
    bool allFound = true;
    for (const std::string& path : options.paths)
        allFound = walk.add(path) && allFound;
    const std::vector<Candidate> files = walk.files();
    summary.files = files.size();

    Progress line(err, progress, files.size());
    each([](ReportWriter& writer) { writer.start(); });
    const FileFinder finder(options.names);
    checkInOrder(
        files, options.jobs, finder, options.validate,
        [&](std::size_t i, FileReport& report) {
            summary.ignored += silence(options.filter, files[i].path, report);
            count(summary, report.status);
            baseline.mark(files[i].path, report, summary);
            if (failsRun(report, options.failOn))
                ++summary.failing;
            line.clear();
            each([&](ReportWriter& writer) { writer.file(files[i].path, report, i == 0); });
            out.flush();
        },
        [&](std::size_t done) { line.show(done); });
    line.clear();
    each([&](ReportWriter& writer) { writer.end(summary, !files.empty()); });
    out.flush();

    bool written = true;
    for (const auto& output : outputs) {
        output->stream.close();
        if (output->stream.fail()) {
            err << "meshtool check: could not write " << output->name << " to the end\n";
            written = false;
        }
    }
    if (baseline.unmatched())
        err << "meshtool check: the baseline " << options.baseline << " names none of the files checked\n";
    if (!allFound)
        return 2;
    return written ? exitStatus(summary) : 1;
}

namespace {

CheckedFile checked(const std::string& path, const FileReport& report, FailOn failOn)
{
    // The member without the separator before it, which depends on its place.
    std::string json = checkJsonFile(path, report, true);
    json.erase(0, json.find_first_not_of("\n "));
    return { path, report.status, std::move(json), checkTextFile(path, report), failsRun(report, failOn) };
}

} // namespace

std::string samePlace(const fs::path& folder, const std::string& path)
{
    std::error_code error;
    const fs::path whole = fs::absolute(fs::path(resolve(folder, path)), error);
    if (error)
        return fs::path(path).lexically_normal().generic_string();
    const fs::path canonical = fs::weakly_canonical(whole, error);
    return platform::genericName(error ? whole.lexically_normal() : canonical);
}

bool findFiles(const std::vector<std::string>& paths, const fs::path& folder, const char* command, std::ostream& err,
    std::vector<FoundFile>& files, std::size_t& unreadable)
{
    CheckSummary summary;
    Walk walk(err, summary, folder, command);
    bool allFound = true;
    for (const std::string& path : paths)
        allFound = walk.add(path) && allFound;
    for (Candidate& candidate : walk.files())
        files.push_back({ std::move(candidate.path), std::move(candidate.opened) });
    unreadable = summary.unreadable;
    return allFound;
}

bool checkOrder(const std::string& a, const std::string& b)
{
    // std::string compares its chars as unsigned bytes.
    return a < b;
}

CheckedFile checkOneFile(const std::string& path, const std::string& opened, NameRule names, bool validate)
{
    return checkOneFile(path, opened, FileFinder(names), validate);
}

CheckedFile checkOneFile(const std::string& path, const std::string& opened, const FileFinder& finder, bool validate)
{
    return checkOneFile(path, opened, finder, validate, CodeFilter(), FailOn::Error);
}

CheckedFile checkOneFile(const std::string& path, const std::string& opened, const FileFinder& finder, bool validate,
    const CodeFilter& filter, FailOn failOn)
{
    try {
        FileReport report = checkFile(opened, finder, validate);
        const std::size_t ignored = silence(filter, path, report);
        CheckedFile file = checked(path, report, failOn);
        file.filtered = filter.active();
        file.ignored = ignored;
        return file;
    } catch (const std::bad_alloc&) {
        // The load's own shortage is in the report already; this is the
        // report's, which ends the same way.
        CheckedFile file = failedFile(path, "Not enough memory to load the file.", failOn);
        file.filtered = filter.active();
        return file;
    }
}

CheckedFile failedFile(const std::string& path, const std::string& message, FailOn failOn)
{
    FileReport report;
    report.status = FileReport::Status::Failed;
    report.text = message + "\n";
    report.error = LoadError(message);
    return checked(path, report, failOn);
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
        if (files[i].fails)
            ++summary.failing;
        summary.filtered = summary.filtered || files[i].filtered;
        summary.ignored += files[i].ignored;
        report.json += (i == 0 ? "\n    " : ",\n    ") + files[i].json;
        report.text += files[i].text;
    }
    report.json += checkJsonEnd(summary, !files.empty());
    report.text += checkTextSummary(summary);
    report.status = exitStatus(summary);
    return report;
}

} // namespace meshprobe
