// The module of test programs that link the control's code directly: its
// message boxes carry the control's title.
#include "platform/framework/control_module.h"

namespace {

class TestModule final : public zfw::OleControlModule {
 public:
  TestModule() : OleControlModule({"Zarvo", {}, {}, {}}) {}
};

}  // namespace

ZFW_DEFINE_MODULE(TestModule)
