// Test doubles for the graphics object: a plug-in binding that records host calls, a
// graphics object whose platform side records what it is asked and loads images from
// PNG data built in memory, and a control that logs what happens to it.
#pragma once

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "graphics/pix/PIX_Png.h"
#include "plugin/TestBinding.h"

#include <png.h>

#include <csetjmp>
#include <functional>
#include <map>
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

  struct Menu
  {
    int index, x, y;
  };
  std::vector<Menu> menus;
  std::vector<int> changedParams;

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

class TestGraphics : public IGraphics
{
public:
  explicit TestGraphics(IEffectBase* plug, int32_t width = 200, int32_t height = 100)
      : IGraphics(plug, width, height, 25)
  {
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
  bool DrawScreen(const IRectangle& rect) override
  {
    screens.push_back(rect);
    return true;
  }
  void CancelTextEntry() override {}
  int ShowMessageBox(const char*, const char*, int) override { return 0; }
  IMenu* PopupMenu(IMenu*, const IRectangle&) override { return nullptr; }
  void CreateTextEntry(IControl*, const ITextStyle&, const IRectangle&, const char*, ParamRecord*) override {}
  void GetHostPath(GrowString& path) override { path.Set(""); }
  void GetPluginPath(GrowString& path) override { path.Set(""); }
  void GetDesktopPath(GrowString& path) override { path.Set(""); }
  void GetAppDataPath(GrowString& path, bool) override { path.Set(""); }
  void GetUserAppDataPath(GrowString& path) override { path.Set(""); }
  // The scripted dialog: records the request and answers with chosenFile ("" cancels).
  void AskForFile(GrowString& file, int32_t action, GrowString& directory, const char* extensions) override
  {
    fileRequests.push_back({action, extensions ? extensions : "", stateDuringDialog()});
    file.Set(chosenFile.c_str());
    if (!chosenFile.empty())
      directory.Set(chosenFolder.c_str());
  }
  bool AskForColour(IArgbColor&, const char*) override { return false; }
  bool OpenURL(const char*, const char*, const char*, const char*) override { return false; }
  void* OpenWindow(void*) override { return nullptr; }
  void CloseWindow() override {}
  void* GetWindow() override { return nullptr; }
  bool GetTextFromClipboard(GrowString& text) override
  {
    text.Set("");
    return false;
  }
  void ReservedHook3() override {}
  PIX_IBitmap* LoadPlatformBitmap(int32_t resourceId, const char*) override
  {
    ++loads[resourceId];
    if (beforeLoad)
      beforeLoad(resourceId);
    auto it = images.find(resourceId);
    if (it == images.end())
      return nullptr;
    return PIX_LoadPNGFromMemory(it->second.data(), static_cast<int32_t>(it->second.size()));
  }

  struct FileRequest
  {
    int32_t action;
    std::string extensions;
    int32_t controlState;
  };
  std::vector<IRectangle> screens;
  std::map<int32_t, std::vector<unsigned char>> images;
  std::map<int32_t, int> loads;
  std::vector<FileRequest> fileRequests;
  std::string chosenFile;
  std::string chosenFolder = "/chosen";
  // Runs inside every platform load, as another instance's load could meanwhile.
  std::function<void(int32_t)> beforeLoad;
  // Set by a test to observe a control while the dialog is open.
  std::function<int32_t()> stateDuringDialog = [] { return -1; };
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
    return opens ? parent : nullptr;
  }
  void CloseWindow() override { log_.push_back("close"); }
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
