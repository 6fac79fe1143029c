// Loading of the CPLEX callable library at run time.
#include <dlfcn.h>

#include <string>

#include "newsolver/core/zanentry.h"
#include "newsolver/lp/zancplexapi.h"

// Front-end string option naming the library (blank-padded or NUL-terminated).
extern char cplexlibname[260];

namespace zancplex {

Library& library() {
  static Library lib;
  return lib;
}

void unload() {
  Library& lib = library();
  if (lib.handle != nullptr) dlclose(lib.handle);
  lib = {};
}

int load(std::string_view path) {
  unload();
  const std::string name(path);
  if (name.empty()) return 1;
  void* h = dlopen(name.c_str(), RTLD_LAZY);
  if (h == nullptr) return 1;
  Library& lib = library();
  lib.handle = h;
  bool failed = false;
  (void)dlerror();
  for (std::size_t k = 0; k < kEntryNames.size(); ++k) {
    const std::string entry(kEntryNames[k]);
    void* p = dlsym(h, entry.c_str());
    if (dlerror() != nullptr || p == nullptr) {
      failed = true;  // the lookups go on to the end of the table
      continue;
    }
    lib.entry[k] = reinterpret_cast<EntryPoint>(p);
  }
  if (failed) {
    unload();
    return 1;
  }
  using Initialize = int (*)();
  constexpr std::size_t init = entryindex("CPXinitialize");
  static_assert(init < kEntryNames.size());
  (void)reinterpret_cast<Initialize>(lib.entry[init])();
  return 0;
}

}  // namespace zancplex

void zancplexloaddll_(int& status) {
  std::string_view name(cplexlibname, sizeof cplexlibname);
  name = name.substr(0, name.find('\0'));
  const std::size_t last = name.find_last_not_of(' ');
  name = last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
  status = zancplex::load(name);
}
