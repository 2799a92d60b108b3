/*
 * Writes the same layer twice through shapelib, once with its default stdio hooks and once with
 * the project's hooks, and compares the resulting files byte by byte. WriteLayer holds the whole
 * sequence of calls, so both runs differ only in the hooks. A second test covers opens that must
 * fail.
 */
#include "writers/positional_file_hooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A layer of lines through shapelib with the given hooks: small records, one
// larger than the table's buffer, a table read back while it is written, and
// a record rewritten in place. Returns what a table read gave.
std::string WriteLayer(const std::string& base, SAHooks shapeHooks, SAHooks tableHooks) {
  SHPHandle shp = SHPCreateLL((base + ".shp").c_str(), SHPT_ARC, &shapeHooks);
  DBFHandle dbf = DBFCreateLL((base + ".dbf").c_str(), "UTF-8", &tableHooks);
  EXPECT_NE(shp, nullptr);
  EXPECT_NE(dbf, nullptr);
  // The function returns a string, so ASSERT macros cannot be used here and the null case needs
  // its own return.
  if (shp == nullptr || dbf == nullptr) return "";
  DBFAddField(dbf, "Name", FTString, 20, 0);
  DBFAddField(dbf, "Value", FTDouble, 15, 5);
  std::string readBack;
  for (int record = 0; record < 300; ++record) {
    // Record 7 has 40000 vertices, 640000 bytes of coordinates alone; the others have 2 to 6.
    const int vertices = record == 7 ? 40000 : 2 + record % 5;
    std::vector<double> xs, ys;
    for (int i = 0; i < vertices; ++i) xs.push_back(record + i * 0.5), ys.push_back(record - i * 0.25);
    SHPObject* shape =
        SHPCreateObject(SHPT_ARC, -1, 0, nullptr, nullptr, vertices, xs.data(), ys.data(), nullptr, nullptr);
    // Shape number -1 appends, and the call returns the number given to the new shape.
    EXPECT_EQ(SHPWriteObject(shp, -1, shape), record);
    SHPDestroyObject(shape);
    DBFWriteStringAttribute(dbf, record, 0, ("line " + std::to_string(record)).c_str());
    DBFWriteDoubleAttribute(dbf, record, 1, record * 1.5);
    // Row 3 is read when rows 0 to 150 are written and 149 are still to come, so the table hooks
    // must change from writing to reading and back.
    if (record == 150) readBack = DBFReadStringAttribute(dbf, 3, 0);
  }
  // Going back to row 10 after row 299 makes the hooks write in the middle of the file.
  DBFWriteStringAttribute(dbf, 10, 0, "rewritten");
  DBFClose(dbf);
  SHPClose(shp);
  return readBack;
}

}  // namespace

// The hooks must give the very files shapelib writes through stdio.
TEST(PositionalFileHooksTest, LayerFilesEqualThoseWrittenThroughStdio) {
  ScratchFolder folder;
  SAHooks stdio;
  SASetupDefaultHooks(&stdio);
  const std::string expectedRead = WriteLayer(folder.File("stdio"), stdio, stdio);
  const std::string read = WriteLayer(folder.File("positional"), WriteThroughFileHooks(), BufferedFileHooks());
  EXPECT_EQ(expectedRead, "line 3");
  EXPECT_EQ(read, expectedRead);
  for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"}) {
    SCOPED_TRACE(extension);
    const std::string expected = Bytes(folder.File("stdio") + extension);
    // Without this, two files that are both missing would read as empty and count as equal.
    ASSERT_FALSE(expected.empty());
    // EXPECT_TRUE on the comparison keeps a failure from printing the binary contents.
    EXPECT_TRUE(Bytes(folder.File("positional") + extension) == expected);
  }
}

TEST(PositionalFileHooksTest, FilesThatCannotBeOpenedGiveNoHandle) {
  ScratchFolder folder;
  for (const SAHooks& hooks : {WriteThroughFileHooks(), BufferedFileHooks()}) {
    // The parent folder does not exist, so even creating a file fails.
    EXPECT_EQ(hooks.FOpen(folder.File("missing/file.shp").c_str(), "wb"), nullptr);
    EXPECT_EQ(hooks.FOpen(folder.File("absent.shp").c_str(), "rb"), nullptr);
    EXPECT_EQ(hooks.FOpen(folder.File("any.shp").c_str(), "ab"), nullptr) << "not a mode shapelib uses";
  }
}
