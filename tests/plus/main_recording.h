// The shared state of the recording main control: every call that the
// instances receive, in order, each checked against the main control's type
// library, and what a test wants them to answer. A test reaches it through
// the library registered for the main control's class identifier.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

struct MainRecording {
  // "Z<n>.Method(args)", instances numbered in creation order; also
  // "Z<n>.Create" and "Z<n>.Destroy".
  std::vector<std::string> calls;
  // Calls that the main control does not answer, or with argument types
  // other than its type library declares.
  std::vector<std::string> faults;
  std::set<int> failCreations;  // creation numbers that fail
  std::string failCall;         // a call starting so ends with an automation exception
  // The k-th CalculateLargeSparseMatrix of all instances makes this many
  // lines; −1 leaves the instance without an engine. Beyond the list, one
  // line per level.
  std::vector<int> lineCounts;
  std::function<void()> onAboutBox;  // runs inside AboutBox, as a host handler would
  int created = 0;
  int live = 0;
  int calculations = 0;

  void Reset() { *this = MainRecording(); }
  std::vector<std::string> Matching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }
};

extern "C" typedef MainRecording* (*MainRecordingFn)();
