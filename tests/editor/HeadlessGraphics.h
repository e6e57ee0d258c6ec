// A graphics object without a window, for tests and tools: a memory back buffer, the
// editor's images read from a folder through the resource script's id table, and scripted
// menus, dialogs and text entry. The thread that drives it is the window thread.
#pragma once

#include "graphics/IGraphics.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class HeadlessGraphics : public IGraphics
{
public:
  HeadlessGraphics(IEffectBase* plug, int32_t width, int32_t height, int32_t fps);
  ~HeadlessGraphics() override;

  // Where images come from: resourceScript names "id PNG "path"" lines, paths relative to
  // the script's folder. Every later load reads from there.
  static bool UseImages(const std::string& resourceScript);
  static const std::map<int32_t, std::string>& ImageTable();
  // Makes every later MakePlatformGraphics a HeadlessGraphics.
  static void Install();
  static IGraphics* Make(IEffectBase* plug, int32_t width, int32_t height, int32_t fps);

  // ---- Driving it as the window layer would

  // One timer tick: stale displays brought up to date, the dirty area repainted. Returns
  // whether anything was painted.
  bool Tick();
  // Paints the whole editor.
  void RenderAll();
  void Click(int32_t x, int32_t y, bool right = false);
  void Drag(int32_t x, int32_t y, int32_t toX, int32_t toY);
  // Back-buffer pixel as 0xAARRGGBB.
  uint32_t Pixel(int32_t x, int32_t y);
  // Writes the back buffer as an RGB PNG file.
  bool WritePng(const std::string& path);

  // ---- Scripted platform answers

  // Answers a popup of the menu tree: sets chosenIndex of the menu (the top one or a
  // submenu) that holds the choice and returns it, or returns null for no choice. Every
  // popup is counted.
  std::function<IMenu*(IMenu& menu)> menuChoice;
  int32_t popups = 0;
  std::string chosenFile;
  std::string chosenFolder;
  std::vector<std::string> openedUrls;
  // The open text entry; CommitTextEntry hands the text to the control.
  IControl* entryControl = nullptr;
  std::string entryText;
  void CommitTextEntry(const std::string& text);

  bool DrawScreen(const IRectangle& rect) override;
  bool MeasureText(ITextStyle* style, const char* text, IRectangle* rect) override;
  void CancelTextEntry() override { entryControl = nullptr; }
  void Resize(int32_t width, int32_t height) override { IGraphics::Resize(width, height); }
  int ShowMessageBox(const char*, const char*, int) override { return 0; }
  IMenu* PopupMenu(IMenu* menu, const IRectangle& rect) override;
  void CreateTextEntry(IControl* control, const ITextStyle& style, const IRectangle& rect, const char* text,
                       ParamRecord* param) override;
  void GetHostPath(GrowString& path) override { path.Set(""); }
  void GetPluginPath(GrowString& path) override { path.Set(""); }
  void GetDesktopPath(GrowString& path) override { path.Set(""); }
  void GetAppDataPath(GrowString& path, bool) override { path.Set(""); }
  void GetUserAppDataPath(GrowString& path) override { path.Set(""); }
  void AskForFile(GrowString& file, int32_t action, GrowString& directory, const char* extensions) override;
  bool AskForColour(IArgbColor&, const char*) override { return false; }
  bool OpenURL(const char* address, const char*, const char*, const char*) override;
  void* OpenWindow(void* parent) override;
  void CloseWindow() override { window_ = nullptr; }
  void* GetWindow() override { return window_; }
  bool GetTextFromClipboard(GrowString& text) override
  {
    text.Set("");
    return false;
  }
  void ReservedHook3() override {}
  PIX_IBitmap* LoadPlatformBitmap(int32_t resourceId, const char* name) override;
  void CreateDrawBitmaps() override { IGraphics::CreateDrawBitmaps(); }
  void UpdateParamControls(int32_t index, double value, bool normalized) override
  {
    IGraphics::UpdateParamControls(index, value, normalized);
  }

private:
  void* window_ = nullptr;
  int windowToken_ = 0;
};
