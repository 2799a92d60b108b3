// The module of programs that link the control's code directly (tests and
// benchmarks) instead of loading its library: its message boxes carry the
// control's title.
#include "platform/framework/control_module.h"

namespace {

class DirectLinkModule final : public zfw::OleControlModule {
 public:
  DirectLinkModule() : OleControlModule({"Zarvo", {}, {}, {}}) {}
};

}  // namespace

ZFW_DEFINE_MODULE(DirectLinkModule)
