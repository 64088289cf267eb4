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
#pragma once

#include <filesystem>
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

// The value of an Exec key that starts this one program: quoted where the
// Desktop Entry rules ask for it, escaped for a string value.
std::string ExecValue(const std::filesystem::path& program);
// A string value with its backslashes and control characters escaped.
std::string EscapeString(std::string_view text);

class ProgmanServer : public MessageTarget {
  public:
    // Opens the server's window at once, as a running shell has one.
    ProgmanServer(MessageSystem& messages, Drives drives, ShellFolders folders);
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
