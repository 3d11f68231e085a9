// Subclassing through comctl32 and through our own chain behind the window
// procedure (Windows 95): the same cases give the same messages and results.
#include "LaterCalls.h"
#include "Subclass.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
const UINT kAsk = WM_APP + 1;      // every link adds its name and passes on
const UINT kRemoveMe = WM_APP + 2; // link A removes itself, then passes on
const UINT kNested = WM_APP + 3;   // link B sends kAsk to the window first

std::vector<std::string> *trail = nullptr;

LRESULT CALLBACK OwnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_APP && msg <= kNested) {
    trail->push_back("own");
    return 100;
  }
  if (msg == WM_NCDESTROY) trail->push_back("own:ncdestroy");
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK LinkA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
  if (msg >= WM_APP && msg <= kNested) trail->push_back("A" + std::to_string(data));
  if (msg == WM_NCDESTROY) trail->push_back("A:ncdestroy");
  if (msg == kRemoveMe) UnsubclassWindow(hwnd, LinkA, id);
  LRESULT r = DefSubclass(hwnd, msg, wParam, lParam);
  return msg >= WM_APP && msg <= kNested ? r + 1 : r;
}

LRESULT CALLBACK LinkB(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (msg >= WM_APP && msg <= kNested) trail->push_back("B");
  if (msg == kNested) trail->push_back("inner=" + std::to_string(SendMessageA(hwnd, kAsk, 0, 0)));
  if (msg == WM_NCDESTROY) trail->push_back("B:ncdestroy");
  LRESULT r = DefSubclass(hwnd, msg, wParam, lParam);
  return msg >= WM_APP && msg <= kNested ? r * 10 : r;
}

// Answers alone: the window's own procedure never sees the message.
LRESULT CALLBACK Stopper(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (msg == kAsk) {
    trail->push_back("stop");
    return 5;
  }
  return DefSubclass(hwnd, msg, wParam, lParam);
}

class SubclassTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    trail = &seen;
    if (GetParam())
      seam = std::make_unique<TPretendMissing>(
          std::vector<const char *>{"SetWindowSubclass", "RemoveWindowSubclass", "DefSubclassProc"});
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QuorvaneSubclassTest";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           wc.hInstance, nullptr);
    ASSERT_TRUE(hwnd);
  }
  void TearDown() override {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    trail = nullptr;
  }
  // What one message went through, and its result.
  std::vector<std::string> Send(UINT msg, LRESULT &result) {
    seen.clear();
    result = SendMessageA(hwnd, msg, 0, 0);
    return seen;
  }
  using V = std::vector<std::string>;
  std::vector<std::string> seen;
  std::unique_ptr<TPretendMissing> seam;
  HWND hwnd = nullptr;
};

TEST_P(SubclassTest, TheNewestSeesAMessageFirstAndTheOwnProcedureLast) {
  ASSERT_TRUE(SubclassWindow(hwnd, LinkA, 1, 7));
  ASSERT_TRUE(SubclassWindow(hwnd, LinkB, 1, 0));
  LRESULT r;
  EXPECT_EQ((V{"B", "A7", "own"}), Send(kAsk, r));
  EXPECT_EQ((100 + 1) * 10, r);
  // The same procedure and id once more: new data, not a second link.
  ASSERT_TRUE(SubclassWindow(hwnd, LinkA, 1, 8));
  EXPECT_EQ((V{"B", "A8", "own"}), Send(kAsk, r));
  // Another id is another link.
  ASSERT_TRUE(SubclassWindow(hwnd, LinkA, 2, 9));
  EXPECT_EQ((V{"A9", "B", "A8", "own"}), Send(kAsk, r));
  EXPECT_TRUE(UnsubclassWindow(hwnd, LinkA, 2));
  EXPECT_FALSE(UnsubclassWindow(hwnd, LinkA, 2));
  EXPECT_EQ((V{"B", "A8", "own"}), Send(kAsk, r));
}

TEST_P(SubclassTest, ALinkThatAnswersAloneStopsTheMessage) {
  ASSERT_TRUE(SubclassWindow(hwnd, LinkA, 1, 1));
  ASSERT_TRUE(SubclassWindow(hwnd, Stopper, 1, 0));
  LRESULT r;
  EXPECT_EQ((V{"stop"}), Send(kAsk, r));
  EXPECT_EQ(5, r);
}

TEST_P(SubclassTest, ALinkMayRemoveItselfWhileItHandlesAMessage) {
  ASSERT_TRUE(SubclassWindow(hwnd, LinkA, 1, 1));
  ASSERT_TRUE(SubclassWindow(hwnd, LinkB, 1, 0));
  LRESULT r;
  // The message still goes on past the removed link; the next one skips it.
  EXPECT_EQ((V{"B", "A1", "own"}), Send(kRemoveMe, r));
  EXPECT_EQ(1010, r);
  EXPECT_EQ((V{"B", "own"}), Send(kAsk, r));
  EXPECT_EQ(1000, r);
  // With the last link gone, the window's own procedure is back in place.
  EXPECT_TRUE(UnsubclassWindow(hwnd, LinkB, 1));
  EXPECT_EQ((V{"own"}), Send(kAsk, r));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(OwnProc), GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
}

TEST_P(SubclassTest, AMessageSentFromInsideALinkGoesThroughTheWholeChain) {
  ASSERT_TRUE(SubclassWindow(hwnd, LinkA, 1, 1));
  ASSERT_TRUE(SubclassWindow(hwnd, LinkB, 1, 0));
  LRESULT r;
  EXPECT_EQ((V{"B", "B", "A1", "own", "inner=1010", "A1", "own"}), Send(kNested, r));
  EXPECT_EQ(1010, r);
}

TEST_P(SubclassTest, TheLinksSeeTheWindowsEnd) {
  ASSERT_TRUE(SubclassWindow(hwnd, LinkA, 1, 1));
  ASSERT_TRUE(SubclassWindow(hwnd, LinkB, 1, 0));
  seen.clear();
  DestroyWindow(hwnd);
  EXPECT_EQ((V{"B:ncdestroy", "A:ncdestroy", "own:ncdestroy"}), seen);
  EXPECT_FALSE(SubclassWindow(hwnd, LinkA, 1, 1));
}

INSTANTIATE_TEST_SUITE_P(Paths, SubclassTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "OwnChain" : "Comctl32");
                         });
} // namespace
