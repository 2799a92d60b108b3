// Contour lines read across the group instances by a global index: the live
// instances in slot order, each with its own lines in its own order, which
// is the order in which a calculation merges them into the master.
#include <algorithm>

#include "plus/zarvoplus_ctrl.h"

int CZarvoPlusCtrl::LineCountOf(size_t slot) {
  if (lineCounts_.size() == instances_.size()) return lineCounts_[slot];
  // An instance without an engine answers −1: it holds no line.
  return instances_[slot] ? std::max(instances_[slot]->GetLineCount(), 0) : 0;
}

CDZarvo* CZarvoPlusCtrl::FindLine(int lineIndex, int* localIndex) {
  if (lineIndex < 0) return nullptr;
  int before = 0;
  for (size_t slot = 0; slot < instances_.size(); ++slot) {
    if (!instances_[slot]) continue;
    const int count = LineCountOf(slot);
    if (lineIndex - before < count) {
      *localIndex = lineIndex - before;
      return instances_[slot].get();
    }
    before += count;
  }
  return nullptr;
}

int CZarvoPlusCtrl::GetContourLineCount() {
  InstanceCall call(*this);
  int total = 0;
  for (size_t slot = 0; slot < instances_.size(); ++slot) total += LineCountOf(slot);
  return total;
}

int CZarvoPlusCtrl::GetLineCtrlPntCount(int lineIndex) {
  InstanceCall call(*this);
  int local = 0;
  CDZarvo* instance = FindLine(lineIndex, &local);
  if (!instance) return -1;
  int count = -1;
  instance->GetCtrlPointCount(local, &count);
  return count;
}

void CZarvoPlusCtrl::GetLineValue_CtrlPntCount(int lineIndex, float* lineValue, int* ctrlPointCount) {
  *ctrlPointCount = -1;
  InstanceCall call(*this);
  int local = 0;
  CDZarvo* instance = FindLine(lineIndex, &local);
  if (!instance) return;
  instance->GetCtrlPointCount(local, ctrlPointCount);
  instance->GetLineValue(local, lineValue);
}

void CZarvoPlusCtrl::GetLineCtrlPointXY(int lineIndex, int pointIndex, float* x, float* y) {
  InstanceCall call(*this);
  int local = 0;
  CDZarvo* instance = FindLine(lineIndex, &local);
  if (!instance) return;
  double px = 0, py = 0, value = 0;
  instance->GetCtrlPoint(local, pointIndex, &px, &py, &value);
  *x = static_cast<float>(px);
  *y = static_cast<float>(py);
}
