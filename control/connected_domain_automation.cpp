// The connected-domain methods of the control: one grid of cells, marked by
// the host, labelled by a named neighbourhood and read back group by group.
#include <strings.h>
#include <new>
#include <optional>

#include "analysis/connected_domain.h"
#include "control/zarvo_ctrl.h"
#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

// The neighbourhood of a name, compared without regard to case; an empty
// name means all eight neighbours.
std::optional<CConnectedDomain::Neighbourhood> NeighbourhoodOf(std::string_view name) {
  using N = CConnectedDomain::Neighbourhood;
  const auto is = [&](std::string_view wanted) {
    // The sizes must agree first: strncasecmp looks only at the length of the given name, so
    // without that test "Edge" would already match "EdgeCorner".
    return name.size() == wanted.size() && strncasecmp(name.data(), wanted.data(), name.size()) == 0;
  };
  if (name.empty() || is("EdgeCorner")) return N::kEdgeCorner;
  if (is("Edge")) return N::kEdge;
  if (is("Corner")) return N::kCorner;
  return std::nullopt;
}

}  // namespace

void CZarvoCtrl::InitializeConnectedDomain(int RowCount, int ColCount) {
  // The size is checked before the old grid is touched, so a refused size leaves the earlier grid
  // and its groups in place.
  if (const std::string why = CConnectedDomain::SizeError(RowCount, ColCount); !why.empty()) {
    AfxMessageBox("InitializeConnectedDomain: " + why);
    return;
  }
  try {
    // The old grid is released first, so that the two never take up memory together. If the new
    // one cannot be allocated, no grid is left, and the other methods behave as before the first
    // initialization.
    connectedDomain_.reset();
    connectedDomain_ = std::make_unique<CConnectedDomain>(RowCount, ColCount);
  } catch (const std::bad_alloc&) {
    AfxMessageBox(
        FormatC("InitializeConnectedDomain: there is not enough memory for a grid of %d x %d cells.",
                RowCount, ColCount));
  }
}

// Without a grid the mark is dropped silently.
void CZarvoCtrl::SetConnectedDomainPointTo1(int RowIndex, int ColIndex) {
  if (connectedDomain_) connectedDomain_->SetCell(RowIndex, ColIndex);
}

void CZarvoCtrl::SearchConnectedDomain(const BSTR& VisneType) {
  const auto neighbourhood = NeighbourhoodOf(BstrView(VisneType));
  // The name is judged before the grid, so an unknown one is reported even when there is no grid
  // to search.
  if (!neighbourhood) {
    AfxMessageBox("no such a EDGE type.");
    return;
  }
  if (!connectedDomain_) return;
  try {
    connectedDomain_->Search(*neighbourhood);
  } catch (const std::bad_alloc&) {
    AfxMessageBox(FormatC("SearchConnectedDomain: there is not enough memory to label the %d x %d cells.",
                          connectedDomain_->Rows(), connectedDomain_->Cols()));
  }
}

int CZarvoCtrl::GetConnectedDomainGroupCount() {
  return connectedDomain_ ? connectedDomain_->GroupCount() : 0;
}

int CZarvoCtrl::GetConnectedDomainGroupIndex(int row, int col) {
  // Without a grid the answer is -1, since 0 could be read as a group index; the two counting
  // methods answer 0.
  return connectedDomain_ ? connectedDomain_->GetGroupIndex(row, col) : -1;
}

int CZarvoCtrl::GetConnectedDomainPtCntInGroup(int groupIndex) {
  return connectedDomain_ ? connectedDomain_->GroupSize(groupIndex) : 0;
}

void CZarvoCtrl::GetConnectedDomainPntFromGroup(int groupIndex, int PointIndex, int* RowIndex,
                                                int* ColIndex) {
  // The host's variables are written only when the cell is found; otherwise they keep what they
  // held.
  int32_t row = 0, col = 0;
  if (connectedDomain_ && connectedDomain_->GroupCell(groupIndex, PointIndex, &row, &col)) {
    *RowIndex = row;
    *ColIndex = col;
  }
}
