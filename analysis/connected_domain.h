// A placeholder: its behaviour comes with the connected-domain family.
// Connected-domain labelling of grid cells.
#pragma once

class CConnectedDomain {
 public:
  CConnectedDomain() = default;
  virtual ~CConnectedDomain() = default;
  CConnectedDomain(const CConnectedDomain&) = delete;
  CConnectedDomain& operator=(const CConnectedDomain&) = delete;
};
