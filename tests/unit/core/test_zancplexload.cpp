/*
 * Loads stub libraries and checks that loading is all or nothing: in each failing case the handle
 * and the entry points are null afterwards, even if just one entry point was missing. Both tests
 * end with unload because the library record is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "newsolver/core/zanentry.h"
#include "newsolver/lp/zancplexapi.h"

extern char cplexlibname[260];

namespace {

struct LoadCase {
  const char* name;
  const char* path;
  int status;
};

TEST(CplexLoad, StatusPerLibrary) {
  const LoadCase cases[] = {
      {"missing_file", "/nonexistent/libcplex.so", 1},
      {"empty_name", "", 1},
      {"library_without_the_entry_points", "libm.so.6", 1},
      {"one_entry_point_missing", ZAN_CPLEX_STUB_PARTIAL, 1},
      {"complete", ZAN_CPLEX_STUB, 0},
  };
  for (const LoadCase& c : cases) {
    EXPECT_EQ(zancplex::load(c.path), c.status) << c.name;
    const zancplex::Library& lib = zancplex::library();
    EXPECT_EQ(lib.handle != nullptr, c.status == 0) << c.name;  // closed again on failure
    for (zancplex::EntryPoint e : lib.entry) EXPECT_EQ(e != nullptr, c.status == 0) << c.name;
  }
  zancplex::unload();
  EXPECT_EQ(zancplex::library().handle, nullptr);
}

TEST(CplexLoad, ReadsTheLibraryNameOption) {
  const std::string saved = cplexlibname;
  int status = -1;
  // Fills all 260 characters and then copies the name without its terminator, so the loader has to
  // find the end by the trailing blanks.
  std::memset(cplexlibname, ' ', sizeof cplexlibname);  // blank-padded as the option buffer
  std::memcpy(cplexlibname, ZAN_CPLEX_STUB, std::strlen(ZAN_CPLEX_STUB));
  zancplexloaddll_(status);
  EXPECT_EQ(status, 0);
  // The name is read again on each call: the library loaded just before does not hide that this
  // one fails.
  std::strcpy(cplexlibname, "libcplex.dylib");
  zancplexloaddll_(status);
  EXPECT_EQ(status, 1);
  std::strcpy(cplexlibname, saved.c_str());
  zancplex::unload();
}

}  // namespace
