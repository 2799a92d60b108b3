// Modules opened on first use, beside the code that opens them.
#include "platform/framework/on_demand_module.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/runtime.h"
#include "platform/framework/control_module.h"

using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// Checks that code can find the folder it was loaded from and open modules there on demand.
// Addresses of functions go in, one from this program and one from a shared library, and the
// folders that come back are compared with canonical paths. The same library folder then serves to
// load a module, once with good names and then with bad ones. Both calls report failures through
// the caller's error string.
int CodeOfThisProgram() { return 0; }

std::string CanonicalFolder(const std::string& path) {
  return std::filesystem::canonical(path).parent_path().string();
}

TEST(OnDemandModule, TheFolderOfCodeIsThatOfTheLibraryOrProgramThatHoldsIt) {
  const std::string libraries =
      std::filesystem::canonical(zfw::ThisModule().ModuleFolder() + "/../lib").string();
  std::string error;
  EXPECT_EQ(zfw::FolderOfCode(reinterpret_cast<const void*>(&CodeOfThisProgram), error),
            CanonicalFolder("/proc/self/exe"));
  EXPECT_EQ(zfw::FolderOfCode(reinterpret_cast<const void*>(&CoCreateInstance), error), libraries);
  EXPECT_THAT(error, IsEmpty());
  EXPECT_EQ(zfw::FolderOfCode(nullptr, error), "");
  EXPECT_EQ(error, "Cannot find the folder of the code that loads modules");
}

TEST(OnDemandModule, AnswersTheEntryOfAModuleOrSaysWhyNot) {
  const std::string libraries =
      std::filesystem::canonical(zfw::ThisModule().ModuleFolder() + "/../lib").string();
  std::string error;
  EXPECT_NE(zfw::LoadModuleEntry(libraries, "libztestctl.so", "DllCanUnloadNow", "test module", error),
            nullptr);
  EXPECT_THAT(error, IsEmpty());

  struct Case {
    std::string folder;
    std::string file;
    std::string reason;
  };
  const Case cases[] = {
      {libraries, "libztestctl.so",
       "The test module " + libraries + "/libztestctl.so does not export no_such_entry: " + libraries +
           "/libztestctl.so: undefined symbol: no_such_entry"},
      {libraries, "no_such_module.so",
       "Cannot load the test module " + libraries + "/no_such_module.so: " + libraries +
           "/no_such_module.so: cannot open shared object file"},
      {"lib", "libzcom.so", "The test module is loaded only from an absolute folder, not lib/libzcom.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + "/" + c.file);
    // One error string serves all cases, so each failure has to replace the reason before it, not
    // add to it.
    EXPECT_EQ(zfw::LoadModuleEntry(c.folder, c.file, "no_such_entry", "test module", error), nullptr);
    // Only the start is compared, as the system's loader may add its own ending, such as No such
    // file or directory.
    EXPECT_THAT(error, StartsWith(c.reason));
  }
}

}  // namespace
