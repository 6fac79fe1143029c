/*
 * Checks the run-time loading of the CPLEX library: the size and ends of the name table, the
 * status per library file, and the path taken from the option buffer. Loader state is shared by
 * the process, so the tests that load end with an unload.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "newsolver/core/zanentry.h"
#include "newsolver/lp/zancplexapi.h"

extern char cplexlibname[260];

namespace {

TEST(CplexLoader, LooksUpEveryEntryPointOfTheTable) {
  EXPECT_EQ(zancplex::kEntryNames.size(), 440U);
  EXPECT_EQ(zancplex::kEntryNames.front(), "CPXaddchannel");
  EXPECT_EQ(zancplex::kEntryNames.back(), "CPXqconstrslackfromx");
}

struct LoadCase {
  const char* name;
  const char* path;
  int status;
};

TEST(CplexLoader, StatusPerLibrary) {
  const LoadCase cases[] = {
      {"missing_file", "/nonexistent/libcplex.so", 1},
      {"empty_name", "", 1},
      {"library_without_the_entry_points", "libm.so.6", 1},
      {"last_entry_point_missing", ZAN_CPLEX_STUB440_PARTIAL, 1},
      {"complete", ZAN_CPLEX_STUB440, 0},
  };
  for (const LoadCase& c : cases) {
    EXPECT_EQ(zancplex::load(c.path), c.status) << c.name;
    const zancplex::Library& lib = zancplex::library();
    // All or nothing: one missing entry point leaves the handle and every pointer null.
    EXPECT_EQ(lib.handle != nullptr, c.status == 0) << c.name;
    for (zancplex::EntryPoint e : lib.entry) EXPECT_EQ(e != nullptr, c.status == 0) << c.name;
  }
  // A complete library is initialised once it is loaded.
  using Count = int (*)();
  // RTLD_NOLOAD gives a handle only if the library is already resident, so this needs the complete
  // case to run last.
  void* h = dlopen(ZAN_CPLEX_STUB440, RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(reinterpret_cast<Count>(dlsym(h, "zanstubinitcalls"))(), 1);
  dlclose(h);
  zancplex::unload();
}

TEST(CplexLoader, ReadsTheLibraryNameOption) {
  const std::string saved = cplexlibname;
  int status = -1;
  // This leaves no terminating null, so the name must end at the padding.
  std::memset(cplexlibname, ' ', sizeof cplexlibname);  // blank-padded as the option buffer
  std::memcpy(cplexlibname, ZAN_CPLEX_STUB440, std::strlen(ZAN_CPLEX_STUB440));
  zancplexloaddll_(status);
  EXPECT_EQ(status, 0);
  std::strcpy(cplexlibname, "libcplex.dylib");
  zancplexloaddll_(status);
  EXPECT_EQ(status, 1);
  std::strcpy(cplexlibname, saved.c_str());
  zancplex::unload();
}

}  // namespace
