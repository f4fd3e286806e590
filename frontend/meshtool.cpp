// meshtool: its command line and help, validate, resave and dump; check
// lives in frontend/check.cpp.
#include "frontend/meshtool.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "frontend/check.h"
#include "frontend/consistency.h"
#include "frontend/config.h"
#include "frontend/files.h"
#include "frontend/findings.h"
#include "frontend/fix.h"
#include "frontend/json_object.h"
#include "frontend/messages.h"
#include "frontend/page_view.h"
#include "frontend/probe.h"
#include "model/node_data.h"
#include "platform/platform.h"

namespace meshprobe {

using namespace NR2003;

namespace {

// meshtool's help comes from CLI11, from each command's own options, so that
// a new option shows in `meshtool COMMAND --help` as soon as it exists.
// validate, resave and dump take their words as they come (see runMeshtool),
// so their operands are named here for the usage line.
class HelpFormatter : public CLI::Formatter {
public:
    // CLI11's own usage text calls the placeholder SUBCOMMAND; relabelling it here keeps the usage
    // line in step with the "Commands" group that runMeshtool gives its subcommands.
    HelpFormatter()
    {
        label("SUBCOMMAND", "COMMAND");
    }

    std::string make_usage(const CLI::App* app, std::string name) const override
    {
        // The operands go in front of the last character of the usage text, so that the line break
        // CLI11 ends it with stays last. The position is size() - 1, which needs a usage text that
        // is not empty. With "IN OUT" stored for resave, its usage line gains " IN OUT" at the
        // end.
        std::string usage = CLI::Formatter::make_usage(app, std::move(name));
        const auto found = operands.find(app->get_name());
        if (found != operands.end())
            usage.insert(usage.size() - 1, " " + found->second);
        return usage;
    }

    // Operands by command name, filled by plainCommand in runMeshtool after the formatter has been
    // installed. A command without an entry keeps the usage CLI11 builds from its registered
    // options.
    std::map<std::string, std::string> operands;
};

const NR2003::Text& descriptorName(const NodeRef& node)
{
    return node->kind == NodeKind::Descriptor ? node->descriptor()->name : node->object()->descriptorNode->descriptor()->name;
}

// validate, resave and dump, run in `folder`: the paths they are given
// resolve against it, and their messages name the paths as given.
class Commands {
public:
    Commands(std::ostream& out, std::ostream& err, const std::filesystem::path& folder)
        : out_(out)
        , err_(err)
        , folder_(folder)
    {
    }

    int validate(const std::string& path, bool json)
    {
        // Status 255 means that the file did not load, 1 that it loaded but has inconsistent
        // nodes, and 0 that none were found. The JSON and the text branch give the same status for
        // the same nodes.
        SceneGraph graph;
        if (!load(path, graph))
            return 255;
        const std::vector<InconsistentNode> nodes = inconsistentNodes(graph);
        if (json) {
            out_ << validateJson(path, nodes);
            return nodes.empty() ? 0 : 1;
        }
        std::string text;
        for (const InconsistentNode& node : nodes) {
            text += "Node " + std::to_string(node.index) + " (" + node.descriptor + ") is not consistent.\n";
            text += inconsistencyLine(node.found);
        }
        // An inconsistent node adds at least its "Node ..." line, so an empty text means that the
        // list was empty. The same test therefore chooses both the closing message and the status.
        out_ << (text.empty() ? "All nodes are consistent.\n" : text);
        return text.empty() ? 0 : 1;
    }

    int resave(const std::string& in, const std::string& target)
    {
        if (sameFiles(in, target))
            return 1;
        SceneGraph graph;
        if (!load(in, graph))
            return 255;
        if (const std::string lost = unreadBytesLine(graph); !lost.empty()) {
            err_ << "Error:  " << in << ": resaving would lose " << lost << "; nothing written.\n";
            return 1;
        }
        try {
            graph.save(resolve(folder_, target));
        } catch (const WriteError& error) {
            err_ << "Error:  " << error.what() << '\n';
            return 1;
        }
        return 0;
    }

    // Writes IN with its mendable references fixed to OUT (see frontend/fix.h).
    int fix(const std::string& in, const std::string* target, const FixOptions& options, bool dryRun)
    {
        if (target && sameFiles(in, *target))
            return 1;
        SceneGraph graph;
        if (!load(in, graph))
            return 255;
        // Names are looked for from IN's folder, as the game finds them on
        // Windows; the fixed file is checked from there too, the place it is for.
        const std::string opened = resolve(folder_, in);
        const FileFinder finder(NameRule::Windows);
        const FixResult result = fixGraph(graph, std::filesystem::path(opened).parent_path(), finder, options);
        out_ << fixText(result);
        if (!result.lost.empty()) {
            err_ << "meshtool fix: the fixed file would lose " << result.lost << "; nothing written\n";
            return 1;
        }
        if (result.plan.changes.empty() || (result.problems.empty() && dryRun)) {
            out_ << fixSummary(result, nullptr);
            return 0;
        }
        if (!result.problems.empty()) {
            for (const std::string& problem : result.problems)
                err_ << "meshtool fix: the fixed file, checked again: " << problem << '\n';
            err_ << "meshtool fix: nothing written\n";
            return 1;
        }
        const std::string written = resolve(folder_, *target);
        switch (platform::replaceFile(written, result.bytes)) {
        case platform::WriteStatus::Written:
            out_ << fixSummary(result, target);
            return 0;
        case platform::WriteStatus::NotOpened:
            err_ << "Error:  " << "Could not open " << *target << " for writing.\n";
            return 1;
        case platform::WriteStatus::NotWritten:
            break;
        }
        err_ << "Error:  " << "Could not write " << *target << ".\n";
        return 1;
    }

    int dump(const std::string& path, bool json)
    {
        SceneGraph graph;
        if (!load(path, graph))
            return 255;
        if (json)
            dumpGraphJson(graph, out_);
        else
            dumpGraph(graph, out_);
        return 0;
    }

private:
    // The same spelling, or two names of one existing file (another
    // spelling, a link): writing OUT would destroy IN.
    bool sameFiles(const std::string& in, const std::string& target)
    {
        if (in != target && !platform::sameFile(resolve(folder_, in), resolve(folder_, target)))
            return false;
        out_ << "Error:  Output file cannot be the same as the input file.\n";
        return true;
    }

    // Loads `path`; on a format error prints its message as meshprobe does,
    // and where it happened on standard error, and returns false.
    bool load(const std::string& path, SceneGraph& graph)
    {
        // The exception carries the message, while the place of the error comes back through this
        // struct. The two are joined into a LoadError for the location line.
        LoadFailure failure;
        try {
            // The assignment happens after loadGraph has returned, so when it throws, the caller's
            // graph stays as it was.
            graph = loadGraph(resolve(folder_, path), &failure);
            return true;
        } catch (const FormatError& error) {
            out_ << error.what() << '\n';
            err_ << locationLine(path, LoadError(error.what(), failure));
            return false;
        }
    }

    std::ostream& out_;
    std::ostream& err_;
    // Held by reference: the folder passed in must outlive this object. runMeshtool passes on its
    // own parameter, which lasts for the whole call.
    const std::filesystem::path& folder_;
};

std::string nodeLine(const SceneGraph& graph, std::size_t index)
{
    const NodeRef& node = graph.nodes[index];
    switch (node->kind) {
    case NodeKind::Null:
        return "null";
    case NodeKind::Descriptor:
        return "descriptor " + node->descriptor()->name.str() + " (type " + std::to_string(node->descriptor()->code) + ")";
    case NodeKind::Object:
        break;
    }
    const Object& object = *node->object();
    std::string line = "object ";
    line += descriptorName(node);
    if (!object.name.empty())
        line += " \"" + object.name.str() + "\"";
    line += object.data() ? ": " + summarize(object) : ": no body";
    return line;
}

// The catalogue as `meshtool explain --json` prints it.
std::string catalogueJson()
{
    nlohmann::ordered_json messages = nlohmann::ordered_json::array();
    for (const MessageEntry& entry : messageCatalogue()) {
        nlohmann::ordered_json where = nlohmann::ordered_json::array();
        for (const MessagePlace& place : entry.where)
            where.push_back({ { "descriptor", place.descriptor }, { "field", place.field } });
        messages.push_back({ { "code", entry.code }, { "text", entry.text }, { "severity", severityName(entry.severity) },
            { "where", std::move(where) }, { "meaning", entry.meaning }, { "action", entry.action } });
    }
    // Version 2: "where" became a list of places, each a descriptor and a field.
    const nlohmann::ordered_json document { { "version", 2 }, { "messages", std::move(messages) } };
    return document.dump(2) + "\n";
}

// One entry as `meshtool explain` prints it.
std::string entryText(const MessageEntry& entry)
{
    return std::string(entry.code) + "  " + entry.text + "\n" + "Severity: " + severityName(entry.severity) + "\n" + "Where: "
        + whereText(entry) + "\n" + "Meaning: " + entry.meaning + "\n" + "Action: " + entry.action + "\n";
}

int explain(const std::vector<std::string>& words, bool json, std::ostream& out, std::ostream& err)
{
    // --json prints the whole catalogue and so takes no words. After this test, the next one
    // catches the two remaining misuses: --json together with words, and neither of them. Both
    // give status 2, as does a line that matches no message.
    if (json && words.empty()) {
        out << catalogueJson();
        return 0;
    }
    if (json || words.empty()) {
        err << "meshtool explain: give a code or a line, or --json alone\n";
        return 2;
    }
    // A line given without quotes arrives as several words.
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    const MessageEntry* entry = messageForLine(line);
    if (!entry) {
        err << "meshtool explain: no message matches " << line << '\n';
        return 2;
    }
    out << entryText(*entry);
    return 0;
}

// A setting's value as --show-config prints it.
std::string settingText(const std::string& value)
{
    return value.empty() ? "(none)" : value;
}

std::string settingText(unsigned value)
{
    return std::to_string(value);
}

// The overloads are chosen by the type of the setting in runMeshtool's take. Beware of passing a
// string literal: a pointer converts to bool in preference to std::string, so it would print as
// "true".
std::string settingText(bool value)
{
    return value ? "true" : "false";
}

std::string settingText(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& value : values)
        text += (text.empty() ? "" : ", ") + value;
    return text.empty() ? "(none)" : text;
}

// The number of one-byte edits that turn `a` into `b`.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    // A single row stands in for the full table. After pass i, row[j] is the distance between the
    // first i bytes of a and the first j bytes of b. Before the first pass a's part is empty, so
    // reaching j bytes takes j insertions and the row starts as 0, 1, 2 and so on.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old value is saved before it is overwritten, because the next column needs it as
            // its diagonal.
            const std::size_t above = row[j];
            // The three choices are dropping a byte of a, inserting a byte of b, and keeping or
            // replacing a byte, which costs 0 when both are equal. Two swapped letters cost 2, as
            // there is no step for a swap: "dupm" to "dump" is two replacements.
            row[j] = std::min({ row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[b.size()];
}

// What is wrong with a first word that is neither a command nor an option
// nor, with the words after it, files to check: a word near a command is
// that command mistyped; otherwise the words are paths, and the first that
// does not exist is named. Empty when the first word is fine.
std::string wrongFirstWord(const std::vector<std::string>& args, const std::vector<const CLI::App*>& commands,
    const std::filesystem::path& folder)
{
    // args[0] is the program's name, so the first word is args[1]. No words, or an option first,
    // is left to CLI11.
    if (args.size() < 2 || args[1].starts_with('-'))
        return {};
    const std::string& first = args[1];
    if (std::any_of(commands.begin(), commands.end(), [&](const CLI::App* command) { return command->get_name() == first; }))
        return {};
    const auto exists = [&](const std::string& word) {
        // With the error_code overload a path that cannot be examined counts as not existing,
        // where the other overload would throw out of the command line handling.
        std::error_code error;
        return std::filesystem::exists(resolve(folder, word), error);
    };
    std::string nearest;
    std::size_t best = 3; // more edits than this is another word
    for (const CLI::App* command : commands) {
        // The comparison is strict, so 2 edits are still near enough and 3 are not. "dupm" is 2
        // from "dump" and is taken for it. Of two commands equally near, the one registered first
        // stays.
        const std::size_t distance = editDistance(first, command->get_name());
        if (distance < best) {
            best = distance;
            nearest = command->get_name();
        }
    }
    // An existing file wins over the guess: a file called "dumps" is 1 edit from a command, yet it
    // is treated as a path. When nothing has that name, the suggestion comes before the missing
    // file message below.
    if (!nearest.empty() && !exists(first)) {
        std::string line = "meshtool: unknown command '" + first + "'";
        return line + " (did you mean '" + nearest + "'?)\n";
    }
    // The first word is no command here, so the words are taken as paths. Words that start with a
    // dash are skipped, since they may be options.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!args[i].starts_with('-') && !exists(args[i]))
            return "meshtool: " + args[i] + ": no such file or folder\n";
    }
    return {};
}

// A reference's line of the tree listing, after its indent: the node with
// its index in the table, or where it was listed before.
std::string treeLine(const std::unordered_map<const GraphNode*, std::size_t>& position, const NodeRef& node, bool first)
{
    if (node->kind == NodeKind::Null)
        return "null";
    const auto at = position.find(node.get());
    const std::string index = at == position.end() ? "?" : std::to_string(at->second);
    if (!first)
        return "-> " + index + " (see above)";
    std::string line = index;
    line += ' ';
    line += descriptorName(node);
    if (!node->object()->name.empty())
        line += " \"" + node->object()->name.str() + "\"";
    return line;
}

// A listing is made a line or an entry at a time onto `text`, which goes
// out once it holds a megabyte: a listing of a large graph is several times
// the file's size, and is never held whole.
void writtenWhenFull(std::string& text, std::ostream& out)
{
    if (text.size() >= (std::size_t { 1 } << 20)) {
        out << text;
        text.clear();
    }
}

} // namespace

std::string nodeTableHeading(std::size_t entries)
{
    return "Node table (" + std::to_string(entries) + " entries)";
}

void dumpGraph(SceneGraph& graph, std::ostream& out)
{
    constexpr std::size_t kMaxIndent = 32;
    // The table as read, kept aside: walking the tree renumbers it in writing
    // order, which is the same order for a graph that was read.
    const std::vector<NodeRef> table = graph.nodes;
    std::string text = nodeTableHeading(table.size()) + ":\n";
    std::unordered_map<const GraphNode*, std::size_t> position(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        position.emplace(table[i].get(), i);
        text += "  " + std::to_string(i) + ": " + nodeLine(graph, i) + "\n";
        writtenWhenFull(text, out);
    }
    text += "Tree:\n";
    graph.visitReferences([&](const NodeRef& node, std::size_t depth, bool first) {
        // Deep levels are numbered instead of indented further, so that the
        // listing grows with the number of references, not with their depth.
        text.append(2 + 2 * std::min(depth, kMaxIndent), ' ');
        if (depth > kMaxIndent)
            text += "[" + std::to_string(depth) + "] ";
        text += treeLine(position, node, first);
        text += '\n';
        writtenWhenFull(text, out);
    });
    graph.nodes = table;
    out << text;
}

void dumpGraphJson(SceneGraph& graph, std::ostream& out, DumpForm form)
{
    using Json = nlohmann::ordered_json;
    const bool page = form == DumpForm::Page;
    // The page's strings are as given; it read them from the report before,
    // which took a listing of a million nodes longer to parse than to make.
    std::string (*const textOf)(std::string_view) = page ? asGiven : latin1ToUtf8;
    const std::vector<NodeRef> table = graph.nodes;
    std::unordered_map<const GraphNode*, std::size_t> position(table.size());
    // Each entry laid out as it is made: a document of a million nodes held
    // as objects took seven times its own size in memory.
    const int listDepth = page ? LaidOutList::kInOneLine : 1;
    std::string text = page ? R"({"dump":{"version":1,"nodes":)" : "{\n  \"version\": 1,\n  \"nodes\": ";
    LaidOutList nodes(text, listDepth);
    for (std::size_t i = 0; i < table.size(); ++i) {
        position.emplace(table[i].get(), i);
        const NodeRef& node = table[i];
        Json entry = objectWithRoom(6);
        put(entry, "index", i);
        switch (node->kind) {
        case NodeKind::Null:
            put(entry, "kind", "null");
            break;
        case NodeKind::Descriptor:
            put(entry, "kind", "descriptor");
            put(entry, "descriptor", textOf(node->descriptor()->name));
            put(entry, "type", node->descriptor()->code);
            break;
        case NodeKind::Object:
            put(entry, "kind", "object");
            put(entry, "descriptor", textOf(descriptorName(node)));
            put(entry, "name", textOf(node->object()->name));
            put(entry, "body", node->object()->data() ? Json(textOf(summarize(*node->object()))) : Json(nullptr));
            break;
        }
        put(entry, "line", textOf(nodeLine(graph, i)));
        nodes.add(entry);
        writtenWhenFull(text, out);
    }
    nodes.finish();
    text += page ? R"(,"tree":)" : ",\n  \"tree\": ";
    // The tree in the order of the text listing, one entry per reference
    // with its depth: flat, so that no reader needs to recurse as deep as
    // the file nests.
    LaidOutList tree(text, listDepth);
    graph.visitReferences([&](const NodeRef& node, std::size_t depth, bool first) {
        Json entry = objectWithRoom(4);
        put(entry, "depth", depth);
        if (node->kind == NodeKind::Null) {
            put(entry, "node", nullptr);
        } else {
            const auto at = position.find(node.get());
            put(entry, "node", at == position.end() ? Json(nullptr) : Json(at->second));
            put(entry, "first", first);
        }
        put(entry, "line", textOf(treeLine(position, node, first)));
        tree.add(entry);
        writtenWhenFull(text, out);
    });
    graph.nodes = table;
    tree.finish();
    if (page)
        out << text << R"(,"heading":)" << Json(nodeTableHeading(table.size())).dump() << "}}";
    else
        out << text << "\n}\n";
}

int runMeshtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress,
    const std::filesystem::path& folder, const std::function<void()>& bytesOnOut)
{
    CLI::App app;
    app.name("meshtool");
    const auto formatter = std::make_shared<HelpFormatter>();
    app.formatter(formatter);
    app.set_help_flag("--help", "show the commands, or with COMMAND that command's usage and options");
    const std::string exitStatus = "Exit status: 0 success, 1 inconsistent nodes or a file not written,\n"
                                   "2 usage, 255 a format error (its message on standard output).";
    app.footer("Run 'meshtool help COMMAND' or 'meshtool COMMAND --help' for a command's options.\n" + exitStatus);
    bool version = false;
    app.add_flag("--version", version, "show the version");
    std::vector<const CLI::App*> commands;
    const auto addCommand = [&](const char* name, const char* description) {
        CLI::App* command = app.add_subcommand(name, description);
        commands.push_back(command);
        command->group("Commands");
        command->set_help_flag("--help", "show this command's usage and options");
        command->footer("");
        return command;
    };
    // validate, resave and dump take the words after them as they come, so
    // that every file name, one starting with a dash too, reaches them as
    // before; only a first word of --help asks for help.
    const auto plainCommand = [&](const char* name, const char* operands, const char* description) {
        CLI::App* command = addCommand(name, description);
        command->prefix_command();
        command->footer(exitStatus);
        formatter->operands[name] = operands;
        return command;
    };
    CLI::App* validateCommand = plainCommand("validate", "[--format json] FILE",
        "check every node's consistency, and say which rule each inconsistent node breaks");
    CLI::App* resaveCommand = plainCommand("resave", "IN OUT", "write IN again, in normal form, to OUT");
    CLI::App* dumpCommand = plainCommand("dump", "[--json] FILE", "list the node table and the tree; with --json as one JSON document");
    CLI::App* fixCommand = addCommand("fix", "write IN to OUT with the names and shared flags that are wrong on disk fixed");
    fixCommand->footer("Without --names or --shared, both. Each change is printed (node, field, old, new), and\n"
                       "each reference left as it is with why; OUT is written whole or not at all, and is\n"
                       "checked again before it is kept.\n"
                       "Exit status: 0 fixed, or nothing to fix, 1 OUT not written (the same file as IN,\n"
                       "unwritable, or not as expected when checked again), 2 usage, 255 a format error in IN.");
    FixOptions fixOptions;
    bool fixNames = false;
    bool fixShared = false;
    bool dryRun = false;
    std::string fixIn;
    std::string fixOut;
    fixCommand->add_flag("--names", fixNames,
        "give each referenced name found on disk only in other letter case the spelling on disk");
    fixCommand->add_flag("--shared", fixShared,
        "set or clear the shared flag of a texture or track object whose file is only in the other folder");
    fixCommand->add_flag("--dry-run", dryRun, "print the changes; write nothing (OUT may be left out)");
    fixCommand->add_option("IN", fixIn, "the file to fix")->type_name("")->required();
    fixCommand->add_option("OUT", fixOut, "the fixed copy to write")->type_name("");
    CheckOptions options;
    options.jobs = std::max(1U, std::thread::hardware_concurrency());
    CLI::App* checkCommand = addCommand("check", "check files and whole folders as meshprobe checks each file");
    checkCommand->footer("Exit status: 0 nothing of the --fail-on severity (error by default), 1 findings\n"
                         "of that severity or broken files, 2 usage or a PATH that does not exist.");
    bool json = false;
    std::string format = "text";
    checkCommand->add_flag("--json", json, "the same as --format json");
    // "text (default), json, sarif, junit or github", from the formats' table.
    const std::vector<std::string> formats = reportFormatNames();
    std::string choices;
    for (std::size_t i = 0; i < formats.size(); ++i)
        choices += (i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ") + formats[i] + (i == 0 ? " (default)" : "");
    checkCommand->add_option("--format", format, "the report on standard output: " + choices)
        ->type_name("FORMAT")
        ->check(CLI::IsMember(reportFormatNames()));
    checkCommand->add_option("--output", options.outputs,
        "also write the report in FORMAT to FILE; may be given more than once")
        ->type_name("FORMAT:FILE");
    checkCommand->add_option("--baseline", options.baseline,
        "a report saved with --format json; the findings and errors it holds do not count")
        ->type_name("REPORT.json");
    std::string names = "windows";
    checkCommand->add_option("--names", names,
        "how referenced files are found: windows (default), whatever their letter case, as the game finds them "
        "on Windows; exact, byte for byte")
        ->type_name("RULE")
        ->check(CLI::IsMember({ "windows", "exact" }));
    checkCommand->add_flag("--validate", options.validate,
        "also report each node that breaks a consistency rule, as validate finds it, as a warning");
    checkCommand->add_option("--jobs", options.jobs, "check N files at once (default: the number of cores)")
        ->type_name("N")
        ->check(CLI::Validator([](std::string& word) {
        const bool digits = !word.empty() && word.size() <= 6 && word.find_first_not_of("0123456789") == std::string::npos;
        return digits && std::stoul(word) >= 1 ? std::string() : std::string("N must be a whole number from 1 to 999999");
    }, ""));
    std::vector<std::string> ignored;
    std::vector<std::string> selected;
    std::string failOn = "error";
    checkCommand->add_option("--ignore", ignored, "leave out findings with these codes, or codes starting so (MP30)")
        ->type_name("CODE[,CODE...]")
        ->delimiter(',');
    checkCommand->add_option("--select", selected, "report only findings with these codes, or codes starting so")
        ->type_name("CODE[,CODE...]")
        ->delimiter(',');
    checkCommand->add_option("--fail-on", failOn,
        "the least severity that fails the run: error (default), warning, note or never")
        ->type_name("SEVERITY")
        ->check(CLI::IsMember({ "error", "warning", "note", "never" }));
    std::string configFile;
    bool noConfig = false;
    bool showSettings = false;
    checkCommand->add_option("--config", configFile, "read the options from FILE instead of the nearest meshtool.toml")
        ->type_name("FILE");
    checkCommand->add_flag("--no-config", noConfig, "read no meshtool.toml");
    checkCommand->add_flag("--show-config", showSettings, "print the settings in force and where each comes from; check nothing");
    checkCommand->add_option("PATH", options.paths, "a file, or a folder to search for .3do and .ptf files")
        ->type_name("")
        ->required();
    CLI::App* filesCommand = addCommand("files", "list the files a release needs and the files nothing refers to");
    filesCommand->footer("Exit status: 0 every reference found, 1 a reference missing (or found only\n"
                         "elsewhere) or a file that does not load, 2 usage or a PATH that does not exist.");
    std::string filesFormat = "text";
    std::string filesNames = "windows";
    bool needed = false;
    std::vector<std::string> filesPaths;
    filesCommand->add_option("--format", filesFormat, "the report: text (default) or json")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({ "text", "json" }));
    filesCommand->add_option("--names", filesNames, "how referenced files are found: windows (default) or exact, as for check")
        ->type_name("RULE")
        ->check(CLI::IsMember({ "windows", "exact" }));
    filesCommand->add_flag("--needed", needed,
        "print only the files a release needs, one a line, relative to the current folder (for zip -@)");
    filesCommand->add_option("PATH", filesPaths, "a file, or a folder to search for .3do and .ptf files")
        ->type_name("")
        ->required();
    CLI::App* explainCommand = addCommand("explain", "explain a code, or a line that meshprobe or meshtool printed");
    explainCommand->footer("Exit status: 0 explained, 2 a code or line that matches no message.");
    bool explainJson = false;
    std::vector<std::string> explained;
    explainCommand->add_flag("--json", explainJson, "print the whole catalogue of messages as JSON");
    explainCommand->add_option("CODE|LINE", explained, "a code such as MP3001, or a line as printed")->type_name("");
    std::string helpTopic;
    addCommand("help", "show the commands, or a command's usage and options")
        ->add_option("COMMAND", helpTopic, "the command to show")
        ->type_name("");

    // A usage error names the command's usage line, or lists the commands.
    const auto usage = [&](const CLI::App* command) {
        if (command == nullptr)
            return formatter->make_help(&app, "meshtool", CLI::AppFormatMode::Normal);
        return formatter->make_usage(command, "meshtool " + command->get_name()) + "Run 'meshtool help "
            + command->get_name() + "' for its options.\n";
    };
    const auto parsedCommand = [&]() -> const CLI::App* {
        const std::vector<CLI::App*> parsed = app.get_subcommands();
        return parsed.empty() ? nullptr : parsed.front();
    };

    // "help COMMAND" gives what "COMMAND --help" gives; CLI11 would take
    // COMMAND for a command to run, so it is answered here.
    if (args.size() >= 2 && args[1] == "help" && (args.size() == 2 || (args.size() == 3 && !args[2].starts_with('-')))) {
        if (args.size() == 2) {
            out << usage(nullptr);
            return 0;
        }
        for (const CLI::App* command : commands) {
            if (command->get_name() == args[2]) {
                out << command->help("meshtool");
                return 0;
            }
        }
        err << "meshtool help: no command " << args[2] << '\n' << usage(nullptr);
        return 2;
    }

    // CLI11 takes the words in reverse order, without the program's name.
    std::vector<std::string> words(args.rbegin(), args.rend() - (args.empty() ? 0 : 1));
    // Files and folders dropped on the program arrive as its only words: they
    // are checked. A command word always wins over a file of that name.
    const auto isCommand = [&](const std::string& word) {
        return std::any_of(commands.begin(), commands.end(), [&](const CLI::App* command) { return command->get_name() == word; });
    };
    if (!words.empty() && !isCommand(words.back())
        && std::all_of(words.begin(), words.end(), [&](const std::string& word) {
               std::error_code error;
               return !word.starts_with("-") && std::filesystem::exists(resolve(folder, word), error);
           }))
        words.insert(words.end(), { "--", "check" });
    if (const std::string wrong = wrongFirstWord(args, commands, folder); !wrong.empty()) {
        err << wrong << "Run 'meshtool --help' for the commands.\n";
        return 2;
    }
    try {
        app.parse(words);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        if (parsedCommand() == nullptr) {
            err << "meshtool: " << error.what() << "\nRun 'meshtool --help' for the commands.\n";
            return 2;
        }
        err << "meshtool " << parsedCommand()->get_name() << ": " << error.what() << '\n';
        err << usage(parsedCommand());
        return 2;
    }

    if (version) {
        out << "meshtool " MESHPROBE_VERSION "\n";
        return 0;
    }
    try {
        const auto writesBytes = [&](bool machineReadable) {
            if (machineReadable && bytesOnOut)
                bytesOnOut();
        };
        if (checkCommand->parsed()) {
            // meshtool.toml: found from the PATHs, or named; the command line wins over it.
            CheckConfig config;
            const std::string configName = noConfig ? std::string() : !configFile.empty() ? configFile : findConfig(options.paths, folder);
            if (!configName.empty()) {
                if (const std::optional<std::string> problem = readConfig(configName, folder, config)) {
                    err << "meshtool check: " << *problem << '\n';
                    return 2;
                }
            }
            if (json)
                format = "json";
            std::vector<Setting> settings;
            const auto take = [&](const char* option, const char* key, auto& value, const auto& configured) {
                const CLI::Option* named = checkCommand->get_option_no_throw(option);
                const bool given = (named && named->count() > 0) || (std::string_view(option) == "--format" && json);
                if (!given && configured)
                    value = *configured;
                settings.push_back({ key, settingText(value), given ? fromCommandLine : configured ? config.file : "default" });
            };
            take("--names", "names", names, config.names);
            take("--jobs", "jobs", options.jobs, config.jobs);
            take("--format", "format", format, config.format);
            take("--output", "output", options.outputs, config.output);
            take("--baseline", "baseline", options.baseline, config.baseline);
            take("--fail-on", "fail-on", failOn, config.failOn);
            take("--validate", "validate", options.validate, config.validate);
            take("--ignore", "ignore", ignored, config.ignore);
            take("--select", "select", selected, config.select);
            options.filter.perPath = config.perPathIgnore;
            options.format = json ? ReportFormat::Json : *parseReportFormat(format);
            options.names = *parseNameRule(names);
            options.failOn = *parseFailOn(failOn);
            for (const auto& [option, given, into] : { std::tuple { "--ignore", &ignored, &options.filter.ignore },
                     std::tuple { "--select", &selected, &options.filter.select } }) {
                for (const std::string& word : *given) {
                    const std::optional<std::string> code = parseCodePattern(word);
                    if (!code) {
                        err << "meshtool check: " << option << ' ' << word << ": no message has this code\n";
                        return 2;
                    }
                    into->push_back(*code);
                }
            }
            if (showSettings) {
                std::vector<FoundFile> found;
                std::size_t unreadable = 0;
                const bool exist = findFiles(options.paths, folder, "check", err, found, unreadable);
                std::vector<std::string> checked;
                for (const FoundFile& file : found)
                    checked.push_back(file.path);
                out << showConfig(config, settings, checked);
                return exist ? 0 : 2;
            }
            writesBytes(options.format != ReportFormat::Text);
            return runCheck(options, out, err, progress, folder);
        }
        if (filesCommand->parsed()) {
            FilesReport report;
            if (!listFiles(filesPaths, folder, *parseNameRule(filesNames), err, report))
                return 2;
            out << (needed ? filesNeeded(report, folder) : filesFormat == "json" ? filesJson(report) : filesText(report));
            return filesStatus(report);
        }
        if (explainCommand->parsed()) {
            writesBytes(explainJson);
            return explain(explained, explainJson, out, err);
        }
        Commands run(out, err, folder);
        if (fixCommand->parsed()) {
            if (fixOut.empty() && !dryRun) {
                err << "meshtool fix: OUT is required, except with --dry-run\n" << usage(fixCommand);
                return 2;
            }
            if (fixNames || fixShared)
                fixOptions = { fixNames, fixShared };
            return run.fix(fixIn, fixOut.empty() ? nullptr : &fixOut, fixOptions, dryRun);
        }
        const std::vector<std::string> files = app.get_subcommands().empty() ? std::vector<std::string>() : app.get_subcommands().front()->remaining();
        if (validateCommand->parsed() && files.size() == 1)
            return run.validate(files[0], false);
        if (validateCommand->parsed() && files.size() == 3 && files[0] == "--format"
            && (files[1] == "json" || files[1] == "text"))
            return run.validate(files[2], files[1] == "json");
        if (resaveCommand->parsed() && files.size() == 2)
            return run.resave(files[0], files[1]);
        if (dumpCommand->parsed() && files.size() == 1)
            return run.dump(files[0], false);
        // "dump --json" alone still dumps a file of that name, as before.
        if (dumpCommand->parsed() && files.size() == 2 && files[0] == "--json") {
            writesBytes(true);
            return run.dump(files[1], true);
        }
    } catch (const std::bad_alloc&) {
        out << "Not enough memory to load the file.\n";
        return 255;
    } catch (const FormatError& error) {
        // Large arrays are read after the load; their file changed since.
        out << error.what() << '\n';
        return 255;
    }
    err << usage(parsedCommand());
    return 2;
}

} // namespace meshprobe
