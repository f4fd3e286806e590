// The names in these files predate UTF-8: their bytes are shown as the
// Latin-1 characters of the same value, so that every byte is recoverable.
#pragma once

#include <string>
#include <string_view>

namespace meshprobe {

// Bytes as the characters of the same value (Latin-1), in UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

// The inverse: the bytes that `utf8` holds as Latin-1 characters, as the
// file system names them. Any other character is kept as it is.
std::string utf8ToLatin1(std::string_view utf8);

} // namespace meshprobe
