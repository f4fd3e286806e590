/*
 * Converts by bit arithmetic alone, as each value from 0x80 to 0xFF takes two UTF-8 bytes, led by
 * 0xC2 or 0xC3.
 */
#include "frontend/latin1.h"

namespace meshprobe {

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string utf8;
    utf8.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // 0xE9 becomes 0xC3 0xA9: top two bits here, low six next.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

std::string utf8ToLatin1(std::string_view utf8)
{
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // A lead that ends the input has no second byte to read, so it is copied unchanged.
        if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
            bytes += static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            bytes += utf8[i];
        }
    }
    return bytes;
}

} // namespace meshprobe
