/*
 * Asks the user for a file and opens addresses. BeginAskForFile first tries the desktop portal
 * over the session bus, and when the portal cannot start or later proves unavailable it launches
 * zenity or kdialog as a child process. StepAskForFile, Descriptor, WaitMs and Wait let an event
 * loop drive whichever one runs, and the blocking AskForFile is built from them. stage_ says which
 * one is running, running_ holds the child, and ended_ holds the last answer, which StepAskForFile
 * keeps returning once idle. OpenURL asks for confirmation through the message box and hands the
 * address to xdg-open.
 */
#include "graphics/desktop/DesktopDialogs.h"

#include "core/TextIO.h"
#include "graphics/desktop/BusAddress.h"
#include "graphics/desktop/PortalFileChooser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
// The type and result codes of ShowMessageBox that the dialogs use.
constexpr int32_t kBoxOk = 0;
constexpr int32_t kBoxYesNo = 4;
constexpr int32_t kAnswerYes = 6;
// How long the blocking forms wait at a time before their waiting hook runs again.
constexpr int kWaitSliceMs = 50;

// A negative due time means no deadline, so the full 50 ms; otherwise the smaller of the two: 20
// gives 20, 300 gives 50.
int WaitSlice(int dueMs) { return dueMs < 0 ? kWaitSliceMs : std::min(dueMs, kWaitSliceMs); }
} // namespace

CommandResult ICommandRunner::Run(const std::vector<std::string>& argv, size_t outputLimit,
                                  const std::function<void()>& whileWaiting)
{
  CommandResult result;
  // When launching fails, the default CommandResult is returned unchanged.
  const std::unique_ptr<IRunningCommand> running = Launch(argv, outputLimit);
  if (!running)
    return result;
  while (!running->Step(result))
  {
    running->Wait(WaitSlice(running->WaitMs()));
    if (whileWaiting)
      whileWaiting();
  }
  return result;
}

const char* const DesktopDialogs::kNoPickerMessage =
    "No file chooser was found: install zenity or kdialog. Nothing was saved or loaded.";
const char* const DesktopDialogs::kUnusableMessage =
    "The file chooser gave no usable file path. Nothing was saved or loaded.";

DesktopDialogs::DesktopDialogs(ICommandRunner& runner, ShowBox showBox)
    : runner_(runner), showBox_(std::move(showBox))
{
}

DesktopDialogs::~DesktopDialogs() { CancelAskForFile(); }

bool DesktopDialogs::ValidUtf8(const std::string& text) { return TextIO::ValidUtf8(text); }

std::vector<std::string> DesktopDialogs::PickerArguments(Picker picker, const std::string& program, int32_t action,
                                                         const std::string& startFolder, const std::string& startName,
                                                         const char* extensions)
{
  // Action 1 is saving; any other value opens. Extensions "png" and "jpg" give the patterns "*.png
  // *.jpg".
  const bool save = action == 1;
  const char* title = save ? "Save As" : "Open";
  std::string patterns;
  for (const std::string& extension : FilterExtensions(extensions))
    patterns += (patterns.empty() ? "*." : " *.") + extension;
  std::vector<std::string> args{program};
  // folder_ ends in '/' when not empty (BeginAskForFile sees to it), so a plain join gives the
  // start path.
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

DesktopDialogs::Answer DesktopDialogs::ReadAnswer(const CommandResult& result, std::string& path)
{
  path.clear();
  // Checks in order: a child that never started or has a negative code is unusable; any other
  // nonzero exit counts as a cancel; cut-off output is unusable.
  if (!result.started || result.exitCode < 0)
    return Answer::Unusable;
  if (result.exitCode != 0)
    return Answer::Cancelled;
  if (result.truncated)
    return Answer::Unusable;
  std::string line = result.output;
  // Only one trailing newline is taken off; the rest must pass UsableChosenPath as is.
  if (!line.empty() && line.back() == '\n')
    line.pop_back();
  if (!UsableChosenPath(line))
    return Answer::Unusable;
  path = line;
  return Answer::Chosen;
}

std::string DesktopDialogs::WithDefaultExtension(const std::string& path, const char* extensions)
{
  const std::vector<std::string> usable = FilterExtensions(extensions);
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last path element is looked at: "/home/a/report" with "txt" first gives
  // "/home/a/report.txt", while "/x/a.b", ".cfg" and "/x/" are left unchanged.
  if (usable.empty() || name.empty() || name.find('.') != std::string::npos)
    return path;
  return path + "." + usable.front();
}

bool DesktopDialogs::UsableAddress(const char* address)
{
  // A leading '-' could be taken by xdg-open for an option; control characters and overlong
  // addresses are refused too.
  if (!address || !*address || *address == '-' || std::strlen(address) > kMaxAddressBytes)
    return false;
  for (const char* p = address; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
      return false;
  return true;
}

DesktopDialogs::Picker DesktopDialogs::FindPicker(std::string& path)
{
  // Matched case-insensitively, so "kde" or "KDE" both prefer kdialog. Otherwise zenity comes
  // first and kdialog is the last resort.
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

void DesktopDialogs::BeginAskForFile(const std::string& file, int32_t action, const std::string& directory,
                                     const char* extensions)
{
  // Any ask still running is cancelled first, so only one runs at a time.
  CancelAskForFile();
  ended_ = FileAnswer();
  action_ = action;
  extensions_ = extensions ? extensions : "";
  // A whole path (the last file chosen) names its own folder; a bare name starts in the
  // folder given, or in the home folder.
  const bool whole = !file.empty() && file[0] == '/';
  folder_ = whole ? std::string() : directory;
  if (folder_.empty() && !whole)
    folder_ = runner_.Environment("HOME");
  if (!folder_.empty() && folder_.back() != '/')
    folder_.push_back('/');
  name_ = file;
  if (portal_)
  {
    // The portal takes a folder and a name apart.
    const size_t slash = whole ? file.rfind('/') : std::string::npos;
    const std::vector<bus::Endpoint> sessionBus = bus::SessionBusEndpoints(
        runner_.Environment("DBUS_SESSION_BUS_ADDRESS"), runner_.Environment("XDG_RUNTIME_DIR"));
    // Any outcome but Waiting falls through to the external picker.
    if (portal_->Start(sessionBus, action, whole ? file.substr(0, slash + 1) : folder_,
                       whole ? file.substr(slash + 1) : file, extensions_.c_str(),
                       parentWindow_) == PortalFileChooser::Outcome::Waiting)
    {
      stage_ = Stage::Portal;
      return;
    }
  }
  StartPicker();
}

void DesktopDialogs::StartPicker()
{
  std::string program;
  const Picker picker = FindPicker(program);
  if (picker == Picker::None)
  {
    End(FileAnswer::State::Failed, kNoPickerMessage);
    return;
  }
  running_ = runner_.Launch(PickerArguments(picker, program, action_, folder_, name_, extensions_.c_str()),
                            kMaxPathBytes + 1);
  if (!running_)
  {
    End(FileAnswer::State::Failed, kUnusableMessage);
    return;
  }
  stage_ = Stage::Picker;
}

int DesktopDialogs::Descriptor() const
{
  // -1 when idle: there is nothing to watch.
  return stage_ == Stage::Portal ? portal_->Descriptor() : stage_ == Stage::Picker ? running_->Descriptor() : -1;
}

int DesktopDialogs::WaitMs() const
{
  return stage_ == Stage::Portal ? portal_->WaitMs() : stage_ == Stage::Picker ? running_->WaitMs() : -1;
}

void DesktopDialogs::Wait()
{
  const int slice = WaitSlice(WaitMs());
  if (stage_ == Stage::Portal)
    portal_->Wait(slice);
  else if (stage_ == Stage::Picker)
    running_->Wait(slice);
}

DesktopDialogs::FileAnswer DesktopDialogs::StepAskForFile()
{
  using State = FileAnswer::State;
  if (stage_ == Stage::Portal)
  {
    std::string path;
    switch (portal_->Step(path))
    {
    // The default FileAnswer stands for still waiting.
    case PortalFileChooser::Outcome::Waiting: return FileAnswer();
    case PortalFileChooser::Outcome::Chosen: return Chosen(path);
    case PortalFileChooser::Outcome::Cancelled: return End(State::Cancelled);
    case PortalFileChooser::Outcome::Failed: return End(State::Failed, kUnusableMessage);
    case PortalFileChooser::Outcome::Unavailable:
      // The portal is gone: the picker is tried, and when it cannot start, the failure End just
      // recorded is returned.
      stage_ = Stage::Idle;
      StartPicker();
      return stage_ == Stage::Picker ? FileAnswer() : ended_;
    }
  }
  if (stage_ == Stage::Picker)
  {
    CommandResult result;
    if (!running_->Step(result))
      return FileAnswer();
    // The child has finished; it is dropped before its output is read.
    running_.reset();
    std::string path;
    switch (ReadAnswer(result, path))
    {
    case Answer::Chosen: return Chosen(path);
    case Answer::Cancelled: return End(State::Cancelled);
    case Answer::Unusable: return End(State::Failed, kUnusableMessage);
    }
  }
  // Once idle, the last answer is returned again on each call.
  return ended_;
}

void DesktopDialogs::CancelAskForFile()
{
  if (stage_ == Stage::Portal)
    portal_->Cancel();
  if (running_)
    running_->Cancel();
  // A finished answer is kept: only an ask still running is turned into a cancel.
  if (stage_ != Stage::Idle)
    End(FileAnswer::State::Cancelled);
}

DesktopDialogs::FileAnswer DesktopDialogs::End(FileAnswer::State state, const char* message)
{
  // Dropping the child here leaves Descriptor and Wait nothing to use once stage_ is idle.
  running_.reset();
  stage_ = Stage::Idle;
  ended_ = FileAnswer();
  ended_.state = state;
  ended_.message = message;
  return ended_;
}

DesktopDialogs::FileAnswer DesktopDialogs::Chosen(std::string path)
{
  if (action_ == 1)
    path = WithDefaultExtension(path, extensions_.c_str());
  End(FileAnswer::State::Chosen);
  // A path with no '/' gives an empty directory, since npos + 1 wraps to 0.
  ended_.directory = path.substr(0, path.rfind('/') + 1);
  ended_.file = std::move(path);
  return ended_;
}

void DesktopDialogs::AskForFile(GrowString& file, int32_t action, GrowString& directory, const char* extensions)
{
  BeginAskForFile(file.Get(), action, directory.Get(), extensions);
  // Emptied before waiting, so a cancel or failure leaves no file name; the directory changes only
  // when a file is chosen.
  file.Set("");
  FileAnswer answer = StepAskForFile();
  while (answer.state == FileAnswer::State::Waiting)
  {
    Wait();
    if (whileWaiting_)
      whileWaiting_();
    answer = StepAskForFile();
  }
  if (answer.state == FileAnswer::State::Chosen)
  {
    file.Set(answer.file.c_str());
    directory.Set(answer.directory.c_str());
  }
  else if (answer.message && showBox_)
    showBox_(answer.message, "Quarnix", kBoxOk);
}

bool DesktopDialogs::OpenURL(const char* address, const char* title, const char* confirmText, const char* errorText)
{
  if (!address)
    return false;
  // Declining the question returns false without the error box.
  if (confirmText && (!showBox_ || showBox_(confirmText, title, kBoxYesNo) != kAnswerYes))
    return false;
  // An address UsableAddress refuses skips the search for xdg-open and goes straight to the error
  // box.
  const std::string opener = UsableAddress(address) ? runner_.Find("xdg-open") : std::string();
  if (!opener.empty() && runner_.Start({opener, address}))
    return true;
  if (errorText && showBox_)
    showBox_(errorText, title, kBoxOk);
  return false;
}
