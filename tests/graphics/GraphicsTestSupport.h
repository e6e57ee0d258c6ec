// Test doubles for the graphics object: a plug-in binding that records host calls, the
// graphics object without a window that the graphics, control and editor tests share, and
// a control that logs what happens to it.
#pragma once

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "graphics/platform/PlatformGraphics.h"
#include "graphics/pix/PIX_Png.h"
#include "plugin/TestBinding.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace gfxtest
{
class TestPlug : public TestBinding
{
public:
  explicit TestPlug(int32_t api = 1) : api_(api) {}

  int32_t GetApiCode() override { return api_; }
  void ShowHostParamMenu(int index, int x, int y) override { menus.push_back({index, x, y}); }
  void OnParameterChange(int index) override { changedParams.push_back(index); }
  // A host's value reaches the plug-in's units through the audio side.
  void ApplyParamOnAudio(int index, double) override { changedParams.push_back(index); }
  void OnScreenScaleChanged() override { ++screenScaleChanges; }

  struct Menu
  {
    int index, x, y;
  };
  std::vector<Menu> menus;
  std::vector<int> changedParams;
  int screenScaleChanges = 0;

private:
  int32_t api_;
};

// Straight-alpha ARGB pixels, rows top-down, as an RGBA PNG file image.
inline std::vector<unsigned char> EncodePng(int32_t width, int32_t height, const std::vector<uint32_t>& argb)
{
  std::vector<unsigned char> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::vector<png_byte>> rows(size_t(height), std::vector<png_byte>(size_t(width) * 4));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
    {
      const uint32_t p = argb[size_t(y) * size_t(width) + size_t(x)];
      png_byte* d = &rows[size_t(y)][size_t(x) * 4];
      d[0] = png_byte(p >> 16);
      d[1] = png_byte(p >> 8);
      d[2] = png_byte(p);
      d[3] = png_byte(p >> 24);
    }
  if (setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (auto& r : rows)
    png_write_row(png, r.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Mouse buttons as the window layer reports them.
inline const IMouseModifiers kLeft{true, false, false, false, false};
inline const IMouseModifiers kRight{false, true, false, false, false};
inline const IMouseModifiers kNoButton{};

// An image strip without pixels, where only its size counts.
inline IBitmapStrip Strip(int32_t width, int32_t height, int32_t frames = 1)
{
  IBitmapStrip s;
  s.width = width;
  s.height = height;
  s.frameCount = frames;
  return s;
}

// Pixel (x, y) of a bitmap, counted from its top row whichever way it is stored; 0 outside.
inline PIX_Pixel PixelAt(PIX_IBitmap* bitmap, int32_t x, int32_t y)
{
  if (!bitmap || x < 0 || y < 0 || x >= bitmap->GetWidth() || y >= bitmap->GetHeight())
    return 0;
  const int32_t row = bitmap->IsFlipped() ? bitmap->GetHeight() - 1 - y : y;
  return bitmap->GetBits()[size_t(row) * size_t(bitmap->GetRowSpan()) + size_t(x)];
}

// Every pixel of the bitmap set to value.
inline void Clear(PIX_IBitmap* b, PIX_Pixel value = 0)
{
  for (int32_t y = 0; y < b->GetHeight(); ++y)
    for (int32_t x = 0; x < b->GetWidth(); ++x)
      b->GetBits()[y * b->GetRowSpan() + x] = value;
}

// A control whose drawing is given by the test.
class DrawFn : public IControl
{
public:
  DrawFn(const IRectangle& r, std::function<void(IGraphics*)> f) : IControl(nullptr, r), f_(std::move(f)) {}
  bool Draw(IGraphics* g) override
  {
    f_(g);
    return true;
  }

private:
  std::function<void(IGraphics*)> f_;
};

// A rectangle of pixels, empty until something is added.
struct Box
{
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  bool Empty() const { return right < left; }
};

// The bounding box of the pixels in area whose colour differs from the background (alpha
// ignored).
inline Box InkIn(PIX_IBitmap* b, const IRectangle& area, PIX_Pixel background)
{
  Box box;
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x)
      if (((PixelAt(b, x, y) ^ background) & 0xFFFFFF) != 0)
      {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

// The same over the whole bitmap.
inline Box InkBox(PIX_IBitmap* b, PIX_Pixel background)
{
  return InkIn(b, IRectangle(0, 0, b->GetWidth(), b->GetHeight()), background);
}

// Popup answers for TestGraphics::menuChoice: the entry at the position in the top menu,
// as given (a position past the entries too, as a faulty platform could answer); or the
// entry reached by the labels, top level first (none when a label is not there or the
// path ends on a submenu).
inline std::function<IMenu*(IMenu&)> ChooseEntry(int32_t index)
{
  return [index](IMenu& menu) -> IMenu* {
    menu.chosenIndex = index;
    return &menu;
  };
}

inline std::function<IMenu*(IMenu&)> ChoosePath(std::vector<std::string> labels)
{
  return [labels = std::move(labels)](IMenu& menu) -> IMenu* {
    IMenu* current = &menu;
    for (size_t depth = 0; depth < labels.size(); ++depth)
    {
      int32_t found = -1;
      for (int32_t i = 0; i < current->NEntries() && found < 0; ++i)
        if (labels[depth] == current->GetEntry(i)->text.Get())
          found = i;
      if (found < 0)
        return nullptr;
      IMenuEntry* entry = current->GetEntry(found);
      if (depth + 1 == labels.size())
      {
        if (entry->submenu)
          return nullptr;
        current->chosenIndex = found;
        return current;
      }
      if (!entry->submenu)
        return nullptr;
      current = entry->submenu;
    }
    return nullptr;
  };
}

// A menu tree as text: labels joined by "|", a submenu in brackets after its entry's
// label, a checked entry marked with "*".
inline std::string Describe(const IMenu& menu)
{
  std::string out;
  for (int32_t i = 0; i < menu.NEntries(); ++i)
  {
    const IMenuEntry* e = menu.GetEntry(i);
    if (i > 0)
      out += "|";
    out += e->text.Get();
    if (e->flags & IMenuEntry::kChecked)
      out += "*";
    if (e->submenu)
    {
      out += "[";
      out += Describe(*e->submenu);
      out += "]";
    }
  }
  return out;
}

// The checked entries of a tree, each as its label path ("#Bass/05: D").
inline void CollectChecked(const IMenu& menu, const std::string& prefix, std::vector<std::string>& out)
{
  for (int32_t i = 0; i < menu.NEntries(); ++i)
  {
    const IMenuEntry* e = menu.GetEntry(i);
    if (e->flags & IMenuEntry::kChecked)
      out.push_back(prefix + e->text.Get());
    if (e->submenu)
      CollectChecked(*e->submenu, prefix + e->text.Get() + "/", out);
  }
}

// The graphics object without a window that every graphics, control and editor test
// drives: a memory back buffer; images from PNG data the test put in memory, else from the
// files that a resource script names; and scripted, recorded popups, dialogs, text entry
// and web addresses. The thread that drives it is the window thread.
class TestGraphics : public IGraphics
{
public:
  explicit TestGraphics(IEffectBase* plug, int32_t width = 200, int32_t height = 100, int32_t fps = 25)
      : IGraphics(plug, width, height, fps)
  {
  }

  // Where images not in `images` come from: resourceScript names "id PNG "path"" lines,
  // paths relative to the script's folder. Every later load, in every instance, reads from
  // there.
  static bool UseImages(const std::string& resourceScript)
  {
    std::ifstream in(resourceScript);
    if (!in)
      return false;
    const size_t slash = resourceScript.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : resourceScript.substr(0, slash);
    std::map<int32_t, std::string> table;
    std::string line;
    while (std::getline(in, line))
    {
      std::istringstream fields(line);
      int32_t id = 0;
      std::string type, quoted;
      if (!(fields >> id >> type >> quoted) || type != "PNG" || quoted.size() < 2)
        continue;
      table[id] = folder + "/" + quoted.substr(1, quoted.size() - 2);
    }
    std::lock_guard<std::mutex> lock(tableLock_);
    imageFiles_ = table;
    return !table.empty();
  }
  static std::map<int32_t, std::string> ImageTable()
  {
    std::lock_guard<std::mutex> lock(tableLock_);
    return imageFiles_;
  }
  // Makes every later MakePlatformGraphics a TestGraphics.
  static void Install()
  {
    SetGraphicsMaker([](IEffectBase* plug, int32_t width, int32_t height, int32_t fps) -> IGraphics* {
      return new TestGraphics(plug, width, height, fps);
    });
  }

  // ---- Driving it as the window layer would

  // One timer tick: stale displays brought up to date, the dirty area repainted. Returns
  // whether anything was painted.
  bool Tick()
  {
    BeginTick();
    IRectangle dirty;
    return CollectDirty(dirty) && Draw(dirty);
  }
  // Paints the whole editor.
  void RenderAll()
  {
    BeginTick();
    Draw(IRectangle(0, 0, Width(), Height()));
  }
  // Opaque black everywhere, then every control painted.
  void Repaint()
  {
    PIX_IBitmap* b = GetDrawBitmap();
    std::fill(b->GetBits(), b->GetBits() + size_t(b->GetRowSpan()) * size_t(b->GetHeight()), PIX_Pixel(0xFF000000));
    Draw(IRectangle(0, 0, Width(), Height()));
  }
  void Click(int32_t x, int32_t y, const IMouseModifiers& button = kLeft)
  {
    OnMouseDown(x, y, &button);
    OnMouseUp(x, y, &button);
  }
  // Back-buffer pixel as 0xAARRGGBB, and without its alpha.
  PIX_Pixel Pixel(int32_t x, int32_t y) { return PixelAt(GetDrawBitmap(), x, y); }
  uint32_t Rgb(int32_t x, int32_t y) { return Pixel(x, y) & 0xFFFFFFu; }

  // ---- Scripted platform answers, and what was asked

  bool DrawScreen(const IRectangle& rect) override
  {
    screens.push_back(rect);
    return true;
  }
  // Answers every popup with menuChoice (ChooseEntry, ChoosePath); without one, nothing is
  // chosen. Records each popup's place, tree and checked entries first.
  void PopupMenu(IMenu* menu, const IRectangle& rect, MenuAnswer answer) override
  {
    popupRects.push_back(rect);
    IMenu* chosen = nullptr;
    if (menu)
    {
      shown.push_back(Describe(*menu));
      checked.emplace_back();
      CollectChecked(*menu, "", checked.back());
      chosen = menuChoice ? menuChoice(*menu) : nullptr;
    }
    if (answer)
      answer(chosen);
  }
  void CreateTextEntry(IControl* control, const ITextStyle& style, const IRectangle& rect, const char* text,
                       ParamRecord* param) override
  {
    textEntries.push_back({control, text ? text : "", rect, style.face, param != nullptr});
  }
  void CancelTextEntry() override {}
  // The scripted dialog: records the request and answers with chosenFile ("" cancels).
  void AskForFile(const char* file, int32_t action, const char*, const char* extensions, FileAnswer answer) override
  {
    fileRequests.push_back({action, extensions ? extensions : "", file ? file : "", stateDuringDialog()});
    if (answer)
      answer(chosenFile.c_str(), chosenFile.empty() ? "" : chosenFolder.c_str());
  }
  // Records the address; every address opens but those in unreachable.
  bool OpenURL(const char* address, const char*, const char*, const char*) override
  {
    opened.push_back(address ? address : "");
    return address && unreachable.count(address) == 0;
  }
  void* OpenWindow(void*) override
  {
    window_ = &windowToken_;
    return window_;
  }
  void CloseWindow() override { window_ = nullptr; }
  void* GetWindow() override { return window_; }
  PIX_IBitmap* LoadPlatformBitmap(int32_t resourceId, const char*) override
  {
    ++loads[resourceId];
    if (beforeLoad)
      beforeLoad(resourceId);
    auto it = images.find(resourceId);
    if (it != images.end())
      return PIX_LoadPNGFromMemory(it->second.data(), static_cast<int32_t>(it->second.size()));
    std::string path;
    {
      std::lock_guard<std::mutex> lock(tableLock_);
      auto file = imageFiles_.find(resourceId);
      if (file == imageFiles_.end())
        return nullptr;
      path = file->second;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.empty())
      return nullptr;
    return PIX_LoadPNGFromMemory(data.data(), static_cast<int32_t>(data.size()));
  }

  bool MeasureText(ITextStyle* style, const char* text, IRectangle* rect) override
  {
    return IGraphics::MeasureText(style, text, rect);
  }
  void Resize(int32_t width, int32_t height) override { IGraphics::Resize(width, height); }
  void CreateDrawBitmaps() override { IGraphics::CreateDrawBitmaps(); }
  void UpdateParamControls(int32_t index, double value, bool normalized) override
  {
    IGraphics::UpdateParamControls(index, value, normalized);
  }
  void SetDrawScale(int32_t percent) override { IGraphics::SetDrawScale(percent); }
  // What the screen asks for: 0 (unknown) unless a test sets it.
  int32_t ScreenScalePercent() override { return screenPercent; }
  int32_t screenPercent = 0;
  void ShowMessageBox(const char*, const char*, int, BoxAnswer answer) override
  {
    if (answer)
      answer(0);
  }
  void GetHostPath(GrowString& path) override { path.Set(""); }
  void GetPluginPath(GrowString& path) override { path.Set(""); }
  void GetDesktopPath(GrowString& path) override { path.Set(""); }
  void GetAppDataPath(GrowString& path, bool) override { path.Set(""); }
  void GetUserAppDataPath(GrowString& path) override { path.Set(""); }
  bool AskForColour(IArgbColor&, const char*) override { return false; }
  void GetTextFromClipboard(TextAnswer answer) override
  {
    if (answer)
      answer("");
  }
  void ReservedHook3() override {}

  struct FileRequest
  {
    int32_t action;
    std::string extensions;
    std::string startFile;
    int32_t controlState;
  };
  struct TextEntry
  {
    IControl* control;
    std::string text;
    IRectangle rect;
    std::string face;
    bool hasParam;
  };
  std::vector<IRectangle> screens;
  std::map<int32_t, std::vector<unsigned char>> images;
  std::map<int32_t, int> loads;
  // Runs inside every platform load, as another instance's load could meanwhile.
  std::function<void(int32_t)> beforeLoad;
  std::function<IMenu*(IMenu&)> menuChoice;
  std::vector<IRectangle> popupRects;
  std::vector<std::string> shown;
  std::vector<std::vector<std::string>> checked;
  std::vector<TextEntry> textEntries;
  std::vector<FileRequest> fileRequests;
  std::string chosenFile;
  std::string chosenFolder = "/chosen";
  // Set by a test to observe a control while the dialog is open.
  std::function<int32_t()> stateDuringDialog = [] { return -1; };
  std::vector<std::string> opened;
  std::set<std::string> unreachable;

private:
  static inline std::mutex tableLock_;
  static inline std::map<int32_t, std::string> imageFiles_; // id -> file path
  void* window_ = nullptr;
  int windowToken_ = 0;
};

// A graphics object whose window opens in the given parent (or, with opens false, cannot be
// made), logging both, as the bindings' editor tests need it.
class WindowedGraphics : public TestGraphics
{
public:
  WindowedGraphics(IEffectBase* plug, std::vector<std::string>& log, int32_t width, int32_t height)
      : TestGraphics(plug, width, height), log_(log)
  {
  }
  void* OpenWindow(void* parent) override
  {
    log_.push_back("open");
    return opens ? TestGraphics::OpenWindow(parent) : nullptr;
  }
  void CloseWindow() override
  {
    log_.push_back("close");
    TestGraphics::CloseWindow();
  }
  bool opens = true;

private:
  std::vector<std::string>& log_;
};

// Number of paints a control asks for before it reports itself clean.
inline int PaintsWanted(IControl& c)
{
  int n = 0;
  while (c.IsDirty() && n < 10)
  {
    c.SetClean();
    ++n;
  }
  return n;
}

// A control that logs its draws and the events it receives as "name:event".
class LogControl : public IControl
{
public:
  LogControl(std::vector<std::string>& log, const char* name, IEffectBase* plug, const IRectangle& rect,
             int32_t paramIndex = -1)
      : IControl(plug, rect, paramIndex), log_(log), name_(name)
  {
  }

  bool Draw(IGraphics*) override { return Note("draw"); }
  void OnMouseDown(int32_t, int32_t, const IMouseModifiers*) override { Note("down"); }
  void OnMouseUp(int32_t, int32_t, const IMouseModifiers*) override { Note("up"); }
  void OnMouseOver(int32_t, int32_t, const IMouseModifiers*) override { Note("over"); }
  void OnMouseOut() override { Note("out"); }

private:
  bool Note(const char* event)
  {
    log_.push_back(name_ + ":" + event);
    return true;
  }
  std::vector<std::string>& log_;
  std::string name_;
};
} // namespace gfxtest
