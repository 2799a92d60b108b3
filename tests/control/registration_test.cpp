// Self-registration of the main library: exactly its entries, once, and all
// of them gone after unregistration.
#include <gtest/gtest.h>

#include "control/zarvo_ids.h"
#include "registration_check.h"

TEST(Registration, WritesTheControlThePageAndTheTypeLibraryOnce) {
  ExpectRegistersOnceAndUnregistersCleanly(
      {"libzarvo.so",
       kZarvoProgId,
       "Zarvo Control",
       CLSID_Zarvo,
       CLSID_ZarvoPropPage,
       "Zarvo Property Page",
       LIBID_ZARVOLib,
       "Zarvo ActiveX Control module",
       {{DIID__DZarvo, "_DZarvo"}, {DIID__DZarvoEvents, "_DZarvoEvents"}}});
}
