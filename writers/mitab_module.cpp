/*
 * Fills one constant table with the shim's functions and hands out its address to a caller that
 * asks for the matching version.
 */
#include "writers/mitab_module.h"

namespace {

using namespace zarvo_mitab;

// The initialisers go by position, so their order must follow the struct's members.
constexpr MitabFunctions kFunctions{mitab_c_getlasterrormsg, mitab_c_create,         mitab_c_add_field,
                                    mitab_c_close,           mitab_c_create_feature, mitab_c_destroy_feature,
                                    mitab_c_set_points,      mitab_c_set_field,      mitab_c_set_pen,
                                    mitab_c_set_brush,       mitab_c_write_feature};

}  // namespace

extern "C" __attribute__((visibility("default"))) const MitabFunctions* zarvo_mitab_functions(int version) {
  return version == kMitabFunctionsVersion ? &kFunctions : nullptr;
}
