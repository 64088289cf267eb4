// The desktop shell's side of the conversation: a stand-in for the old
// Program Manager as a DDE server (application and topic "PROGMAN"), which
// turns its commands into the freedesktop menu of the user's desktop.
//
// "[CreateGroup(NAME)]" writes a menu group: the folder entry
// desktop-directories/falbrix-NAME.directory in the data folder and the menu
// file menus/applications-merged/falbrix-NAME.menu in the configuration
// folder. "[AddItem(PATH)]" puts a program into the group created last: the
// entry applications/falbrix-NAME-PROGRAM.desktop, which starts the program
// in its own folder with the picture of the same name beside it as its icon.
// For a program the stand-in knows (Falbrix) the entry also names its kind,
// its menu categories and the document type it opens, whose shared-mime-info
// package it writes to mime/packages in the data folder; then it asks the
// desktop's helper programs, where this system has them, to bring their
// caches up to date.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "installer/drives.h"
#include "installer/messages.h"

namespace falbrix::installer {

// The user's freedesktop folders.
struct ShellFolders {
    std::filesystem::path data;    // $XDG_DATA_HOME, else ~/.local/share
    std::filesystem::path config;  // $XDG_CONFIG_HOME, else ~/.config

    static ShellFolders FromEnvironment();
};

// Where a helper program of the desktop lies (update-mime-database,
// update-desktop-database); nullopt when this system has none.
using HelperLookup = std::function<std::optional<std::filesystem::path>(const std::string& name)>;
// The first executable file of this name in the folders of a PATH value;
// empty and relative folders are skipped.
std::optional<std::filesystem::path> FindOnPath(const std::string& name, std::string_view path);
// FindOnPath with this process's PATH.
std::optional<std::filesystem::path> FindHelper(const std::string& name);

// The value of an Exec key that starts this one program: quoted where the
// Desktop Entry rules ask for it, escaped for a string value.
std::string ExecValue(const std::filesystem::path& program);
// A string value with its backslashes and control characters escaped.
std::string EscapeString(std::string_view text);

class ProgmanServer : public MessageTarget {
  public:
    // Opens the server's window at once, as a running shell has one. The
    // helpers are looked up anew for each item; a missing or failing helper
    // fails nothing.
    ProgmanServer(MessageSystem& messages, Drives drives, ShellFolders folders,
                  HelperLookup helpers = FindHelper);
    ~ProgmanServer() override;
    ProgmanServer(const ProgmanServer&) = delete;
    ProgmanServer& operator=(const ProgmanServer&) = delete;

    Handle Window() const { return window_; }
    // The shell goes away without a word (its window is destroyed).
    void Vanish();

    // Tests: acknowledgements of executes wait until released (a busy shell).
    void HoldAcks(bool hold) { holdAcks_ = hold; }
    void ReleaseAcks();

    // What happened, for tests: the command texts received, the messages
    // received (by number), and the size of each command block.
    const std::vector<std::string>& Commands() const { return commands_; }
    const std::vector<unsigned>& Received() const { return received_; }
    const std::vector<std::size_t>& CommandBlockSizes() const { return blockSizes_; }

    void Receive(const Message& message) override;

  private:
    struct HeldAck {
        Handle client;
        std::uint32_t lParam;
    };
    bool CanWrite() const;
    void Initiate(const Message& message);
    void Execute(const Message& message);
    void Terminate(const Message& message);
    void Acknowledge(Handle client, std::uint32_t lParam);
    bool RunCommands(std::string_view text);
    bool CreateGroup(const std::vector<std::string>& arguments);
    bool AddItem(const std::vector<std::string>& arguments);
    bool WriteGroupMenu(const std::string& group) const;

    MessageSystem& messages_;
    Drives drives_;
    ShellFolders folders_;
    HelperLookup helpers_;
    Handle window_ = 0;
    std::set<Handle> clients_;
    std::string group_;  // the group created last
    bool holdAcks_ = false;
    std::vector<HeldAck> held_;
    std::vector<std::string> commands_;
    std::vector<unsigned> received_;
    std::vector<std::size_t> blockSizes_;
};

}  // namespace falbrix::installer
