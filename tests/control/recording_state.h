// The shared state of the recording components, as a test program reaches
// it: through the library registered for the display component.
#pragma once

#include "components/display/display_server.h"
#include "recording.h"
#include "registered_symbol.h"

inline Recording& RecordingState() {
  static Recording* state =
      reinterpret_cast<ZarvoRecordingFn>(RegisteredLibrarySymbol(CLSID_DisplayServer, "ZarvoRecording"))();
  return *state;
}
