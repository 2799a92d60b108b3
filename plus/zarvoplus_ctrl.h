// CZarvoPlusCtrl, the plaque control: it takes scattered points and levels,
// splits the points into separate patches (plaques) and contours each patch
// in a hidden instance of the main control, keeping a master instance for
// the grouping and the merged lines. Its other methods forward the host's
// view, drawing and colour settings to the group instances, read lines
// across them by a global index, and write the master's lines as a shapefile.
//
// Invariants: slot i of instances_ belongs to connected group i of the last
// calculation (an empty slot for a group of at most two cells or a failed
// creation); no instance is released or replaced, and no point or level
// changes, while a call into an instance is in progress.
#pragma once

#include <memory>
#include <vector>

#include "platform/framework/ole_control.h"
#include "plus/plaque_grid.h"
#include "plus/zarvo_instance.h"

class CZarvoPlusCtrl : public zfw::OleControl {
 public:
  CZarvoPlusCtrl();
  ~CZarvoPlusCtrl() override;

  void AboutBox();
  void test1();
  void FreeData();
  void InitializeZarvoPlus(float pointInterval);
  void AddRandomPoint(float x, float y, float z);
  void CalculatePlaqueContour();
  void SetDefaultPositionValus(int Width, int Height, float xMin, float xMax, float yMin, float yMax);
  void DrawContours(int dc);
  int AddRandomPntFromFileWithColN();
  void AddLineStep(float step);
  void ClearColorClass();
  void AddNewElementToColorClass(int RGB);
  void ResetContoursColor();
  int GetContourLineCount();
  int GetLineCtrlPntCount(int lineIndex);
  void GetLineValue_CtrlPntCount(int lineIndex, float* lineValue, int* ctrlPointCount);
  void GetLineCtrlPointXY(int lineIndex, int pointIndex, float* x, float* y);
  void LineToSHP(const BSTR& SHPPath);

  ZFW_DECLARE_DISPATCH_MAP()

 protected:
  void OnDraw(HDC dc, const RECT& bounds, const RECT& invalid) override;
  void DoPropExchange(zfw::PropExchange* exchange) override;
  CLSID ClassId() const override;
  int GetUserTypeNameID() const override;
  DWORD MiscStatus() const override;
  std::vector<CLSID> GetPropPageIDs() const override;

 private:
  // Counts the calls into instances in progress, for as long as it lives.
  class InstanceCall {
   public:
    explicit InstanceCall(CZarvoPlusCtrl& control) : control_(control) { ++control_.instanceCalls_; }
    ~InstanceCall() { --control_.instanceCalls_; }
    InstanceCall(const InstanceCall&) = delete;
    InstanceCall& operator=(const InstanceCall&) = delete;

   private:
    CZarvoPlusCtrl& control_;
  };

  // The host's view and colour settings, kept to bring new group instances
  // up to them.
  struct ViewMapping {
    int width = 0, height = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  struct ForwardedSettings {
    ViewMapping view;
    bool colorClassCleared = false;
    std::vector<int> colorElements;  // added since the last ClearColorClass
    bool contoursColored = false;    // ResetContoursColor was asked for
  };

  // False, with a message, while a call into an instance is in progress:
  // the method named would change what that call works on.
  bool RefuseWhileBusy(const char* method);
  void ResetExtents();
  void ReleaseInstances();
  void ReleaseGroupInstances();
  std::unique_ptr<CDZarvo> NewMaster();
  std::unique_ptr<CDZarvo> NewGroupInstance();
  // The live group instances in slot order.
  template <class Visit>
  void ForEachInstance(Visit visit) {
    for (auto& slot : instances_)
      if (slot) visit(*slot);
  }
  // The instance holding global line lineIndex and its own number of it;
  // none when no instance holds it.
  CDZarvo* FindLine(int lineIndex, int* localIndex);
  // The lines of the instance in slot, 0 for one without an engine.
  int LineCountOf(size_t slot);

  // Forwarding to the instances that a calculation makes.
  void BringUpToSettings(CDZarvo& instance);
  void ColorNewContours(CDZarvo& instance);

  // The steps of CalculatePlaqueContour.
  void SplitIntoDomains(const PlaqueGrid& grid);
  void ContourAllDomains(const PlaqueGrid& grid);
  void ContourDomain(const PlaqueGrid& grid, int group);
  void MergeDomainLines();

  float minX_, minY_, maxX_, maxY_;
  std::vector<PlaquePoint> points_;
  std::vector<float> levels_;
  std::vector<std::unique_ptr<CDZarvo>> instances_;
  // The line count of each slot as the last merge read it; only the next
  // calculation changes an instance's lines. Empty until a merge completes.
  std::vector<int> lineCounts_;
  int rows_ = 0, cols_ = 0;
  float pointInterval_ = 0;
  std::unique_ptr<CDZarvo> master_;
  ForwardedSettings settings_;
  int instanceCalls_ = 0;
};
