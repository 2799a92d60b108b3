// The shared state of the recording components: every call they receive,
// in order, and the failures a test wants them to give. A test reaches it
// through the library's exported ZarvoRecording().
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/com/hresult.h"

struct Recording {
  std::vector<std::string> calls;           // "Component.Operation(args)"
  std::map<std::string, HRESULT> failures;  // "Component.Operation" → result to give
  bool failDisplayCreation = false;
  bool failCompensationCreation = false;
  float compensationShift = 0;  // GetNode answers the node's value plus this
  // What the display answers: polygon p has the band [10·p, 10·p + 10].
  int polygonCount = 0;
  int cutPolygonCount = 0;
  int inside = 0;
  int liveCompensations = 0;
  // The contour lines that the 3-D view received: each line's level and
  // point count, and the points' x, y, z.
  std::vector<float> view3dLevels;
  std::vector<int> view3dPointCounts;
  std::vector<float> view3dPoints;
  // The x, y of every point the display received through SetLinePoints.
  std::vector<double> linePoints;

  void Reset() { *this = Recording(); }
  // The calls whose text starts with prefix.
  std::vector<std::string> Matching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }
};

extern "C" typedef Recording* (*ZarvoRecordingFn)();
