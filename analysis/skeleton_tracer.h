// A placeholder: its behaviour comes with the morphology family.
// The morphology matrix of a control and the tracer of its skeletons.
#pragma once

class CSkeletonTracer {
 public:
  CSkeletonTracer() = default;
  virtual ~CSkeletonTracer() = default;
  CSkeletonTracer(const CSkeletonTracer&) = delete;
  CSkeletonTracer& operator=(const CSkeletonTracer&) = delete;
};
