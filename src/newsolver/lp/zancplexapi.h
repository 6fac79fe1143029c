// Our own declaration layer of the CPLEX callable library: the entry points the back end
// uses, as untyped slots filled by name from the shared library at run time.
#pragma once

#include <array>
#include <string_view>

namespace zancplex {

/// Generic entry point; each caller casts it to the signature of its call.
using EntryPoint = void (*)();

/// Names of the entry points looked up when the library is loaded.
inline constexpr std::array<std::string_view, 12> kEntryNames = {
    "CPXopenCPLEX",  "CPXcloseCPLEX",  "CPXcreateprob", "CPXfreeprob",
    "CPXcopylp",     "CPXlpopt",       "CPXmipopt",     "CPXsolution",
    "CPXgetobjval",  "CPXsetintparam", "CPXsetdblparam", "CPXgetstat",
};

/// The loaded library: its handle and one slot per entry name (same order).
struct Library {
  void* handle = nullptr;
  std::array<EntryPoint, kEntryNames.size()> entry{};
};

/// The library of this process (empty until loaded).
Library& library();

/// Opens the shared library at path with lazy binding and looks up every entry point;
/// 0 when all were found (the library stays open), 1 otherwise (the library is closed).
[[nodiscard]] int load(std::string_view path);
/// Closes the library when open and clears every slot.
void unload();

}  // namespace zancplex
