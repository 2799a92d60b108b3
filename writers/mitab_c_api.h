// The MapInfo TAB C interface that the TAB writer calls, served by GDAL's
// "MapInfo File" driver. The functions keep the interface's names,
// signatures and meanings; they live in a namespace of our own with hidden
// visibility, so a MapInfo library of that name loaded in the same process
// never meets them.
#pragma once

namespace zarvo_mitab __attribute__((visibility("hidden"))) {

  struct Dataset;
  struct Feature;
  using mitab_handle = Dataset*;
  using mitab_feature = Feature*;

  // Field types.
  constexpr int TABFT_Char = 1;
  constexpr int TABFT_Integer = 2;
  constexpr int TABFT_Float = 5;
  constexpr int TABFT_Date = 6;

  // Feature classes.
  constexpr int TABFC_Polyline = 5;
  constexpr int TABFC_Region = 7;

  // The failures of the last call below, one a line; empty when it succeeded.
  const char* mitab_c_getlasterrormsg();

  // Creates a dataset: mif_or_tab "mif" writes MIF/MID (the file name must end
  // in .mif), anything else a TAB dataset (the name must end in .tab). Paths into
  // GDAL's virtual file systems are refused. mif_projection is a MapInfo
  // CoordSys text; bounds all 0 leave the projection's default bounds. Null on
  // failure.
  mitab_handle mitab_c_create(const char* filename, const char* mif_or_tab, const char* mif_projection,
                              double north, double south, double east, double west);
  // Returns the new field's index, or -1.
  int mitab_c_add_field(mitab_handle dataset, const char* field_name, int field_type, int width,
                        int precision, int indexed, int unique);
  // Writes what is left and frees the dataset.
  void mitab_c_close(mitab_handle dataset);

  // feature_type TABFC_Polyline or TABFC_Region; null for other types.
  mitab_feature mitab_c_create_feature(mitab_handle dataset, int feature_type);
  void mitab_c_destroy_feature(mitab_feature feature);
  // Polyline: part 0 is the line. Region: part 0 the outer ring, part k > 0 the
  // k-th hole. Vertices are taken as given.
  void mitab_c_set_points(mitab_feature feature, int part, int vertex_count, double* x, double* y);
  // The text is parsed as the field's type needs.
  void mitab_c_set_field(mitab_feature feature, int field_index, const char* field_value);
  // Colours are 0x00RRGGBB; widths up to 10 are pixels, larger ones
  // (width - 10) / 10 points.
  void mitab_c_set_pen(mitab_feature feature, int width, int pattern, int color);
  void mitab_c_set_brush(mitab_feature feature, int fg_color, int bg_color, int pattern, int transparent);
  // 1 when the feature was written, 0 otherwise (a polyline of fewer than 2
  // points is refused).
  int mitab_c_write_feature(mitab_handle dataset, mitab_feature feature);

}  // namespace )
