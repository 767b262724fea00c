// The progress dialog on its own: a window made on the test's thread for a
// job of the test's own stack, driven by sending it its timer ticks, so
// every frame is deterministic.
#include <set>

#include "tests/progress/progress_fixture.h"

namespace {

// Puts a job on the test thread's stack, opens a dialog for it and reads captions, rectangles and
// bar values from the real controls. The job is declared before OpenDialog, so it exists when the
// window is created and outlives it at the end of the scope. OpenDialog empties the message queue
// after creation, and from then on a test moves the dialog on with Tick, which returns when the
// timer message has been handled. The drawing depends on the platform version, so the fixture sets
// it before and after each test.
void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// A dialog window for the outermost job of this thread's stack (id 0).
class OpenDialog {
 public:
  explicit OpenDialog(int jobId = 0) : dialog(MyStack()) {
    // The job id goes in before Create, because tests read the job's values from the controls
    // without a tick in between. Create is checked with EXPECT since ASSERT cannot be used in a
    // constructor.
    dialog.SetJobId(jobId);
    EXPECT_TRUE(dialog.Create(IDD_PROGRESS, nullptr));
    hwnd = dialog.m_hWnd;
    Pump();
  }
  ~OpenDialog() { dialog.DestroyWindow(); }
  HWND Item(int id) const { return GetDlgItem(hwnd, id); }
  bool Visible(int id) const { return IsWindowVisible(Item(id)); }
  RECT Rect(int id) const { return WindowRect(Item(id)); }
  RECT ClientRectOf(int id) const {
    RECT r = Rect(id);
    // A RECT is laid out as two points, hence the count of 2; the null source window means screen
    // coordinates.
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  int Height() const {
    RECT r = WindowRect(hwnd);
    return r.bottom - r.top;
  }
  void Tick() { SendMessage(hwnd, WM_TIMER, 1, 0); }

  CProgressDlg dialog;
  HWND hwnd = nullptr;
};

class DialogTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    platform_test::SetPlatformVersion(6, 0);
    // Each version change in these tests is followed by this call before a dialog opens, so that
    // what was found out under another version does not carry over.
    progress_test::ForgetPlatformFindings();
  }
  void TearDown() override {
    platform_test::SetPlatformVersion(6, 0);
    progress_test::ForgetPlatformFindings();
    ProgressTest::TearDown();
  }
};

TEST_F(DialogTest, TheLowerBarShowsOnlyForADeterminateJobWithALowerRange) {
  // An upper range of 0 to 0 makes the job busy, and then a lower range of 0 to 50 is not enough
  // to show the lower bar.
  struct Case {
    const char* name;
    int upperHigh, lowerHigh;
    bool lowerShown;
  } cases[] = {
      {"upper bar only", 100, 0, false},
      {"busy, with a lower range", 0, 50, false},
      {"both bars", 100, 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CProgressJob job(true, u"Layout", u"Up", 0, c.upperHigh, u"Down", 0, c.lowerHigh);
    OpenDialog d;
    EXPECT_EQ(d.Visible(IDC_PROGRESS_LABEL_LOWER), c.lowerShown);
    EXPECT_EQ(d.Visible(IDC_PROGRESS_LOWER), c.lowerShown);
    EXPECT_FALSE(d.Visible(IDC_PROGRESS_CANCEL));
    RECT window = WindowRect(d.hwnd), label = d.Rect(IDC_PROGRESS_LABEL_LOWER), lower = d.Rect(IDC_PROGRESS_LOWER);
    if (c.lowerShown) {
      EXPECT_GT(window.bottom, lower.bottom);
      EXPECT_EQ(headless::State(d.Item(IDC_PROGRESS_LABEL_LOWER)).text, CString(u"Down"));
    } else {
      // The window ends just above where the lower label would be.
      EXPECT_EQ(window.bottom, label.top);
    }
    EXPECT_EQ(Caption(d.hwnd), "Layout");
    EXPECT_EQ(headless::State(d.Item(IDC_PROGRESS_LABEL_UPPER)).text, CString(u"Up"));
  }
}

TEST_F(DialogTest, ADeterminateJobSetsRangeStepAndPositionOfBothBars) {
  CProgressJob job(true, u"Bars", nullptr, 10, 110, nullptr, 0, 40);
  // These values are set before the window exists, so the first checks cover what creation hands
  // to the bars, not what a tick does.
  job.SetPos(60);
  job.SetStep(5);
  job.SetLowerPos(30);
  OpenDialog d;
  PBRANGE r{};
  SendMessage(d.Item(IDC_PROGRESS_UPPER), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.iLow, 10);
  EXPECT_EQ(r.iHigh, 110);
  EXPECT_EQ(SendMessage(d.Item(IDC_PROGRESS_UPPER), PBM_GETPOS, 0, 0), 60);
  // PBM_SETSTEP returns the step it replaces: the 5 is read by setting 1.
  EXPECT_EQ(SendMessage(d.Item(IDC_PROGRESS_UPPER), PBM_SETSTEP, 1, 0), 5);
  EXPECT_EQ(SendMessage(d.Item(IDC_PROGRESS_LOWER), PBM_GETPOS, 0, 0), 30);
  // Later values arrive with the next tick.
  job.SetRange(0, 1000);
  // 700 fits only the new range, since a bar limits its position to its range of 10 to 110. Seeing
  // 700 therefore proves that range and position both arrived.
  job.SetPos(700);
  job.SetLowerRange(0, 10);
  job.SetLowerPos(9);
  d.Tick();
  EXPECT_EQ(SendMessage(d.Item(IDC_PROGRESS_UPPER), PBM_GETPOS, 0, 0), 700);
  EXPECT_EQ(SendMessage(d.Item(IDC_PROGRESS_LOWER), PBM_GETPOS, 0, 0), 9);
}

TEST_F(DialogTest, TheCancelButtonSitsBelowTheFormerContentInATallerWindow) {
  // Measured on a job that cannot be cancelled. Its button is hidden but still has its original
  // place, and the inner scope removes window and job before the second pair is made.
  int plainHeight, plainClient, buttonTop;
  {
    CProgressJob job(true, u"Plain", nullptr, 0, 100, nullptr, 0, 0);
    OpenDialog d;
    plainHeight = d.Height();
    RECT client;
    GetClientRect(d.hwnd, &client);
    plainClient = client.bottom;
    buttonTop = d.ClientRectOf(IDC_PROGRESS_CANCEL).top;
  }
  // Constructed without starting, so the cancel mode is already set when the job goes onto the
  // stack.
  CProgressJob job(false, u"Cancellable", nullptr, 0, 100, nullptr, 0, 0);
  job.SetCancelMode(2, true);
  job.Start();
  OpenDialog d;
  ASSERT_TRUE(d.Visible(IDC_PROGRESS_CANCEL));
  RECT button = d.ClientRectOf(IDC_PROGRESS_CANCEL);
  // The button moves down by the whole former client height. With a client height of 60 and an
  // original top of 4 it would land at 64.
  EXPECT_EQ(button.top, buttonTop + plainClient);
  EXPECT_EQ(d.Height(), plainHeight + (button.bottom - button.top) + 14);
  EXPECT_EQ(headless::State(d.Item(IDC_PROGRESS_CANCEL)).text, CString(u"Cancel"));
  EXPECT_TRUE(IsWindowEnabled(d.Item(IDC_PROGRESS_CANCEL)));
  EXPECT_FALSE(job.IsCancelRequested());
}

TEST_F(DialogTest, AWindowForAnAlreadyCancelledStackOpensCancelled) {
  CProgressJob job(false, u"Cancelled", nullptr, 0, 100, nullptr, 0, 0);
  job.SetCancelMode(1, true);
  job.Start();
  // The request is on the stack before the window is created, so the dialog has to find it while
  // opening rather than learn of it from a click.
  MyStack()->SetCancelRequested(true);
  OpenDialog d;
  EXPECT_TRUE(d.Visible(IDC_PROGRESS_CANCEL));
  EXPECT_FALSE(IsWindowEnabled(d.Item(IDC_PROGRESS_CANCEL)));
  EXPECT_EQ(Caption(d.hwnd), "Action will be cancelled...");
  EXPECT_FALSE(d.dialog.HidesItself());
  // Frozen: later values do not arrive.
  job.SetPos(50);
  d.Tick();
  EXPECT_EQ(SendMessage(d.Item(IDC_PROGRESS_UPPER), PBM_GETPOS, 0, 0), 0);
}

TEST_F(DialogTest, AWindowWhoseJobIsGoneIsEmptyAtTheOrigin) {
  // This test starts no job and the stack is empty between tests, so id 7 matches nothing.
  OpenDialog d(7);
  RECT r = WindowRect(d.hwnd);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  EXPECT_FALSE(d.dialog.HidesItself());
}

TEST_F(DialogTest, FromVersionFiveOneABusyJobUsesTheBarsOwnMarquee) {
  platform_test::SetPlatformVersion(5, 1);
  progress_test::ForgetPlatformFindings();
  CProgressJob job(true, u"Busy", nullptr, 0, 0, nullptr, 0, 0);
  OpenDialog d;
  HWND bar = d.Item(IDC_PROGRESS_UPPER);
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_TRUE(GetWindowLong(bar, GWL_STYLE) & PBS_MARQUEE);
  // The marquee is running: switching it on again reports success.
  EXPECT_TRUE(SendMessage(bar, PBM_SETMARQUEE, TRUE, 50));
}

// Which interior pixels are blue after a frame drawn at `offset`.
std::set<int> BlueAt(int offset, int width) {
  std::set<int> blue;
  // Two blocks of 15 pixels with a gap of 2, the right one ending 2 pixels before the offset. At
  // offset 0 both are still left of the interior; at offset 6 the right block covers -11 to 3, of
  // which 0 to 3 show.
  for (int x = 0; x < width; ++x)
    if ((x >= offset - 34 && x < offset - 19) || (x >= offset - 17 && x < offset - 2)) blue.insert(x);
  return blue;
}

TEST_F(DialogTest, BelowVersionFiveOneTwoBlocksRunThroughTheBarsPlace) {
  platform_test::SetPlatformVersion(5, 0);
  progress_test::ForgetPlatformFindings();
  CProgressJob job(true, u"Busy", nullptr, 0, 0, nullptr, 0, 0);
  OpenDialog d;
  ASSERT_FALSE(d.Visible(IDC_PROGRESS_UPPER));
  // The hidden bar keeps its rectangle, which says where the blocks are drawn; 2 pixels on each
  // side are left out as its edge.
  RECT interior = d.ClientRectOf(IDC_PROGRESS_UPPER);
  InflateRect(&interior, -2, -2);
  // At offset width + 34 the left block starts at the right edge, so both have run out of view.
  const int width = interior.right - interior.left, strip = width + 34;
  const int y = (interior.top + interior.bottom) / 2;
  int offset = 0;
  bool wrapped = false;
  HDC dc = GetDC(d.hwnd);
  // Enough frames to pass the end and start again. With a width of 200 the strip is 234: frame 39
  // is at 234, frame 40 at 240 wraps, and frames 41 and 42 check offsets 0 and 6.
  for (int frame = 0; frame < strip / 6 + 4; ++frame) {
    SCOPED_TRACE(frame);
    d.Tick();
    std::set<int> expected = BlueAt(offset, width), actual;
    for (int x = 0; x < width; ++x)
      if (GetPixel(dc, interior.left + x, y) == RGB(0, 0, 255)) actual.insert(x);
    ASSERT_EQ(actual, expected) << "offset " << offset;
    // Neither above nor below the interior.
    EXPECT_NE(GetPixel(dc, interior.left + 1, interior.top - 3), RGB(0, 0, 255));
    // The wrap comes only after a frame drawn beyond the strip; an offset equal to it still moves
    // on by 6.
    if (strip - offset < 0) wrapped = true;
    offset = strip - offset < 0 ? 0 : offset + 6;
  }
  ReleaseDC(d.hwnd, dc);
  EXPECT_TRUE(wrapped);
}

}  // namespace
