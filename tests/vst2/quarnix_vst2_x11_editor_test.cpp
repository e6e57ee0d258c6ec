// The Linux VST 2 module's editor on an X display (tools/with-x11-display.sh gives the
// test one): effEditOpen takes the host's window id, the host's idle calls serve the
// editor, a knob turned under xdotool's hand reaches the host as a begin, an automation
// and an end edit of its own instance, a choice from a drawn menu opened within an idle
// call reaches it the same way, while such a menu waits for the user the host's audio
// thread goes on processing blocks, two editors stay apart, the editor closes and opens
// again (after its connection was killed too), and on a 16-bit display it does not open.
#include "Vst2Scenario.h"
#include "tests/EditorCapture.h"
#include "tests/Pacing.h"
#include "tests/ThreadTime.h"
#include "tests/X11ModuleTest.h"
#include "tests/X11PopupSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <span>
#include <thread>

using namespace qxtest;

namespace
{
constexpr int kWidth = 580, kHeight = 750;
constexpr int kVolumeKnobX = 85, kVolumeKnobY = 573; // parameter 0

// The host's calls of one instance with the opcode and parameter.
int Calls(const AEffect* e, VstInt32 opcode, VstInt32 index)
{
  int n = 0;
  for (const HostCall& c : Host().calls)
    n += c.effect == e && c.opcode == opcode && c.index == index ? 1 : 0;
  return n;
}

// The host's answers when its audio thread runs: nothing is recorded, so that the time the
// plug-in asks for in each block takes no lock of the host's and allocates nothing.
VstIntPtr VSTCALLBACK QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
  return opcode == audioMasterVersion ? 2400 : 0;
}

constexpr int kAudioBlock = 128;
constexpr double kAudioRate = 48000.0;

// The host's audio thread: processReplacing on blocks of kAudioBlock frames of a test
// signal, paced at kAudioRate, with no lock of the host's around the calls, from the
// moment it is made until Stop. Each call's start, end and length (ThreadTime.h) go into
// room made beforehand.
class AudioThread
{
public:
  using Clock = std::chrono::steady_clock;
  struct Call
  {
    Clock::time_point start, end;
    double ms = 0.0;
  };

  explicit AudioThread(AEffect* effect)
    : effect_(effect), in_(2, kAudioBlock, 0.0f), out_(2, kAudioBlock, 0.0f), calls_(kRoom)
  {
    thread_ = std::thread([this] { Run(); });
  }
  ~AudioThread() { Stop(); }
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  void Stop()
  {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
  }
  // Every call made; once stopped.
  std::span<const Call> Calls() const { return {calls_.data(), made_}; }
  bool OutOfRoom() const { return made_ == calls_.size(); }

private:
  // A minute of blocks: far more than a test keeps it running.
  static constexpr size_t kRoom = size_t(60 * kAudioRate / kAudioBlock);

  void Run()
  {
    Pacer pacer(std::chrono::microseconds(int64_t(kAudioBlock * 1e6 / kAudioRate)));
    for (int frame = 0; !stop_ && made_ < calls_.size(); frame += kAudioBlock)
    {
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kAudioBlock; ++i)
          in_.data[size_t(c)][size_t(i)] = float(ScenarioSignal(frame + i, c));
      const ThreadStamp start = ThreadStamp::Now();
      effect_->processReplacing(effect_, in_.get(), out_.get(), kAudioBlock);
      const ThreadStamp end = ThreadStamp::Now();
      calls_[made_++] = {start.wall, end.wall, JudgedMs(start, end)};
      pacer.Wait();
    }
  }

  AEffect* effect_;
  Buffers<float> in_, out_;
  std::vector<Call> calls_;
  size_t made_ = 0; // read once the thread has been joined
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Vst2X11Editor : public X11ModuleTest
{
protected:
  void SetUp() override
  {
    X11ModuleTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    pluginMain_ = Entry<PluginMainProc>(module_, "VSTPluginMain");
    ASSERT_NE(pluginMain_, nullptr);
    Host() = RecordingHost{};
  }
  void TearDown() override
  {
    for (AEffect* e : effects_)
      Dispatch(e, effClose);
    X11ModuleTest::TearDown();
  }

  AEffect* NewEffect(audioMasterCallback host = &HostCallback)
  {
    AEffect* e = OpenScenarioInstance(pluginMain_, host);
    if (e)
      effects_.push_back(e);
    return e;
  }

  // Opens the editor in the window and embeds it; returns the editor's window (0: none).
  xcb_window_t Open(AEffect* e, xcb_window_t parent)
  {
    if (Dispatch(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent))) != 1)
      return 0;
    const std::vector<xcb_window_t> children = display_.Children(parent);
    if (children.size() != 1)
      return 0;
    display_.Embed(children[0], parent);
    Idle();
    return children[0];
  }

  // The host's idle calls, to every open editor, until each has handled what the server
  // sent it (the last edit of a turned knob, or of the parameter given, ends its run of
  // edits).
  void Idle(AEffect* until = nullptr, VstInt32 param = 0)
  {
    IdleUntil([&] { return !until || Calls(until, audioMasterEndEdit, param) > 0; });
  }

  // The host's idle calls, a round at a time, until done () says so after a round (at
  // most a generous while, against a hang).
  template <class Done>
  void IdleUntil(Done done)
  {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit)
    {
      for (AEffect* e : effects_)
      {
        ++idleCalls_;
        Dispatch(e, effEditIdle);
        ++idleCalls_;
      }
      display_.Sync();
      if (done())
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  PluginMainProc pluginMain_ = nullptr;
  std::vector<AEffect*> effects_;
  // Odd while the host is inside an idle call: another thread sees which call it is in.
  std::atomic<int> idleCalls_{0};
};

TEST_F(Vst2X11Editor, OpensTurnsAKnobAndReopens)
{
  AEffect* e = NewEffect();
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->flags & effFlagsHasEditor, 0);
  const xcb_window_t parent = HostWindow(0, 0);
  for (int round = 0; round < 2; ++round)
  {
    const xcb_window_t editor = Open(e, parent);
    ASSERT_NE(editor, 0u) << round;
    // The first idle call paints it all.
    EXPECT_GT(DistinctColours(display_.Capture(editor, kWidth, kHeight)), 16u) << round;
    Host().calls.clear();
    ASSERT_TRUE(DragOnScreen(kVolumeKnobX, kVolumeKnobY, 40));
    Idle(e);
    EXPECT_EQ(Calls(e, audioMasterBeginEdit, 0), 1) << round;
    EXPECT_GT(Calls(e, audioMasterAutomate, 0), 0) << round;
    EXPECT_EQ(Calls(e, audioMasterEndEdit, 0), 1) << round;
    EXPECT_TRUE(display_.PointerFree());
    EXPECT_EQ(Dispatch(e, effEditClose), 1);
    display_.Sync();
    EXPECT_TRUE(display_.Children(parent).empty()) << round;
    EXPECT_EQ(Dispatch(e, effEditIdle), 0) << "nothing to serve once closed";
  }
}

// The filter type menu opens within one of the host's idle calls, which returns with the
// menu open: the host's plain loop goes on calling while the menu waits for the user, and
// the type chosen later with the keys reaches the host as an edit of its own.
TEST_F(Vst2X11Editor, AMenuChoiceReachesTheHost)
{
  AEffect* e = NewEffect();
  ASSERT_NE(e, nullptr);
  ASSERT_NE(Open(e, HostWindow(0, 0)), 0u);
  Host().calls.clear();
  constexpr int kLaterCalls = 20;
  int shownInIdleCall = 0, chosenInIdleCall = 0;
  PopupHand hand([&](PopupWatcher&, const PopupPlace&) {
    shownInIdleCall = idleCalls_;
    // The host's loop gets the control back: its calls go on while the menu is open (a
    // bounded wait on the host's progress).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (idleCalls_ < shownInIdleCall + 2 * kLaterCalls && std::chrono::steady_clock::now() < limit)
      std::this_thread::yield();
    chosenInIdleCall = idleCalls_;
    Hand("key Down Down Down Return");
  });
  ASSERT_TRUE(ClickOnScreen(75, 201));
  constexpr VstInt32 kFilter1Type = 9;
  Idle(e, kFilter1Type);
  ASSERT_TRUE(hand.Shown());
  EXPECT_GE(chosenInIdleCall - shownInIdleCall, 2 * kLaterCalls)
      << "the host's idle calls went on while the menu waited for the user";
  EXPECT_EQ(Calls(e, audioMasterBeginEdit, kFilter1Type), 1);
  EXPECT_EQ(Calls(e, audioMasterAutomate, kFilter1Type), 1);
  EXPECT_EQ(Calls(e, audioMasterEndEdit, kFilter1Type), 1);
  EXPECT_NEAR(e->getParameter(e, kFilter1Type), 2.0 / 11.0, 1e-6) << "the third of twelve types";
  EXPECT_TRUE(display_.PointerFree());
  EXPECT_EQ(Dispatch(e, effEditClose), 1);
}

// SAVE starts a chooser that never answers (a zenity that sleeps): the host's idle calls
// go on returning while it runs, and closing the editor ends it.
TEST_F(Vst2X11Editor, ClosingTheEditorEndsAChooserThatNeverAnswers)
{
  FakeChooser chooser("echo $$ > \"$DIR/pid\"\nexec sleep 600");
  ASSERT_TRUE(chooser.Ok());
  AEffect* e = NewEffect();
  ASSERT_NE(e, nullptr);
  ASSERT_NE(Open(e, HostWindow(0, 0)), 0u);
  ASSERT_TRUE(ClickOnScreen(115, 474)); // SAVE
  pid_t pid = 0;
  const int before = idleCalls_;
  IdleUntil([&] { return (pid = pid_t(chooser.Number("pid"))) > 0 && idleCalls_ > before + 40; });
  ASSERT_GT(pid, 0) << "the chooser started";
  EXPECT_EQ(kill(pid, 0), 0) << "the chooser runs on while the host's idle calls come and go";
  EXPECT_EQ(Dispatch(e, effEditClose), 1);
  errno = 0;
  EXPECT_EQ(kill(pid, 0), -1) << "closing the editor ended the chooser (and collected it)";
  EXPECT_EQ(errno, ESRCH);
}

// A drawn menu waits for the user for 3 s while the host's idle calls go on, then escape
// closes it. The host's audio thread runs all the while: no block waits for the editor (none
// lasts longer than 5 ms, while the menu is open or at any other time) and blocks keep
// coming at their pace while the menu is open.
TEST_F(Vst2X11Editor, AnOpenMenuNeverHoldsUpTheAudio)
{
  using Clock = AudioThread::Clock;
  constexpr double kLongestCallMs = 5.0;
  constexpr auto kMenuOpen = std::chrono::seconds(3);
  AEffect* e = NewEffect(&QuietHost);
  ASSERT_NE(e, nullptr);
  Dispatch(e, effMainsChanged, 0, 0);
  Dispatch(e, effSetBlockSize, 0, kAudioBlock);
  Dispatch(e, effMainsChanged, 0, 1);
  AudioThread audio(e);
  ASSERT_NE(Open(e, HostWindow(0, 0)), 0u);

  Clock::time_point opened, closed;
  int shownInIdleCall = 0, closedInIdleCall = 0;
  PopupHand hand([&](PopupWatcher&, const PopupPlace&) {
    shownInIdleCall = idleCalls_;
    opened = Clock::now();
    // The user reads the menu.
    std::this_thread::sleep_for(kMenuOpen);
    closedInIdleCall = idleCalls_;
    closed = Clock::now();
    Hand("key Escape");
  });
  ASSERT_TRUE(ClickOnScreen(75, 201)); // filter 1's type
  IdleUntil([&] { return hand.Finished(); });
  ASSERT_TRUE(hand.Shown()) << "the filter type menu did not open";
  Idle();
  EXPECT_TRUE(display_.PointerFree()) << "the menu did not close on escape";
  EXPECT_EQ(Dispatch(e, effEditClose), 1);
  audio.Stop();
  ASSERT_GT(closedInIdleCall, shownInIdleCall + 2)
      << "the host's idle calls did not go on while the menu waited for the user";
  ASSERT_FALSE(audio.OutOfRoom());

  double worst = 0.0, worstInMenu = 0.0;
  int inMenu = 0;
  for (const AudioThread::Call& call : audio.Calls())
  {
    worst = std::max(worst, call.ms);
    if (call.start < closed && call.end > opened)
      worstInMenu = std::max(worstInMenu, call.ms);
    inMenu += call.start >= opened && call.start < closed ? 1 : 0;
  }
  const double openSeconds = std::chrono::duration<double>(closed - opened).count();
  const int due = int(openSeconds * kAudioRate / kAudioBlock);
  std::printf("longest processReplacing call: %.2f ms while the menu was open, %.2f ms over the whole run (%zu "
              "calls); calls begun in the %.2f s the menu was open: %d (%d due)\n",
              worstInMenu, worst, audio.Calls().size(), openSeconds, inMenu, due);
  EXPECT_LE(worstInMenu, kLongestCallMs)
      << std::fixed << std::setprecision(2) << "a processReplacing call lasted " << worstInMenu
      << " ms while a menu of the editor waited for the user in the host's idle call: the audio thread waited "
      << "for the editor";
  EXPECT_GE(inMenu, due / 2) << std::fixed << std::setprecision(2) << "blocks processed in the " << openSeconds
                             << " s the menu was open: " << inMenu << " where " << due << " were due: the audio "
                             << "stopped while the menu waited for the user";
  EXPECT_LE(worst, kLongestCallMs) << std::fixed << std::setprecision(2) << "a processReplacing call lasted "
                                   << worst << " ms while the editor opened, was served by the host's idle "
                                   << "calls, showed a menu and closed";
}

TEST_F(Vst2X11Editor, TwoEditorsAtOnce)
{
  AEffect* a = NewEffect();
  AEffect* b = NewEffect();
  ASSERT_TRUE(a && b);
  ASSERT_NE(Open(a, HostWindow(0, 0)), 0u);
  ASSERT_NE(Open(b, HostWindow(640, 0)), 0u);
  Host().calls.clear();
  ASSERT_TRUE(DragOnScreen(640 + kVolumeKnobX, kVolumeKnobY, 40));
  Idle(b);
  EXPECT_EQ(Calls(b, audioMasterEndEdit, 0), 1);
  EXPECT_EQ(Calls(a, audioMasterBeginEdit, 0), 0);
  Host().calls.clear();
  ASSERT_TRUE(DragOnScreen(kVolumeKnobX, kVolumeKnobY, 40));
  Idle(a);
  EXPECT_EQ(Calls(a, audioMasterEndEdit, 0), 1);
  EXPECT_EQ(Calls(b, audioMasterBeginEdit, 0), 0);
  EXPECT_EQ(Dispatch(a, effEditClose), 1);
  EXPECT_EQ(Dispatch(b, effEditClose), 1);
}
// The editor's own connection is killed while the host lives (as xkill does): the editor
// counts as closed from the next idle call on, and closed and opened again by the host
// it works on a new connection.
TEST_F(Vst2X11Editor, AKilledConnectionClosesTheEditorAndItOpensAgain)
{
  AEffect* e = NewEffect();
  ASSERT_NE(e, nullptr);
  const xcb_window_t parent = HostWindow(0, 0);
  const xcb_window_t editor = Open(e, parent);
  ASSERT_NE(editor, 0u);
  display_.KillClientOf(editor);
  int served = 0;
  for (int round = 0; round < 100 && Dispatch(e, effEditIdle) == 1; ++round)
    ++served;
  EXPECT_LE(served, 2) << "the idle call that met the dead connection was the last to serve it";
  EXPECT_EQ(Dispatch(e, effEditClose), 1);
  ASSERT_NE(Open(e, parent), 0u);
  Host().calls.clear();
  ASSERT_TRUE(DragOnScreen(kVolumeKnobX, kVolumeKnobY, 40));
  Idle(e);
  EXPECT_EQ(Calls(e, audioMasterEndEdit, 0), 1) << "the new connection serves the editor";
  EXPECT_EQ(Dispatch(e, effEditClose), 1);
}

// On a display with no 24-bit TrueColor visual (a 16-bit one; the test runs there under
// its own registration) the editor does not open, and says why on stderr.
using Vst2X11EditorOnAShallowDisplay = Vst2X11Editor;
TEST_F(Vst2X11EditorOnAShallowDisplay, TheEditorDoesNotOpenAndSaysWhy)
{
  AEffect* e = NewEffect();
  ASSERT_NE(e, nullptr);
  const xcb_window_t parent = HostWindow(0, 0);
  ::testing::internal::CaptureStderr();
  const VstIntPtr opened = Dispatch(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent)));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(opened, 0);
  EXPECT_NE(said.find("Quarnix: the display has no 24-bit TrueColor visual; the editor cannot open\n"),
            std::string::npos)
      << said;
  display_.Sync();
  EXPECT_TRUE(display_.Children(parent).empty());
  EXPECT_EQ(Dispatch(e, effEditIdle), 0);
}
} // namespace
