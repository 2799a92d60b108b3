// The MapInfo shim module: the shim of mitab_c_api.h built as a library of
// its own, the only one of the main control that links GDAL. It exports one
// function, which hands out the table of the shim's functions; the TAB
// writer reaches the table through MitabLoader.
#pragma once

#include "writers/mitab_c_api.h"

namespace zarvo_mitab {

// One pointer for each function of the shim, under the function's name.
struct MitabFunctions {
  decltype(&zarvo_mitab::mitab_c_getlasterrormsg) mitab_c_getlasterrormsg;
  decltype(&zarvo_mitab::mitab_c_create) mitab_c_create;
  decltype(&zarvo_mitab::mitab_c_add_field) mitab_c_add_field;
  decltype(&zarvo_mitab::mitab_c_close) mitab_c_close;
  decltype(&zarvo_mitab::mitab_c_create_feature) mitab_c_create_feature;
  decltype(&zarvo_mitab::mitab_c_destroy_feature) mitab_c_destroy_feature;
  decltype(&zarvo_mitab::mitab_c_set_points) mitab_c_set_points;
  decltype(&zarvo_mitab::mitab_c_set_field) mitab_c_set_field;
  decltype(&zarvo_mitab::mitab_c_set_pen) mitab_c_set_pen;
  decltype(&zarvo_mitab::mitab_c_set_brush) mitab_c_set_brush;
  decltype(&zarvo_mitab::mitab_c_write_feature) mitab_c_write_feature;
};

// Changes whenever MitabFunctions does: a module built from other sources
// answers null rather than a table of another layout.
constexpr int kMitabFunctionsVersion = 1;

// The module's export: const MitabFunctions* (int version), null unless
// version is kMitabFunctionsVersion.
constexpr const char* kMitabFunctionsEntry = "zarvo_mitab_functions";
using MitabFunctionsEntry = const MitabFunctions* (*)(int version);

}  // namespace zarvo_mitab
