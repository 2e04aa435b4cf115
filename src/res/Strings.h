#pragma once

#include <string>

namespace res {

// A text of the string table of the active resource module (the built-in
// Japanese one, or the English library once selected), UTF-8. An id that the
// table does not hold gives an empty text and `found` false.
std::string LoadString(int id, bool* found = nullptr);

// printf-style formatting of a string-table text, e.g. Format(152, 4).
std::string FormatString(int id, ...);

} // namespace res
