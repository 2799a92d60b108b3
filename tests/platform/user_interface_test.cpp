// Message boxes, the message queue and its clock, modal dialogs and shell requests.
#include <gtest/gtest.h>

#include "message_recorder.h"
#include "platform/framework/dialog.h"
#include "platform/framework/message_queue.h"
#include "platform/framework/shell.h"

namespace {

// A clock that only moves when the queue waits.
class FakeTime {
 public:
  // The callbacks hold this object's address, so the destructor has to put the old ones back
  // before the object goes.
  FakeTime() {
    oldSource_ = zfw::SetTickSource([this] { return now_; });
    oldWait_ = zfw::SetIdleWait([this](DWORD ms) {
      now_ += ms;
      ++waits_;
    });
  }
  ~FakeTime() {
    zfw::SetTickSource(oldSource_);
    zfw::SetIdleWait(oldWait_);
  }
  // This is 16 ms before the 32-bit tick count wraps, so a wait of 100 ms ends at tick 84 and
  // deadlines must be compared in a way that survives the wrap.
  DWORD now_ = 0xFFFFFFF0u;  // close to the wrap
  int waits_ = 0;

 private:
  zfw::TickSource oldSource_;
  zfw::IdleWait oldWait_;
};

}  // namespace

TEST(MessageBoxes, GoToTheInstalledHandlerWithTheModuleTitle) {
  MessageRecorder recorder;
  EXPECT_EQ(AfxMessageBox("restrict num is 0"), IDOK);
  EXPECT_EQ(MessageBox(0, "The Index is larger than the line number", "Warning", MB_OK), IDOK);
  ASSERT_EQ(recorder.Boxes().size(), 2u);
  EXPECT_EQ(recorder.Boxes()[0].caption, "Zarvo");
  EXPECT_EQ(recorder.Boxes()[1].caption, "Warning");
}

TEST(MessageQueue, WaitsEndAtTheirDeadlineAndQuitIsReported) {
  FakeTime time;
  MSG msg;
  EXPECT_EQ(zfw::GetMessageWithin(&msg, 100), -1) << "no message: the wait ends at its deadline";
  EXPECT_GT(time.waits_, 0);

  int handled = 0;
  zfw::SetMessageHandler(WM_USER + 1, [&](const MSG& m) { return handled += static_cast<int>(m.wParam); });
  PostMessage(0, WM_USER + 1, 5, 0);
  PostQuitMessage(3);
  ASSERT_EQ(zfw::GetMessageWithin(&msg, 100), 1);
  TranslateMessage(&msg);
  DispatchMessage(&msg);
  EXPECT_EQ(handled, 5);
  // Quit is reported as 0 only after the message posted before it, and carries its exit code in
  // wParam.
  EXPECT_EQ(zfw::GetMessageWithin(&msg, 100), 0);
  EXPECT_EQ(msg.wParam, 3u);
  // Reporting quit uses it up, so the queue is empty afterwards.
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  // The handler refers to the local variable handled, so it must be removed before the test
  // returns.
  zfw::SetMessageHandler(WM_USER + 1, nullptr);
}

TEST(Dialogs, AnswerOkByDefaultAndLetAHostPressButtons) {
  zfw::DialogTemplate about{206, "About", "MS Sans Serif", 10, 340, 220, 178, 78, {}};
  struct WebDialog : zfw::Dialog {
    using Dialog::Dialog;
    void OnCommand(int id) override {
      if (id == 212) ShellExecute(Window(), "open", "https://example.invalid/", "", "", SW_SHOW);
    }
  };
  WebDialog dialog(about, 0);
  EXPECT_EQ(dialog.DoModal(), IDOK);

  auto old = zfw::SetModalDialogHandler([](zfw::Dialog& d) {
    d.Command(212);
    d.Command(IDCANCEL);
    // The dialog was already ended with IDCANCEL, and that result wins over the value returned
    // here.
    return IDOK;
  });
  // Earlier requests may still be in the list, so only its growth is checked.
  const size_t before = zfw::ShellRequests().size();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  zfw::SetModalDialogHandler(old);
  auto requests = zfw::ShellRequests();
  ASSERT_EQ(requests.size(), before + 1);
  EXPECT_EQ(requests.back().verb, "open");
  EXPECT_EQ(requests.back().file, "https://example.invalid/");
}
