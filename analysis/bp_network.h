// A placeholder: the network's behaviour comes with the neural-network family.
// The back-propagation network of a control.
#pragma once

class CZarvoCtrl;

class CBPNetwork {
 public:
  explicit CBPNetwork(CZarvoCtrl* owner) : owner_(owner) {}
  virtual ~CBPNetwork() = default;
  CBPNetwork(const CBPNetwork&) = delete;
  CBPNetwork& operator=(const CBPNetwork&) = delete;

  CZarvoCtrl* Owner() const { return owner_; }

 private:
  CZarvoCtrl* owner_;
};
