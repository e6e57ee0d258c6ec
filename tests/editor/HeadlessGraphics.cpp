/*
 * Implements a windowless graphics object. UseImages parses a resource script into a process-wide
 * table that maps ids to file paths, and LoadPlatformBitmap later reads the PNG file for an id
 * from that table. Install registers Make as the graphics maker, so graphics objects created
 * afterwards are of this class. Tick and RenderAll paint into the memory back buffer, Click and
 * Drag feed mouse events as a window would, and Pixel and WritePng read that buffer back. Popup
 * menus, file dialogs, text entry and URLs are answered from public fields that the test sets
 * beforehand.
 */
#include "HeadlessGraphics.h"

#include "graphics/IControl.h"
#include "graphics/PlatformGraphics.h"
#include "graphics/pix/PIX_Png.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace
{
// Guards gImages, which UseImages writes and LoadPlatformBitmap reads.
std::mutex gTableLock;
std::map<int32_t, std::string> gImages; // id -> file path
} // namespace

HeadlessGraphics::HeadlessGraphics(IEffectBase* plug, int32_t width, int32_t height, int32_t fps)
    : IGraphics(plug, width, height, fps)
{
}

HeadlessGraphics::~HeadlessGraphics() = default;

bool HeadlessGraphics::UseImages(const std::string& resourceScript)
{
  // If the script cannot be opened, this returns false and leaves the previous table in place.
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
    // Skips any line that does not read as an id, a type and a token, or whose type is not PNG;
    // for example 12 PNG "knob.png" in resources/images.rc maps id 12 to resources/knob.png.
    if (!(fields >> id >> type >> quoted) || type != "PNG" || quoted.size() < 2)
      continue;
    table[id] = folder + "/" + quoted.substr(1, quoted.size() - 2);
  }
  // The table is built without the lock and swapped in whole; a readable script with no PNG lines
  // empties the table and returns false.
  std::lock_guard<std::mutex> lock(gTableLock);
  gImages = table;
  return !table.empty();
}

const std::map<int32_t, std::string>& HeadlessGraphics::ImageTable()
{
  return gImages;
}

IGraphics* HeadlessGraphics::Make(IEffectBase* plug, int32_t width, int32_t height, int32_t fps)
{
  return new HeadlessGraphics(plug, width, height, fps);
}

void HeadlessGraphics::Install()
{
  SetGraphicsMaker(&HeadlessGraphics::Make);
}

PIX_IBitmap* HeadlessGraphics::LoadPlatformBitmap(int32_t resourceId, const char*)
{
  std::string path;
  {
    // The path is copied out under the lock, so the file read below does not hold it.
    std::lock_guard<std::mutex> lock(gTableLock);
    auto it = gImages.find(resourceId);
    if (it == gImages.end())
      return nullptr;
    path = it->second;
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing or empty file gives a null bitmap.
  if (data.empty())
    return nullptr;
  return PIX_LoadPNGFromMemory(data.data(), static_cast<int32_t>(data.size()));
}

bool HeadlessGraphics::Tick()
{
  BeginTick();
  IRectangle dirty;
  // With nothing dirty, the tick paints nothing and reports false.
  if (!CollectDirty(dirty))
    return false;
  return Draw(dirty);
}

void HeadlessGraphics::RenderAll()
{
  BeginTick();
  Draw(IRectangle(0, 0, Width(), Height()));
}

void HeadlessGraphics::Click(int32_t x, int32_t y, bool right)
{
  IMouseModifiers mod;
  mod.left = !right;
  mod.right = right;
  OnMouseDown(x, y, &mod);
  OnMouseUp(x, y, &mod);
}

void HeadlessGraphics::Drag(int32_t x, int32_t y, int32_t toX, int32_t toY)
{
  IMouseModifiers mod;
  mod.left = true;
  OnMouseDown(x, y, &mod);
  // The captured control is read after the press and gets a single drag carrying the whole
  // distance as its delta.
  const int32_t target = GetCapture();
  if (IControl* control = target >= 0 ? GetControl(target) : nullptr)
    control->OnMouseDrag(toX, toY, toX - x, toY - y, &mod);
  OnMouseUp(toX, toY, &mod);
}

uint32_t HeadlessGraphics::Pixel(int32_t x, int32_t y)
{
  PIX_IBitmap* bitmap = GetDrawBitmap();
  if (!bitmap || x < 0 || y < 0 || x >= bitmap->GetWidth() || y >= bitmap->GetHeight())
    return 0;
  // A flipped bitmap stores its rows bottom up; at height 750, y 0 reads row 749.
  const int32_t row = bitmap->IsFlipped() ? bitmap->GetHeight() - 1 - y : y;
  return bitmap->GetBits()[size_t(row) * size_t(bitmap->GetRowSpan()) + size_t(x)];
}

bool HeadlessGraphics::WritePng(const std::string& path)
{
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(size_t(Width()) * 3);
  // libpng jumps back here on any write error, and the partial file is closed.
  if (setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(Width()), png_uint_32(Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < Height(); ++y)
  {
    for (int32_t x = 0; x < Width(); ++x)
    {
      const uint32_t p = Pixel(x, y);
      // Alpha is dropped; 0xFF336699 becomes the bytes 0x33, 0x66, 0x99.
      row[size_t(x) * 3] = png_byte(p >> 16);
      row[size_t(x) * 3 + 1] = png_byte(p >> 8);
      row[size_t(x) * 3 + 2] = png_byte(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

bool HeadlessGraphics::DrawScreen(const IRectangle&)
{
  return true;
}

bool HeadlessGraphics::MeasureText(ITextStyle* style, const char* text, IRectangle* rect)
{
  return IGraphics::MeasureText(style, text, rect);
}

IMenu* HeadlessGraphics::PopupMenu(IMenu* menu, const IRectangle&)
{
  ++popups;
  // The popup is counted even when no menu or no script yields a null answer.
  if (!menu || !menuChoice)
    return nullptr;
  return menuChoice(*menu);
}

void HeadlessGraphics::CreateTextEntry(IControl* control, const ITextStyle&, const IRectangle&, const char* text,
                                       ParamRecord*)
{
  entryControl = control;
  entryText = text ? text : "";
}

void HeadlessGraphics::CommitTextEntry(const std::string& text)
{
  IControl* control = entryControl;
  // The entry is cleared before the text is handed over, so a second commit does nothing.
  entryControl = nullptr;
  if (control)
    control->AcceptEnteredText(text.c_str());
}

void HeadlessGraphics::AskForFile(GrowString& file, int32_t, GrowString& directory, const char*)
{
  file.Set(chosenFile.c_str());
  // An empty chosenFile stands for a cancelled dialog and leaves the directory unchanged.
  if (!chosenFile.empty())
    directory.Set(chosenFolder.c_str());
}

bool HeadlessGraphics::OpenURL(const char* address, const char*, const char*, const char*)
{
  openedUrls.push_back(address ? address : "");
  return true;
}

void* HeadlessGraphics::OpenWindow(void*)
{
  // Pointing at the member token makes GetWindow return non-null until CloseWindow.
  window_ = &windowToken_;
  return window_;
}
