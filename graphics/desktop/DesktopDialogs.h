// File dialogs and links through the desktop, for window layers without native dialogs:
// the desktop portal's file chooser where the session bus has one, else the chooser of
// `zenity` or `kdialog`, and the link opener `xdg-open`, the programs each run as a child
// process without a shell. The programs are run through an injectable runner, so that the
// argument lists and the reading of the programs' answers can be checked without them;
// the POSIX runner is the real one. A file request runs without blocking (its caller
// serves its own loop meanwhile) or, on top of that, waiting for its answer.
#pragma once

#include "core/Records.h"
#include "graphics/desktop/FileChoice.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PortalFileChooser;

struct CommandResult
{
  bool started = false;   // the program could be started
  int32_t exitCode = -1;  // its exit status; -1 when it did not end by exiting
  std::string output;     // its standard output, at most the limit asked for
  bool truncated = false; // it wrote more than the limit
};

// A program started by ICommandRunner::Launch, its output collected as it comes. Dropping
// it ends the program if it still runs.
class IRunningCommand
{
public:
  virtual ~IRunningCommand() = default;
  // The descriptor to watch for readability (output, or the program's end); -1 when there
  // is none, and the milliseconds after which Step must run even if nothing came (-1: no
  // time limit).
  virtual int Descriptor() const = 0;
  virtual int WaitMs() const = 0;
  // Waits until Step has something to read or ms have passed.
  virtual void Wait(int ms) = 0;
  // Reads what came without waiting; true once the program has ended, result then whole.
  virtual bool Step(CommandResult& result) = 0;
  // Ends the program and collects it; Step then says it ended, not by exiting.
  virtual void Cancel() = 0;
};

class ICommandRunner
{
public:
  virtual ~ICommandRunner() = default;
  // The full path of the program in the folders of PATH; empty when none has it.
  virtual std::string Find(const char* program) = 0;
  // Starts argv[0] (a full path) with the rest as its arguments, no shell between: its
  // input empty, its error output dropped, at most outputLimit bytes of its output kept
  // (all of it read). Null when it could not start.
  virtual std::unique_ptr<IRunningCommand> Launch(const std::vector<std::string>& argv, size_t outputLimit) = 0;
  // Launches and waits for the program's end, calling whileWaiting (when set) every little
  // while meanwhile.
  CommandResult Run(const std::vector<std::string>& argv, size_t outputLimit,
                    const std::function<void()>& whileWaiting);
  // Starts argv[0] the same way without waiting for it; false when it could not start.
  virtual bool Start(const std::vector<std::string>& argv) = 0;
  // The value of an environment variable, empty when unset.
  virtual std::string Environment(const char* name) = 0;
};

class DesktopDialogs
{
public:
  enum class Picker : int32_t { None, Zenity, KDialog };
  // How a picker's answer was read.
  enum class Answer : int32_t
  {
    Chosen,    // a path
    Cancelled, // the user closed the chooser (a non-zero exit)
    Unusable,  // the program did not start, or wrote something that is no single absolute UTF-8 path
  };
  // Shows a message box of the type codes ShowMessageBox takes; returns its result code.
  using ShowBox = std::function<int32_t(const char* text, const char* caption, int32_t type)>;

  static constexpr size_t kMaxPathBytes = kMaxChosenPathBytes;
  static constexpr size_t kMaxAddressBytes = 2048;
  static const char* const kNoPickerMessage;
  static const char* const kUnusableMessage;

  DesktopDialogs(ICommandRunner& runner, ShowBox showBox);
  ~DesktopDialogs();
  DesktopDialogs(const DesktopDialogs&) = delete;
  DesktopDialogs& operator=(const DesktopDialogs&) = delete;
  // Called while a chooser is open, so the window layer can serve its own windows.
  void SetWhileWaiting(std::function<void()> whileWaiting) { whileWaiting_ = std::move(whileWaiting); }
  // Asks the desktop portal first, where the session bus has one; parentWindow is the
  // portal's name of the editor's window ("x11:<hex id>"), or empty.
  void SetPortal(PortalFileChooser* portal, std::string parentWindow)
  {
    portal_ = portal;
    parentWindow_ = std::move(parentWindow);
  }

  // The chooser to use and its full path: kdialog first on a KDE desktop, else zenity,
  // else kdialog; None when neither is installed.
  Picker FindPicker(std::string& path);

  // As IGraphics::AskForFile: action 1 saves, anything else opens; extensions are blank-
  // separated ("csv txt"). On return file holds the chosen path or is empty, and
  // directory the chosen file's folder (with its final '/'). The portal's chooser serves
  // first, else zenity or kdialog. Without a chooser, or with an answer that cannot be
  // used, a message says so and file is empty.
  void AskForFile(GrowString& file, int32_t action, GrowString& directory, const char* extensions);

  // ---- AskForFile without blocking: BeginAskForFile starts the request (ending one still
  // running), the caller watches Descriptor() for readability and calls StepAskForFile
  // when it is readable, or at the latest after WaitMs() milliseconds when that is not -1,
  // until the answer is no longer Waiting. The descriptor may change from one step to the
  // next (the portal's connection gives way to a chooser program's output): the caller asks
  // again after every step. CancelAskForFile ends a request early (the chooser closed).
  // Nothing is shown meanwhile: a failure's message is the caller's to show.
  struct FileAnswer
  {
    enum class State : int32_t { Waiting, Chosen, Cancelled, Failed };
    State state = State::Waiting;
    std::string file;              // on Chosen: the path (a save's with an extension)
    std::string directory;         // on Chosen: its folder, with its final '/'
    const char* message = nullptr; // on Failed: what to tell the user
  };
  // file is the last file's whole path or a name to propose; directory where to start.
  void BeginAskForFile(const std::string& file, int32_t action, const std::string& directory,
                       const char* extensions);
  int Descriptor() const;
  int WaitMs() const;
  FileAnswer StepAskForFile();
  void CancelAskForFile();

  // As IGraphics::OpenURL: asks confirmText first when given (yes or no), opens the address
  // with xdg-open, and shows errorText when that fails.
  bool OpenURL(const char* address, const char* title, const char* confirmText, const char* errorText);

  // ---- The pure parts

  // The picker's argument list (program path first). startFolder ends in '/'.
  static std::vector<std::string> PickerArguments(Picker picker, const std::string& program, int32_t action,
                                                  const std::string& startFolder, const std::string& startName,
                                                  const char* extensions);
  // Reads a picker's answer; on Chosen, path holds it.
  static Answer ReadAnswer(const CommandResult& result, std::string& path);
  // The chosen save path with the first extension added when its name has none.
  static std::string WithDefaultExtension(const std::string& path, const char* extensions);
  // Whether an address may be handed to xdg-open: not empty, no control characters, not
  // taken for an option, not too long.
  static bool UsableAddress(const char* address);
  // Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
  static bool ValidUtf8(const std::string& text);

private:
  enum class Stage : int32_t { Idle, Portal, Picker };
  // Starts zenity or kdialog; the request ends at once when neither can start.
  void StartPicker();
  // Ends the request with the answer.
  FileAnswer End(FileAnswer::State state, const char* message = nullptr);
  // Ends the request with a chosen path.
  FileAnswer Chosen(std::string path);
  void Wait();

  ICommandRunner& runner_;
  ShowBox showBox_;
  std::function<void()> whileWaiting_;
  PortalFileChooser* portal_ = nullptr;
  std::string parentWindow_;
  // The request running: where it stands, and what the picker needs if the portal fails.
  Stage stage_ = Stage::Idle;
  FileAnswer ended_;
  int32_t action_ = 0;
  std::string extensions_, folder_, name_;
  std::unique_ptr<IRunningCommand> running_;
};

#if !defined(_WIN32)
// Runs programs with posix_spawn; reaps the ones it started without waiting as they end.
class PosixCommandRunner : public ICommandRunner
{
public:
  PosixCommandRunner() = default;
  ~PosixCommandRunner() override;
  PosixCommandRunner(const PosixCommandRunner&) = delete;
  PosixCommandRunner& operator=(const PosixCommandRunner&) = delete;

  std::string Find(const char* program) override;
  std::unique_ptr<IRunningCommand> Launch(const std::vector<std::string>& argv, size_t outputLimit) override;
  bool Start(const std::vector<std::string>& argv) override;
  std::string Environment(const char* name) override;

  // Started programs not yet seen to end.
  size_t Running() const { return started_.size(); }
  // Collects the started programs that have ended.
  void Reap();

private:
  std::vector<int> started_;
};
#endif
