/*
 * Collects the points and levels of a calculation and manages the lifetime of the hidden
 * instances. InitializeZarvoPlus starts a new set of points with a fresh master but keeps the
 * levels, whereas FreeData drops both. Methods here that add or discard input first ask
 * RefuseWhileBusy, which reads the counter that InstanceCall raises around calls into instances.
 */
#include "plus/zarvoplus_ctrl.h"

#include <cmath>

#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"
#include "plus/zarvoplus_ids.h"

namespace {

constexpr UINT kMasterId = 99;

// Group instances are numbered over the life of the process.
UINT& NextGroupId() {
  // Returned by reference so that NewGroupInstance can advance it; starting at 9999 keeps group
  // numbers clear of the master's 99.
  static UINT next = 9999;
  return next;
}

}  // namespace

CZarvoPlusCtrl::CZarvoPlusCtrl() : OleControl(zfw::ThisModule()) {
  InitializeIIDs(&DIID__DZarvoPlus, &DIID__DZarvoPlusEvents);
  ResetExtents();
}

CZarvoPlusCtrl::~CZarvoPlusCtrl() { ReleaseInstances(); }

// The control has no About dialog of its own.
void CZarvoPlusCtrl::AboutBox() {}

void CZarvoPlusCtrl::test1() {
  // Shows the box only when there is no master yet; the one created here then stays as the master.
  if (master_) return;
  master_ = NewMaster();
  if (!master_) return;
  // Holds the counter up while the box is open, so a host call arriving meanwhile cannot release
  // the master under it.
  InstanceCall call(*this);
  master_->AboutBox();
}

void CZarvoPlusCtrl::FreeData() {
  if (RefuseWhileBusy("FreeData")) return;
  ReleaseInstances();
  levels_.clear();
}

void CZarvoPlusCtrl::InitializeZarvoPlus(float pointInterval) {
  if (RefuseWhileBusy("InitializeZarvoPlus")) return;
  pointInterval_ = pointInterval;
  ResetExtents();
  ReleaseInstances();
  master_ = NewMaster();
  if (!master_) return;
  InstanceCall call(*this);
  master_->FreeData();
}

void CZarvoPlusCtrl::AddRandomPoint(float x, float y, float z) {
  if (RefuseWhileBusy("AddRandomPoint")) return;
  // An infinite coordinate would make the extents infinite, and the grid size needs finite ones.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    AfxMessageBox(
        FormatC("AddRandomPoint: the point (%g, %g, %g) is not a finite number; it is not added.", x, y, z));
    return;
  }
  points_.push_back({x, y, z});
  minX_ = std::min(minX_, x);
  minY_ = std::min(minY_, y);
  maxX_ = std::max(maxX_, x);
  maxY_ = std::max(maxY_, y);
}

int CZarvoPlusCtrl::AddRandomPntFromFileWithColN() { return 0; }

void CZarvoPlusCtrl::AddLineStep(float step) {
  if (RefuseWhileBusy("AddLineStep")) return;
  if (!std::isfinite(step)) {
    AfxMessageBox(FormatC("AddLineStep: the level %g is not a finite number; it is not added.", step));
    return;
  }
  // The addition is done in double and then rounded to float, so it fades for larger levels: 1
  // becomes about 1.00000095, but 100 stays 100.
  levels_.push_back(static_cast<float>(static_cast<double>(step) + 0.000001));
}

bool CZarvoPlusCtrl::RefuseWhileBusy(const char* method) {
  if (instanceCalls_ == 0) return false;
  AfxMessageBox(
      FormatC("%s: the control is still busy with an earlier call (its About box may be open); "
              "the call is refused.",
              method));
  return true;
}

void CZarvoPlusCtrl::ResetExtents() {
  // Inverted limits, so the first point added replaces both the minimum and the maximum.
  minX_ = minY_ = kFloatMax;
  maxX_ = maxY_ = -kFloatMax;
}

void CZarvoPlusCtrl::ReleaseInstances() {
  // The window is destroyed while its object still exists. The points go too, in spite of the
  // method's name.
  if (master_) master_->DestroyWindow();
  master_.reset();
  ReleaseGroupInstances();
  points_.clear();
}

void CZarvoPlusCtrl::ReleaseGroupInstances() {
  for (auto& slot : instances_)
    if (slot) slot->DestroyWindow();
  instances_.clear();
  // Must go with the instances: LineCountOf relies on these counts whenever their number equals
  // the number of slots, so stale ones could be taken for a new calculation's.
  lineCounts_.clear();
}

std::unique_ptr<CDZarvo> CZarvoPlusCtrl::NewMaster() { return CDZarvo::Create(this, kMasterId); }

std::unique_ptr<CDZarvo> CZarvoPlusCtrl::NewGroupInstance() {
  std::unique_ptr<CDZarvo> instance = CDZarvo::Create(this, NextGroupId());
  // A number is used up only by a successful creation; after a failure the next attempt gets the
  // same one.
  if (instance) ++NextGroupId();
  return instance;
}

// A placeholder: stock objects in turn as brushes over a rectangle that
// climbs and narrows, then the control's name. Only brushes fill, so the
// walk ends with the last stock object.
void CZarvoPlusCtrl::OnDraw(HDC dc, const RECT& bounds, const RECT&) {
  if (!dc) return;
  RECT r = bounds;
  // The width shrinks by 2 each turn, so a width of 10 allows at most 4 fills (10, 8, 6, 4).
  for (int i = 0; r.right - r.left > 2; ++i) {
    const HGDIOBJ stock = GetStockObject(i);
    if (!stock) break;
    FillRect(dc, &r, stock);
    r.top -= 12;
    r.right -= 2;
  }
  TextOut(dc, bounds.left + 5, bounds.top + 10, "Zarvo+", 6);
}

void CZarvoPlusCtrl::DoPropExchange(zfw::PropExchange* exchange) {
  // Version 1.0 goes first, then the base class's properties; the control adds none of its own.
  ExchangeVersion(exchange, zfw::MakeVersion(1, 0), true);
  OleControl::DoPropExchange(exchange);
}

CLSID CZarvoPlusCtrl::ClassId() const { return CLSID_ZarvoPlus; }

int CZarvoPlusCtrl::GetUserTypeNameID() const { return IDS_ZARVOPLUS; }

DWORD CZarvoPlusCtrl::MiscStatus() const { return kZarvoPlusMiscStatus; }

std::vector<CLSID> CZarvoPlusCtrl::GetPropPageIDs() const { return {CLSID_ZarvoPlusPropPage}; }
