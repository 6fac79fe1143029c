// Named constants of the model front end.
#pragma once

#include <cstddef>

inline constexpr double kNoBound = 1e51;          ///< a missing bound or row side
inline constexpr double kUnsetStart = -111111.0;  ///< a starting value the model did not give
inline constexpr int kMaxIdentifier = 255;        ///< longest name the symbol tables take
inline constexpr int kMaxStringText = 259;        ///< a string's text is cut to this length
inline constexpr std::size_t kMaxModelName = 256; ///< longest model file name on the command line
inline constexpr int kNameTableLog = 16;          ///< log2 of the buckets of the name tables
inline constexpr int kTermTableLog = 8;           ///< log2 of the buckets of bilt and cbilt
inline constexpr int kListLog = 16;               ///< log2 of the slots of a list's first chunk
inline constexpr int kTimeCheckPeriod = 1000;     ///< parse events between two clock reads
