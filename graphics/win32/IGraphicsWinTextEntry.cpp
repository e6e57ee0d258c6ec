// The Windows window layer: the text entry that opens over a control.
#include "graphics/win32/IGraphicsWinInternal.h"

#include "graphics/IControl.h"
#include "plugin/ParamRecord.h"


using namespace winlayer;

// ---- Text entry

namespace
{
// The longest text an entry hands on, whatever the box itself may hold.
constexpr int kEntryTextChars = 31;
// The id the edit box is created with, passed in the menu-handle slot as child windows take it.
constexpr int kEntryId = 99;

// Subclass procedure for the edit box: it finds the editor object through the box's parent window
// and hands it every message; with no object found, the default window procedure answers.
LRESULT CALLBACK EntryWindowProc(HWND entry, UINT message, WPARAM wParam, LPARAM lParam)
{
  IGraphicsWin* object = ObjectOf(GetParent(entry));
  if (!object)
    return DefWindowProcA(entry, message, wParam, lParam);
  return static_cast<LRESULT>(
      object->HandleEntryMessage(entry, message, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam)));
}
} // namespace

void IGraphicsWin::CreateTextEntry(IControl* control, const ITextStyle& style, const IRectangle& rect,
                                   const char* text, ParamRecord* param)
{
  // Only one entry is open at a time; a request while one is open, without a control, or without
  // an editor window does nothing.
  if (!control || entryWindow_ || !window_)
    return;
  // Any alignment other than left or right centres the text.
  const DWORD align = style.align == ITextStyle::kAlignLeft    ? ES_LEFT
                      : style.align == ITextStyle::kAlignRight ? ES_RIGHT
                                                               : ES_CENTER;
  // The box covers the rectangle's right column and bottom row too, as its outline is
  // drawn: the device pixels of layout pixels left..right and top..bottom.
  const IRectangle box = GetScale().ToDevice(IRectangle(rect.left, rect.top, rect.right + 1, rect.bottom + 1));
  // Placed in the editor window's own pixels, whoever calls.
  const DpiAwarenessScope own = DpiAwarenessScope::Of(H(window_));
  HWND entry = CreateWindowExA(0, "EDIT", text ? text : "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | align,
                               box.left, box.top, box.W(), box.H(), H(window_),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEntryId)), Module(moduleHandle_), nullptr);
  // A failed creation leaves every entry field as it was and makes no font.
  if (!entry)
    return;
  entryFont_ = CreateFontA(GetScale().FontSize(style.size), 0, 0, 0, style.style == ITextStyle::kBold ? FW_BOLD : 0,
                           style.style == ITextStyle::kItalic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, style.face);
  if (entryFont_)
    SendMessageA(entry, WM_SETFONT, reinterpret_cast<WPARAM>(entryFont_), 0);
  // Typing is limited to the control's TextEntryLength, but CloseTextEntry still reads at most
  // kEntryTextChars characters of it.
  SendMessageA(entry, EM_LIMITTEXT, static_cast<WPARAM>(control->TextEntryLength()), 0);
  // All the starting text is selected, so the first keystroke replaces it.
  SendMessageA(entry, EM_SETSEL, 0, -1);
  entryWindow_ = entry;
  entryParam_ = param;
  entryControl_ = control;
  entryState_ = TextEntryState::Idle;
  // Subclassing comes after entryWindow_ is set, because HandleEntryMessage passes on any message
  // for another window; the returned original procedure is kept both for forwarding and for
  // restoring on close.
  entryDefaultProc_ =
      reinterpret_cast<void*>(SetWindowLongPtrA(entry, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EntryWindowProc)));
  entryStyle_ = style;
  // The focus arriving sends WM_SETFOCUS through the new procedure, moving the state from Idle to
  // Editing.
  SetFocus(entry);
}

intptr_t IGraphicsWin::HandleEntryMessage(void* entryHandle, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
  HWND entry = H(entryHandle);
  const auto own = reinterpret_cast<WNDPROC>(entryDefaultProc_);
  // Messages for a box that is no longer the current entry, or with no original procedure stored,
  // get only default handling.
  if (entry != entryWindow_ || !own)
    return DefWindowProcA(entry, message, wParam, lParam);
  HideTooltip();
  switch (message)
  {
  case WM_SETFOCUS:
    entryState_ = TextEntryState::Editing;
    break;
  case WM_KILLFOCUS:
    entryState_ = TextEntryState::CommitPending;
    break;
  // Return and Escape are swallowed here and only mark the state; closing the box happens
  // elsewhere.
  case WM_KEYDOWN:
    if (wParam == VK_RETURN)
    {
      entryState_ = TextEntryState::CommitPending;
      return 0;
    }
    if (wParam == VK_ESCAPE)
    {
      entryState_ = TextEntryState::CancelPending;
      return 0;
    }
    break;
  case WM_COMMAND:
    if (HIWORD(wParam) == 1)
      entryState_ = TextEntryState::CommitPending;
    break;
  case WM_GETDLGCODE:
    // Without a parameter, the box also asks for a Return key-down through DLGC_WANTALLKEYS, so
    // that keystroke reaches it.
    if (!entryParam_)
    {
      LRESULT code = CallWindowProcA(own, entry, message, wParam, lParam);
      const auto* queried = reinterpret_cast<const MSG*>(lParam);
      if (queried && queried->message == WM_KEYDOWN && queried->wParam == VK_RETURN)
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    break;
  default:
    break;
  }
  return CallWindowProcA(own, entry, message, wParam, lParam);
}

void IGraphicsWin::CloseTextEntry(bool takeText)
{
  if (!entryWindow_)
    return;
  HWND entry = H(entryWindow_);
  // The zeroed buffer keeps the text terminated even if the read fails, and it holds at most
  // kEntryTextChars characters.
  if (takeText && entryControl_ && !entryParam_)
  {
    char text[kEntryTextChars + 1] = {};
    GetWindowTextA(entry, text, sizeof(text));
    entryControl_->AcceptEnteredText(text);
  }
  // Clear first: destroying the box moves the focus, whose messages must not find it.
  entryWindow_ = nullptr;
  entryControl_ = nullptr;
  entryParam_ = nullptr;
  entryState_ = TextEntryState::Idle;
  // The original procedure is restored before destruction, so the box's last messages no longer
  // reach HandleEntryMessage.
  if (entryDefaultProc_)
    SetWindowLongPtrA(entry, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entryDefaultProc_));
  entryDefaultProc_ = nullptr;
  DestroyWindow(entry);
  // The font is deleted only after the box that was using it has been destroyed.
  if (entryFont_)
    DeleteObject(static_cast<HFONT>(entryFont_));
  entryFont_ = nullptr;
}

// Colours for painting the entry: text and an opaque background from the style kept at creation,
// with a brush handle returned for the background.
intptr_t IGraphicsWin::EntryColours(void* dc)
{
  HDC hdc = static_cast<HDC>(dc);
  SetBkColor(hdc, Rgb(entryStyle_.entryBackground));
  SetTextColor(hdc, Rgb(entryStyle_.entryForeground));
  SetBkMode(hdc, OPAQUE);
  // The stock brush paints in the device context's brush colour: the entry background.
  SetDCBrushColor(hdc, Rgb(entryStyle_.entryBackground));
  return reinterpret_cast<intptr_t>(GetStockObject(DC_BRUSH));
}
