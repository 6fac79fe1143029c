// Numbers of the options file, shared by its two readers.
#pragma once

#include <cstddef>
#include <string_view>

namespace zanoptlex {

/// Length of the real in decimal notation (sign, digits, point, exponent letter e, E, d or D)
/// at the start of s, or 0 when there is none or when it is followed by anything but a blank,
/// tab, comma, slash or the end of the line.
std::size_t numberLength(std::string_view s);
/// The value of a text accepted by numberLength (exactly those characters).
double toReal(std::string_view s);

}  // namespace zanoptlex
