// The Windows side of the editor: the editor's child window in the host's window, the
// redraw timer, routing of window messages to the graphics object and its controls, the
// copy of the back buffer to the screen, the tooltip window and the platform queries.
// Window handles are kept as void* so that this header does not pull in <windows.h>
// (whose DrawText macro would rename IGraphics::DrawText in every includer).
#pragma once

#include "graphics/IGraphics.h"
#include "graphics/TooltipTurn.h"

#include <cstddef>
#include <cstdint>

// The plug-in module's instance handle: the module records it when it is loaded, and
// every graphics object created afterwards owns its window class and loads its images
// through it.
void SetGraphicsModuleHandle(void* module);
void* GraphicsModuleHandle();

class IGraphicsWin : public IGraphics
{
public:
  IGraphicsWin(IEffectBase* plug, int32_t width, int32_t height, int32_t fps);
  ~IGraphicsWin() override;

  bool DrawScreen(const IRectangle& rect) override;
  bool MeasureText(ITextStyle* style, const char* text, IRectangle* rect) override;
  void CancelTextEntry() override;
  void Resize(int32_t width, int32_t height) override;
  bool WindowIsOpen() override { return window_ != nullptr; }
  const char* GetDrawingApiName() override { return "Windows GDI"; }
  // The popups run Windows' own modal loops, which serve every window of the host's thread
  // meanwhile; each answers before the call returns.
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
  // The window is made aware of each monitor's DPI where the system has that awareness
  // (the host's thread keeps its own): it is the device size in its own pixels, and the
  // plug-in hears of a change of its monitor's DPI (IEffectBase::OnScreenScaleChanged).
  void* OpenWindow(void* parent) override;
  void CloseWindow() override;
  void* GetWindow() override { return window_; }
  void GetTextFromClipboard(TextAnswer answer) override;
  void HideMouseCursor() override;
  void ShowMouseCursor() override;
  void ReservedHook3() override {}
  PIX_IBitmap* LoadPlatformBitmap(int32_t resourceId, const char* name) override;
  void CreateDrawBitmaps() override;
  void UpdateParamControls(int32_t paramIndex, double value, bool isNormalized) override;
  // Also sizes an open window to the new device size (where it is, under what it was
  // under) and repaints it; an open text entry is cancelled and the tooltip hidden, as
  // they were placed for the old scale.
  void SetDrawScale(int32_t percent) override;
  // The DPI the system gives the editor's window as a percentage of 96: its monitor's for
  // the per-monitor aware window, 100 where the host's window is not aware and the system
  // scales the editor itself. Before the window opens, the DPI of the host's window it
  // opened in last, else the primary monitor's.
  int32_t ScreenScalePercent() override;

  // Handles one message of the editor window; the window procedure calls it for every
  // message after creation.
  intptr_t HandleMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

  // Handles one message of the open text-entry box before the box's own procedure.
  intptr_t HandleEntryMessage(void* entry, uint32_t message, uintptr_t wParam, intptr_t lParam);

  // Where an open text entry stands. The entry box is a child window with its own focus,
  // so what the user does to it is recorded here and acted on at the next timer tick.
  enum class TextEntryState : int32_t
  {
    Idle,            // nothing pending
    Editing,         // the box has the keyboard focus
    RepaintedAround, // the editor was repainted around the box; idle again next tick
    CancelPending,   // close without taking the text
    CommitPending,   // close and hand the text to the control
  };

  void* GetEntryWindow() const { return entryWindow_; }
  TextEntryState EntryState() const { return entryState_; }
  void* GetTooltipWindow() const { return tooltipWindow_; }
  bool TooltipShown() const { return tooltipTurn_.Shown(); }
  int32_t TooltipIndex() const { return tooltipTurn_.Index(); }
  // Whether a press holds the pointer: its button is not released yet.
  bool PressHeld() const { return pressButton_ != 0; }

  // ---- Pure helpers of the message handling

  // The control key code of a virtual key, or -1 for a key that controls never get.
  static int32_t KeyCode(int32_t virtualKey);
  // The modal popups behind the answering ones: the chosen menu (or null), the message
  // box's result, and the file dialog leaving the chosen path (or nothing) in file and
  // its folder in directory.
  IMenu* TrackMenu(IMenu* menu, const IRectangle& rect);
  int RunMessageBox(const char* text, const char* caption, int type);
  void RunFileDialog(GrowString& file, int32_t action, GrowString& directory, const char* extensions);
  // Whole wheel notches in a wheel message's key word, truncated towards zero.
  static int32_t WheelSteps(uintptr_t wParam);
  // The folder part of a module file name of length characters (up to and including the
  // last backslash); empty when there is no such folder or the name was cut off.
  static void FolderOf(const char* name, size_t length, size_t capacity, GrowString& folder);
  // The native popup menu of a menu tree, commands numbered block by block: each menu
  // takes the next block of as many numbers as it has entries, submenus depth-first.
  static void* BuildPopupMenu(const IMenu* menu);
  // The menu of the tree whose block holds number, with the entry's index in it.
  static IMenu* FindChosenMenu(IMenu* top, int32_t number, int32_t* index);
  // "*.a;*.b" from the blank-separated extensions "a b", and the first one as the
  // default extension.
  static void FileFilter(const char* extensions, GrowString& patterns, GrowString& defaultExtension);
  // Editor windows open in the process.
  static int32_t WindowCount();

protected:
  // Asks the system for the pointer's events over the window (the TRACKMOUSEEVENT flags:
  // leave, hover, cancel); a request replaces the one before it.
  virtual void TrackPointer(uint32_t flags);

private:
  friend struct IGraphicsWinAccess;

  void SetUpTooltips();
  // The tooltip window is gone (with the editor window or before it).
  void ForgetTooltip();
  void SetTooltipText(const char* text);
  // The tip belongs to the control under the pointer (index -1: none). Another control
  // there hides the tip shown and begins a new turn: its tip shows once the pointer rests.
  void FollowTooltipTo(int32_t index);
  // Whether the turn's tip waits for the pointer to rest.
  bool TooltipAwaitsRest() const;
  void HideTooltip();
  // The hover: the pointer rests at the window's pixel (x, y).
  void ShowTooltip(int32_t x, int32_t y);
  // While a menu or dialog runs, the tooltip is hidden, switched off and no hover is
  // awaited: a hover arriving in the modal loop would otherwise show it over the menu.
  void SuspendTooltip();
  void BeginModal() override;
  void EndModal() override;
  // Invalidates the whole editor (but an open text entry's box). A closed menu, dialog or
  // tooltip may have covered any of it: in an embedding host the system's idea of where
  // the editor is on the screen can be off from where it shows, so the exposed area the
  // system computes cannot be trusted.
  void RepaintAll();
  // Validates the open text entry's control again after an invalidation, so that the
  // entry box is not painted over; false when no entry is open.
  bool SpareEntryBox();
  // Forgets a window that is being destroyed, whoever destroys it.
  void WindowDestroyed();
  void OnTimer();
  // Presses take the pointer's capture until their button is released; every other way a
  // press can end gives it back too (a capture kept after the release is a pointer grab
  // that keeps the host's own widgets from the mouse).
  void OnButtonDown(uint32_t button, uintptr_t wParam, intptr_t lParam);
  void OnButtonUp(uint32_t button, uintptr_t wParam, intptr_t lParam);
  // Whether a press of button starts: not while another button holds a drag. A press whose
  // release never came (it went to another window) ends first.
  bool AcceptPress(uint32_t button, uintptr_t wParam);
  void ReleaseMouse() override;
  // The controls hear of the pointer in layout pixels: a message's position in the
  // window's (device) pixels goes through these first.
  int32_t LayoutX(int32_t deviceX) const { return GetScale().ToLayout(deviceX); }
  int32_t LayoutY(int32_t deviceY) const { return GetScale().ToLayout(deviceY); }
  void OnPointerMove(int32_t x, int32_t y, const IMouseModifiers& mod);
  void OnDoubleClick(int32_t x, int32_t y, const IMouseModifiers& mod);
  void OnWheel(uintptr_t wParam, intptr_t lParam);
  bool RouteKey(uintptr_t wParam);
  void ResizeWindowBy(void* window, int32_t dw, int32_t dh);
  // Sizes the open window to the device size, at (x, y) of its parent when move.
  void FitWindow(bool move, int32_t x, int32_t y);
  // Closes the text entry, handing its text to the control first when takeText.
  void CloseTextEntry(bool takeText);
  // Answers the entry box's colour query; returns the brush.
  intptr_t EntryColours(void* dc);

  void* moduleHandle_;
  void* window_ = nullptr;
  void* entryWindow_ = nullptr;
  void* tooltipWindow_ = nullptr;
  IControl* entryControl_ = nullptr;
  ParamRecord* entryParam_ = nullptr;
  void* entryDefaultProc_ = nullptr;
  TextEntryState entryState_ = TextEntryState::Idle;
  TooltipTurn tooltipTurn_;
  // Menus and dialogs running their own loop (nested ones counted).
  int32_t modalDepth_ = 0;
  // The buttons whose presses came during a drag (the press's own, pressButton_, is an MK_
  // flag here), so that their releases are passed by too.
  uint32_t ignoredButtons_ = 0;
  uint32_t* customColours_ = nullptr;
  uint32_t processId_ = 0;
  void* parentWindow_ = nullptr;
  void* mainWindow_ = nullptr;
  GrowString mainWindowClass_;
  // The open entry's font (released with the entry) and its colours.
  void* entryFont_ = nullptr;
  ITextStyle entryStyle_;
};
