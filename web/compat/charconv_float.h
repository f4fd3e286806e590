// Emscripten 3.1.6 ships libc++ 13, whose <charconv> lacks std::to_chars for
// floating-point values; the reports print reals with it. This gives the
// browser build the same shortest round-trip text that a newer library
// writes: the fewest significant digits that read back as the same value,
// in fixed or scientific form, whichever is shorter (fixed on a tie).
#pragma once

#include <charconv>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace meshprobe_compat {

template <class Real>
Real readBack(const char* text)
{
    if constexpr (sizeof(Real) == sizeof(float))
        return std::strtof(text, nullptr);
    else
        return static_cast<Real>(std::strtod(text, nullptr));
}

template <class Real>
std::to_chars_result shortest(char* first, char* last, Real value)
{
    std::string text;
    if (std::isnan(value)) {
        text = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else if (value == 0) {
        text = std::signbit(value) ? "-0" : "0";
    } else {
        // The digits and exponent of the shortest form that reads back.
        char scientific[64];
        const int most = sizeof(Real) == sizeof(float) ? 9 : 17;
        for (int digits = 1; digits <= most; ++digits) {
            std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(value));
            if (readBack<Real>(scientific) == value)
                break;
        }
        const char* e = std::strchr(scientific, 'e');
        const int exponent = std::atoi(e + 1);
        std::string mantissa(scientific, static_cast<std::size_t>(e - scientific));
        const bool negative = mantissa[0] == '-';
        std::string digits;
        for (char c : mantissa)
            if (c >= '0' && c <= '9')
                digits += c;
        // Scientific: d[.ddd]e±XX.
        std::string sci = std::string(negative ? "-" : "") + digits[0];
        if (digits.size() > 1)
            sci += "." + digits.substr(1);
        char exp[8];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        sci += exp;
        // Fixed: the same digits with the point moved.
        std::string fixed;
        const int count = static_cast<int>(digits.size());
        if (exponent >= count - 1) {
            fixed = digits + std::string(static_cast<std::size_t>(exponent - (count - 1)), '0');
        } else if (exponent >= 0) {
            fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." + digits.substr(static_cast<std::size_t>(exponent + 1));
        } else {
            fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
        if (negative)
            fixed = "-" + fixed;
        text = fixed.size() <= sci.size() ? fixed : sci;
    }
    if (text.size() > static_cast<std::size_t>(last - first))
        return { last, std::errc::value_too_large };
    std::memcpy(first, text.data(), text.size());
    return { first + text.size(), std::errc() };
}

} // namespace meshprobe_compat

namespace std {

inline to_chars_result to_chars(char* first, char* last, float value)
{
    return meshprobe_compat::shortest(first, last, value);
}

inline to_chars_result to_chars(char* first, char* last, double value)
{
    return meshprobe_compat::shortest(first, last, value);
}

} // namespace std

#endif
