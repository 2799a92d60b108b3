/*
 * Writes a grid as text and parses it back, checking the header before trusting its counts. The
 * writer prints the header and then one line per row; the reader takes the whole file into a
 * string and lets NumberReader walk it word by word, so a line break counts as any other blank.
 * The caller's grid is replaced only after every value has parsed, so a failed read leaves it
 * unchanged.
 */
#include "components/gridfile/text_grid.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/com/c_locale.h"

namespace gridfile {

namespace {

// Reads blank-separated numbers from the text in the C locale.
class NumberReader {
 public:
  explicit NumberReader(std::string text) : text_(std::move(text)) {}

  // Fails at the end of the text and on a word that ParseDoubleC refuses. The position moves past
  // a refused word too, so a caller must stop at the first failure rather than call again.
  bool Next(double* value) {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    size_t end = pos_;
    while (end < text_.size() && !std::isspace(static_cast<unsigned char>(text_[end]))) ++end;
    if (end == pos_) return false;
    bool ok = ParseDoubleC(std::string_view(text_).substr(pos_, end - pos_), value);
    pos_ = end;
    return ok;
  }
  bool Word(std::string* word) {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    size_t end = pos_;
    while (end < text_.size() && !std::isspace(static_cast<unsigned char>(text_[end]))) ++end;
    *word = text_.substr(pos_, end - pos_);
    pos_ = end;
    return !word->empty();
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

// A node count as the file writes it: a whole number within the counts a
// grid may have, so that turning it into an integer is exact.
bool WholeCount(double v) { return v >= 0 && v <= static_cast<double>(kMaxNodes) && v == std::floor(v); }

}  // namespace

HRESULT WriteTextGrid(const std::string& path, const GridData& grid, std::string* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    *error = "cannot create " + path;
    return STG_E_WRITEFAULT;
  }
  std::string text = "ZGRID 1\n" + std::to_string(grid.rows) + " " + std::to_string(grid.cols) + "\n" +
                     FormatFloatC(grid.x0) + " " + FormatFloatC(grid.y0) + " " + FormatFloatC(grid.dx) + " " +
                     FormatFloatC(grid.dy) + "\n";
  bool ok = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  for (int32_t i = 0; ok && i < grid.rows; ++i) {
    // A row is put together first and written with one call, so a failed write is noticed at the
    // row where it happens and ends the loop.
    std::string row;
    for (int32_t j = 0; j < grid.cols; ++j) {
      if (j) row += ' ';
      row += FormatFloatC(grid.values[static_cast<size_t>(i) * grid.cols + j]);
    }
    row += '\n';
    ok = std::fwrite(row.data(), 1, row.size(), file.get()) == row.size();
  }
  // Buffered text may reach the disk only on closing, so the result of fclose counts as part of
  // the write. release() gives up the handle first; otherwise the deleter would close it a second
  // time.
  if (std::fclose(file.release()) != 0) ok = false;
  if (!ok) {
    *error = "cannot write " + path;
    return STG_E_WRITEFAULT;
  }
  return S_OK;
}

HRESULT ReadTextGrid(const std::string& path, GridData* grid, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return STG_E_FILENOTFOUND;
  }
  std::ostringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  NumberReader reader(text);
  std::string magic;
  double version, rows, cols, x0, y0, dx, dy;
  // The order matters: WholeCount refuses negative numbers, fractions such as 2.5 and NaN before
  // the counts are cast for ValidGeometry.
  if (!reader.Word(&magic) || magic != "ZGRID" || !reader.Next(&version) || version != 1 ||
      !reader.Next(&rows) || !reader.Next(&cols) || !reader.Next(&x0) || !reader.Next(&y0) ||
      !reader.Next(&dx) || !reader.Next(&dy) || !WholeCount(rows) || !WholeCount(cols) ||
      !ValidGeometry(static_cast<int64_t>(rows), static_cast<int64_t>(cols))) {
    *error = path + " is not a grid file of this kind";
    return STG_E_READFAULT;
  }
  GridData read;
  read.rows = static_cast<int32_t>(rows);
  read.cols = static_cast<int32_t>(cols);
  read.x0 = static_cast<float>(x0);
  read.y0 = static_cast<float>(y0);
  read.dx = static_cast<float>(dx);
  read.dy = static_cast<float>(dy);
  const size_t count = static_cast<size_t>(read.rows) * static_cast<size_t>(read.cols);
  // Stops a header that promises too much before memory is reserved for it: 100 bytes of text
  // cannot back more than 50 values.
  if (count > text.size() / 2) {  // every value takes a digit and a blank at least
    *error = path + " ends before its values do";
    return STG_E_READFAULT;
  }
  read.values.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    double v;
    if (!reader.Next(&v)) {
      *error = path + " ends before its values do";
      return STG_E_READFAULT;
    }
    read.values.push_back(static_cast<float>(v));
  }
  *grid = std::move(read);
  return S_OK;
}

}  // namespace gridfile
