// The catalogue of every message meshprobe and meshtool print: a stable code
// for each, with what it means and what to do about it. `meshtool explain`,
// the codes in check's reports, docs/messages.md and the page all read it.
// The messages themselves stay literals at the places that print them.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace meshprobe {

// One kind of node that raises a message: the descriptor name of its type and
// the field concerned.
struct MessagePlace {
    const char* descriptor; // a descriptor name such as "GroupDescriptor", or anyNode
    const char* field; // "" when the message is about the node as a whole (a root)
};

// The descriptor of a place for the container's own fields, which every
// object's header and every node reference has: the message is raised while
// a node of any type is being read, or at the file's root reference, outside
// every node.
inline constexpr const char* anyNode = "*";

// Ordered from the least grave, so that severities compare.
enum class Severity { Note, Warning, Error };

// "error", "warning" or "note", as the reports and `meshtool explain` name it.
const char* severityName(Severity severity);

struct MessageEntry {
    const char* code; // "MP" and four digits; never changed, never reused
    const char* text; // as printed; {name}, {descriptor} and {index} mark what a line fills in
    Severity severity;
    // Every node type that raises the message: for a load error the type of
    // the innermost node being read, for a report's line the node it is about,
    // for validate the node found inconsistent. Empty for a message that no
    // node raises: the file as a whole (MP3000, MP4000) and running (MP5xxx).
    // A list in place keeps each entry readable as one row; its array lives
    // as long as the catalogue.
    std::initializer_list<MessagePlace> where;
    const char* meaning; // what the check compares, and what the value must be
    const char* action;
};

// Every entry, in code order.
std::span<const MessageEntry> messageCatalogue();

// The entry with `code` ("MP3001"), or null. A binary search of the catalogue.
const MessageEntry* messageByCode(std::string_view code);

// The entry whose text is exactly `message` (a format error's message, a
// report line without its line end), or null. One look-up in a table
// built from the catalogue on first use.
const MessageEntry* messageByText(std::string_view message);

// The entry of any line the programs print, however it was copied: a code in
// any letter case, or a line that holds one (check's "[MP3001]", a GitHub
// annotation's "title=MP3001", the page's code before the line); a message or
// a report line with its names filled in (an empty name too), with a location
// before it ("FILE:OFFSET: in node 1 GroupDescriptor: "), without its final
// full stop, and with any run of spaces where the text has one or two. Null
// when nothing matches.
const MessageEntry* messageForLine(std::string_view line);

// The places of an entry as `meshtool explain` prints them after "Where: ":
// "GroupDescriptor: child count; LodSwitchDescriptor: child count", "any node"
// for anyNode, "no node" for an empty list.
std::string whereText(const MessageEntry& entry);

// What fills one mark of a text: {name} is filled by the value of the mark "name".
struct Mark {
    std::string_view name;
    std::string_view value;
};

// `text` (an entry's) with its marks filled in; a mark not given stays as it is.
std::string fillMarks(std::string_view text, std::initializer_list<Mark> marks);

// The code of a load error's message; MP5010 (another failure) for a message
// the catalogue does not hold.
const char* codeOfError(std::string_view message);

} // namespace meshprobe
