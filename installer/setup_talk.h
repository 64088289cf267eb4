// The installer, "SetupTalk": its main window asks for the source and the
// target folder, copies every file of the source with a progress bar (the
// copy dialog), and asks the desktop shell by a DDE conversation for the
// program group "Falbrix" with the item "FALBRIX.EXE".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installer/install_file.h"
#include "installer/messages.h"
#include "installer/progman.h"
#include "platform/window.h"

namespace falbrix::installer {

inline constexpr const char* id_DDEDialog = "100";
inline constexpr int id_CreateGroup = 104;
inline constexpr int id_Start = 1;
inline constexpr int id_Stop = 2;
inline constexpr int id_FileText = 100;  // the copy dialog's "Installiert wird ..."
inline constexpr int id_Bar = 101;
inline constexpr std::size_t MaxDirSize = 512;
inline constexpr const char* sCreateGroup = "[CreateGroup(%s)]";
inline constexpr const char* sAddItem = "[AddItem(%s)]";
inline constexpr const char* kGroupName = "Falbrix";
inline constexpr const char* kProgramFile = "FALBRIX.EXE";
inline constexpr int kPathLimit = 78;  // characters a typed path may have

class TCopyDlg : public platform::Window {
  public:
    // failed is the installer's Failed, which the dialog sets on a stop or a
    // target that cannot be made.
    TCopyDlg(platform::Host& host, platform::Window* parent, const InstallService& service,
             bool& failed);

    std::string& SourcePath() { return sourcePath_; }
    std::string& DestPath() { return destPath_; }
    int FCount() const { return static_cast<int>(dirList_.size()); }
    const std::vector<std::string>& DirList() const { return dirList_; }
    bool StopCopy() const { return stopCopy_; }
    bool CopyInProgress() const { return copyInProgress_; }

    // The names in the source folder, in the folder's own order, at most
    // MaxDirSize; hidden entries are left out, subfolders are not.
    void GetFileList();
    // Makes every missing folder of the path; false (after its message)
    // when the path names no drive or a level cannot be made.
    bool CheckPath(const std::string& path);
    // One message per result bit of the install service.
    void Report(std::uint32_t result);

  protected:
    void Ok() override;      // "Start"
    void Cancel() override;  // "&Stop" and closing the dialog

  private:
    const InstallService& service_;
    bool& failed_;
    std::string sourcePath_ = "A:\\";
    std::string destPath_ = "C:\\FALBRIX\\";
    std::vector<std::string> dirList_;
    bool stopCopy_ = false;
    bool copyInProgress_ = false;
};

class TDDEWindow : public platform::Window, public MessageTarget {
  public:
    TDDEWindow(platform::Host& host, MessageSystem& messages, const InstallService& service,
               bool& failed);
    ~TDDEWindow() override;

    Handle HWindow() const { return hWindow_; }
    Handle ServerWindow() const { return serverWindow_; }
    unsigned PendingMessage() const { return pendingMessage_; }

    void InitiateDDE();
    void TerminateDDE();
    void CreateGroup();
    // The window goes: the conversation ends, the handle is given back.
    void WMDestroy();

    void Receive(const installer::Message& message) override;

  protected:
    void SetupWindow() override;
    void Command(int id) override;

  private:
    void WMDDEAck(const installer::Message& message);
    void WMDDETerminate(const installer::Message& message);
    bool PostCommands(const std::string& itemPath);

    MessageSystem& messages_;
    const InstallService& service_;
    bool& failed_;
    Handle hWindow_ = 0;
    Handle serverWindow_ = 0;
    unsigned pendingMessage_ = 0;
};

// The application: its main window on template 100 and its run.
class TDDEApp {
  public:
    TDDEApp(std::string name, platform::Host& host, MessageSystem& messages,
            const InstallService& service);
    const std::string& Name() const { return name_; }
    bool Failed() const { return failed_; }
    // Runs the main window until the installer ends; the exit code.
    int Run();

  private:
    std::string name_;
    platform::Host& host_;
    MessageSystem& messages_;
    const InstallService& service_;
    bool failed_ = false;
};

// The installer with the desktop shell of this system (its folders as given).
int RunSetupTalk(platform::Host& host, const Drives& drives, const ShellFolders& folders);

}  // namespace falbrix::installer
