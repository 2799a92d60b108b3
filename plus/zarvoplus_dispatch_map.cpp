// The dispatch map of _DZarvoPlus: every member of the control at its DISPID.
#include "plus/zarvoplus_ctrl.h"
#include "plus/zarvoplus_ids.h"
#include "plus/zarvoplus_resources.h"

namespace {

// Hosts call by these numbers, so an entry keeps its number even when its method does little:
// number 8 only returns 0. A new method needs its own unused number here and a matching member in
// the type library from which the map is built.
constexpr DispatchEntry kZarvoPlusMethods[] = {
    DISP_FUNCTION(CZarvoPlusCtrl, test1, 1),
    DISP_FUNCTION(CZarvoPlusCtrl, FreeData, 2),
    DISP_FUNCTION(CZarvoPlusCtrl, InitializeZarvoPlus, 3),
    DISP_FUNCTION(CZarvoPlusCtrl, AddRandomPoint, 4),
    DISP_FUNCTION(CZarvoPlusCtrl, CalculatePlaqueContour, 5),
    DISP_FUNCTION(CZarvoPlusCtrl, SetDefaultPositionValus, 6),
    DISP_FUNCTION(CZarvoPlusCtrl, DrawContours, 7),
    DISP_FUNCTION(CZarvoPlusCtrl, AddRandomPntFromFileWithColN, 8),
    DISP_FUNCTION(CZarvoPlusCtrl, AddLineStep, 9),
    DISP_FUNCTION(CZarvoPlusCtrl, ClearColorClass, 10),
    DISP_FUNCTION(CZarvoPlusCtrl, AddNewElementToColorClass, 11),
    DISP_FUNCTION(CZarvoPlusCtrl, ResetContoursColor, 12),
    DISP_FUNCTION(CZarvoPlusCtrl, GetContourLineCount, 13),
    DISP_FUNCTION(CZarvoPlusCtrl, GetLineCtrlPntCount, 14),
    DISP_FUNCTION(CZarvoPlusCtrl, GetLineValue_CtrlPntCount, 15),
    DISP_FUNCTION(CZarvoPlusCtrl, GetLineCtrlPointXY, 16),
    DISP_FUNCTION(CZarvoPlusCtrl, LineToSHP, 17),
    DISP_FUNCTION(CZarvoPlusCtrl, AboutBox, DISPID_ABOUTBOX),
};

}  // namespace

const DispatchMap& CZarvoPlusCtrl::GetDispatchMap() const {
  // Built on the first call and then shared by all controls of the process, so the returned
  // reference stays valid. The map describes the class and holds nothing of a single control.
  static const DispatchMap map =
      DispatchMap::FromTypeLibrary(kZarvoPlusMethods, kZarvoPlusTypeLibrary, DIID__DZarvoPlus);
  return map;
}
