// The Windows window layer: popup menus, file and colour dialogs, the web-address opener,
// the clipboard and message boxes.
#include "graphics/win32/IGraphicsWinInternal.h"

#include "core/TextIO.h"

#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wininet.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace winlayer;

// ---- Popup menus

namespace
{
// Menu trees are built by hand; a tree that reaches itself must not recurse forever.
constexpr int kMaxMenuDepth = 32;

// Each menu takes a block of numbers from next as large as its entry count before any submenu is
// built, so item j is numbered start + j. For example, a top menu with 3 entries gets 0 to 2, and
// a submenu at its entry 1 with 2 entries gets 3 and 4, leaving next at 5. Separators and submenu
// entries use up a number but never carry it. A submenu past kMaxMenuDepth becomes a plain item
// with its own number.
HMENU BuildNativeMenu(const IMenu* menu, int32_t& next, int depth)
{
  HMENU native = CreatePopupMenu();
  const int32_t start = next;
  next += menu->NEntries();
  for (int32_t j = 0; j < menu->NEntries(); ++j)
  {
    const IMenuEntry* entry = menu->GetEntry(j);
    if (!entry)
      continue;
    if (entry->flags & IMenuEntry::kSeparator)
    {
      AppendMenuA(native, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    GrowString label;
    menu->GetItemText(j, label);
    if (entry->submenu && depth < kMaxMenuDepth)
    {
      HMENU sub = BuildNativeMenu(entry->submenu, next, depth + 1);
      AppendMenuA(native, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), label.Get());
      continue;
    }
    UINT flags = MF_STRING;
    if (entry->flags & IMenuEntry::kGreyed)
      flags |= MF_GRAYED;
    if (entry->flags & IMenuEntry::kDisabled)
      flags |= MF_DISABLED;
    if (entry->flags & IMenuEntry::kChecked)
      flags |= MF_CHECKED;
    AppendMenuA(native, flags, static_cast<UINT_PTR>(start + j), label.Get());
  }
  return native;
}

// Walks the tree in the order BuildNativeMenu numbered it.
IMenu* FindNumber(IMenu* menu, int32_t number, int32_t& next, int depth, int32_t* index)
{
  // The skip conditions must match BuildNativeMenu's exactly (null entry, separator, no submenu,
  // depth limit), or the blocks shift and a number lands on the wrong item. In the example above,
  // number 4 misses the top block 0 to 2 and falls in the submenu's block 3 to 4, giving index 1.
  const int32_t start = next;
  next += menu->NEntries();
  if (number >= start && number < next)
  {
    *index = number - start;
    return menu;
  }
  for (int32_t j = 0; j < menu->NEntries(); ++j)
  {
    const IMenuEntry* entry = menu->GetEntry(j);
    if (!entry || (entry->flags & IMenuEntry::kSeparator) || !entry->submenu || depth >= kMaxMenuDepth)
      continue;
    if (IMenu* found = FindNumber(entry->submenu, number, next, depth + 1, index))
      return found;
  }
  return nullptr;
}
} // namespace

void* IGraphicsWin::BuildPopupMenu(const IMenu* menu)
{
  // Numbering starts at 0 here and in FindChosenMenu, so both walks hand out the same blocks.
  int32_t next = 0;
  return menu ? BuildNativeMenu(menu, next, 0) : nullptr;
}

IMenu* IGraphicsWin::FindChosenMenu(IMenu* top, int32_t number, int32_t* index)
{
  // A negative number would fall in no block, so it is turned away before the walk.
  if (!top || number < 0 || !index)
    return nullptr;
  int32_t next = 0;
  return FindNumber(top, number, next, 0, index);
}

void IGraphicsWin::PopupMenu(IMenu* menu, const IRectangle& rect, MenuAnswer answer)
{
  // The menu runs to its end before this returns; answer gets null when nothing was chosen.
  IMenu* chosen = TrackMenu(menu, rect);
  if (answer)
    answer(chosen);
}

IMenu* IGraphicsWin::TrackMenu(IMenu* menu, const IRectangle& rect)
{
  ModalScope modal(*this);
  if (!menu || !window_)
    return nullptr;
  HMENU native = static_cast<HMENU>(BuildPopupMenu(menu));
  // Under the rectangle's device pixels, on the screen as the editor's window sees it.
  const DpiAwarenessScope own = DpiAwarenessScope::Of(H(window_));
  // The rectangle's bottom-left corner in device pixels, so the menu opens just below the
  // rectangle; ClientToScreen then makes it a screen point.
  POINT at = {GetScale().ToDevice(rect.left), GetScale().ToDevice(rect.bottom)};
  ClientToScreen(H(window_), &at);
  IMenu* result = nullptr;
  int32_t index = -1;
  // Without TPM_RETURNCMD the choice is posted to the owner as WM_COMMAND. Taking it off the queue
  // here keeps the window procedure from ever seeing it. A high word of 0 marks a menu command,
  // and the low word is the item's number.
  if (TrackPopupMenu(native, TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, H(window_), nullptr))
  {
    MSG msg;
    if (PeekMessageA(&msg, H(window_), WM_COMMAND, WM_COMMAND, PM_REMOVE) && HIWORD(msg.wParam) == 0)
      result = FindChosenMenu(menu, LOWORD(msg.wParam), &index);
  }
  // The chosen menu records which of its entries was picked; a dismissed menu leaves every
  // chosenIndex as it was.
  if (result)
    result->chosenIndex = index;
  // DestroyMenu also destroys the submenus attached with MF_POPUP.
  DestroyMenu(native);
  return result;
}

// ---- Dialogs and shell services

void IGraphicsWin::FileFilter(const char* extensions, GrowString& patterns, GrowString& defaultExtension)
{
  // Splits space-separated extensions. The first becomes the default extension, and each becomes a
  // "*." pattern joined by ';'. For example, " wav aif" gives "*.wav;*.aif" with default "wav".
  // Null or empty input leaves both strings empty.
  patterns.Set("");
  defaultExtension.Set("");
  const char* p = extensions ? extensions : "";
  bool first = true;
  while (*p)
  {
    while (*p == ' ')
      ++p;
    const char* end = p;
    while (*end && *end != ' ')
      ++end;
    // Only trailing spaces lead here: the skip reached the terminator.
    if (end == p)
      break;
    const int32_t length = static_cast<int32_t>(end - p);
    if (first)
      defaultExtension.SetAt(0, p, length);
    else
      patterns.SetAt(patterns.GetLength(), ";", 1);
    patterns.SetAt(patterns.GetLength(), "*.", 2);
    patterns.SetAt(patterns.GetLength(), p, length);
    first = false;
    p = end;
  }
}

void IGraphicsWin::AskForFile(const char* file, int32_t action, const char* directory, const char* extensions,
                              FileAnswer answer)
{
  GrowString chosen, folder;
  chosen.Set(file ? file : "");
  folder.Set(directory ? directory : "");
  RunFileDialog(chosen, action, folder, extensions);
  if (!answer)
    return;
  // An empty result means the dialog was cancelled or there was no window; the answer then gets
  // two empty strings.
  if (chosen.GetLength() == 0)
    answer("", "");
  else
    answer(chosen.Get(), folder.Get());
}

void IGraphicsWin::RunFileDialog(GrowString& file, int32_t action, GrowString& directory, const char* extensions)
{
  ModalScope modal(*this);
  if (!window_)
  {
    file.Set("");
    return;
  }
  char name[MAX_PATH] = {};
  CopyText(name, sizeof(name), file.Get());
  // With no starting folder given, the dialog opens on the desktop.
  if (directory.GetLength() == 0)
    GetDesktopPath(directory);
  GrowString patterns, defaultExtension;
  FileFilter(extensions, patterns, defaultExtension);
  // Description and pattern are the same text; the list ends in two terminators.
  std::string list(patterns.Get());
  list.push_back('\0');
  list += patterns.Get();
  list.push_back('\0'); // the string's own terminator is the second one
  const char* f = list.c_str();

  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = H(window_);
  ofn.lpstrFilter = f;
  ofn.lpstrFile = name;
  // The buffer is char, so its byte size is its length in characters.
  ofn.nMaxFile = sizeof(name);
  ofn.lpstrInitialDir = directory.Get();
  ofn.lpstrDefExt = defaultExtension.Get();
  BOOL accepted;
  // Action 1 shows the Save dialog, which asks before overwriting; any other value shows Open.
  if (action == 1)
  {
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    accepted = GetSaveFileNameA(&ofn);
  }
  else
  {
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    accepted = GetOpenFileNameA(&ofn);
  }
  if (!accepted)
  {
    file.Set("");
    return;
  }
  char drive[_MAX_DRIVE] = {}, folder[_MAX_DIR] = {};
  // The directory becomes the chosen file's drive and folder. For example, "C:\Sounds\kick.wav"
  // gives "C:" and "\Sounds\", so the directory is "C:\Sounds\".
  _splitpath(name, drive, folder, nullptr, nullptr);
  directory.SetFormatted(256, "%s%s", drive, folder);
  file.Set(name);
}

bool IGraphicsWin::OpenURL(const char* address, const char* title, const char* confirmText, const char* errorText)
{
  ModalScope modal(*this);
  if (!address)
    return false;
  // The confirmation is asked only when text for it is given; any answer but Yes ends the call
  // with false.
  if (confirmText && MessageBoxA(H(window_), confirmText, title, MB_YESNO) != IDYES)
    return false;
  DWORD state = 0;
  // ShellExecute reports success with a value above 32. No connection and a failed launch both
  // lead to the same error box.
  if (InternetGetConnectedState(&state, 0) &&
      reinterpret_cast<INT_PTR>(ShellExecuteA(H(window_), "open", address, nullptr, nullptr, SW_SHOWNORMAL)) > 32)
    return true;
  if (errorText)
    MessageBoxA(H(window_), errorText, title, MB_OK);
  return false;
}

void IGraphicsWin::GetTextFromClipboard(TextAnswer answer)
{
  GrowString text;
  text.Set("");
  if (IsClipboardFormatAvailable(CF_UNICODETEXT) && OpenClipboard(H(window_)))
  {
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
    {
      if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data)))
      {
        // With length -1 the count includes the terminator, so the buffer holds the whole string.
        // The answer gets an empty string when the clipboard has no text or any step fails.
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        std::vector<char> utf8(bytes > 0 ? size_t(bytes) : 1, '\0');
        if (bytes > 0 && WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), bytes, nullptr, nullptr) > 0)
          text.Set(utf8.data());
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
  }
  if (answer)
    answer(text.Get());
}

namespace
{
// Carries the process and class in and the first matching window out of EnumWindows.
struct ClassSearch
{
  DWORD process;
  const char* className;
  HWND found;
};

BOOL CALLBACK FindProcessWindow(HWND window, LPARAM data)
{
  auto* search = reinterpret_cast<ClassSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[129] = {};
  if (process == search->process && GetClassNameA(window, name, sizeof(name)) &&
      std::strcmp(name, search->className) == 0)
  {
    search->found = window;
    // FALSE stops the enumeration at the first match.
    return FALSE;
  }
  return TRUE;
}
} // namespace

void IGraphicsWin::ShowMessageBox(const char* text, const char* caption, int type, BoxAnswer answer)
{
  const int result = RunMessageBox(text, caption, type);
  if (answer)
    answer(result);
}

int IGraphicsWin::RunMessageBox(const char* text, const char* caption, int type)
{
  ModalScope modal(*this);
  // The owner is looked up once and then reused. With a parent window, it is the top-most
  // ancestor, whose class is kept. Without one, a window of this process with the kept class is
  // searched for. If neither is found, the box has no owner.
  if (!mainWindow_)
  {
    if (parentWindow_)
    {
      HWND top = H(parentWindow_);
      while (HWND up = GetParent(top))
        top = up;
      char name[129] = {};
      GetClassNameA(top, name, sizeof(name));
      mainWindowClass_.Set(name);
      mainWindow_ = top;
    }
    else if (mainWindowClass_.GetLength() > 0)
    {
      processId_ = GetCurrentProcessId();
      ClassSearch search = {processId_, mainWindowClass_.Get(), nullptr};
      EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
      mainWindow_ = search.found;
    }
  }
  return MessageBoxA(H(mainWindow_), text, caption, static_cast<UINT>(type));
}

// ---- Colour dialog

namespace
{
// The hook has no other way to the title; it is set only for the length of the ChooseColorA call.
const char* gColourTitle = nullptr;

UINT_PTR CALLBACK ColourHook(HWND dialog, UINT message, WPARAM, LPARAM)
{
  if (message == WM_INITDIALOG && gColourTitle)
    SetWindowTextA(dialog, gColourTitle);
  // Returning 0 leaves the dialog's own handling of every message in place.
  return 0;
}
} // namespace

bool IGraphicsWin::AskForColour(IArgbColor& colour, const char* title)
{
  ModalScope modal(*this);
  if (!window_)
    return false;
  // Created zeroed on first use; the same 16 entries go to every later dialog, so custom colours
  // stay between calls.
  if (!customColours_)
    customColours_ = new uint32_t[16]();
  CHOOSECOLORA cc = {};
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = H(window_);
  // Only red, green and blue go to the dialog and come back; alpha is left as it was.
  cc.rgbResult = Rgb(colour);
  cc.lpCustColors = reinterpret_cast<COLORREF*>(customColours_);
  cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR | CC_ANYCOLOR | CC_ENABLEHOOK;
  cc.lpfnHook = ColourHook;
  gColourTitle = title;
  const BOOL accepted = ChooseColorA(&cc);
  gColourTitle = nullptr;
  if (!accepted)
    return false;
  colour.red = GetRValue(cc.rgbResult);
  colour.green = GetGValue(cc.rgbResult);
  colour.blue = GetBValue(cc.rgbResult);
  return true;
}
