/*
 * Asks the user for a file to open or save, and opens web addresses, on a Linux desktop.
 * AskForFile tries the portal chooser first. When the portal is unavailable it finds zenity or
 * kdialog, builds the argument list, runs the program through the command runner and reads the
 * single path it prints; a chosen path updates both the file and folder strings. The static
 * helpers that check extensions, UTF-8 and paths hold no state. Failures reach the user only
 * through the optional message-box callback, which every caller checks before use.
 */
#include "graphics/DesktopDialogs.h"

#include "graphics/PortalFileChooser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
// The type and result codes of ShowMessageBox that the dialogs use.
constexpr int32_t kBoxOk = 0;
constexpr int32_t kBoxYesNo = 4;
constexpr int32_t kAnswerYes = 6;

// Extension tokens may hold only letters, digits, '_', '+' and '-', so no token can carry a
// wildcard, dot or space into the picker's filter.
bool ExtensionCharacter(char c)
{
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '+' || c == '-';
}
} // namespace

const char* const DesktopDialogs::kNoPickerMessage =
    "No file chooser was found: install zenity or kdialog. Nothing was saved or loaded.";
const char* const DesktopDialogs::kUnusableMessage =
    "The file chooser gave no usable file path. Nothing was saved or loaded.";

DesktopDialogs::DesktopDialogs(ICommandRunner& runner, ShowBox showBox)
    : runner_(runner), showBox_(std::move(showBox))
{
}

// Walks one sequence at a time. The lead byte gives the number of continuation bytes and the
// smallest code point that length may hold, so overlong forms, surrogates, values past U+10FFFF
// and sequences cut short by the end all fail. An empty string passes.
bool DesktopDialogs::ValidUtf8(const std::string& text)
{
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end)
  {
    const unsigned char c = *p;
    size_t n = 0;
    uint32_t code = 0, least = 0;
    if (c < 0x80)
    {
      ++p;
      continue;
    }
    if ((c & 0xE0) == 0xC0)
      n = 1, code = c & 0x1F, least = 0x80;
    else if ((c & 0xF0) == 0xE0)
      n = 2, code = c & 0x0F, least = 0x800;
    else if ((c & 0xF8) == 0xF0)
      n = 3, code = c & 0x07, least = 0x10000;
    else
      return false;
    // The lead byte and its n continuation bytes need n + 1 bytes; fewer left means the text ends
    // mid-sequence.
    if (static_cast<size_t>(end - p) <= n)
      return false;
    for (size_t i = 1; i <= n; ++i)
    {
      if ((p[i] & 0xC0) != 0x80)
        return false;
      code = code << 6 | (p[i] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    p += n + 1;
  }
  return true;
}

// Splits on single spaces and keeps each well-formed token in order. Runs of spaces yield empty
// tokens, which are dropped, and a null list gives none: "wav  f.x fxp" gives {"wav", "fxp"}.
std::vector<std::string> DesktopDialogs::FilterExtensions(const char* extensions)
{
  std::vector<std::string> out;
  const std::string all(extensions ? extensions : "");
  size_t i = 0;
  while (i < all.size())
  {
    const size_t end = std::min(all.find(' ', i), all.size());
    const std::string token = all.substr(i, end - i);
    bool usable = !token.empty();
    for (char c : token)
      usable = usable && ExtensionCharacter(c);
    if (usable)
      out.push_back(token);
    i = end + 1;
  }
  return out;
}

// Action 1 means save; any other value means open. With extensions "wav fxp" the filter reads
// "*.wav *.fxp". The start is folder and name joined as given, so a whole path arrives in
// startName with an empty folder. Picker::None yields just the program name.
std::vector<std::string> DesktopDialogs::PickerArguments(Picker picker, const std::string& program, int32_t action,
                                                         const std::string& startFolder, const std::string& startName,
                                                         const char* extensions)
{
  const bool save = action == 1;
  const char* title = save ? "Save As" : "Open";
  std::string patterns;
  for (const std::string& extension : FilterExtensions(extensions))
    patterns += (patterns.empty() ? "*." : " *.") + extension;
  std::vector<std::string> args{program};
  const std::string start = startFolder + startName;
  if (picker == Picker::Zenity)
  {
    // Every value joined to its option: nothing the user named can pass for an option.
    args.push_back("--file-selection");
    args.push_back(std::string("--title=") + title);
    args.push_back("--filename=" + start);
    if (save)
    {
      args.push_back("--save");
      args.push_back("--confirm-overwrite");
    }
    if (!patterns.empty())
      args.push_back("--file-filter=" + patterns);
  }
  else if (picker == Picker::KDialog)
  {
    args.push_back("--title");
    args.push_back(title);
    args.push_back(save ? "--getsavefilename" : "--getopenfilename");
    // The start is a lone argument: one that looked like an option is made a relative path.
    args.push_back(!start.empty() && start[0] == '-' ? "./" + start : start);
    if (!patterns.empty())
      args.push_back(patterns);
  }
  return args;
}

// Order matters: a start failure or negative exit is unusable, any other non-zero exit is the user
// cancelling, and only a clean exit has its output read. Just one trailing newline is removed, so
// output of two lines keeps an inner newline and is rejected.
DesktopDialogs::Answer DesktopDialogs::ReadAnswer(const CommandResult& result, std::string& path)
{
  path.clear();
  if (!result.started || result.exitCode < 0)
    return Answer::Unusable;
  if (result.exitCode != 0)
    return Answer::Cancelled;
  if (result.truncated)
    return Answer::Unusable;
  std::string line = result.output;
  if (!line.empty() && line.back() == '\n')
    line.pop_back();
  if (!UsableChosenPath(line))
    return Answer::Unusable;
  path = line;
  return Answer::Chosen;
}

// Accepts only an absolute path to a file rather than a folder (no trailing slash), within
// kMaxPathBytes, free of newline, carriage return and NUL, and valid UTF-8.
bool UsableChosenPath(const std::string& path)
{
  // Two lines are two answers, and a path that cannot be read back as UTF-8 cannot be
  // opened by the file helpers.
  return !path.empty() && path[0] == '/' && path.back() != '/' && path.size() <= DesktopDialogs::kMaxPathBytes &&
         path.find_first_of(std::string("\n\r\0", 3)) == std::string::npos && DesktopDialogs::ValidUtf8(path);
}

// Only a name without any dot gets the first usable extension. "/home/u/take" with "wav fxp"
// becomes "/home/u/take.wav". "/home/u/take.mp3" and "/home/u/.rc" come back unchanged, as does
// every path when no extension is usable.
std::string DesktopDialogs::WithDefaultExtension(const std::string& path, const char* extensions)
{
  const std::vector<std::string> usable = FilterExtensions(extensions);
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (usable.empty() || name.empty() || name.find('.') != std::string::npos)
    return path;
  return path + "." + usable.front();
}

// Rejects null, empty and overlong addresses, one starting with '-' that the opener could read as
// an option, and any holding a control character or DEL.
bool DesktopDialogs::UsableAddress(const char* address)
{
  if (!address || !*address || *address == '-' || std::strlen(address) > kMaxAddressBytes)
    return false;
  for (const char* p = address; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
      return false;
  return true;
}

// When XDG_CURRENT_DESKTOP contains KDE in any letter case, kdialog wins if it is found. Otherwise
// zenity is preferred and kdialog is the fallback. path receives the chosen program's location, or
// stays empty with Picker::None.
DesktopDialogs::Picker DesktopDialogs::FindPicker(std::string& path)
{
  std::string desktop = runner_.Environment("XDG_CURRENT_DESKTOP");
  for (char& c : desktop)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool kde = desktop.find("KDE") != std::string::npos;
  const std::string kdialog = runner_.Find("kdialog");
  if (kde && !kdialog.empty())
  {
    path = kdialog;
    return Picker::KDialog;
  }
  path = runner_.Find("zenity");
  if (!path.empty())
    return Picker::Zenity;
  path = kdialog;
  return path.empty() ? Picker::None : Picker::KDialog;
}

// Only saves get a default extension. The folder is the path up to and including its last slash,
// which exists because usable paths start with '/'.
void DesktopDialogs::TakeChoice(std::string path, int32_t action, const char* extensions, GrowString& file,
                                GrowString& directory)
{
  if (action == 1)
    path = WithDefaultExtension(path, extensions);
  file.Set(path.c_str());
  directory.Set(path.substr(0, path.rfind('/') + 1).c_str());
}

void DesktopDialogs::AskForFile(GrowString& file, int32_t action, GrowString& directory, const char* extensions)
{
  // A whole path (the last file chosen) names its own folder; a bare name starts in the
  // folder given, or in the home folder.
  const std::string name = file.Get();
  const bool whole = !name.empty() && name[0] == '/';
  std::string folder = whole ? std::string() : std::string(directory.Get());
  if (folder.empty() && !whole)
    folder = runner_.Environment("HOME");
  if (!folder.empty() && folder.back() != '/')
    folder.push_back('/');
  // Cleared before asking, so a cancel or failure leaves the file empty while the folder keeps its
  // old value.
  file.Set("");
  if (portal_)
  {
    // The portal takes a folder and a name apart.
    const size_t slash = whole ? name.rfind('/') : std::string::npos;
    const std::string portalFolder = whole ? name.substr(0, slash + 1) : folder;
    const std::string portalName = whole ? name.substr(slash + 1) : name;
    std::string path;
    switch (portal_->Ask(runner_.Environment("DBUS_SESSION_BUS_ADDRESS"), action, portalFolder, portalName,
                         extensions, parentWindow_, whileWaiting_, path))
    {
    case PortalFileChooser::Outcome::Chosen: TakeChoice(path, action, extensions, file, directory); return;
    case PortalFileChooser::Outcome::Cancelled: return;
    case PortalFileChooser::Outcome::Failed:
      if (showBox_)
        showBox_(kUnusableMessage, "Quarnix", kBoxOk);
      return;
    // Only an unavailable portal falls through to the desktop pickers; a portal cancel or failure
    // ends here.
    case PortalFileChooser::Outcome::Unavailable: break;
    }
  }
  std::string program;
  const Picker picker = FindPicker(program);
  if (picker == Picker::None)
  {
    if (showBox_)
      showBox_(kNoPickerMessage, "Quarnix", kBoxOk);
    return;
  }
  const std::vector<std::string> args = PickerArguments(picker, program, action, folder, name, extensions);
  // The cap is one byte above the longest usable path, leaving room for the trailing newline;
  // longer output is marked truncated, and ReadAnswer treats that as unusable.
  const CommandResult result = runner_.Run(args, kMaxPathBytes + 1, whileWaiting_);
  std::string path;
  const Answer answer = ReadAnswer(result, path);
  if (answer == Answer::Chosen)
    TakeChoice(path, action, extensions, file, directory);
  else if (answer == Answer::Unusable && showBox_)
    showBox_(kUnusableMessage, "Quarnix", kBoxOk);
}

// Returns true only when the opener started. With confirmText the user must answer yes in a box,
// and with no box callback nothing opens. A null address fails without a message; an unusable
// address or a missing xdg-open shows errorText when one is given.
bool DesktopDialogs::OpenURL(const char* address, const char* title, const char* confirmText, const char* errorText)
{
  if (!address)
    return false;
  if (confirmText && (!showBox_ || showBox_(confirmText, title, kBoxYesNo) != kAnswerYes))
    return false;
  const std::string opener = UsableAddress(address) ? runner_.Find("xdg-open") : std::string();
  if (!opener.empty() && runner_.Start({opener, address}))
    return true;
  if (errorText && showBox_)
    showBox_(errorText, title, kBoxOk);
  return false;
}
