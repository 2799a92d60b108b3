// The registry file: reading bad files, atomic updates under a lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/com/registry.h"
#include "temp_registry.h"

using zcom::Registry;

// Exercises a registry kept as a text file with one key = value entry per line. Load parses the
// file into a map, Current hands out shared entries and reads again only after a change, and
// Update passes the entries to a callback and stores what it leaves. Bad input has to give an
// error and leave the file unchanged. The last test lets several processes update one file at the
// same time and counts the entries.
TEST(Registry, MissingOrEmptyFilesHoldNoEntries) {
  TempRegistry registry;
  // The stale entry shows that Load empties the map it is given, even when there is no file to
  // read.
  Registry::Entries entries{{"stale", "x"}};
  EXPECT_EQ(Registry::Load(registry.Path(), &entries), S_OK);
  EXPECT_TRUE(entries.empty());
  registry.Write("");
  EXPECT_EQ(Registry::Load(registry.Path(), &entries), S_OK);
  EXPECT_TRUE(entries.empty());
}

TEST(Registry, GarbledOrTruncatedFilesAreRefusedAndNeverOverwritten) {
  TempRegistry registry;
  // The second text is given with its length, as a plain literal would end at its zero byte; the
  // 20 bytes are 12 for the first line, the three control bytes and five letters.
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

TEST(Registry, FilesThatAreNoRegistryAreRefusedWithoutReadingThem) {
  TempRegistry registry;
  const std::string pipe = registry.Folder() + "/pipe", large = registry.Folder() + "/large";
  // Opening a pipe for reading normally blocks while no writer has it open, so Load would hang
  // here if it opened the path the plain way before checking its kind.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::ofstream(large) << "key = value\n";
  std::filesystem::resize_file(large, Registry::kMaxFileBytes + 1);  // sparse: costs no disk
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {registry.Folder(), "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {pipe, "is not a regular file"},
      {large, "is larger than 16 MiB"},
  };
  for (const auto& c : cases) {
    Registry::Entries entries{{"stale", "x"}};
    std::string error;
    EXPECT_EQ(Registry::Load(c.path, &entries, &error), REGDB_E_READREGDB) << c.path;
    EXPECT_EQ(error, "registry " + c.path + " " + c.reason);
    EXPECT_TRUE(entries.empty());
    std::shared_ptr<const Registry::Entries> current;
    EXPECT_EQ(Registry::Current(c.path, &current, &error), REGDB_E_READREGDB) << c.path;
    EXPECT_EQ(Registry::Update(c.path, [](Registry::Entries& e) { e["new"] = "1"; }), REGDB_E_READREGDB);
  }
  EXPECT_EQ(std::filesystem::file_size(large), static_cast<uintmax_t>(Registry::kMaxFileBytes + 1));
}

TEST(Registry, LookupsReadTheFileAgainOnlyWhenItChanged) {
  TempRegistry registry;
  auto current = [&] {
    std::shared_ptr<const Registry::Entries> entries;
    EXPECT_EQ(Registry::Current(registry.Path(), &entries), S_OK);
    return entries;
  };
  EXPECT_TRUE(current()->empty()) << "no file yet";
  registry.Write("key = a\n");
  EXPECT_EQ(current()->at("key"), "a");
  // Both texts have 8 bytes, so the size does not give the change away either.
  registry.Write("key = b\n");
  EXPECT_EQ(current()->at("key"), "b") << "a change in place as short after as the file times cannot tell";

  // Once its times are clearly older than the reading, the file is read once.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const auto first = current();
  // The same pointer means that the second lookup shares the entries of the first.
  EXPECT_EQ(current(), first);
  ASSERT_EQ(Registry::Update(registry.Path(), [](Registry::Entries& e) { e["key"] = "c"; }), S_OK);
  EXPECT_EQ(current()->at("key"), "c") << "a replaced file is seen at once";
  EXPECT_EQ(first->at("key"), "b") << "entries handed out stay as they were";
  registry.Write("garbage\n");
  std::string error;
  std::shared_ptr<const Registry::Entries> entries;
  EXPECT_EQ(Registry::Current(registry.Path(), &entries, &error), REGDB_E_READREGDB);
  EXPECT_NE(error.find("line 1"), std::string::npos);
}

TEST(Registry, UpdatesRoundTripAndRefuseEntriesThatCannotBeStored) {
  TempRegistry registry;
  ASSERT_EQ(Registry::Update(registry.Path(),
                             [](Registry::Entries& e) {
                               e["A/B"] = "path with spaces";
                               e["A/B/C"] = "";
                               // This value holds the separator itself, so parsing has to split at
                               // the first one, giving key Z and value x = y.
                               e["Z"] = "x = y";
                             }),
            S_OK);
  Registry::Entries entries;
  ASSERT_EQ(Registry::Load(registry.Path(), &entries), S_OK);
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries["Z"], "x = y");
  // Takes A/B and A/B/C below it out of the map, which leaves Z; the file is not touched.
  Registry::RemoveTree(entries, "A/B");
  EXPECT_EQ(entries.size(), 1u);

  const std::string before = registry.Read();
  // A line break inside a key or value would split the entry over two lines of the file, so the
  // update fails as a whole.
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
          // Every writer and round has its own key, so an update lost to another process shows up
          // as fewer than 4 * 60 = 240 entries.
          e["writer" + std::to_string(w) + "/" + std::to_string(i)] = "value";
        }));
      // The status carries at most 60 failures, which fits its 8 bits; _exit skips the exit
      // handlers and the stream buffers copied from the parent.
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
