/*
 * Builds and tears down the control, empties its data, raises its events and paints its face. Both
 * constructors run Construct, which opens COM, creates the display and 3-D components and sets the
 * starting state. FreeData returns a living control to an empty state and is also part of the
 * destruction. The ring table and the stream-line field lie outside the object, so changes to them
 * reach beyond one control.
 */
#include "control/zarvo_ctrl.h"

#include <cfloat>

#include "analysis/bp_network.h"
#include "analysis/connected_domain.h"
#include "analysis/skeleton_tracer.h"
#include "analysis/stream_line_field.h"
#include "contour/grid_contour.h"
#include "control/about_dialog.h"
#include "control/color_class.h"
#include "control/component_creation.h"
#include "control/zarvo_ids.h"
#include "interpolation/circle_cell_table.h"
#include "platform/com/runtime.h"
#include "platform/framework/message_box.h"
#include "writers/shape_layer_writer.h"

namespace {

// Auxiliary controls count too, so the ring table stays loaded until the last control of either
// kind is destroyed.
int liveControls = 0;

constexpr int kRingTableAttempts = 11;

}  // namespace

CZarvoCtrl::CZarvoCtrl() : OleControl(zfw::ThisModule()) { Construct(nullptr); }

CZarvoCtrl::CZarvoCtrl(CZarvoCtrl* parent) : OleControl(zfw::ThisModule()) { Construct(parent); }

int CZarvoCtrl::LiveControlCount() { return liveControls; }

void CZarvoCtrl::Construct(CZarvoCtrl* parent) {
  InitializeIIDs(&DIID__DZarvo, &DIID__DZarvoEvents);
  parent_ = parent;
  // Testing for an empty table also means that, after a failed load, the next control without a
  // parent tries again.
  if (!parent_ && CircleCellTable().Empty()) LoadCircleCellTable();
  EnableSimpleFrame();
  // COM must be open before the components are created; the destructor holds the matching
  // CoUninitialize.
  CoInitialize(nullptr);
  display_ = CreateComponent<IDisplayServer>(CLSID_DisplayServer, IID_IDisplayServer);
  view3d_ = CreateComponent<IView3DServer>(CLSID_View3DServer, IID_IView3DServer);
  transparency_ = -1;
  colorClass_ = std::make_unique<CColorClass>();
  calculated_ = false;
  showProgress_ = 1;
  auxiliary_ = false;
  ResetExtents();
  // Not a member of this control: constructing another one, even an auxiliary, sets it back to 50.
  GlobalStreamLineField().maxWhirlIndex = 50;
  simplify_ = false;
  // Exists from construction, but FreeData drops it, so network_ can be null later.
  network_ = std::make_unique<CBPNetwork>(this);
  ++liveControls;
}

CZarvoCtrl::~CZarvoCtrl() {
  colorClass_.reset();
  if (display_) {
    display_->Clear();  // a failure here does not stop the destruction
    display_.Reset();
  }
  view3d_.Reset();
  FreeData();  // without a display component nothing in it can fail
  // These are controls themselves, and their destructors lower the live count, so they go before
  // the count is tested.
  for (auto& member : vectorPair_) member.reset();
  if (--liveControls == 0) CircleCellTable().Clear();
  // Comes after both component pointers are released, since COM interfaces must not be used once
  // COM is closed.
  CoUninitialize();
}

// Leaves each range inverted, minimum above maximum, so that a first value of 5 compared with both
// ends replaces both.
void CZarvoCtrl::ResetExtents() {
  zMax_ = -3.4028234663852886e38;
  zMin_ = 3.4028234663852886e38;
  xMin_ = yMin_ = 3.4028235e38f;
  xMax_ = yMax_ = -3.4028235e38f;
}

void CZarvoCtrl::FreeData() {
  if (RefusedWhileGridding("FreeData")) return;
  // The pair's controls are emptied but kept; only the destructor deletes them here.
  if (vectorPair_[0] || vectorPair_[1]) {
    for (auto& member : vectorPair_)
      if (member) member->FreeData();
    GlobalStreamLineField().xmin = 0;
    GlobalStreamLineField().xmax = 0;
  }
  transparency_ = -1;
  calculated_ = false;
  engine_.reset();
  ResetExtents();
  shapeWriter_.reset();
  morphology_.reset();
  if (display_) ThrowIfFailed(display_->Clear());
  simplify_ = false;
  // FreeData can be called from an event handler while training still uses the network, so
  // deletion is then only noted for later.
  if (networkTraining_)
    freeNetworkAfterTraining_ = true;
  else
    network_.reset();
  connectedDomain_.reset();
}

void CZarvoCtrl::LoadCircleCellTable() {
  const std::string path = zfw::ThisModule().ModuleFolder() + "/" + kCircleCellFileName;
  // The first successful read ends the method. After 11 failures the box appears and construction
  // goes on without the table.
  for (int attempt = 0; attempt < kRingTableAttempts; ++attempt)
    if (CircleCellTable().LoadFile(path)) return;
  MessageBox(0,
             "The file [calpre.zvx] can not be read or is missing.\nSome methods will be "
             "invalid.\nPlease open the folder to check.",
             zfw::ThisModule().Title(), MB_OK);
}

// Climbs to the topmost control, passing StopIt along unchanged, so the host's answer reaches the
// training that asked.
void CZarvoCtrl::FireAfterBPNeuTrainOneTime(int time, double error, int* StopIt) {
  if (parent_) return parent_->FireAfterBPNeuTrainOneTime(time, error, StopIt);
  FireEvent(1, time, error, StopIt);
}

void CZarvoCtrl::FireTPSplineDistFun(float relativeDistance, float* result, int* customed) {
  FireEvent(2, relativeDistance, result, customed);
}

void CZarvoCtrl::AboutBox() {
  CAboutDialog dialog;
  dialog.DoModal();
}

void CZarvoCtrl::OnLButtonDblClk(UINT flags, POINT point) {
  AboutBox();
  OleControl::OnLButtonDblClk(flags, point);
}

void CZarvoCtrl::DoPropExchange(zfw::PropExchange* exchange) {
  ExchangeVersion(exchange, zfw::MakeVersion(1, 0), true);
  OleControl::DoPropExchange(exchange);
}

void CZarvoCtrl::OnResetState() { OleControl::OnResetState(); }

CLSID CZarvoCtrl::ClassId() const { return CLSID_Zarvo; }

int CZarvoCtrl::GetUserTypeNameID() const { return IDS_ZARVO; }

DWORD CZarvoCtrl::MiscStatus() const { return kZarvoMiscStatus; }

std::vector<CLSID> CZarvoCtrl::GetPropPageIDs() const { return {CLSID_ZarvoPropPage}; }

void CZarvoCtrl::OnDraw(HDC dc, const RECT& bounds, const RECT&) {
  FillRect(dc, &bounds, GetStockObject(WHITE_BRUSH));
  const std::string_view picture = zfw::ThisModule().Bitmap(IDB_ZARVO);
  if (HBITMAP bitmap = CreateBitmapFromPNG(picture.data(), picture.size())) {
    int width = 0, height = 0;
    GetBitmapSize(bitmap, &width, &height);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    StretchBlt(dc, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top, memory, 0, 0, width, height,
               SRCCOPY);
    // The bitmap has to leave the memory context before it can be deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
  }
  // Keeps the text from painting background boxes over the picture and over earlier copies of the
  // caption.
  SetBkMode(dc, TRANSPARENT);
  Draw3dRect(dc, &bounds, 0xFAAA0A, 0x0EAE0E);
  const std::string caption = std::string("Zarvo \n") + kZarvoVersionText;
  SetTextColor(dc, 0xFFFFFF);
  // Draws 25 white copies as an outline for the black caption. Only the left edge moves with dx
  // and the text is centred, so a dx of -3 shifts it about 1.5 pixels, while a dy of -3 shifts it
  // 3.
  for (int dy = -3; dy <= 1; ++dy)
    for (int dx = -3; dx <= 1; ++dx) {
      RECT halo{bounds.left + dx, bounds.top + dy, bounds.right, bounds.bottom};
      DrawText(dc, caption.c_str(), -1, &halo, DT_CENTER);
    }
  SetTextColor(dc, 0);
  DrawText(dc, caption.c_str(), -1, &bounds, DT_CENTER);
}
