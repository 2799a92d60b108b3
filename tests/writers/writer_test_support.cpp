/*
 * Turns written vector files into plain structs that tests can compare, and checks the same files
 * with the ogrinfo tool. ReadOgrLayer copies the field definitions, then each feature through
 * ReadFeature, then the coordinate system, and closes the dataset last, because the layer handles
 * belong to it. The fixture captures standard output from SetUp to TearDown and keeps a log of the
 * pieces a test takes out on the way.
 */
#include "tests/writers/writer_test_support.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <gmock/gmock.h>
#include <locale.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::vector<OgrPoint> Points(OGRGeometryH geometry) {
  std::vector<OgrPoint> points;
  for (int i = 0; i < OGR_G_GetPointCount(geometry); ++i) {
    points.push_back({OGR_G_GetX(geometry, i), OGR_G_GetY(geometry, i)});
  }
  return points;
}

OgrFeatureInfo ReadFeature(OGRFeatureH feature) {
  OgrFeatureInfo info;
  if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature)) {
    char* wkt = nullptr;
    OGR_G_ExportToWkt(geometry, &wkt);
    info.wkt = wkt;
    CPLFree(wkt);
    // wkbFlatten drops the Z and M flags, so a polygon with heights is also read ring by ring. A
    // polygon has no points of its own, only its rings, the outer one first.
    if (wkbFlatten(OGR_G_GetGeometryType(geometry)) == wkbPolygon) {
      for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i) {
        info.parts.push_back(Points(OGR_G_GetGeometryRef(geometry, i)));
      }
    } else {
      info.parts.push_back(Points(geometry));
    }
  }
  for (int i = 0; i < OGR_F_GetFieldCount(feature); ++i) {
    // The four vectors grow together, so one index finds a field in each of them. An unset field
    // still gets an entry, and isSet tells its 0 from a real 0.
    info.isSet.push_back(OGR_F_IsFieldSetAndNotNull(feature, i));
    info.texts.push_back(OGR_F_GetFieldAsString(feature, i));
    info.reals.push_back(OGR_F_GetFieldAsDouble(feature, i));
    info.integers.push_back(OGR_F_GetFieldAsInteger64(feature, i));
  }
  if (const char* style = OGR_F_GetStyleString(feature)) info.style = style;
  return info;
}

// ogrinfo's output, both streams.
std::string RunOgrinfo(const std::string& options, const std::string& path) {
  const std::string command = "ogrinfo " + options + " '" + path + "' 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  // This text lacks "' successful.", so the caller's expectation fails as well.
  if (pipe == nullptr) return "popen failed";
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

}  // namespace

std::optional<OgrLayerInfo> ReadOgrLayer(const std::string& path) {
  GDALAllRegister();
  GDALDatasetH dataset =
      GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (dataset == nullptr) return std::nullopt;
  OgrLayerInfo info;
  OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
  OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
  for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i) {
    OGRFieldDefnH field = OGR_FD_GetFieldDefn(definition, i);
    info.fields.push_back({OGR_Fld_GetNameRef(field), OGR_Fld_GetType(field), OGR_Fld_GetWidth(field),
                           OGR_Fld_GetPrecision(field)});
  }
  OGR_L_ResetReading(layer);
  while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
    info.features.push_back(ReadFeature(feature));
    // OGR_L_GetNextFeature hands the feature over to the caller; ReadFeature has already copied
    // its contents.
    OGR_F_Destroy(feature);
  }
  if (OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer)) {
    char* coordSys = nullptr;
    if (OSRExportToMICoordSys(srs, &coordSys) == OGRERR_NONE) info.coordSys = coordSys;
    CPLFree(coordSys);
  }
  GDALClose(dataset);
  return info;
}

std::vector<std::string> FieldNames(const OgrLayerInfo& layer) {
  std::vector<std::string> names;
  for (const OgrFieldInfo& field : layer.fields) names.push_back(field.name);
  return names;
}

void ExpectSquareWithTwoHolesWrittenRight(const OgrFeatureInfo& feature) {
  EXPECT_EQ(feature.wkt, "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2),(6 6,8 6,8 8,6 8,6 6))");
  // ASSERT leaves the function here, so a wrong ring count never leads to indexing past the end of
  // parts.
  ASSERT_EQ(feature.parts.size(), 3u);
  EXPECT_GT(ClockwiseArea(feature.parts[0]), 0);
  EXPECT_LT(ClockwiseArea(feature.parts[1]), 0);
  EXPECT_LT(ClockwiseArea(feature.parts[2]), 0);
}

// Shoelace sum with its sign turned. The ring 0 0, 0 10, 10 10, 10 0, 0 0 sums to -200 and gives
// 100. The edge from the last point to the first is not added, so the ring must be closed.
double ClockwiseArea(const std::vector<OgrPoint>& ring) {
  double sum = 0.0;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  }
  return -sum / 2.0;
}

void ExpectOgrinfoReadsWithoutWarnings(const std::string& path) {
  for (const char* options : {"-ro -al -so", "-ro -al"}) {
    SCOPED_TRACE(path + " " + options);
    const std::string output = RunOgrinfo(options, path);
    EXPECT_THAT(output, testing::HasSubstr("' successful."));
    EXPECT_THAT(output, testing::Not(testing::HasSubstr("Warning")));
    EXPECT_THAT(output, testing::Not(testing::HasSubstr("ERROR")));
  }
}

void StdoutCollectingTest::TearDown() {
  log_ += testing::internal::GetCapturedStdout();
  // Capturing has ended by now, so the log reaches the real output.
  if (HasFailure()) std::fputs(log_.c_str(), stdout);
}

std::string StdoutCollectingTest::TakeStdout() {
  std::string printed = testing::internal::GetCapturedStdout();
  log_ += printed;
  // Restarted at once, because TearDown and the next call both expect a running capture.
  testing::internal::CaptureStdout();
  return printed;
}
