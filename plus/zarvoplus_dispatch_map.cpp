// The dispatch map of _DZarvoPlus: the members the control implements, at
// their DISPIDs. Every other method of the type library answers E_NOTIMPL
// after checking its arguments; implementing a method adds its row here.
#include "plus/zarvoplus_ctrl.h"
#include "plus/zarvoplus_ids.h"
#include "plus/zarvoplus_resources.h"

namespace {

constexpr DispatchEntry kZarvoPlusMethods[] = {
    DISP_FUNCTION(CZarvoPlusCtrl, AboutBox, DISPID_ABOUTBOX),
};

}  // namespace

const DispatchMap& CZarvoPlusCtrl::GetDispatchMap() const {
  static const DispatchMap map =
      DispatchMap::FromTypeLibrary(kZarvoPlusMethods, kZarvoPlusTypeLibrary, DIID__DZarvoPlus);
  return map;
}
