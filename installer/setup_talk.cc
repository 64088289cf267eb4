#include "installer/setup_talk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/input_dialog.h"

namespace falbrix::installer {

namespace {

namespace fs = std::filesystem;
using platform::Icon;

constexpr const char* kCaption = "Falbrix 1.0";
constexpr const char* kCannotMake = "Pfad kann nicht angelegt werden!";
constexpr const char* kAborted = "Installation abgebrochen!";

struct ResultBit {
    std::uint32_t bit;
    const char* text;
};
// vif_CannotDeleteCur is not reported.
constexpr ResultBit kResultBits[] = {
    {vif_TempFile, "TEMPFILE"},
    {vif_Mismatch, "MISMATCH"},
    {vif_SrcOld, "SRCOLD"},
    {vif_DiffLang, "DIFFLANG"},
    {vif_DiffCodePg, "DIFFCODEPAG"},
    {vif_DiffType, "DIFFTYPE"},
    {vif_WriteProt, "WRITEPROT"},
    {vif_FileInUse, "FILEINUSE"},
    {vif_OutOfSpace, "OUTOFSPACE"},
    {vif_AccessViolation, "ACCESSVIOLATION"},
    {vif_SharingViolation, "SHARINGVIOLATION"},
    {vif_CannotCreate, "CANNOTCREATE"},
    {vif_CannotDelete, "CANNOTDELETE"},
    {vif_CannotRename, "CANNOTRENAME"},
    {vif_OutOfMemory, "OUTOFMEMORY"},
    {vif_CannotReadSrc, "CANNOTREADSRC"},
    {vif_CannotReadDst, "CANNOTREADDST"},
    {vif_BuffTooSmall, "BUFFTOOSMALL"},
};

// A folder the walk can change into.
bool Enterable(const fs::path& folder) {
    struct stat s {};
    return ::stat(folder.c_str(), &s) == 0 && S_ISDIR(s.st_mode) &&
           ::access(folder.c_str(), X_OK) == 0;
}

// The item path goes into the shell's command text as it stands; these
// characters would end the command there and start another, and a comma
// would split its argument so that the item points elsewhere.
bool FitsCommand(const std::string& path) {
    return path.find_first_of("()[]\",") == std::string::npos;
}

std::string Format(const char* format, const std::string& argument) {
    const int size = std::snprintf(nullptr, 0, format, argument.c_str());
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, argument.c_str());
    out.pop_back();
    return out;
}

void CloseWithBackslash(std::string& path) {
    if (path.empty() || path.back() != '\\') path += '\\';
}

}  // namespace

// --- the copy dialog

TCopyDlg::TCopyDlg(platform::Host& host, platform::Window* parent, const InstallService& service,
                   bool& failed)
    : Window(host, "COPYDLG", parent), service_(service), failed_(failed) {}

void TCopyDlg::GetFileList() {
    dirList_.clear();
    const auto folder = service_.drives().Map(sourcePath_);
    if (!folder) return;
    DIR* directory = ::opendir(folder->c_str());
    if (!directory) return;
    // The folder's own order; names beginning with a dot are the hidden ones.
    while (dirList_.size() < MaxDirSize) {
        const dirent* entry = ::readdir(directory);
        if (!entry) break;
        if (entry->d_name[0] != '.') dirList_.emplace_back(entry->d_name);
    }
    ::closedir(directory);
}

bool TCopyDlg::CheckPath(const std::string& path) {
    if (!NamesDrive(path)) {
        Message("Bitte Laufwerk mit angeben!", path, Icon::None);
        return false;
    }
    const auto cannotMake = [&] {
        Message(kCannotMake, path, Icon::None);
        failed_ = true;
        return false;
    };
    // The levels of the place the install service copies to (Drives::Map):
    // a name that is no plain name is refused like a level that cannot be
    // made, and so is a drive that is not mapped.
    const auto parts = SplitPath(path);
    if (!parts) return cannotMake();
    const auto root = service_.drives().Root(parts->drive);
    if (!root || !Enterable(*root)) return cannotMake();
    fs::path current = *root;
    for (const std::string& level : parts->levels) {
        current /= level;
        if (!Enterable(current) && (::mkdir(current.c_str(), 0777) != 0 || !Enterable(current)))
            return cannotMake();
    }
    // A failure here is ignored.
    if (!parts->name.empty()) ::mkdir((current / parts->name).c_str(), 0777);
    return true;
}

void TCopyDlg::Report(std::uint32_t result) {
    for (const ResultBit& r : kResultBits)
        if (result & r.bit) Message(r.text, "", Icon::None);
}

void TCopyDlg::Ok() {
    // Start again while copying (its click let through between two files)
    // would copy the list a second time inside the first copy.
    if (copyInProgress_) return;
    GetFileList();
    if (!CheckPath(destPath_)) return;
    copyInProgress_ = true;
    const int count = FCount();
    SetProgress(id_Bar, 0, count);
    for (int i = 1; i <= count && !stopCopy_; ++i) {
        host().DispatchPending(*this);  // a Stop is seen before the next file
        const std::string& name = dirList_[static_cast<std::size_t>(i - 1)];
        SetText(id_FileText, "Installiert wird " + name);
        Report(service_.VerInstallFile(viff_DontDeleteOld, name, name, sourcePath_, destPath_,
                                       destPath_));
        SetProgress(id_Bar, i, count);
    }
    if (stopCopy_) Message(kAborted, "", Icon::None);
    EndDialog(platform::kIdOk);
}

void TCopyDlg::Cancel() {
    stopCopy_ = true;
    failed_ = true;
    if (!copyInProgress_) EndDialog(platform::kIdCancel);
}

// --- the main window

TDDEWindow::TDDEWindow(platform::Host& host, MessageSystem& messages, const InstallService& service,
                       bool& failed)
    : Window(host, id_DDEDialog), messages_(messages), service_(service), failed_(failed) {
    hWindow_ = messages_.CreateWindow(*this);
}

TDDEWindow::~TDDEWindow() {
    if (hWindow_) WMDestroy();
}

void TDDEWindow::SetupWindow() {
    InitiateDDE();
}

void TDDEWindow::Command(int id) {
    if (id == id_CreateGroup) CreateGroup();
}

void TDDEWindow::InitiateDDE() {
    pendingMessage_ = wm_dde_Initiate;
    const Atom appAtom = messages_.AddAtom("PROGMAN");
    const Atom topicAtom = messages_.AddAtom("PROGMAN");
    // The partners answer while the broadcast is sent.
    messages_.Broadcast(wm_dde_Initiate, hWindow_, MakeLong(appAtom, topicAtom));
    messages_.DeleteAtom(appAtom);
    messages_.DeleteAtom(topicAtom);
    pendingMessage_ = 0;
    if (serverWindow_ == 0) {
        Message("Die Verbindung zum Program Manager kann nicht hergestellt werden.", "Fehler",
                Icon::Exclamation);
        failed_ = true;
    }
}

void TDDEWindow::TerminateDDE() {
    const Handle server = serverWindow_;
    serverWindow_ = 0;
    if (messages_.IsWindow(server)) messages_.PostMessage(server, wm_dde_Terminate, hWindow_, 0);
}

void TDDEWindow::WMDestroy() {
    TerminateDDE();
    messages_.DestroyWindow(hWindow_);
    hWindow_ = 0;
}

void TDDEWindow::Receive(const installer::Message& message) {
    if (message.number == wm_dde_Ack)
        WMDDEAck(message);
    else if (message.number == wm_dde_Terminate)
        WMDDETerminate(message);
}

void TDDEWindow::WMDDEAck(const installer::Message& message) {
    if (pendingMessage_ == wm_dde_Initiate) {
        // The first partner is kept; another is turned away.
        if (serverWindow_ == 0)
            serverWindow_ = message.sender;
        else
            messages_.PostMessage(message.sender, wm_dde_Terminate, hWindow_, 0);
        messages_.DeleteAtom(LowWord(message.lParam));
        messages_.DeleteAtom(HighWord(message.lParam));
    } else if (pendingMessage_ == wm_dde_Execute) {
        // The status is not looked at: the commands were delivered.
        messages_.GlobalFree(HighWord(message.lParam));
        pendingMessage_ = 0;
    }
}

void TDDEWindow::WMDDETerminate(const installer::Message& message) {
    if (message.sender == serverWindow_ && serverWindow_ != 0) TerminateDDE();
}

bool TDDEWindow::PostCommands(const std::string& itemPath) {
    if (serverWindow_ == 0 || pendingMessage_ != 0) return false;
    const std::string group = kGroupName;
    // Exactly the two commands and their closing zero.
    const std::size_t size = (group.size() + 16) + (itemPath.size() + 11);
    const Memory commands = messages_.GlobalAlloc(size);
    if (commands == 0) return false;
    std::vector<char>& block = *messages_.GlobalLock(commands);
    const std::string text = Format(sCreateGroup, group) + Format(sAddItem, itemPath);
    std::snprintf(block.data(), block.size(), "%s", text.c_str());
    if (!messages_.PostMessage(serverWindow_, wm_dde_Execute, hWindow_, MakeLong(0, commands))) {
        messages_.GlobalFree(commands);
        return false;
    }
    pendingMessage_ = wm_dde_Execute;
    return true;
}

void TDDEWindow::CreateGroup() {
    std::string itemPath;
    {
        TCopyDlg copy(host(), this, service_, failed_);
        if (platform::InputDialog(host(), this, kCaption, "Quellaufwerk", copy.SourcePath(),
                                  kPathLimit)
                .Execute()) {
            if (!platform::InputDialog(host(), this, kCaption, "Zielverzeichnis", copy.DestPath(),
                                       kPathLimit)
                     .Execute())
                failed_ = true;
        } else {
            failed_ = true;
        }
        CloseWithBackslash(copy.SourcePath());
        CloseWithBackslash(copy.DestPath());
        itemPath = copy.DestPath() + kProgramFile;
        // A level that could lead off its drive is refused as early: the
        // menu entry would point where nothing was copied.
        const std::string& target = copy.DestPath();
        if (!FitsCommand(target) || (NamesDrive(target) && !SplitPath(target))) {
            // Refused before anything is copied or sent to the shell.
            Message(kCannotMake, target, Icon::None);
            failed_ = true;
            Message(kAborted, "", Icon::None);
            host().CloseWindow(*this);
            return;
        }
        if (!failed_) host().RunModal(copy);
    }
    // The group is asked for whether or not the files were copied.
    if (!PostCommands(itemPath)) {
        Message("Program Manager DDE execute failed.", "Error", Icon::Exclamation);
        failed_ = true;
        return;
    }
    Message(failed_ ? kAborted : "Installation erfolgreich beendet!", "", Icon::None);
    host().CloseWindow(*this);
}

// --- the application

TDDEApp::TDDEApp(std::string name, platform::Host& host, MessageSystem& messages,
                 const InstallService& service)
    : name_(std::move(name)), host_(host), messages_(messages), service_(service) {}

int TDDEApp::Run() {
    failed_ = false;
    TDDEWindow main(host_, messages_, service_, failed_);
    host_.RunMainWindow(main);
    main.WMDestroy();
    // The shell, a program of its own, still takes what was sent to it.
    messages_.DeliverAll();
    return 0;
}

int RunSetupTalk(platform::Host& host, const Drives& drives, const ShellFolders& folders) {
    MessageSystem messages(host);
    ProgmanServer progman(messages, drives, folders);
    const InstallService service(drives);
    TDDEApp app("SetupTalk", host, messages, service);
    return app.Run();
}

}  // namespace falbrix::installer
