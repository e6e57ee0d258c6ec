// The platform-neutral core of the editor: the owned list of controls, the back buffer
// they paint into, mouse routing to the control under the pointer, parameter values
// from the plug-in to the controls bound to them, image strips from the module-wide
// bitmap cache, and the drawing operations controls paint themselves with. The window
// layer derives from it and supplies the window, the timer and the native dialogs.
#pragma once

#include "graphics/DrawScale.h"
#include "graphics/GraphicsRecords.h"
#include "core/Mutex.h"
#include "core/Records.h"

#include <cstdint>
#include <functional>

class IEffectBase;
class IControl;
class ParamRecord;
class PIX_CachedFont;

// The answers of the popups that wait for the user. A popup returns at once and answers
// later, once, on the window thread: a window layer whose host serves its events answers
// from the host's loop, one with modal dialogs of its own before the call returns. Only
// one popup is open at a time in an editor: another asked for meanwhile answers at once
// with nothing chosen. A popup still open when the editor's window closes answers then,
// with nothing chosen, before any control goes.
// The menu that holds the choice (its chosenIndex set), or null.
using MenuAnswer = std::function<void(IMenu* chosen)>;
// The button picked, as the message box's result code (0: none).
using BoxAnswer = std::function<void(int result)>;
// The chosen file's path and its folder; both empty when nothing was chosen.
using FileAnswer = std::function<void(const char* file, const char* directory)>;
// The clipboard's text (UTF-8), empty when it holds none that could be read.
using TextAnswer = std::function<void(const char* text)>;

// The plug-in base calls this class only through the pointer and must link without this
// library. So every virtual operation with real work behind it is declared pure, with
// its base behaviour defined in IGraphics.cpp: the class then has no key function, its
// type information is emitted wherever it is needed (the sanitiser's type checks need
// it), and no compiler can devirtualise a call from the plug-in base into this library.
// A concrete graphics object forwards the pure operations it does not change to the
// base versions (IGraphics::CreateDrawBitmaps() and so on).
class IGraphics
{
public:
  IGraphics(IEffectBase* plug, int32_t width, int32_t height, int32_t fps);
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // ---- Virtual operations; the platform ones are the window layer's.

  // Copies rect of the back buffer to the window.
  virtual bool DrawScreen(const IRectangle& rect) = 0;
  // Measures the text as DrawText would lay it out, widening rect to it.
  virtual bool MeasureText(ITextStyle* style, const char* text, IRectangle* rect) = 0;
  virtual void CancelTextEntry() = 0;
  // Stores the new size, drops every control and remakes the back buffer; the caller
  // builds the controls again.
  virtual void Resize(int32_t width, int32_t height) = 0;
  virtual bool WindowIsOpen() { return GetWindow() != nullptr; }
  virtual const char* GetDrawingApiName() { return ""; }
  // answer may be empty where the result does not matter.
  virtual void ShowMessageBox(const char* text, const char* caption, int type, BoxAnswer answer) = 0;
  // Shows the menu tree under rect; the menu must outlive the answer.
  virtual void PopupMenu(IMenu* menu, const IRectangle& rect, MenuAnswer answer) = 0;
  virtual void CreateTextEntry(IControl* control, const ITextStyle& style, const IRectangle& rect,
                               const char* text, ParamRecord* param) = 0;
  virtual void GetHostPath(GrowString& path) = 0;
  virtual void GetPluginPath(GrowString& path) = 0;
  virtual void GetDesktopPath(GrowString& path) = 0;
  virtual void GetAppDataPath(GrowString& path, bool common) = 0;
  virtual void GetUserAppDataPath(GrowString& path) = 0;
  // action 1 saves, anything else opens; file is the name (or the last whole path) to
  // start from, directory the folder, extensions blank-separated.
  virtual void AskForFile(const char* file, int32_t action, const char* directory, const char* extensions,
                          FileAnswer answer) = 0;
  virtual bool AskForColour(IArgbColor& colour, const char* title) = 0;
  virtual bool OpenURL(const char* address, const char* title, const char* confirmText, const char* errorText) = 0;
  // Reserved, like the three hooks below: nothing calls them; the operations after them keep their slots.
  virtual void* ReservedQuery() { return nullptr; }
  virtual void* OpenWindow(void* parent) = 0;
  virtual void ReservedHook1() {}
  virtual void ReservedHook2() {}
  virtual void CloseWindow() = 0;
  virtual void* GetWindow() = 0;
  // Answers as the popups do; one read at a time (another asked for meanwhile answers at
  // once with no text).
  virtual void GetTextFromClipboard(TextAnswer answer) = 0;
  // Deletes the key catcher, the controls (last attached first) and the draw bitmaps;
  // cached bitmaps and fonts belong to the module and stay.
  virtual ~IGraphics() = 0;
  virtual void HideMouseCursor() {}
  virtual void ShowMouseCursor() {}
  // Reserved too, but abstract: each window layer gives it a body, which does nothing.
  virtual void ReservedHook3() = 0;
  // Decodes the module's embedded image; null when it cannot be loaded.
  virtual PIX_IBitmap* LoadPlatformBitmap(int32_t resourceId, const char* name) = 0;

  // Creates the back buffer of width x height and the scratch bitmap (replacing any
  // earlier ones). Virtual so that the plug-in base calls it without linking this library.
  virtual void CreateDrawBitmaps() = 0;
  // Passes a parameter value to every control bound to it and to the first matching aux
  // entry of every control; a plain value is clamped and normalised by the parameter.
  virtual void UpdateParamControls(int32_t paramIndex, double value, bool isNormalized) = 0;
  // Draws from now on at the drawn scale nearest to percent (100, 150 or 200): remakes
  // the back buffer at the new device size and marks every control dirty; a window layer
  // also resizes its open window to the device size and repaints it. Nothing happens when
  // the scale stays. Window thread only.
  virtual void SetDrawScale(int32_t percent) = 0;
  // The scale the user's screen asks for, as a percentage (a monitor's DPI on Windows,
  // the X resources' Xft.dpi on X11), or 0 when the platform tells none. May be asked
  // before the window opens.
  virtual int32_t ScreenScalePercent() = 0;

  // ---- Building

  // Puts the control first, under every other one.
  void AttachBackground(IControl* control);
  // Appends the control on top of the others; the graphics object owns it from now on.
  int32_t AttachControl(IControl* control);
  void DeleteAllControls();
  // The strip of the module's image resourceId (loaded once per module and shared); the
  // name only serves the loader's type check. A failed load gives a strip without a
  // bitmap and is tried again by the next request.
  IBitmapStrip LoadBitmapStrip(int32_t resourceId, const char* name, int32_t frameCount);

  // ---- Drawing into the back buffer

  // Blits the part of the strip's bitmap that lands in dest, starting at (srcX, srcY) of
  // the bitmap, clipped to the rectangle being painted.
  bool DrawBitmap(const IBitmapStrip& strip, const IRectangle& dest, int32_t srcX, int32_t srcY,
                  const IDrawBlend* blend);
  bool FillRect(const IArgbColor& colour, const IRectangle& rect, const IDrawBlend* blend);
  bool DrawRoundRect(const IArgbColor& colour, const IRectangle& rect, const IDrawBlend* blend);
  bool DrawRect(const IArgbColor& colour, const IRectangle& rect);
  // Text drawing and the style's font come from the text layer. rect is in layout pixels
  // of the target (the back buffer, or a popup's bitmap drawn at the editor's scale).
  bool DrawText(ITextStyle* style, const char* text, IRectangle* rect, bool measure);
  // The same into another bitmap than the back buffer (a popup's own, say).
  bool DrawTextInto(PIX_IBitmap* target, ITextStyle* style, const char* text, IRectangle* rect, bool measure);
  PIX_CachedFont* GetCachedFont(ITextStyle* style);
  // The module's font for the style at a size in device pixels.
  static PIX_CachedFont* FontAt(const ITextStyle& style, int32_t size);
  // The redraw timer's period in milliseconds for a redraw rate in frames a second.
  static uint32_t TimerPeriod(double fps);
  // Where measured text of w x h lies when drawn into rect with the alignment.
  static IRectangle PlaceMeasuredText(const IRectangle& rect, int32_t align, int32_t w, int32_t h);

  // Paints every visible control meeting updateRect in list order, marks every control
  // clean and copies the rectangle to the window.
  bool Draw(const IRectangle& updateRect);

  // ---- The redraw tick (window thread only)

  // First step of every tick: the plug-in brings the displays that other threads marked
  // stale up to date.
  void BeginTick();
  // The union of the dirty controls' rectangles; false when no control is dirty.
  bool CollectDirty(IRectangle& dirty);

  // ---- Mouse routing from the window layer

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers);
  void OnMouseUp(int32_t x, int32_t y, const IMouseModifiers* modifiers);
  // Pointer movement without a button; false when mouse-over handling is off.
  bool OnMouseOver(int32_t x, int32_t y, const IMouseModifiers* modifiers);

  // ---- Queries

  IEffectBase* GetPlug() const { return plug_; }
  // The layout size, in which controls, hit tests and mouse positions are given.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // The scale the editor draws at, and the size of its window and back buffer.
  const DrawScale& GetScale() const { return scale_; }
  int32_t DeviceWidth() const { return scale_.Length(width_); }
  int32_t DeviceHeight() const { return scale_.Length(height_); }
  int32_t FPS() const { return fps_; }
  int32_t NControls() const { return controls_.GetCount(); }
  IControl* GetControl(int32_t index) const { return controls_.Get(index); }
  PIX_IBitmap* GetDrawBitmap() const { return drawBitmap_; }
  const IRectangle& GetDrawRect() const { return drawRect_; }
  int32_t GetCapture() const { return capture_; }
  int32_t GetMouseOver() const { return mouseOver_; }
  int32_t LastMouseX() const { return lastMouseX_; }
  int32_t LastMouseY() const { return lastMouseY_; }
  bool HandlesMouseOver() const { return handleMouseOver_; }
  void HandleMouseOver(bool on) { handleMouseOver_ = on; }
  bool TooltipsEnabled() const { return tooltips_; }
  void EnableTooltips(bool on) { tooltips_ = on; }

  // ---- The module-wide bitmap cache

  // Deletes every cached bitmap and entry; the module calls it when it unloads (after
  // the font cache).
  static void EmptyBitmapCache();
  // Number of cache entries (tests and diagnostics).
  static int32_t BitmapCacheEntries();
  // The id the image resourceId is embedded under at a drawn scale: the 150 % and 200 %
  // images follow the 100 % ones at fixed offsets.
  static int32_t ScaledResourceId(int32_t resourceId, int32_t percent);
  static constexpr int32_t kScaledIdOffset150 = 20000;
  static constexpr int32_t kScaledIdOffset200 = 40000;

  // ---- The module-wide font cache

  // Deletes every cached font and entry; the module calls it first when it unloads.
  static void EmptyFontCache();
  // Number of cache entries (tests and diagnostics).
  static int32_t FontCacheEntries();

protected:
  // Gives the pointer back to the system before a menu or dialog opened from a press takes
  // the user's input; the window layer ends the press once its handler returns.
  virtual void ReleaseMouse() {}
  // A menu or dialog open, from its opening to its answer: it begins by giving the pointer
  // back, and the window layer keeps its tooltip hidden meanwhile and repaints the editor
  // once the last one has closed (nothing else may have repainted what it covered).
  virtual void BeginModal() { ReleaseMouse(); }
  virtual void EndModal() {}
  class ModalScope
  {
  public:
    explicit ModalScope(IGraphics& graphics) : graphics_(graphics) { graphics_.BeginModal(); }
    ~ModalScope() { graphics_.EndModal(); }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

  private:
    IGraphics& graphics_;
  };

  void ResetMouse();
  // The strip's bitmap at the drawn scale (the 100 % one at 100 %): the module's image for
  // that scale, or, where it has none of the right size, one made once from the 100 %
  // image by repeating its pixels. Null when there is nothing to draw.
  PIX_IBitmap* ScaledBitmap(const IBitmapStrip& strip) const;
  // The topmost control that is visible, not greyed out and hit at (x, y); -1 when none.
  // For a press, only a control that takes presses counts.
  int32_t FindTarget(int32_t x, int32_t y, bool press) const;
  // The control holding the press, or -1.
  int32_t CapturedControl() const;
  // The captured control's index if it names a control, else the topmost hit control.
  int32_t CapturedOrHit(int32_t x, int32_t y) const;
  // Ends the press: the control holding it gets the release at (x, y), the mouse state is
  // reset and the press's host edit ends.
  void EndPress(int32_t x, int32_t y, const IMouseModifiers* modifiers);
  // Ends a press whose release will not come (the pointer was taken away, the window hidden
  // or gone): the pointer goes back, the control gets its release at the last pointer
  // position and the press's edit ends.
  void EndDrag();
  // Ends the host edit that a press began and no release has ended yet.
  void EndOpenEdit();
  // The pointer left the window: every control hears it go, and none is under it.
  void PointerLeft();

  Mutex guiLock_;
  TypedPtrList<IControl> controls_;
  IEffectBase* plug_;
  IRectangle drawRect_;
  bool cursorHidden_ = false;
  int32_t savedCursorX_ = -1;
  int32_t savedCursorY_ = -1;
  PIX_IBitmap* drawBitmap_ = nullptr;
  DrawScale scale_;
  PIX_MemBitmap* scratchBitmap_ = nullptr;
  int32_t width_;
  int32_t height_;
  int32_t fps_;
  int32_t capture_ = -1;
  int32_t mouseOver_ = -1;
  int32_t lastMouseX_ = 0;
  int32_t lastMouseY_ = 0;
  // The window layer's button of the press holding the pointer, 0 when none.
  uint32_t pressButton_ = 0;
  bool handleMouseOver_ = false;
  bool tooltips_ = false;
  IControl* keyCatcher_ = nullptr;
  // The parameter whose host edit the last press began, -1 when no edit is open: a
  // release ends only an edit that a press began.
  int32_t openEditParam_ = -1;
};
