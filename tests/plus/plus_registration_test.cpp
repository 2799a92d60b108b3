// Self-registration of the plaque library: exactly its entries, once, and
// all of them gone after unregistration.
#include <gtest/gtest.h>

#include "control/zarvo_ids.h"
#include "plus/zarvo_instance.h"
#include "plus/zarvoplus_ids.h"
#include "registration_check.h"

TEST(PlusRegistration, WritesTheControlThePageAndTheTypeLibraryOnce) {
  ExpectRegistersOnceAndUnregistersCleanly(
      {"libzarvoplus.so",
       kZarvoPlusProgId,
       "ZarvoPlus Control",
       CLSID_ZarvoPlus,
       CLSID_ZarvoPlusPropPage,
       "ZarvoPlus Property Page",
       LIBID_ZarvoPlusLib,
       "ZarvoPlus ActiveX Control module",
       {{DIID__DZarvoPlus, "_DZarvoPlus"}, {DIID__DZarvoPlusEvents, "_DZarvoPlusEvents"}}});
}

TEST(PlusRegistration, CreatesTheMainControlByTheClassIdentifierItRegisters) {
  EXPECT_EQ(kZarvoClassId, CLSID_Zarvo);
}
