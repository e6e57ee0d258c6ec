// The X11 window layer: the editor window's connection and lifetime, painting, event
// routing, folders and images.
#include "graphics/IGraphicsX11.h"

#include "graphics/IControl.h"
#include "graphics/pix/PIX_Png.h"
#include "plugin/IEffectBase.h"
#include "core/UserFolders.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <dlfcn.h>
#include <limits.h>
#include <strings.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// ---- The module's embedded images

std::atomic<const EmbeddedImage*> gImages{nullptr};
std::atomic<int32_t> gImageCount{0};

// ---- Constants of the protocols

constexpr uint32_t kXEmbedMapped = 1;
constexpr uint32_t kXEmbedEmbeddedNotify = 0;
constexpr uint32_t kXEmbedRequestFocus = 3;
// The X buttons: 1 left, 2 middle, 3 right, 4 and 5 the wheel up and down.
constexpr uint32_t kLeftButton = 1;
constexpr uint32_t kMiddleButton = 2;
constexpr uint32_t kRightButton = 3;
// Double clicks: the longest time between the presses and the farthest the pointer may
// have gone, as a desktop's defaults have them.
constexpr uint32_t kDoubleClickMs = 400;
constexpr int32_t kDoubleClickDistance = 4;
// A window that no XEmbed embedder takes in within this long maps itself: not every host
// speaks XEmbed, and an embedder maps its client at once.
constexpr uint32_t kSelfMapDelayMs = 500;
// The X server's request header of an image request, in bytes (an extended-length one).
constexpr uint32_t kPutImageHeaderBytes = 28;

// The buttons that press controls: left, middle and right.
bool PressesControls(uint32_t button)
{
  return button == kLeftButton || button == kMiddleButton || button == kRightButton;
}

uint32_t ButtonMask(uint32_t button)
{
  return button >= 1 && button <= 5 ? uint32_t(XCB_BUTTON_MASK_1) << (button - 1) : 0;
}

IMouseModifiers ModifiersOf(uint32_t state)
{
  IMouseModifiers mod;
  mod.left = (state & XCB_BUTTON_MASK_1) != 0;
  mod.right = (state & XCB_BUTTON_MASK_3) != 0;
  mod.shift = (state & XCB_MOD_MASK_SHIFT) != 0;
  mod.control = (state & XCB_MOD_MASK_CONTROL) != 0;
  mod.alt = (state & XCB_MOD_MASK_1) != 0;
  return mod;
}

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

// The connection and what the layer keeps of the server's set-up.
struct IGraphicsX11::Connection
{
  xcb_connection_t* c = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_visualid_t visual = 0;
  xcb_colormap_t colormap = 0;
  xcb_gcontext_t gc = 0;
  xcb_cursor_t hiddenCursor = 0;
  xcb_atom_t xembed = 0;
  xcb_atom_t xembedInfo = 0;
  bool swapBytes = false;
  uint32_t maxRequestBytes = 0;
  // The keyboard map: keysyms per keycode, from the first keycode on.
  xcb_keycode_t minKeycode = 0;
  uint8_t keysymsPerKeycode = 0;
  std::vector<xcb_keysym_t> keysyms;
  // Rows being sent without shared memory.
  std::vector<uint32_t> rows;

  xcb_atom_t Atom(const char* name)
  {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
  }

  void ReadKeyboardMap()
  {
    const xcb_setup_t* setup = xcb_get_setup(c);
    minKeycode = setup->min_keycode;
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    keysyms.clear();
    keysymsPerKeycode = 0;
    if (!reply)
      return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    keysymsPerKeycode = reply->keysyms_per_keycode;
    std::free(reply);
  }

  // The key's unshifted symbol, 0 when the map has none.
  xcb_keysym_t KeysymOf(xcb_keycode_t keycode) const
  {
    if (keycode < minKeycode || keysymsPerKeycode == 0)
      return 0;
    const size_t at = size_t(keycode - minKeycode) * keysymsPerKeycode;
    return at < keysyms.size() ? keysyms[at] : 0;
  }

  // A round trip: every request before it has been carried out.
  void Sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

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

// ---- Pure helpers

int32_t IGraphicsX11::KeyCode(uint32_t keysym)
{
  switch (keysym)
  {
  case 0x0020: return 0; // space
  case 0xFF52: return 1; // up
  case 0xFF54: return 2; // down
  case 0xFF51: return 3; // left
  case 0xFF53: return 4; // right
  default: break;
  }
  if (keysym >= '0' && keysym <= '9')
    return int32_t(keysym - '0') + 5;
  // Letters as the keys name them, whichever case the symbol has.
  if (keysym >= 'A' && keysym <= 'Z')
    return int32_t(keysym - 'A') + 15;
  if (keysym >= 'a' && keysym <= 'z')
    return int32_t(keysym - 'a') + 15;
  return -1;
}

int32_t IGraphicsX11::WheelSteps(uint32_t button)
{
  return button == 4 ? 1 : button == 5 ? -1 : 0;
}

bool IGraphicsX11::IsDoubleClick(uint32_t time, int32_t x, int32_t y, uint32_t earlierTime, int32_t earlierX,
                                 int32_t earlierY)
{
  // Server time wraps after 49 days: the difference is taken modulo 2^32.
  const uint32_t gap = time - earlierTime;
  return gap <= kDoubleClickMs && std::abs(x - earlierX) <= kDoubleClickDistance &&
         std::abs(y - earlierY) <= kDoubleClickDistance;
}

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
  if (!thirtyTwoBits)
    return false;
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(x.screen); d.rem && !x.visual; xcb_depth_next(&d))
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
    return false;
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
      c, 24, window_, parent, 0, 0, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), 0,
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
  x.ReadKeyboardMap();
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
  if (!shm || !shm->present || width_ < 1 || height_ < 1)
    return;
  const size_t bytes = size_t(width_) * size_t(height_) * 4;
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
    if (connection_->gc)
      xcb_free_gc(connection_->c, connection_->gc);
    if (connection_->colormap)
      xcb_free_colormap(connection_->c, connection_->colormap);
    xcb_flush(connection_->c);
    xcb_disconnect(connection_->c);
  }
  delete connection_;
  connection_ = nullptr;
  window_ = 0;
  parent_ = 0;
}

void IGraphicsX11::WindowGone()
{
  EndDrag();
  // The hidden pointer was the window's own cursor: it shows again with the window gone.
  cursorHidden_ = false;
  window_ = 0;
  mapped_ = false;
  embedded_ = false;
  ticksUnembedded_ = 0;
  haveExposed_ = false;
  mouseOver_ = -1;
}

void* IGraphicsX11::GetWindow() { return reinterpret_cast<void*>(uintptr_t(window_)); }

void IGraphicsX11::Resize(int32_t width, int32_t height)
{
  if (width == width_ && height == height_)
    return;
  IGraphics::Resize(width, height);
  if (!window_)
    return;
  const uint32_t size[] = {uint32_t(width), uint32_t(height)};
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
    PutArea(rect);
    Flush();
  }
  return true;
}

void IGraphicsX11::PutArea(const IRectangle& rect)
{
  PIX_IBitmap* bitmap = drawBitmap_;
  const uint32_t* pixels = bitmap ? bitmap->GetBits() : nullptr;
  if (!pixels)
    return;
  const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight(), span = bitmap->GetRowSpan();
  const int32_t left = rect.left < 0 ? 0 : rect.left, top = rect.top < 0 ? 0 : rect.top;
  const int32_t right = rect.right > w ? w : rect.right, bottom = rect.bottom > h ? h : rect.bottom;
  if (right <= left || bottom <= top)
    return;
  Connection& x = *connection_;
  const int32_t cols = right - left;
  auto copyRow = [&](uint32_t* to, int32_t row) {
    const uint32_t* from = pixels + size_t(row) * size_t(span) + left;
    if (!x.swapBytes)
      std::memcpy(to, from, size_t(cols) * 4);
    else
      for (int32_t i = 0; i < cols; ++i)
        to[i] = __builtin_bswap32(from[i]);
  };
  if (shmPixels_ && w == width_ && h == height_)
  {
    for (int32_t row = top; row < bottom; ++row)
      copyRow(shmPixels_ + size_t(row) * size_t(width_) + left, row);
    xcb_shm_put_image(x.c, window_, x.gc, uint16_t(width_), uint16_t(height_), uint16_t(left), uint16_t(top),
                      uint16_t(cols), uint16_t(bottom - top), int16_t(left), int16_t(top), 24,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shmSegment_, 0);
    // The segment is written again only once the server has read it.
    x.Sync();
    return;
  }
  const int32_t band = RowsPerRequest(cols, x.maxRequestBytes);
  for (int32_t y = top; y < bottom; y += band)
  {
    const int32_t rows = bottom - y < band ? bottom - y : band;
    x.rows.resize(size_t(cols) * size_t(rows));
    for (int32_t r = 0; r < rows; ++r)
      copyRow(x.rows.data() + size_t(r) * size_t(cols), y + r);
    xcb_put_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, x.gc, uint16_t(cols), uint16_t(rows), int16_t(left),
                  int16_t(y), 0, 24, uint32_t(x.rows.size() * 4), reinterpret_cast<const uint8_t*>(x.rows.data()));
  }
}

// ---- The host's loop

int32_t IGraphicsX11::EventDescriptor()
{
  return connection_ ? xcb_get_file_descriptor(connection_->c) : -1;
}

uint32_t IGraphicsX11::TimerPeriodMs() { return TimerPeriod(fps_); }

void IGraphicsX11::ServeEvents()
{
  if (!connection_)
    return;
  // A control's handler may reach the host, and the host may close the editor there and
  // then: the connection is looked at again after every event.
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->c))
  {
    HandleEvent(event);
    std::free(event);
    if (!connection_)
      return;
  }
  if (haveExposed_ && window_)
  {
    haveExposed_ = false;
    IGraphics::Draw(exposed_);
  }
  Flush();
}

void IGraphicsX11::ServeTimer()
{
  // Events first: a host whose loop overlooks the connection's descriptor (the SDK's own
  // editorhost watches one descriptor too few) still has the editor follow the user.
  ServeEvents();
  if (!window_)
    return;
  if (!mapped_ && !embedded_ && ++ticksUnembedded_ * TimerPeriodMs() >= kSelfMapDelayMs)
  {
    SetXEmbedInfo(true);
    xcb_map_window(connection_->c, window_);
  }
  BeginTick();
  IRectangle dirty;
  if (CollectDirty(dirty))
    IGraphics::Draw(dirty);
  Flush();
}

void IGraphicsX11::HandleEvent(const void* raw)
{
  const auto* event = static_cast<const xcb_generic_event_t*>(raw);
  switch (event->response_type & 0x7F)
  {
  case XCB_EXPOSE:
  {
    const auto* e = static_cast<const xcb_expose_event_t*>(raw);
    const IRectangle area(e->x, e->y, e->x + e->width, e->y + e->height);
    if (haveExposed_)
      exposed_.Unite(area);
    else
      exposed_ = area;
    haveExposed_ = true;
    break;
  }
  case XCB_BUTTON_PRESS:
  {
    const auto* e = static_cast<const xcb_button_press_event_t*>(raw);
    OnButtonPress(e->detail, e->event_x, e->event_y, e->state, e->time);
    break;
  }
  case XCB_BUTTON_RELEASE:
  {
    const auto* e = static_cast<const xcb_button_release_event_t*>(raw);
    OnButtonRelease(e->detail, e->event_x, e->event_y, e->state);
    break;
  }
  case XCB_MOTION_NOTIFY:
  {
    const auto* e = static_cast<const xcb_motion_notify_event_t*>(raw);
    OnMotion(e->event_x, e->event_y, e->state);
    break;
  }
  case XCB_KEY_PRESS:
  {
    const auto* e = static_cast<const xcb_key_press_event_t*>(raw);
    if (!OnKeyPress(e->detail, e->event_x, e->event_y))
      PassKeyOn(*e);
    break;
  }
  case XCB_KEY_RELEASE:
    PassKeyOn(*static_cast<const xcb_key_release_event_t*>(raw));
    break;
  case XCB_LEAVE_NOTIFY:
  {
    // Leaving as a grab begins or ends is no leaving: the press goes on.
    const auto* e = static_cast<const xcb_leave_notify_event_t*>(raw);
    if (e->mode != XCB_NOTIFY_MODE_NORMAL || pressButton_)
      break;
    for (int32_t i = 0; i < controls_.GetCount(); ++i)
      controls_.Get(i)->OnMouseOut();
    mouseOver_ = -1;
    break;
  }
  case XCB_MAP_NOTIFY:
    if (static_cast<const xcb_map_notify_event_t*>(raw)->window == window_)
      mapped_ = true;
    break;
  case XCB_UNMAP_NOTIFY:
    // A drag cannot go on in a window that is not shown.
    if (static_cast<const xcb_unmap_notify_event_t*>(raw)->window == window_)
    {
      mapped_ = false;
      EndDrag();
    }
    break;
  case XCB_DESTROY_NOTIFY:
    if (static_cast<const xcb_destroy_notify_event_t*>(raw)->window == window_)
      WindowGone();
    break;
  case XCB_CLIENT_MESSAGE:
    OnClientMessage(raw);
    break;
  case XCB_MAPPING_NOTIFY:
    if (static_cast<const xcb_mapping_notify_event_t*>(raw)->request != XCB_MAPPING_POINTER)
      connection_->ReadKeyboardMap();
    break;
  default:
    // Errors (a request on a window the host destroyed) and everything else: nothing to do.
    break;
  }
}

void IGraphicsX11::OnClientMessage(const void* raw)
{
  const auto* e = static_cast<const xcb_client_message_event_t*>(raw);
  if (e->window != window_ || e->type != connection_->xembed || e->format != 32)
    return;
  if (e->data.data32[1] == kXEmbedEmbeddedNotify)
  {
    // The embedder has taken the window in: it maps it now, as the information asks.
    embedded_ = true;
    SetXEmbedInfo(true);
  }
}

// ---- Pointer

void IGraphicsX11::OnButtonPress(uint32_t button, int32_t x, int32_t y, uint32_t state, uint32_t time)
{
  if (const int32_t steps = WheelSteps(button))
  {
    const IMouseModifiers mod = ModifiersOf(state);
    const int32_t target = CapturedOrHit(x, y);
    if (target >= 0)
      controls_.Get(target)->OnMouseWheel(x, y, &mod, steps);
    return;
  }
  if (!PressesControls(button))
    return;
  // A press while another button holds a drag is passed by, and so is its release.
  if (pressButton_ && pressButton_ != button)
    return;
  EndDrag();
  const IMouseModifiers mod = ModifiersOf(state | ButtonMask(button));
  RequestFocus();
  if (button == kLeftButton)
  {
    // The second press of a double click is the double click; a third starts again.
    const bool twice =
        !lastPressWasDouble_ && IsDoubleClick(time, x, y, lastPressTime_, lastPressX_, lastPressY_);
    lastPressTime_ = time;
    lastPressX_ = x;
    lastPressY_ = y;
    lastPressWasDouble_ = twice;
    if (twice)
    {
      ResetMouse();
      const int32_t target = FindTarget(x, y, true);
      if (target >= 0)
        controls_.Get(target)->OnMouseDblClick(x, y, &mod);
      return;
    }
  }
  GrabPointer();
  pressButton_ = button;
  IGraphics::OnMouseDown(x, y, &mod);
  // A menu or dialog that the press opened gave the pointer up and took the release in
  // its own loop: the press is over.
  if (!pressButton_)
    EndPress(lastMouseX_, lastMouseY_, nullptr);
}

void IGraphicsX11::OnButtonRelease(uint32_t button, int32_t x, int32_t y, uint32_t state)
{
  if (!PressesControls(button))
    return;
  // A button pressed before the drag began, outside the editor: the drag goes on.
  if (pressButton_ && pressButton_ != button)
    return;
  const bool endsPress = pressButton_ == button;
  ReleaseMouse();
  const IMouseModifiers mod = ModifiersOf(state & ~ButtonMask(button));
  if (endsPress)
    EndPress(x, y, &mod);
  else
    IGraphics::OnMouseUp(x, y, &mod);
}

void IGraphicsX11::OnMotion(int32_t x, int32_t y, uint32_t state)
{
  const IMouseModifiers mod = ModifiersOf(state);
  if (mod.left || mod.right)
  {
    if (pressButton_ && CapturedControl() >= 0 && (x != lastMouseX_ || y != lastMouseY_))
    {
      const int32_t dX = x - lastMouseX_, dY = y - lastMouseY_;
      lastMouseX_ = x;
      lastMouseY_ = y;
      controls_.Get(capture_)->OnMouseDrag(x, y, dX, dY, &mod);
    }
    return;
  }
  IGraphics::OnMouseOver(x, y, &mod);
}

void IGraphicsX11::GrabPointer()
{
  if (!window_)
    return;
  const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
  xcb_grab_pointer(connection_->c, 0, window_, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                   XCB_CURRENT_TIME);
}

void IGraphicsX11::ReleaseMouse()
{
  if (!pressButton_)
    return;
  pressButton_ = 0;
  if (connection_)
  {
    xcb_ungrab_pointer(connection_->c, XCB_CURRENT_TIME);
    Flush();
  }
}

void IGraphicsX11::EndDrag()
{
  if (!pressButton_)
    return;
  ReleaseMouse();
  EndPress(lastMouseX_, lastMouseY_, nullptr);
}

void IGraphicsX11::HideMouseCursor()
{
  if (cursorHidden_ || !window_)
    return;
  xcb_query_pointer_reply_t* pointer =
      xcb_query_pointer_reply(connection_->c, xcb_query_pointer(connection_->c, window_), nullptr);
  if (!pointer)
    return;
  savedCursorX_ = pointer->root_x;
  savedCursorY_ = pointer->root_y;
  std::free(pointer);
  xcb_change_window_attributes(connection_->c, window_, XCB_CW_CURSOR, &connection_->hiddenCursor);
  cursorHidden_ = true;
  Flush();
}

void IGraphicsX11::ShowMouseCursor()
{
  if (!cursorHidden_)
    return;
  cursorHidden_ = false;
  if (!window_)
    return;
  // The pointer comes back where it was hidden, as a knob's drag leaves it.
  xcb_warp_pointer(connection_->c, XCB_NONE, connection_->screen->root, 0, 0, 0, 0, int16_t(savedCursorX_),
                   int16_t(savedCursorY_));
  const uint32_t none = XCB_NONE;
  xcb_change_window_attributes(connection_->c, window_, XCB_CW_CURSOR, &none);
  Flush();
}

// ---- Keyboard

void IGraphicsX11::RequestFocus()
{
  if (!window_)
    return;
  if (!embedded_)
  {
    // A host that does not speak XEmbed hands no keys on: the window takes the focus.
    if (mapped_)
      xcb_set_input_focus(connection_->c, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    return;
  }
  // An embedder keeps the focus itself and passes the keys on once asked: a client that
  // took the focus would pull it from under the embedder's toolkit, whose windows then see
  // it go when the editor closes.
  xcb_client_message_event_t message = {};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = parent_;
  message.type = connection_->xembed;
  message.data.data32[0] = XCB_CURRENT_TIME;
  message.data.data32[1] = kXEmbedRequestFocus;
  xcb_send_event(connection_->c, 0, parent_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
}

bool IGraphicsX11::OnKeyPress(uint32_t keycode, int32_t x, int32_t y)
{
  const int32_t code = KeyCode(connection_->KeysymOf(static_cast<xcb_keycode_t>(keycode)));
  if (code < 0)
    return false;
  const int32_t target = CapturedOrHit(x, y);
  IControl* asked = target > 0 ? controls_.Get(target) : keyCatcher_;
  return asked && asked->OnKeyDown(x, y, code);
}

void IGraphicsX11::PassKeyOn(const xcb_key_press_event_t& key)
{
  // The host's shortcuts keep working over the editor: a key the controls do not take
  // goes on to the host's window, as the host would have had it, and so do releases. A key
  // that was sent to the editor (an XEmbed embedder hands its keys on so) has been the
  // embedder's already, and going back to it would send it round for ever.
  if (!parent_ || (key.response_type & 0x80))
    return;
  xcb_key_press_event_t passed = key;
  passed.event = parent_;
  passed.child = XCB_NONE;
  const uint32_t mask =
      (key.response_type & 0x7F) == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
  xcb_send_event(connection_->c, 0, parent_, mask, reinterpret_cast<const char*>(&passed));
}

// ---- What this layer leaves to the user's cancel

int IGraphicsX11::ShowMessageBox(const char*, const char*, int)
{
  ModalScope modal(*this);
  return 0;
}

IMenu* IGraphicsX11::PopupMenu(IMenu*, const IRectangle&)
{
  ModalScope modal(*this);
  return nullptr;
}

void IGraphicsX11::CreateTextEntry(IControl*, const ITextStyle&, const IRectangle&, const char*, ParamRecord*) {}

void IGraphicsX11::AskForFile(GrowString& file, int32_t, GrowString&, const char*)
{
  ModalScope modal(*this);
  file.Set("");
}

bool IGraphicsX11::AskForColour(IArgbColor&, const char*)
{
  ModalScope modal(*this);
  return false;
}

bool IGraphicsX11::OpenURL(const char*, const char*, const char*, const char*)
{
  ModalScope modal(*this);
  return false;
}

bool IGraphicsX11::GetTextFromClipboard(GrowString& text)
{
  text.Set("");
  return false;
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
