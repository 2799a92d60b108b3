// GridFileServer: writing and reading back in every format, and its failures.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "components/gridfile/grid_file_server.h"
#include "platform/com/runtime.h"

namespace {

// Fatal ASSERT_ checks need a function that returns void, so a failed creation is recorded with
// EXPECT_EQ, and the pointer is returned either way.
ComPtr<IGridFileServer> NewServer() {
  ComPtr<IGridFileServer> server;
  EXPECT_EQ(
      CoCreateInstance(CLSID_GridFileServer, nullptr, CLSCTX_ALL, IID_IGridFileServer, server.ReceiveVoid()),
      S_OK)
      << ZcomLastError();
  return server;
}

std::vector<float> Values(int rows, int cols) {
  std::vector<float> v;
  // Row by row, so node (i, j) lies at index i * cols + j. With fewer than 7 columns, i * 7 + j
  // differs for each node, and a swapped row or column shows up as a wrong value.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) v.push_back(0.1f * static_cast<float>(i * 7 + j) - 1.3f);
  return v;
}

// A file of this test alone: test programs run side by side.
// The files live in a folder of this process alone: opening a file makes
// the grid library list its folder, and a shared, crowded one makes the
// test depend on what other programs left there.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = testing::TempDir() + "gridfile_XXXXXX";
    // mkdtemp writes the folder's real name over the XXXXXX, so it needs a buffer it may change.
    // If it fails, path_ stays empty, which tells the destructor that there is nothing to remove.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
  }
  ~TempFolder() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal without throwing; an exception
    // leaving a destructor would end the program.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The folder is made at the first call and removed when the program exits. The running test's name
// goes in front, so two tests may both ask for "g.tmp", and the extension stays at the end. Call
// it only while a test runs: outside one, current_test_info() is null.
std::string Temp(const std::string& name) {
  static const TempFolder folder;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return folder.Path() + test->name() + "_" + name;
}

}  // namespace

TEST(GridFileServer, WritesAndReadsBackEveryFormat) {
  const int rows = 3, cols = 4;
  const std::vector<float> values = Values(rows, cols);
  for (const char* name : {"grid.tmp", "grid.tif", "grid.asc", "grid.grd"}) {
    SCOPED_TRACE(name);
    ComPtr<IGridFileServer> server = NewServer();
    const std::string path = Temp(name);
    // The origin comes first, then the steps, each x before y: node (2, 3) must read back at x =
    // 10 + 3 * 0.5 = 11.5 and y = 20 + 2 * 0.5 = 21.
    ASSERT_EQ(server->CreateGridFile(path.c_str(), rows, cols, 10.0f, 20.0f, 0.5f, 0.5f), S_OK);
    ASSERT_EQ(server->SetValues(values.data(), static_cast<int64_t>(values.size())), S_OK);
    ASSERT_EQ(server->Finish(), S_OK);

    ASSERT_EQ(server->OpenGridFile(path.c_str()), S_OK);
    int32_t r = 0, c = 0;
    ASSERT_EQ(server->GetGridSize(&r, &c), S_OK);
    EXPECT_EQ(r, rows);
    EXPECT_EQ(c, cols);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) {
        float x, y, z;
        ASSERT_EQ(server->GetNode(i, j, &x, &y, &z), S_OK);
        // x follows the column and y the row, so row 0 must come back at the lowest y in each
        // format, whatever order its file keeps the rows in.
        EXPECT_FLOAT_EQ(x, 10.0f + 0.5f * j);
        EXPECT_FLOAT_EQ(y, 20.0f + 0.5f * i);
        EXPECT_NEAR(z, values[i * cols + j], 1e-5f);
      }
    EXPECT_EQ(server->Finish(), S_OK);
  }
}

TEST(GridFileServer, OwnTextFormatKeepsEveryValueExactly) {
  ComPtr<IGridFileServer> server = NewServer();
  const std::string path = Temp("3ddata.tmp");
  // Values that a short decimal text would lose: fractions with no finite binary form, a very
  // small number and the largest finite float.
  const float odd[] = {0.1f, -1e-30f, 3.4028235e38f, 1000000.0f, 1.0f / 3.0f, -0.0f};
  ASSERT_EQ(server->CreateGridFile(path.c_str(), 2, 3, 0.1f, -7.3f, 1.0f / 3.0f, 0.7f), S_OK);
  ASSERT_EQ(server->SetValues(odd, 6), S_OK);
  ASSERT_EQ(server->Finish(), S_OK);
  ASSERT_EQ(server->OpenGridFile(path.c_str()), S_OK);
  for (int k = 0; k < 6; ++k) {
    float x, y, z;
    ASSERT_EQ(server->GetNode(k / 3, k % 3, &x, &y, &z), S_OK);
    EXPECT_EQ(z, odd[k]);
    // Compared without tolerance, so the server must round as this does: the step times the column
    // in 4-byte reals, then the origin added.
    EXPECT_EQ(x, 0.1f + static_cast<float>(k % 3) * (1.0f / 3.0f));
    EXPECT_EQ(y, -7.3f + static_cast<float>(k / 3) * 0.7f);
  }
}

// One server takes all the calls, so each check also shows that the refusals before it left the
// server usable. Failure codes are negative, hence the checks for less than 0 where the exact code
// does not matter.
TEST(GridFileServer, RefusesBadCallsAndFilesWithoutCrashing) {
  ComPtr<IGridFileServer> server = NewServer();
  EXPECT_EQ(server->Finish(), S_OK) << "nothing open";
  EXPECT_EQ(server->CreateGridFile("/nonexistent-folder/grid.tmp", 2, 2, 0, 0, 1, 1), STG_E_WRITEFAULT);
  EXPECT_LT(server->CreateGridFile(Temp("g.tmp").c_str(), 0, 2, 0, 0, 1, 1), 0);
  // 100000 * 100000 is 10^10 nodes, more than a 32-bit count can hold.
  EXPECT_LT(server->CreateGridFile(Temp("g.tmp").c_str(), 100000, 100000, 0, 0, 1, 1), 0);
  EXPECT_LT(server->CreateGridFile(Temp("g.tmp").c_str(), 2, 2, NAN, 0, 1, 1), 0);
  EXPECT_LT(server->CreateGridFile(nullptr, 2, 2, 0, 0, 1, 1), 0);
  float v[4] = {};
  EXPECT_EQ(server->SetValues(v, 4), E_UNEXPECTED) << "no file started";
  int32_t rows, cols;
  EXPECT_EQ(server->GetGridSize(&rows, &cols), E_UNEXPECTED);

  ASSERT_EQ(server->CreateGridFile(Temp("g.tmp").c_str(), 2, 2, 0, 0, 1, 1), S_OK);
  EXPECT_EQ(server->SetValues(v, 3), E_INVALIDARG);
  EXPECT_EQ(server->SetValues(nullptr, 4), E_POINTER);
  // Neither call to SetValues was accepted, yet the grid can be finished, and the file opens again
  // below.
  ASSERT_EQ(server->Finish(), S_OK);
  ASSERT_EQ(server->OpenGridFile(Temp("g.tmp").c_str()), S_OK);
  float x, y, z;
  // The grid has rows 0 and 1, so row 2 is the first one past its end.
  EXPECT_EQ(server->GetNode(2, 0, &x, &y, &z), E_INVALIDARG);
  EXPECT_EQ(server->GetNode(0, -1, &x, &y, &z), E_INVALIDARG);

  for (const char* text :
       {"", "ZGRID 1\n2 2\n0 0 1 1\n1 2 3\n", "ZGRID 1\n99999 99999\n0 0 1 1\n1\n",
        "ZGRID 1\n-2 2\n0 0 1 1\n", "ZGRID 7\n1 1\n0 0 1 1\n5\n", "junk", "ZGRID 1\n2e109 3\n0 0 1 1\n",
        "ZGRID 1\n2 nan\n0 0 1 1\n1 2\n", "ZGRID 1\n1.5 1\n0 0 1 1\n"}) {
    // The stream is a temporary: it closes at the end of this statement, so the whole text is on
    // disk before the server opens the file. Opening it also empties the file of the text before.
    std::ofstream(Temp("bad.tmp")) << text;
    EXPECT_LT(server->OpenGridFile(Temp("bad.tmp").c_str()), 0) << text;
    // In the first round the grid opened above is still open, so this also shows that a refused
    // file closes the one before it.
    EXPECT_EQ(server->GetGridSize(&rows, &cols), E_UNEXPECTED) << "a refused file leaves nothing open";
  }
  // An ASCII grid cut short after two of the 210 lines it declares.
  std::ofstream(Temp("short.asc")) << "ncols 3\nnrows 210\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                                      "NODATA_value -9999\n1 2 3\n4 -9999 6\n";
  EXPECT_LT(server->OpenGridFile(Temp("short.asc").c_str()), 0);
  EXPECT_EQ(server->GetGridSize(&rows, &cols), E_UNEXPECTED);
  EXPECT_LT(server->OpenGridFile(Temp("none.tif").c_str()), 0);
  std::ofstream(Temp("bad.tif")) << "not a tiff";
  EXPECT_LT(server->OpenGridFile(Temp("bad.tif").c_str()), 0);
}
