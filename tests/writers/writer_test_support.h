// What the writer tests share: reading written vector files back through
// GDAL's OGR C API, ogrinfo's diagnostics and a fixture that collects the
// standard output; the scratch folder and the comma-decimal locale with them.
#pragma once

#include <gtest/gtest.h>
#include <ogr_api.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/comma_decimal_locale.h"
#include "tests/support/scratch_folder.h"

struct OgrPoint {
  double x;
  double y;
};

struct OgrFieldInfo {
  std::string name;
  OGRFieldType type;
  int width;
  int precision;
};

struct OgrFeatureInfo {
  std::string wkt;                           // empty for a feature without geometry
  std::vector<std::vector<OgrPoint>> parts;  // the line, or the polygon's rings
  std::vector<bool> isSet;
  std::vector<std::string> texts;
  std::vector<double> reals;
  std::vector<long long> integers;
  std::string style;
};

struct OgrLayerInfo {
  std::vector<OgrFieldInfo> fields;
  std::vector<OgrFeatureInfo> features;
  std::string coordSys;  // the layer's SRS as MapInfo CoordSys text
};

// The only layer of the dataset at path; none when GDAL cannot open it.
std::optional<OgrLayerInfo> ReadOgrLayer(const std::string& path);

std::vector<std::string> FieldNames(const OgrLayerInfo& layer);

// > 0 for a clockwise ring when y grows upwards.
double ClockwiseArea(const std::vector<OgrPoint>& ring);

// Both writers are given the square (0,0)-(10,10) counter-clockwise and
// open, a hole (2,2)-(4,4) clockwise and closed, and a hole (6,6)-(8,8)
// counter-clockwise and open: all rings must come back closed, the outer one
// clockwise and the holes counter-clockwise.
void ExpectSquareWithTwoHolesWrittenRight(const OgrFeatureInfo& feature);

// ogrinfo opens the file, its summary and all its features, with no warning
// and no error.
void ExpectOgrinfoReadsWithoutWarnings(const std::string& path);

// The writers report on the standard output, where GoogleTest also prints
// its failures: a test collects everything and shows it only when it fails.
class StdoutCollectingTest : public testing::Test {
 protected:
  void SetUp() override { testing::internal::CaptureStdout(); }
  void TearDown() override;

  // What was printed since the last call.
  std::string TakeStdout();

 private:
  std::string log_;
};
