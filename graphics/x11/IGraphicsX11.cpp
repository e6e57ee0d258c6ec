// The X11 window layer: the editor window's connection and lifetime, painting, folders
// and images, and the dialogs it leaves to the user's cancel. Event routing has a file of
// its own.
#include "graphics/x11/IGraphicsX11Internal.h"

#include "graphics/desktop/DesktopDialogs.h"
#include "graphics/IControl.h"
#include "graphics/pix/PIX_Png.h"
#include "plugin/IEffectBase.h"
#include "core/UserFolders.h"

#include <dlfcn.h>
#include <limits.h>
#include <strings.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

using namespace x11layer;

namespace
{
// The module's embedded images.
std::atomic<const EmbeddedImage*> gImages{nullptr};
std::atomic<int32_t> gImageCount{0};

// The X server's request header of an image request, in bytes (an extended-length one).
constexpr uint32_t kPutImageHeaderBytes = 28;

void FolderOfFile(const char* file, GrowString& folder)
{
  folder.Set("");
  const char* slash = file ? std::strrchr(file, '/') : nullptr;
  if (!slash || slash[1] == '\0')
    return;
  folder.SetAt(0, file, static_cast<int32_t>(slash - file + 1));
}

void SetFolder(GrowString& path, UserFolder folder) { path.Set(UserFolderPath(folder).c_str()); }
} // namespace

void SetEmbeddedImages(const EmbeddedImage* images, int32_t count)
{
  gImageCount.store(0, std::memory_order_release);
  gImages.store(images, std::memory_order_release);
  gImageCount.store(images ? count : 0, std::memory_order_release);
}

IGraphicsX11::IGraphicsX11(IEffectBase* plug, int32_t width, int32_t height, int32_t fps)
    : IGraphics(plug, width, height, fps)
{
}

IGraphicsX11::~IGraphicsX11()
{
  // The plug-in is being destroyed: a press still held ends without a word to the
  // controls or the host.
  pressButton_ = 0;
  ResetMouse();
  openEditParam_ = -1;
  CloseWindow();
}

// ---- Image requests

int32_t IGraphicsX11::RowsPerRequest(int32_t width, uint32_t maxRequestBytes)
{
  if (width < 1 || maxRequestBytes <= kPutImageHeaderBytes)
    return 1;
  const uint64_t rows = (maxRequestBytes - kPutImageHeaderBytes) / (uint64_t(width) * 4);
  return rows < 1 ? 1 : rows > 0x7FFF ? 0x7FFF : int32_t(rows);
}

// ---- Window lifetime

void* IGraphicsX11::OpenWindow(void* parent)
{
  CloseWindow();
  const auto parentId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent));
  if (parentId == 0)
    return nullptr;
  connection_ = new Connection();
  int screenNumber = 0;
  connection_->c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection_->c) || !CreateWindow(parentId))
  {
    DestroyConnection();
    return nullptr;
  }
  parent_ = parentId;
  for (int32_t i = 0; i < controls_.GetCount(); ++i)
    controls_.Get(i)->SetDirty(false);
  return GetWindow();
}

bool IGraphicsX11::CreateWindow(uint32_t parent)
{
  Connection& x = *connection_;
  xcb_connection_t* c = x.c;
  const xcb_setup_t* setup = xcb_get_setup(c);
  // The screen the parent is on: the one whose root is the parent's root.
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr);
  if (!geometry)
    return false;
  const xcb_window_t root = geometry->root;
  std::free(geometry);
  for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
    if (s.data->root == root)
      x.screen = s.data;
  if (!x.screen)
    return false;

  // The back buffer's pixels go to the window as they are: a 24-bit true-colour visual
  // with red, green and blue in the low three bytes, stored in 32 bits a pixel.
  bool thirtyTwoBits = false;
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == 24 && f.data->bits_per_pixel == 32)
      thirtyTwoBits = true;
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(x.screen); thirtyTwoBits && d.rem && !x.visual;
       xcb_depth_next(&d))
  {
    if (d.data->depth != 24)
      continue;
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
    {
      if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
          v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF)
      {
        // The screen's own visual where it qualifies: no colour map of our own then.
        x.visual = v.data->visual_id;
        if (x.visual == x.screen->root_visual)
          break;
      }
    }
  }
  if (!x.visual)
  {
    // The host shows an empty window then: the user learns why here.
    std::fputs("Quarnix: the display has no 24-bit TrueColor visual; the editor cannot open\n", stderr);
    return false;
  }
  x.swapBytes = setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST;
  x.maxRequestBytes = xcb_get_maximum_request_length(c) * 4;

  x.colormap = xcb_generate_id(c);
  xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, x.colormap, x.screen->root, x.visual);
  window_ = xcb_generate_id(c);
  // No background: the window keeps what it shows until the editor paints it.
  const uint32_t values[] = {
      XCB_NONE, 0,
      XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
          XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
          XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
          XCB_EVENT_MASK_FOCUS_CHANGE,
      x.colormap};
  xcb_void_cookie_t created = xcb_create_window_checked(
      c, 24, window_, parent, 0, 0, static_cast<uint16_t>(DeviceWidth()), static_cast<uint16_t>(DeviceHeight()), 0,
      XCB_WINDOW_CLASS_INPUT_OUTPUT, x.visual, XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
      values);
  if (xcb_generic_error_t* error = xcb_request_check(c, created))
  {
    std::free(error);
    window_ = 0;
    return false;
  }
  // Strict embedders read the window's XEmbed information as soon as it appears in their
  // window: it is there before anything else happens, asking not to be mapped yet.
  x.xembed = x.Atom("_XEMBED");
  x.xembedInfo = x.Atom("_XEMBED_INFO");
  SetXEmbedInfo(false);
  static const char kName[] = "Quarnix";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof kName - 1,
                      kName);

  x.gc = xcb_generate_id(c);
  const uint32_t noExposures = 0;
  xcb_create_gc(c, x.gc, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  // An empty one-bit cursor: the pointer hidden over the window.
  const xcb_pixmap_t blank = xcb_generate_id(c);
  xcb_create_pixmap(c, 1, blank, window_, 1, 1);
  x.hiddenCursor = xcb_generate_id(c);
  xcb_create_cursor(c, x.hiddenCursor, blank, blank, 0, 0, 0, 0, 0, 0, 0, 0);
  xcb_free_pixmap(c, blank);
  x.keyboard.Open(c);
  SetUpSharedMemory();
  x.Sync();
  return !xcb_connection_has_error(c);
}

void IGraphicsX11::SetXEmbedInfo(bool mapped)
{
  const uint32_t info[2] = {0, mapped ? kXEmbedMapped : 0u};
  xcb_change_property(connection_->c, XCB_PROP_MODE_REPLACE, window_, connection_->xembedInfo,
                      connection_->xembedInfo, 32, 2, info);
}

void IGraphicsX11::SetUpSharedMemory()
{
  ReleaseSharedMemory();
  xcb_connection_t* c = connection_->c;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  const int32_t width = DeviceWidth(), height = DeviceHeight();
  if (!shm || !shm->present || width < 1 || height < 1)
    return;
  const size_t bytes = size_t(width) * size_t(height) * 4;
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0)
    return;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1))
  {
    shmctl(id, IPC_RMID, nullptr);
    return;
  }
  const xcb_shm_seg_t segment = xcb_generate_id(c);
  // A server on another machine refuses the segment: the pixels then go in the requests.
  xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, segment, uint32_t(id), 1));
  // Marked for removal now, the segment goes once both sides have let go of it.
  shmctl(id, IPC_RMID, nullptr);
  if (error)
  {
    std::free(error);
    shmdt(address);
    return;
  }
  shmSegment_ = segment;
  shmPixels_ = static_cast<uint32_t*>(address);
}

void IGraphicsX11::ReleaseSharedMemory()
{
  if (!shmSegment_)
    return;
  if (connection_ && connection_->c)
  {
    xcb_shm_detach(connection_->c, shmSegment_);
    connection_->Sync();
  }
  shmdt(shmPixels_);
  shmSegment_ = 0;
  shmPixels_ = nullptr;
}

void IGraphicsX11::CloseWindow()
{
  if (!connection_)
    return;
  EndDrag();
  // A window the host destroyed first is gone already; destroying it again only gives an
  // error back on this connection, which goes with it.
  if (window_)
    xcb_destroy_window(connection_->c, window_);
  WindowGone();
  DestroyConnection();
}

void IGraphicsX11::DestroyConnection()
{
  if (!connection_)
    return;
  ReleaseSharedMemory();
  if (connection_->c)
  {
    if (connection_->hiddenCursor)
      xcb_free_cursor(connection_->c, connection_->hiddenCursor);
    if (connection_->busyCursor)
      xcb_free_cursor(connection_->c, connection_->busyCursor);
    if (connection_->gc)
      xcb_free_gc(connection_->c, connection_->gc);
    if (connection_->colormap)
      xcb_free_colormap(connection_->c, connection_->colormap);
    xcb_flush(connection_->c);
    xcb_disconnect(connection_->c);
  }
  for (void* event : deferred_)
    std::free(event);
  deferred_.clear();
  for (void* event : held_)
    std::free(event);
  held_.clear();
  delete connection_;
  connection_ = nullptr;
  window_ = 0;
  parent_ = 0;
}

void IGraphicsX11::WindowGone()
{
  EndDrag();
  DestroyTooltipWindow();
  // The entry's window was a child of the editor's: it went with it.
  DropEntry();
  // The hidden pointer was the window's own cursor: it shows again with the window gone.
  cursorHidden_ = false;
  window_ = 0;
  mapped_ = false;
  embedded_ = false;
  ticksUnembedded_ = 0;
  haveExposed_ = false;
  mouseOver_ = -1;
  // The popup open goes with the window, answering that nothing was chosen, and so does
  // a clipboard read (with no text).
  EndPopup();
  if (clipboardAnswer_)
    AnswerClipboard(false);
}

void* IGraphicsX11::GetWindow() { return reinterpret_cast<void*>(uintptr_t(window_)); }

void IGraphicsX11::Resize(int32_t width, int32_t height)
{
  if (width == width_ && height == height_)
    return;
  // The controls go: an open popup answers (nothing chosen) while its caller is there.
  EndPopup();
  IGraphics::Resize(width, height);
  FitWindow();
}

void IGraphicsX11::SetDrawScale(int32_t percent)
{
  const int32_t before = GetScale().percent;
  if (DrawScale(percent).percent == before)
    return;
  // What is open was laid out at the old scale: a popup answers (nothing chosen), an entry
  // is cancelled, and the tip goes.
  EndPopup();
  HideTooltip();
  CancelTextEntry();
  IGraphics::SetDrawScale(percent);
  FitWindow();
  if (window_)
    IGraphics::Draw(IRectangle(0, 0, width_, height_));
}

void IGraphicsX11::FitWindow()
{
  if (!window_)
    return;
  const uint32_t size[] = {uint32_t(DeviceWidth()), uint32_t(DeviceHeight())};
  xcb_configure_window(connection_->c, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  SetUpSharedMemory();
  Flush();
}

void IGraphicsX11::Flush()
{
  if (connection_)
    xcb_flush(connection_->c);
}

// ---- Drawing

void IGraphicsX11::CreateDrawBitmaps() { IGraphics::CreateDrawBitmaps(); }

void IGraphicsX11::UpdateParamControls(int32_t paramIndex, double value, bool isNormalized)
{
  IGraphics::UpdateParamControls(paramIndex, value, isNormalized);
}

bool IGraphicsX11::MeasureText(ITextStyle* style, const char* text, IRectangle* rect)
{
  return IGraphics::MeasureText(style, text, rect);
}

bool IGraphicsX11::DrawScreen(const IRectangle& rect)
{
  if (window_)
  {
    PutArea(GetScale().ToDevice(rect));
    Flush();
  }
  return true;
}

namespace
{
// Copies cols pixels of a back-buffer row into the server's byte order.
void CopyRow(uint32_t* to, const uint32_t* from, int32_t cols, bool swapBytes)
{
  if (!swapBytes)
    std::memcpy(to, from, size_t(cols) * 4);
  else
    for (int32_t i = 0; i < cols; ++i)
      to[i] = __builtin_bswap32(from[i]);
}

// rect cut to the bitmap; false when nothing of it is left.
bool ClipToBitmap(PIX_IBitmap* bitmap, const IRectangle& rect, IRectangle& clipped)
{
  const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  clipped = IRectangle(rect.left < 0 ? 0 : rect.left, rect.top < 0 ? 0 : rect.top, rect.right > w ? w : rect.right,
                       rect.bottom > h ? h : rect.bottom);
  return clipped.right > clipped.left && clipped.bottom > clipped.top;
}
} // namespace

void IGraphicsX11::PutArea(const IRectangle& rect)
{
  PIX_IBitmap* bitmap = drawBitmap_;
  IRectangle area;
  if (!bitmap || !bitmap->GetBits() || !ClipToBitmap(bitmap, rect, area))
    return;
  const int32_t width = DeviceWidth(), height = DeviceHeight();
  if (shmPixels_ && bitmap->GetWidth() == width && bitmap->GetHeight() == height)
  {
    Connection& x = *connection_;
    const uint32_t* pixels = bitmap->GetBits();
    const int32_t span = bitmap->GetRowSpan();
    for (int32_t row = area.top; row < area.bottom; ++row)
      CopyRow(shmPixels_ + size_t(row) * size_t(width) + area.left, pixels + size_t(row) * size_t(span) + area.left,
              area.W(), x.swapBytes);
    xcb_shm_put_image(x.c, window_, x.gc, uint16_t(width), uint16_t(height), uint16_t(area.left),
                      uint16_t(area.top), uint16_t(area.W()), uint16_t(area.H()), int16_t(area.left),
                      int16_t(area.top), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shmSegment_, 0);
    // The segment is written again only once the server has read it.
    x.Sync();
    return;
  }
  PutRequests(window_, bitmap, area);
}

void IGraphicsX11::PutRequests(uint32_t window, PIX_IBitmap* bitmap, const IRectangle& rect)
{
  IRectangle area;
  const uint32_t* pixels = bitmap->GetBits();
  if (!pixels || !ClipToBitmap(bitmap, rect, area))
    return;
  const int32_t span = bitmap->GetRowSpan();
  PutPixels(window, pixels + size_t(area.top) * size_t(span) + area.left, span, area.W(), area.H(), area.left,
            area.top);
}

void IGraphicsX11::PutPixels(uint32_t target, const uint32_t* pixels, int32_t span, int32_t cols, int32_t rows,
                             int32_t x, int32_t y)
{
  Connection& xc = *connection_;
  const int32_t band = RowsPerRequest(cols, xc.maxRequestBytes);
  for (int32_t done = 0; done < rows; done += band)
  {
    const int32_t n = rows - done < band ? rows - done : band;
    const uint32_t* from = pixels + size_t(done) * size_t(span);
    const uint32_t* data = from;
    if (span != cols || xc.swapBytes)
    {
      // The request carries its rows packed (and in the server's byte order).
      xc.rows.resize(size_t(cols) * size_t(n));
      for (int32_t r = 0; r < n; ++r)
        for (int32_t i = 0; i < cols; ++i)
        {
          const uint32_t pixel = from[size_t(r) * size_t(span) + size_t(i)];
          xc.rows[size_t(r) * size_t(cols) + size_t(i)] = xc.swapBytes ? __builtin_bswap32(pixel) : pixel;
        }
      data = xc.rows.data();
    }
    xcb_put_image(xc.c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, xc.gc, uint16_t(cols), uint16_t(n), int16_t(x),
                  int16_t(y + done), 0, 24, uint32_t(size_t(cols) * size_t(n) * 4),
                  reinterpret_cast<const uint8_t*>(data));
  }
}

// ---- The host's loop

int32_t IGraphicsX11::EventDescriptor()
{
  return connection_ ? xcb_get_file_descriptor(connection_->c) : -1;
}

uint32_t IGraphicsX11::TimerPeriodMs() { return TimerPeriod(fps_); }

bool IGraphicsX11::Broken() { return connection_ && xcb_connection_has_error(connection_->c); }

bool IGraphicsX11::NoticeBreak()
{
  if (!Broken())
    return false;
  // Nothing reaches the server any more: the editor is closed as far as anyone asks, and
  // the connection waits for CloseWindow, after the host has let go of its descriptor.
  if (window_)
    WindowGone();
  return true;
}

// ---- Folders

void IGraphicsX11::GetHostPath(GrowString& path)
{
  char name[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", name, sizeof name - 1);
  FolderOfFile(length > 0 ? name : nullptr, path);
}

void IGraphicsX11::GetPluginPath(GrowString& path)
{
  // The name is as the module was loaded, relative to the folder the host was in then
  // perhaps: made absolute, as the host's own path is.
  Dl_info info = {};
  char name[PATH_MAX] = {};
  const bool found = dladdr(reinterpret_cast<void*>(&SetEmbeddedImages), &info) != 0 && info.dli_fname &&
                     realpath(info.dli_fname, name) != nullptr;
  FolderOfFile(found ? name : nullptr, path);
}

void IGraphicsX11::GetDesktopPath(GrowString& path) { SetFolder(path, UserFolder::kDesktop); }

void IGraphicsX11::GetAppDataPath(GrowString& path, bool common)
{
  SetFolder(path, common ? UserFolder::kSharedData : UserFolder::kData);
}

void IGraphicsX11::GetUserAppDataPath(GrowString& path) { GetAppDataPath(path, false); }

// ---- Images

PIX_IBitmap* IGraphicsX11::LoadPlatformBitmap(int32_t resourceId, const char* name)
{
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  if (!dot || strcasecmp(dot + 1, "png") != 0)
    return nullptr;
  const int32_t count = gImageCount.load(std::memory_order_acquire);
  const EmbeddedImage* images = gImages.load(std::memory_order_acquire);
  for (int32_t i = 0; images && i < count; ++i)
    if (images[i].id == resourceId)
      return PIX_LoadPNGFromMemory(images[i].data, images[i].size);
  return nullptr;
}


// ---- The screen's scale

namespace
{
// The most of the resource database read: far more than any desktop sets.
constexpr uint32_t kResourceMaxBytes = 1024 * 1024;
// Dots an inch at 100 %, and the most taken for a screen's.
constexpr int32_t kBaseDpi = 96;
constexpr int32_t kMaxDpi = 960;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A number of dots with an optional fraction ("192", "144.0"), read without the locale
// (a host's may take the comma for the point); false for anything else.
bool ReadDpi(const char* from, const char* to, double& dpi)
{
  double value = 0.0, unit = 1.0;
  bool digits = false, point = false;
  for (const char* p = from; p < to; ++p)
  {
    if (*p >= '0' && *p <= '9')
    {
      digits = true;
      if (point)
        value += (unit /= 10.0) * (*p - '0');
      else if (value <= kMaxDpi)
        value = value * 10.0 + (*p - '0');
    }
    else if (*p == '.' && !point)
      point = true;
    else
      return false;
  }
  dpi = value;
  return digits;
}

// The Xft.dpi of the display's resources as a percentage; 0 without one.
int32_t ResourceScalePercent(xcb_connection_t* c)
{
  const xcb_screen_t* first = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!first)
    return 0;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c,
      xcb_get_property(c, 0, first->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, kResourceMaxBytes / 4),
      nullptr);
  int32_t percent = 0;
  if (reply && reply->format == 8 && reply->type == XCB_ATOM_STRING)
    percent = IGraphicsX11::XftDpiPercent(static_cast<const char*>(xcb_get_property_value(reply)),
                                          size_t(xcb_get_property_value_length(reply)));
  std::free(reply);
  return percent;
}
} // namespace

int32_t IGraphicsX11::XftDpiPercent(const char* resources, size_t length)
{
  static const char kName[] = "Xft.dpi";
  int32_t percent = 0;
  const char* end = resources ? resources + length : resources;
  for (const char* line = resources; line && line < end;)
  {
    const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
    if (!lineEnd)
      lineEnd = end;
    const char* p = line;
    line = lineEnd + 1;
    while (p < lineEnd && IsBlank(*p))
      ++p;
    const char* colon = static_cast<const char*>(std::memchr(p, ':', size_t(lineEnd - p)));
    if (!colon)
      continue;
    const char* nameEnd = colon;
    while (nameEnd > p && IsBlank(nameEnd[-1]))
      --nameEnd;
    if (size_t(nameEnd - p) != sizeof kName - 1 || std::memcmp(p, kName, sizeof kName - 1) != 0)
      continue;
    const char* value = colon + 1;
    const char* valueEnd = lineEnd;
    while (value < valueEnd && IsBlank(*value))
      ++value;
    while (valueEnd > value && IsBlank(valueEnd[-1]))
      --valueEnd;
    double dpi = 0.0;
    percent = ReadDpi(value, valueEnd, dpi) && dpi >= 1.0 && dpi <= kMaxDpi
                  ? int32_t(dpi * 100.0 / kBaseDpi + 0.5)
                  : 0;
  }
  return percent;
}

bool IGraphicsX11::DisplayIsLocal(const char* name)
{
  char* host = nullptr;
  int display = 0, screen = 0;
  if (!name || !*name || !xcb_parse_display(name, &host, &display, &screen))
    return false;
  const std::string h(host ? host : "");
  std::free(host);
  return h.empty() || h == "unix" || h[0] == '/' || h == "localhost" || h == "127.0.0.1" || h == "::1";
}

int32_t IGraphicsX11::ScreenScalePercent()
{
  if (connection_ && connection_->c && !Broken())
    return ResourceScalePercent(connection_->c);
  const char* name = std::getenv("DISPLAY");
  if (!DisplayIsLocal(name))
    return 0;
  xcb_connection_t* c = xcb_connect(name, nullptr);
  const int32_t percent = xcb_connection_has_error(c) ? 0 : ResourceScalePercent(c);
  xcb_disconnect(c);
  return percent;
}
