// The registry file: reading bad files, atomic updates under a lock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/com/registry.h"
#include "temp_registry.h"

using zcom::Registry;

TEST(Registry, MissingOrEmptyFilesHoldNoEntries) {
  TempRegistry registry;
  Registry::Entries entries{{"stale", "x"}};
  EXPECT_EQ(Registry::Load(registry.Path(), &entries), S_OK);
  EXPECT_TRUE(entries.empty());
  registry.Write("");
  EXPECT_EQ(Registry::Load(registry.Path(), &entries), S_OK);
  EXPECT_TRUE(entries.empty());
}

TEST(Registry, GarbledOrTruncatedFilesAreRefusedAndNeverOverwritten) {
  TempRegistry registry;
  const std::string cases[] = {
      "CLSID/{X}/InprocServer32 = /lib/a.so\nCLSID/{X}/Inproc",  // cut inside a line
      std::string("key = value\n\x01\x02\x00garbage", 20),
      "= value without key\n",
      "key = a\r\n",
  };
  for (const std::string& text : cases) {
    registry.Write(text);
    Registry::Entries entries;
    std::string error;
    EXPECT_EQ(Registry::Load(registry.Path(), &entries, &error), REGDB_E_READREGDB) << text;
    EXPECT_NE(error.find("line"), std::string::npos);
    EXPECT_EQ(Registry::Update(registry.Path(), [](Registry::Entries& e) { e["new"] = "1"; }),
              REGDB_E_READREGDB);
    EXPECT_EQ(registry.Read(), text) << "a file that does not parse is left as it is";
  }
  registry.Write("CLSID/{X}/InprocServer32 = /lib/a.so\nCLSID/{X}/Control =\n");
  Registry::Entries entries;
  EXPECT_EQ(Registry::Load(registry.Path(), &entries), S_OK) << "a file cut at a line end is whole";
  EXPECT_EQ(entries["CLSID/{X}/InprocServer32"], "/lib/a.so");
  EXPECT_EQ(entries["CLSID/{X}/Control"], "");
}

TEST(Registry, UpdatesRoundTripAndRefuseEntriesThatCannotBeStored) {
  TempRegistry registry;
  ASSERT_EQ(Registry::Update(registry.Path(), [](Registry::Entries& e) {
              e["A/B"] = "path with spaces";
              e["A/B/C"] = "";
              e["Z"] = "x = y";
            }),
            S_OK);
  Registry::Entries entries;
  ASSERT_EQ(Registry::Load(registry.Path(), &entries), S_OK);
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries["Z"], "x = y");
  Registry::RemoveTree(entries, "A/B");
  EXPECT_EQ(entries.size(), 1u);

  const std::string before = registry.Read();
  EXPECT_EQ(Registry::Update(registry.Path(), [](Registry::Entries& e) { e["bad\nkey"] = "v"; }),
            REGDB_E_WRITEREGDB);
  EXPECT_EQ(Registry::Update(registry.Path(), [](Registry::Entries& e) { e["k"] = "two\nlines"; }),
            REGDB_E_WRITEREGDB);
  EXPECT_EQ(registry.Read(), before);
}

TEST(Registry, ConcurrentWritersLoseNothing) {
  TempRegistry registry;
  constexpr int kWriters = 4, kEach = 60;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kEach; ++i)
        failures += FAILED(Registry::Update(registry.Path(), [&](Registry::Entries& e) {
          e["writer" + std::to_string(w) + "/" + std::to_string(i)] = "value";
        }));
      _exit(failures);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Registry::Entries entries;
  ASSERT_EQ(Registry::Load(registry.Path(), &entries), S_OK);
  EXPECT_EQ(entries.size(), static_cast<size_t>(kWriters * kEach));
}
