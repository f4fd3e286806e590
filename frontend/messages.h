// The catalogue of every message meshprobe and meshtool print: a stable code
// for each, with what it means and what to do about it. `meshtool explain`,
// the codes in check's reports, docs/messages.md and the page all read it.
// The messages themselves stay literals at the places that print them.
#pragma once

#include <span>
#include <string_view>

namespace meshprobe {

struct MessageEntry {
    const char* code; // "MP" and four digits; never changed, never reused
    const char* text; // as printed; {name}, {descriptor} and {index} mark what a line fills in
    const char* severity; // "error", "warning" or "note"
    const char* where; // the node types and fields concerned
    const char* meaning;
    const char* action;
};

// Every entry, in code order.
std::span<const MessageEntry> messageCatalogue();

// The entry with `code` ("MP3001"), or null.
const MessageEntry* messageByCode(std::string_view code);

// The entry whose text is exactly `message` (a format error's message, a
// report line without its line end), or null.
const MessageEntry* messageByText(std::string_view message);

// The entry of any line the programs print: a code, a message, a report line
// with its names filled in, or a line of `meshtool check` (its indent, a
// location before the message, a code after it). Null when nothing matches.
const MessageEntry* messageForLine(std::string_view line);

// The code of a load error's message; MP5010 (another failure) for a message
// the catalogue does not hold.
const char* codeOfError(std::string_view message);

} // namespace meshprobe
