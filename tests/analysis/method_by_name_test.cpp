// Method names against the selectors they call.
#include <gtest/gtest.h>

#include <string>

#include "analysis/method_by_name.h"
#include "message_recorder.h"

namespace {

// Records the selector called and the numbers it got.
class SelectorLog final : public IAuxiliaryControl {
 public:
  std::string called;
  float distance = 0;

  void FreeData() override {}
  CGridContour* Engine() const override { return nullptr; }
  void SetAuxiliary(bool) override {}
  void CalculateRandom() override {}
  void GetRowCol(int*, int*) override {}
  void InitialRandomKrigingOK(int, int, float, int, int) override { called = "KrigingOK"; }
  // Of the arguments only d is kept, because the IDW2 test below checks which of the caller's
  // numbers arrives in that position.
  void InitialRandomIDW2(int, float d, float, float, int, int, float) override {
    called = "IDW2";
    distance = d;
  }
  void InitialRandomIIDW(int, int, float, int) override { called = "IIDW"; }
  void InitialRandomCFPAI(int, int, float, int, float) override { called = "CFPAI"; }
  void InitialRandomCFWAI(int, float, int) override { called = "CFWAI"; }
  void InitialRandomNN(float, int, int) override { called = "NN"; }
};

TEST(MethodByName, NamesPickTheirSelectorIgnoringCaseAndUnknownNamesSayWhichName) {
  const struct {
    const char* name;
    const char* selector;  // empty: not recognised
  } cases[] = {{"KRIG", "KrigingOK"}, {"ok", "KrigingOK"}, {"Kriging", "KrigingOK"},
               {"Krige", ""},         {"idw2", "IDW2"},    {"IDW", ""},
               {"IDW1", "IIDW"},      {"iidw", "IIDW"},    {"CFPAI", "CFPAI"},
               {"cfwai", "CFWAI"},    {"nn", "NN"},        {"", ""}};
  // Every row gets its own recorder and log, so neither a message nor a selector left by an
  // earlier name can satisfy the checks of the next one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageRecorder messages;
    SelectorLog control;
    const bool matched = InitialRandomByName(5, 8, 2.5f, c.name, control);
    EXPECT_EQ(control.called, c.selector);
    // The first character of selector is the terminating zero only for a name that is not
    // recognised, so the return value must be false for exactly those rows.
    EXPECT_EQ(matched, *c.selector != 0);
    if (*c.selector)
      EXPECT_TRUE(messages.Texts().empty());
    else
      EXPECT_EQ(messages.Texts(),
                std::vector<std::string>{"There is no such a method named " + std::string(c.name) + "."});
  }
}

TEST(MethodByName, IDW2SearchesWithinTheGivenDistanceAndANameIsNeverAFormat) {
  SelectorLog control;
  InitialRandomByName(5, 8, 2.5f, "IDW2", control);
  EXPECT_EQ(control.distance, 2.5f);
  // The recorder starts after the first call, so the single text expected below must come from the
  // name with percent signs. Used as a printf format, that name would make %s and %n look for
  // arguments nobody passed; the message must repeat it character by character.
  MessageRecorder messages;
  InitialRandomByName(5, 8, 2.5f, "%s%n", control);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"There is no such a method named %s%n."});
}

}  // namespace
