// The X11 side of the editor: a child window embedded (XEmbed) in the host's window, on a
// display connection of the editor's own, served by the host's event loop through
// IHostServedWindow. It copies the back buffer to the window (through a shared-memory
// segment where the server offers MIT-SHM), routes the pointer and the keys to the
// graphics object and its controls, shows the controls' tooltips in a window of its own,
// and answers the platform queries.
//
// Built on xcb rather than Xlib: a plug-in lives in a host's process, and Xlib's error and
// I/O-error handlers are process-wide (an error on the editor's connection, such as a
// window the host destroyed first, would reach the host's handler or end the process),
// while xcb hands every error back on the connection it belongs to and keeps no global
// state, so no thread set-up (XInitThreads) is ever asked of the host.
// X types are kept as plain integers so that this header pulls in no X headers.
#pragma once

#include "graphics/x11/HostServedWindow.h"
#include "graphics/IGraphics.h"
#include "graphics/drawn/PopupDrawing.h"
#include "graphics/TooltipTurn.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PIX_MemBitmap;

struct xcb_key_press_event_t;
class DrawnTextEntry;
class PosixCommandRunner;

// The plug-in module's embedded images: the module registers them when it loads, and
// every editor decodes its images from them by id.
struct EmbeddedImage
{
  int32_t id;
  const unsigned char* data;
  int32_t size;
};
void SetEmbeddedImages(const EmbeddedImage* images, int32_t count);

class IGraphicsX11 : public IGraphics, public IHostServedWindow
{
public:
  IGraphicsX11(IEffectBase* plug, int32_t width, int32_t height, int32_t fps);
  ~IGraphicsX11() override;

  // ---- IGraphics
  bool DrawScreen(const IRectangle& rect) override;
  bool MeasureText(ITextStyle* style, const char* text, IRectangle* rect) override;
  void CancelTextEntry() override;
  void Resize(int32_t width, int32_t height) override;
  bool WindowIsOpen() override { return window_ != 0; }
  const char* GetDrawingApiName() override { return "X11 (xcb)"; }
  // Menus and message boxes are the editor's own drawn ones, in windows of their own; the
  // text entry is drawn over its control; file dialogs and web links go to the desktop.
  // The popups open and return at once, and answer from the host's loop (see
  // IGraphicsX11Popups.cpp). There is no colour dialog: AskForColour answers cancelled.
  void ShowMessageBox(const char* text, const char* caption, int type, BoxAnswer answer) override;
  void PopupMenu(IMenu* menu, const IRectangle& rect, MenuAnswer answer) override;
  void CreateTextEntry(IControl* control, const ITextStyle& style, const IRectangle& rect, const char* text,
                       ParamRecord* param) override;
  void GetHostPath(GrowString& path) override;
  void GetPluginPath(GrowString& path) override;
  void GetDesktopPath(GrowString& path) override;
  void GetAppDataPath(GrowString& path, bool common) override;
  void GetUserAppDataPath(GrowString& path) override;
  void AskForFile(const char* file, int32_t action, const char* directory, const char* extensions,
                  FileAnswer answer) override;
  bool AskForColour(IArgbColor& colour, const char* title) override;
  bool OpenURL(const char* address, const char* title, const char* confirmText, const char* errorText) override;
  // parent is the host's X11 window id; returns the editor's window id (as a pointer) or
  // null when no window could be made.
  void* OpenWindow(void* parent) override;
  void CloseWindow() override;
  void* GetWindow() override;
  void GetTextFromClipboard(TextAnswer answer) override;
  void HideMouseCursor() override;
  void ShowMouseCursor() override;
  void ReservedHook3() override {}
  PIX_IBitmap* LoadPlatformBitmap(int32_t resourceId, const char* name) override;
  void CreateDrawBitmaps() override;
  void UpdateParamControls(int32_t paramIndex, double value, bool isNormalized) override;
  void SetDrawScale(int32_t percent) override;
  // The X resources' Xft.dpi as a percentage of 96 (0 without one): through the window's
  // connection, or before the window opens through a connection of its own to $DISPLAY,
  // closed again at once (only to a display on this machine; see DisplayIsLocal).
  int32_t ScreenScalePercent() override;

  // ---- IHostServedWindow
  int32_t EventDescriptor() override;
  void ServeEvents() override;
  void ServeTimer() override;
  uint32_t TimerPeriodMs() override;
  // The descriptor of the file chooser waiting for its answer (ServeEvents steps the
  // chooser), -1 when none waits.
  int32_t WatchDescriptor() override;
  bool Broken() override;

  // Whether the pixels go to the server through a shared-memory segment.
  bool UsesSharedMemory() const { return shmSegment_ != 0; }
  // The tooltip's window (0 until a tip first shows), whether a tip shows and its text.
  uint32_t TooltipWindow() const { return tipWindow_; }
  bool TooltipShown() const { return tooltipTurn_.Shown() && tipMapped_; }
  const char* TooltipText() const;
  // Whether a text entry is open over a control.
  bool TextEntryOpen() const { return entry_ != nullptr; }
  // Whether a menu, a message box or a file chooser waits for the user.
  bool PopupOpen() const { return popup_ != nullptr; }


  // The key of a drawn popup that a key symbol names (DrawnMenu's, DrawnMessageBox's or
  // DrawnTextEntry's Key as an int), or -1; shift and control as the event's state has
  // them.
  static int32_t MenuKey(uint32_t keysym);
  static int32_t BoxKey(uint32_t keysym, bool shift);
  static int32_t EntryKey(uint32_t keysym, bool control);
  // The UTF-8 text a key symbol types, empty for one that types nothing.
  static std::string TypedText(uint32_t keysym);

  // The Xft.dpi of a resource database as the root window's RESOURCE_MANAGER holds it
  // (lines of "name:\tvalue"), as a percentage of 96 dots an inch, rounded; the last
  // entry counts, as a later one replaces an earlier one in the database. 0 where there is
  // none, or its value is no number of dots from 1 to 960.
  static int32_t XftDpiPercent(const char* resources, size_t length);
  // Whether the display name (as $DISPLAY) names a display reached without the network
  // (a local socket, or this machine's loopback as ssh forwards it): connecting to one
  // answers at once, while one on another machine can keep a connect waiting for the
  // network's time-out.
  static bool DisplayIsLocal(const char* name);

  // ---- Pure helpers of the event handling

  // The control key code of a key symbol, or -1 for a key that controls never get.
  static int32_t KeyCode(uint32_t keysym);
  // Wheel steps of a button (4 up: +1, 5 down: -1; 6 and 7 sideways: none); 0 for others.
  static int32_t WheelSteps(uint32_t button);
  // Whether a press at time (ms, server time) and (x, y) completes a double click after
  // the earlier press of the same button at earlierTime and (earlierX, earlierY).
  static bool IsDoubleClick(uint32_t time, int32_t x, int32_t y, uint32_t earlierTime, int32_t earlierX,
                            int32_t earlierY);
  // The rows of width pixels that one image request of at most maxRequestBytes carries;
  // at least 1.
  static int32_t RowsPerRequest(int32_t width, uint32_t maxRequestBytes);
  // Where a tip of w x h goes for the pointer at (x, y) on a screen of screenW x screenH
  // (all device pixels): below the pointer (as far as the pointer's image reaches at the
  // scale), kept on the screen, and above the pointer where there is no room below.
  static IRectangle PlaceTooltip(int32_t x, int32_t y, int32_t w, int32_t h, int32_t screenW, int32_t screenH,
                                 const DrawScale& scale = DrawScale());

protected:
  // Milliseconds on a steady clock: the pointer's rest is timed with it.
  virtual int64_t NowMs();

private:
  struct Connection;

  // Makes the window in the parent with everything it needs; false when the server
  // cannot show the back buffer or the parent is not there.
  bool CreateWindow(uint32_t parent);
  void SetUpSharedMemory();
  void ReleaseSharedMemory();
  void DestroyConnection();
  // Copies rect of the back buffer to the window.
  // rect in device pixels.
  void PutArea(const IRectangle& rect);
  // Sizes the open window and its shared pixels to the device size.
  void FitWindow();
  // Copies rect of a bitmap to a window in image requests.
  void PutRequests(uint32_t window, PIX_IBitmap* bitmap, const IRectangle& rect);
  void HandleEvent(const void* event);
  // The pointer handlers take layout pixels: an event's window position goes through these.
  int32_t LayoutX(int32_t deviceX) const { return GetScale().ToLayout(deviceX); }
  int32_t LayoutY(int32_t deviceY) const { return GetScale().ToLayout(deviceY); }
  void OnButtonPress(uint32_t button, int32_t x, int32_t y, uint32_t state, uint32_t time);
  void OnButtonRelease(uint32_t button, int32_t x, int32_t y, uint32_t state);
  void OnMotion(int32_t x, int32_t y, uint32_t state, int32_t rootX, int32_t rootY);
  // The pointer left the window (not for a grab).
  void OnLeave();

  // ---- Tooltips: the pointer's rest is seen by the redraw timer after the last move.

  // The tip belongs to the control under the pointer (index -1: none). Another control
  // there hides the tip shown and begins a new turn.
  void FollowTooltipTo(int32_t index);
  // The pointer moved to (x, y) in the window, (rootX, rootY) on the screen.
  void TooltipSeesMove(int32_t x, int32_t y, int32_t rootX, int32_t rootY);
  // One tick: a tip shows once the pointer has rested long enough on its control, and
  // hides once it has shown long enough.
  void TooltipTick();
  void ShowTooltip();
  // Hides the tip and stops waiting for a rest: the next one begins with a move.
  void HideTooltip();
  // While a menu or dialog runs, no tip shows; the control under the pointer has had its
  // turn.
  void BeginModal() override;
  void EndModal() override;
  // The tip's window drawn in the editor's look: the tip's text in the editor's label
  // font on a dark box, sized to the text as MeasureText has it; w x h in device pixels.
  void DrawTooltip(const char* text, int32_t& w, int32_t& h);
  void DestroyTooltipWindow();
  // Maps or unmaps the tip's window, done on the server when it returns.
  void MapTooltip(bool shown);
  // Whether a control took the key; its position is the pointer's, as the event gives it.
  bool OnKeyPress(uint32_t keycode, int32_t x, int32_t y);
  // Sends a key event on to the host's window.
  void PassKeyOn(const xcb_key_press_event_t& key);
  void OnClientMessage(const void* event);
  void ReleaseMouse() override;
  void GrabPointer();
  void RequestFocus();
  void SetXEmbedInfo(bool mapped);
  // The window is gone from the server (destroyed with the host's window, say).
  void WindowGone();
  // A failed connection takes the window with it; true when it failed.
  bool NoticeBreak();
  void Flush();
  // Copies cols x rows pixels (rows span apart) to (x, y) of the target window, in as many
  // image requests as they need.
  void PutPixels(uint32_t target, const uint32_t* pixels, int32_t span, int32_t cols, int32_t rows, int32_t x,
                 int32_t y);
  // Handles an event about the editor's window itself (exposure, mapping, destruction,
  // XEmbed messages, the keyboard map); false for the user's input and other windows'.
  bool HandleWindowEvent(const void* event);
  void DrawExposed();
  // Handles the waiting events (the open popup's first), then paints what was exposed.
  void DrainEvents();
  // Paints the controls that changed, after the plug-in brought its displays up to date.
  void RedrawTick();

  // ---- Popups (IGraphicsX11Popups.cpp)
  // The popup waiting for the user: its share of the editor's events, whether it has its
  // answer, a step for a chooser waiting on another program, and its end, which closes its
  // windows and then answers (with nothing chosen when it has no answer).
  struct OpenPopup
  {
    std::function<bool(const void*)> take;
    std::function<bool()> done;
    std::function<void()> step;
    std::function<int()> descriptor;
    std::function<void()> end;
  };
  // The editor's pointer over its window: the watch while it waits for a chooser (it takes
  // no clicks then), else as it was.
  void ShowBusy(bool busy);
  // Answers a popup that closes as it opens (nothing to show, no window to show it over,
  // or another popup open), as one opened and closed would: the tooltip's turn is spent.
  template <class Answer, class... Values>
  void AnswerAtOnce(const Answer& answer, Values... values)
  {
    ModalScope modal(*this);
    if (answer)
      answer(values...);
  }
  // Makes popup the editor's one popup; false (and nothing opened) while another is open.
  bool BeginPopup(OpenPopup popup);
  // Gives an event to the open popup first; what it leaves, the editor's own window gets as
  // a window event (the user's input to the editor is dropped meanwhile).
  void PopupTakes(const void* event);
  // Ends the open popup once it has its answer (or always), closing it and answering.
  void EndPopupIfDone();
  void EndPopup();
  // The clipboard's share of the editor's events while its text is asked for: the owner's
  // answer, and the user's input, held back until then; true when it took the event.
  bool ClipboardTakes(const void* event);
  // Answers the read asked for with the text converted (none when converted is false, or
  // the owner's time ran out) and hands the held input back to the editor.
  void AnswerClipboard(bool converted);
  // The owner has had its time: the read answers with no text.
  void ExpireClipboard();
  // The message box that DesktopDialogs shows (a chooser's failure, a link's error): it
  // opens and the result is not waited for.
  int32_t ShowBoxWithoutWaiting(const char* text, const char* caption, int32_t type);
  // A popup's override-redirect window at frame (the screen's coordinates), shown, of the
  // window type named (an EWMH _NET_WM_WINDOW_TYPE_ atom).
  uint32_t MakePopupWindow(const IRectangle& frame, const char* windowType);
  void ShowBitmap(uint32_t target, PIX_IBitmap* bitmap);
  // Grabs the pointer and the keyboard for the popup window; false when either is held
  // by another client.
  bool GrabForPopup(uint32_t target);
  void UngrabPopup();
  IRectangle EditorOnScreen();
  IRectangle ScreenRect() const;
  // The text entry's share of the editor's events; true when it took the event.
  bool EntryTakes(const void* event);
  void RenderEntry();
  // Closes the entry, handing its text on when it was committed.
  void FinishEntry();
  // Ends an entry without a word to its control (the window closes).
  void DropEntry();

  Connection* connection_ = nullptr;
  uint32_t window_ = 0;
  uint32_t parent_ = 0;
  uint32_t shmSegment_ = 0;
  // The pixels as the window shows them; the shared segment when there is one.
  uint32_t* shmPixels_ = nullptr;
  // Event-handling state.
  uint32_t lastPressTime_ = 0;
  int32_t lastPressX_ = -1000;
  int32_t lastPressY_ = -1000;
  bool lastPressWasDouble_ = false;
  bool embedded_ = false;
  bool mapped_ = false;
  int32_t ticksUnembedded_ = 0;
  IRectangle exposed_;
  bool haveExposed_ = false;
  // Tooltips.
  TooltipTurn tooltipTurn_;
  // Menus and dialogs open (the one popup, and those answered as they open).
  int32_t modalDepth_ = 0;
  // A move began a wait for the pointer's rest, restMs long from lastMoveMs_.
  bool restAwaited_ = false;
  uint32_t restMs_ = kTooltipRestMs;
  int64_t lastMoveMs_ = 0;
  int64_t tipShownMs_ = 0;
  // The tip of this turn showed its time out and hid: a move inside the control brings it
  // back after the initial delay alone, as the Windows tooltip's own timer does.
  bool tipTimedOut_ = false;
  int32_t restX_ = 0, restY_ = 0, restRootX_ = 0, restRootY_ = 0;
  uint32_t tipWindow_ = 0;
  bool tipMapped_ = false;
  std::unique_ptr<PIX_MemBitmap> tipBitmap_;

  // The popups' text and the open text entry with its window, control and parameter.
  GraphicsPopupText popupText_{*this};
  DrawnTextEntry* entry_ = nullptr;
  uint32_t entryWindow_ = 0;
  IControl* entryControl_ = nullptr;
  ParamRecord* entryParam_ = nullptr;
  // The user's input held back while the clipboard's owner was asked, handed back once it
  // answered, and handled before any newer event (xcb's events, each allocated with
  // malloc).
  std::vector<void*> held_;
  std::vector<void*> deferred_;
  // The clipboard's read under way: its answer (empty when none is) and when the owner's
  // time runs out (ms).
  TextAnswer clipboardAnswer_;
  uint64_t clipboardDeadline_ = 0;
  // Runs the desktop's programs; kept, so that the links' openers are reaped as they end.
  std::unique_ptr<PosixCommandRunner> runner_;
  // The one popup open (menu, message box or chooser), null when none.
  std::unique_ptr<OpenPopup> popup_;
};
