// A placeholder: the arrows' behaviour comes with the vector-field family.
// The arrows of a control, built from the process-wide arrow models.
#pragma once

class CArrowSet {
 public:
  CArrowSet() = default;
  virtual ~CArrowSet() = default;
  CArrowSet(const CArrowSet&) = delete;
  CArrowSet& operator=(const CArrowSet&) = delete;
};
