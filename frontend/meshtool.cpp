#include "frontend/meshtool.h"

#include <algorithm>
#include <functional>
#include <new>

#include "model/node_data.h"
#include "platform/platform.h"

namespace meshprobe {

using namespace NR2003;

namespace {

constexpr const char* kUsage = "Usage: meshtool COMMAND ...\n"
                               "  meshtool validate FILE    check every node's consistency\n"
                               "  meshtool resave IN OUT    write IN again, in normal form, to OUT\n"
                               "  meshtool dump FILE        list the node table and the tree\n"
                               "  meshtool --help           show this text\n"
                               "Exit status: 0 success, 1 inconsistent nodes or a file not written,\n"
                               "2 usage, 255 a format error (its message on standard output).\n";

bool sameFile(const std::string& a, const std::string& b)
{
    return a == b || platform::sameFile(a, b);
}

// Loads `path`; on a format error prints its message as meshprobe does, and
// where it happened on standard error, and returns false.
bool load(const std::string& path, SceneGraph& graph, std::ostream& out, std::ostream& err)
{
    LoadFailure failure;
    try {
        graph = SceneGraph(path, &failure);
        return true;
    } catch (const FormatError& error) {
        out << error.what() << '\n';
        err << path;
        if (failure.opened)
            err << ':' << failure.offset;
        err << ": ";
        if (!failure.objects.empty()) {
            err << "in ";
            for (std::size_t i = 0; i < failure.objects.size(); ++i)
                err << (i ? " > " : "") << "node " << failure.objects[i].index << ' ' << failure.objects[i].descriptorName;
            err << ": ";
        }
        err << error.what() << '\n';
        return false;
    }
}

const std::string& descriptorName(const NodeRef& node)
{
    return node->kind == NodeKind::Descriptor ? node->descriptor->name : node->object->descriptorNode->descriptor->name;
}

int validate(const std::string& path, std::ostream& out, std::ostream& err)
{
    SceneGraph graph;
    if (!load(path, graph, out, err))
        return 255;
    std::string text;
    for (std::size_t i = 1; i < graph.nodes.size(); ++i) {
        const NodeRef& node = graph.nodes[i];
        if (node->kind == NodeKind::Object && node->object->data && !node->object->data->isValid())
            text += "Node " + std::to_string(i) + " (" + descriptorName(node) + ") is not consistent.\n";
    }
    out << (text.empty() ? "All nodes are consistent.\n" : text);
    return text.empty() ? 0 : 1;
}

int resave(const std::string& in, const std::string& target, std::ostream& out, std::ostream& err)
{
    if (sameFile(in, target)) {
        out << "Error:  Output file cannot be the same as the input file.\n";
        return 1;
    }
    SceneGraph graph;
    if (!load(in, graph, out, err))
        return 255;
    try {
        graph.save(target);
    } catch (const WriteError& error) {
        err << "Error:  " << error.what() << '\n';
        return 1;
    }
    return 0;
}

int dump(const std::string& path, std::ostream& out, std::ostream& err)
{
    SceneGraph graph;
    if (!load(path, graph, out, err))
        return 255;
    out << dumpGraph(graph);
    return 0;
}

std::string nodeLine(const SceneGraph& graph, std::size_t index)
{
    const NodeRef& node = graph.nodes[index];
    switch (node->kind) {
    case NodeKind::Null:
        return "null";
    case NodeKind::Descriptor:
        return "descriptor " + node->descriptor->name + " (type " + std::to_string(node->descriptor->code) + ")";
    case NodeKind::Object:
        break;
    }
    const Object& object = *node->object;
    std::string line = "object " + descriptorName(node);
    if (!object.name.empty())
        line += " \"" + object.name + "\"";
    line += object.data ? ": " + summarize(object) : ": no body";
    return line;
}

} // namespace

std::string dumpGraph(SceneGraph& graph)
{
    constexpr std::size_t kMaxIndent = 32;
    // The table as read, kept aside: walking the tree renumbers it in writing
    // order, which is the same order for a graph that was read.
    const std::vector<NodeRef> table = graph.nodes;
    std::string text = "Node table (" + std::to_string(table.size()) + " entries):\n";
    std::unordered_map<const GraphNode*, std::size_t> position;
    for (std::size_t i = 0; i < table.size(); ++i) {
        position.emplace(table[i].get(), i);
        text += "  " + std::to_string(i) + ": " + nodeLine(graph, i) + "\n";
    }
    text += "Tree:\n";
    graph.visitReferences([&](const NodeRef& node, std::size_t depth, bool first) {
        // Deep levels are numbered instead of indented further, so that the
        // listing grows with the number of references, not with their depth.
        text.append(2 + 2 * std::min(depth, kMaxIndent), ' ');
        if (depth > kMaxIndent)
            text += "[" + std::to_string(depth) + "] ";
        if (node->kind == NodeKind::Null) {
            text += "null\n";
            return;
        }
        const auto at = position.find(node.get());
        const std::string index = at == position.end() ? "?" : std::to_string(at->second);
        if (first)
            text += index + " " + descriptorName(node) + (node->object->name.empty() ? "" : " \"" + node->object->name + "\"") + "\n";
        else
            text += "-> " + index + " (see above)\n";
    });
    graph.nodes = table;
    return text;
}

int runMeshtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const std::string command = args.size() > 1 ? args[1] : "";
    try {
        if (command == "--help") {
            out << kUsage;
            return 0;
        }
        if (command == "validate" && args.size() == 3)
            return validate(args[2], out, err);
        if (command == "resave" && args.size() == 4)
            return resave(args[2], args[3], out, err);
        if (command == "dump" && args.size() == 3)
            return dump(args[2], out, err);
    } catch (const std::bad_alloc&) {
        out << "Not enough memory to load the file.\n";
        return 255;
    } catch (const FormatError& error) {
        // Large arrays are read after the load; their file changed since.
        out << error.what() << '\n';
        return 255;
    }
    err << kUsage;
    return 2;
}

} // namespace meshprobe
