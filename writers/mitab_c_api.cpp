/*
 * Writes MapInfo TAB and MIF files through GDAL behind a small handle-based interface.
 * mitab_c_create makes a dataset with one layer, and fields are added to it before features, since
 * a feature gets its field slots when it is created. Points, pen and brush gather in the Feature
 * until mitab_c_write_feature passes them to OGR; the caller still destroys the feature
 * afterwards. mitab_c_close finishes the files and frees the handle. Failure texts go to a string
 * per thread, which calls that open an ErrorCapture clear first.
 */
#include "writers/mitab_c_api.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/com/c_locale.h"
#include "writers/writer_text.h"

namespace zarvo_mitab {

// The layer belongs to the GDAL dataset, while srs is a separate reference that Release gives
// back. An empty upperCaseStem means that nothing is renamed at close.
struct Dataset {
  GDALDatasetH dataset = nullptr;
  OGRLayerH layer = nullptr;
  OGRSpatialReferenceH srs = nullptr;
  // The driver writes lower-case extensions; a name asked for in upper case
  // gets its files renamed to match at close.
  std::string upperCaseStem;
  bool mif = false;
};

// Pen and brush hold OGR style text, empty until set, and are joined only when the feature is
// written.
struct Feature {
  OGRFeatureH feature = nullptr;
  int featureClass = 0;
  OGRGeometryH geometry = nullptr;  // ours until the feature is written
  std::string pen;
  std::string brush;
};

namespace {

thread_local std::string lastError;

// Keeps the failures that GDAL reports during one call, one line each, the
// cause first; warnings (such as
// coordinates clamped to the bounds) are dropped, as the MapInfo library
// does. GDAL's own last-error text is not used: after some failures it is
// empty, and only an installed handler sees the message.
class ErrorCapture {
 public:
  // Clearing first means that text left after a call comes from that call. Messages assigned
  // directly to lastError replace whatever was recorded before them.
  ErrorCapture() {
    lastError.clear();
    CPLPushErrorHandlerEx(&Record, nullptr);
  }
  ~ErrorCapture() { CPLPopErrorHandler(); }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

 private:
  static void CPL_STDCALL Record(CPLErr level, CPLErrorNum, const char* message) {
    if (level < CE_Failure) return;
    if (!lastError.empty()) lastError += '\n';
    lastError += message ? message : "";
  }
};

// Looks the driver up once per process and registers GDAL's drivers only when this one is not
// there yet. A null result is kept too.
GDALDriverH MapInfoDriver() {
  static const GDALDriverH driver = [] {
    if (GDALGetDriverByName("MapInfo File") == nullptr) GDALAllRegister();
    return GDALGetDriverByName("MapInfo File");
  }();
  return driver;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// "dir/name.tab" -> "name"
std::string BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the last extension goes: "a.b.tab" gives "a.b". Without a dot, rfind returns npos and the
  // whole name stays.
  return std::string(name.substr(0, name.rfind('.')));
}

// Only a lower-case ASCII letter counts against the text, so ".TAB" passes and ".Tab" does not.
bool IsUpperCase(std::string_view text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return false;
  }
  return true;
}

// The results of the renames are not checked, so a file that the dataset does not have is passed
// over.
void RenameToUpperCaseExtensions(const std::string& stem, bool mif) {
  static const char* const kTabFiles[][2] = {
      {".tab", ".TAB"}, {".map", ".MAP"}, {".dat", ".DAT"}, {".id", ".ID"}, {".ind", ".IND"}};
  static const char* const kMifFiles[][2] = {{".mif", ".MIF"}, {".mid", ".MID"}};
  auto rename = [&stem](const char* const(&extensions)[2]) {
    std::rename((stem + extensions[0]).c_str(), (stem + extensions[1]).c_str());
  };
  if (mif) {
    for (const auto& extensions : kMifFiles) rename(extensions);
  } else {
    for (const auto& extensions : kTabFiles) rename(extensions);
  }
}

// Refuses what the MapInfo library refuses, and paths that GDAL would hand
// to its virtual file systems (memory, archives, network).
bool CheckDatasetName(std::string_view name, std::string_view extension) {
  if (StartsWithIgnoringCase(name, "/vsi")) {
    lastError = "Paths into virtual file systems are not accepted: " + std::string(name);
    return false;
  }
  // The min keeps the subtraction from wrapping when the name is shorter than the extension: "a"
  // gives a stem length of 0 and is refused. "dir/.tab" is refused because its stem ends in a
  // slash.
  const size_t stemLength = name.size() - std::min(name.size(), extension.size());
  if (stemLength == 0 || name[stemLength - 1] == '/' ||
      !EqualsIgnoringCase(name.substr(stemLength), extension)) {
    lastError = "Invalid file name extension, " + std::string(extension) + " expected: " + std::string(name);
    return false;
  }
  return true;
}

char** BoundsOption(double north, double south, double east, double west) {
  // Four zeros stand for no bounds, and the layer is then created without the option. Otherwise
  // the caller frees the list with CSLDestroy, which also accepts null.
  if (north == 0 && south == 0 && east == 0 && west == 0) return nullptr;
  // BOUNDS wants the minimum corner first, x before y, unlike the parameter order. 17 significant
  // digits bring each double back unchanged.
  std::string bounds = FormatC("%.17g,%.17g,%.17g,%.17g", west, south, east, north);
  return CSLSetNameValue(nullptr, "BOUNDS", bounds.c_str());
}

// Also takes a half-built Dataset, as the failure paths of mitab_c_create need. Closing comes
// first, since GDAL may still write to the files then.
void Release(Dataset* dataset) {
  if (dataset->dataset) GDALClose(dataset->dataset);
  if (dataset->srs) OSRRelease(dataset->srs);
  delete dataset;
}

// The mask keeps the low 24 bits, so 255 gives "#0000FF" and -1 gives "#FFFFFF" rather than eight
// digits.
std::string ColorText(int color) { return FormatC("#%06X", static_cast<unsigned>(color) & 0xFFFFFFu); }

}  // namespace

const char* mitab_c_getlasterrormsg() { return lastError.c_str(); }

mitab_handle mitab_c_create(const char* filename, const char* mif_or_tab, const char* mif_projection,
                            double north, double south, double east, double west) {
  ErrorCapture capture;
  const bool mif = mif_or_tab != nullptr && EqualsIgnoringCase(mif_or_tab, "mif");
  const std::string_view extension = mif ? ".mif" : ".tab";
  if (filename == nullptr || !CheckDatasetName(filename, extension)) return nullptr;
  if (!std::isfinite(north) || !std::isfinite(south) || !std::isfinite(east) || !std::isfinite(west)) {
    lastError = "Invalid bounds";
    return nullptr;
  }
  GDALDriverH driver = MapInfoDriver();
  if (driver == nullptr) {
    lastError = "GDAL has no MapInfo driver";
    return nullptr;
  }

  // From here on a failure must go through Release, or the handles gathered so far would leak.
  auto* dataset = new Dataset;
  dataset->mif = mif;
  const std::string_view name(filename);
  // CheckDatasetName has made sure that the name is longer than the extension, so these
  // subtractions cannot wrap. "OUT.TAB" leaves the stem "OUT".
  if (IsUpperCase(name.substr(name.size() - extension.size()))) {
    dataset->upperCaseStem = std::string(name.substr(0, name.size() - extension.size()));
  }
  if (mif_projection != nullptr && *mif_projection != '\0') {
    dataset->srs = OSRNewSpatialReference(nullptr);
    if (OSRImportFromMICoordSys(dataset->srs, mif_projection) != OGRERR_NONE) {
      lastError = "Invalid CoordSys: " + std::string(mif_projection);
      Release(dataset);
      return nullptr;
    }
  }
  char** options = mif ? CSLSetNameValue(nullptr, "FORMAT", "MIF") : nullptr;
  dataset->dataset = GDALCreate(driver, filename, 0, 0, 0, GDT_Unknown, options);
  CSLDestroy(options);
  if (dataset->dataset == nullptr) {
    // A message recorded from GDAL takes precedence, as it names the cause.
    if (lastError.empty()) lastError = "Cannot create " + std::string(filename);
    Release(dataset);
    return nullptr;
  }
  char** layerOptions = BoundsOption(north, south, east, west);
  // wkbUnknown leaves the geometry type open, because the layer takes both lines and polygons.
  dataset->layer = GDALDatasetCreateLayer(dataset->dataset, BaseName(name).c_str(), dataset->srs, wkbUnknown,
                                          layerOptions);
  CSLDestroy(layerOptions);
  if (dataset->layer == nullptr) {
    if (lastError.empty()) lastError = "Cannot create the layer of " + std::string(filename);
    Release(dataset);
    return nullptr;
  }
  return dataset;
}

// Returns the index of the new field, which mitab_c_set_field expects, or -1 on failure.
int mitab_c_add_field(mitab_handle dataset, const char* field_name, int field_type, int width, int precision,
                      int indexed, int unique) {
  ErrorCapture capture;
  if (dataset == nullptr) return -1;
  // An empty name would make the dataset unreadable.
  if (field_name == nullptr || *field_name == '\0') {
    lastError = "A field needs a name";
    return -1;
  }
  OGRFieldType type;
  switch (field_type) {
    case TABFT_Char:
      type = OFTString;
      break;
    case TABFT_Integer:
      type = OFTInteger;
      break;
    case TABFT_Float:
      type = OFTReal;
      break;
    case TABFT_Date:
      type = OFTDate;
      break;
    default:
      lastError = FormatC("Unsupported field type %d", field_type);
      return -1;
  }
  OGRFieldDefnH field = OGR_Fld_Create(field_name, type);
  // A float field has neither width nor precision: with either, the driver
  // makes a decimal field that refuses the values.
  if (type == OFTString && width > 0) OGR_Fld_SetWidth(field, width);
  // TRUE lets the driver adjust a definition it cannot store exactly. The layer keeps its own
  // copy, so the definition is destroyed whatever the result.
  const OGRErr result = OGR_L_CreateField(dataset->layer, field, TRUE);
  OGR_Fld_Destroy(field);
  if (result != OGRERR_NONE) return -1;
  return OGR_FD_GetFieldCount(OGR_L_GetLayerDefn(dataset->layer)) - 1;
}

void mitab_c_close(mitab_handle dataset) {
  ErrorCapture capture;
  if (dataset == nullptr) return;
  // Copied out because Release deletes the handle, while the renaming has to wait until GDAL has
  // closed the files.
  const std::string upperCaseStem = dataset->upperCaseStem;
  const bool mif = dataset->mif;
  Release(dataset);
  if (!upperCaseStem.empty()) RenameToUpperCaseExtensions(upperCaseStem, mif);
}

mitab_feature mitab_c_create_feature(mitab_handle dataset, int feature_type) {
  ErrorCapture capture;
  if (dataset == nullptr) return nullptr;
  if (feature_type != TABFC_Polyline && feature_type != TABFC_Region) {
    lastError = FormatC("Unsupported feature type %d", feature_type);
    return nullptr;
  }
  auto* feature = new Feature;
  feature->feature = OGR_F_Create(OGR_L_GetLayerDefn(dataset->layer));
  feature->featureClass = feature_type;
  return feature;
}

void mitab_c_destroy_feature(mitab_feature feature) {
  if (feature == nullptr) return;
  // Not null only while the geometry has not been handed to OGR; after a write, OGR_F_Destroy
  // frees it with the feature.
  if (feature->geometry) OGR_G_DestroyGeometry(feature->geometry);
  OGR_F_Destroy(feature->feature);
  delete feature;
}

// Part 0 starts the geometry afresh and drops all earlier parts. A higher part is for regions only
// and appends a ring, so the order of the calls decides its place, not the number. Unusable
// arguments are ignored without a message.
void mitab_c_set_points(mitab_feature feature, int part, int vertex_count, double* x, double* y) {
  ErrorCapture capture;
  if (feature == nullptr || part < 0 || vertex_count < 0) return;
  if (vertex_count > 0 && (x == nullptr || y == nullptr)) return;
  const bool region = feature->featureClass == TABFC_Region;
  if (part > 0 && (!region || feature->geometry == nullptr)) return;
  OGRGeometryH points = OGR_G_CreateGeometry(region ? wkbLinearRing : wkbLineString);
  // The strides are those of two separate arrays of doubles; without a z array the points stay
  // two-dimensional.
  OGR_G_SetPoints(points, vertex_count, x, sizeof(double), y, sizeof(double), nullptr, 0);
  if (part == 0) {
    if (feature->geometry) OGR_G_DestroyGeometry(feature->geometry);
    if (region) {
      feature->geometry = OGR_G_CreateGeometry(wkbPolygon);
      // The polygon now owns the ring, so points must not be destroyed here.
      OGR_G_AddGeometryDirectly(feature->geometry, points);
    } else {
      feature->geometry = points;
    }
  } else {
    OGR_G_AddGeometryDirectly(feature->geometry, points);
  }
}

void mitab_c_set_field(mitab_feature feature, int field_index, const char* field_value) {
  ErrorCapture capture;
  if (feature == nullptr || field_value == nullptr || field_index < 0 ||
      field_index >= OGR_F_GetFieldCount(feature->feature)) {
    return;
  }
  // OGR converts the text to the type of the field, so numbers and dates arrive here as text too.
  OGR_F_SetFieldString(feature->feature, field_index, field_value);
}

void mitab_c_set_pen(mitab_feature feature, int width, int pattern, int color) {
  if (feature == nullptr) return;
  // Widths up to 10 are pixels; above that, the excess over 10 counts tenths of a point: 25 gives
  // (25 - 10) / 10 = 1.5pt.
  const std::string widthText = width <= 10 ? FormatC("%dpx", width) : FormatC("%gpt", (width - 10) / 10.0);
  feature->pen =
      FormatC("PEN(w:%s,c:%s,id:\"mapinfo-pen-%d\")", widthText.c_str(), ColorText(color).c_str(), pattern);
}

void mitab_c_set_brush(mitab_feature feature, int fg_color, int bg_color, int pattern, int transparent) {
  if (feature == nullptr) return;
  // A brush without background colour is transparent.
  const std::string background = transparent ? "" : ",bc:" + ColorText(bg_color);
  feature->brush = FormatC("BRUSH(fc:%s%s,id:\"mapinfo-brush-%d\")", ColorText(fg_color).c_str(),
                           background.c_str(), pattern);
}

// Returns 1 when the layer has taken the feature and 0 otherwise.
int mitab_c_write_feature(mitab_handle dataset, mitab_feature feature) {
  ErrorCapture capture;
  if (dataset == nullptr || feature == nullptr) return 0;
  // The driver refuses such a line only after it has counted it, and the
  // dataset can then no longer be read.
  if (feature->featureClass == TABFC_Polyline &&
      (feature->geometry == nullptr || OGR_G_GetPointCount(feature->geometry) < 2)) {
    lastError = "A polyline needs at least 2 points";
    return 0;
  }
  std::string style = feature->pen;
  // A brush set on a polyline is left out. With both tools the style reads "PEN(...);BRUSH(...)".
  if (feature->featureClass == TABFC_Region && !feature->brush.empty()) {
    style += (style.empty() ? "" : ";") + feature->brush;
  }
  if (!style.empty()) OGR_F_SetStyleString(feature->feature, style.c_str());
  if (feature->geometry) {
    OGR_F_SetGeometryDirectly(feature->feature, feature->geometry);
    // OGR owns the geometry from here; without this reset mitab_c_destroy_feature would free it a
    // second time.
    feature->geometry = nullptr;
  }
  return OGR_L_CreateFeature(dataset->layer, feature->feature) == OGRERR_NONE ? 1 : 0;
}

}  // namespace zarvo_mitab
