// The installer's stand-in for the old windowing system's messaging, which
// dynamic data exchange runs on: window handles, messages posted to a queue
// and delivered later from the host's message loop, messages sent at once,
// global atoms and shareable global memory. Everything lives in the one
// process, so that the desktop shell's side can be played by an object of
// the program or of a test.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace falbrix::installer {

using Handle = std::uint16_t;  // a window; 0 is none
using Atom = std::uint16_t;    // 0 is none
using Memory = std::uint16_t;  // a global memory block; 0 is none

inline constexpr unsigned wm_dde_Initiate = 0x03E0;
inline constexpr unsigned wm_dde_Terminate = 0x03E1;
inline constexpr unsigned wm_dde_Ack = 0x03E4;
inline constexpr unsigned wm_dde_Execute = 0x03E8;

// The second parameter of DDE messages carries two 16-bit values.
inline constexpr std::uint32_t MakeLong(std::uint16_t low, std::uint16_t high) {
    return static_cast<std::uint32_t>(high) << 16 | low;
}
inline constexpr std::uint16_t LowWord(std::uint32_t value) {
    return static_cast<std::uint16_t>(value & 0xFFFF);
}
inline constexpr std::uint16_t HighWord(std::uint32_t value) {
    return static_cast<std::uint16_t>(value >> 16);
}

// Equal but for the case of ASCII letters, as atoms and commands compare.
bool SameLetters(std::string_view a, std::string_view b);

struct Message {
    Handle window;  // the receiver
    unsigned number;
    Handle sender;  // the first parameter of every DDE message
    std::uint32_t lParam;
};

// What receives the messages of one window.
class MessageTarget {
  public:
    virtual ~MessageTarget() = default;
    virtual void Receive(const Message& message) = 0;
};

class MessageSystem {
  public:
    // Posted messages are delivered from the host's loops (Host::Post).
    explicit MessageSystem(platform::Host& host);
    ~MessageSystem();
    MessageSystem(const MessageSystem&) = delete;
    MessageSystem& operator=(const MessageSystem&) = delete;

    // A top-level window for target; 0 when no handle is left.
    Handle CreateWindow(MessageTarget& target);
    // The window is gone: later posts to it fail, its queued messages are dropped.
    void DestroyWindow(Handle window);
    bool IsWindow(Handle window) const;

    // Queues a message; false when the receiver is no window. Who posts data
    // with a message frees it when posting fails.
    bool PostMessage(Handle window, unsigned number, Handle sender, std::uint32_t lParam);
    // Delivers a message at once; nothing happens for a handle that is no window.
    void SendMessage(Handle window, unsigned number, Handle sender, std::uint32_t lParam);
    // Sends to every top-level window, in the order they were made.
    void Broadcast(unsigned number, Handle sender, std::uint32_t lParam);
    // Delivers the queued messages until none is left (a bounded number).
    void DeliverAll();
    std::size_t Queued() const { return queue_.size(); }

    // Global atoms: a case-insensitive string table with use counts.
    Atom AddAtom(std::string_view name);
    void DeleteAtom(Atom atom);
    std::string AtomName(Atom atom) const;  // empty for no atom
    std::size_t AtomsInUse() const { return atoms_.size(); }

    // Shareable global memory: blocks of bytes, zero-filled.
    Memory GlobalAlloc(std::size_t bytes);
    std::vector<char>* GlobalLock(Memory memory);  // nullptr for no block
    void GlobalFree(Memory memory);
    std::size_t BlocksInUse() const { return blocks_.size(); }
    // At most this many bytes in all blocks (0: no limit); beyond it GlobalAlloc fails.
    void SetMemoryLimit(std::size_t bytes) { memoryLimit_ = bytes; }

  private:
    bool DeliverOne();
    void Deliver(const Message& message);

    platform::Host& host_;
    std::shared_ptr<bool> alive_;  // tasks queued at the host outlive us
    std::map<Handle, MessageTarget*> windows_;
    Handle nextWindow_ = 0;
    std::deque<Message> queue_;
    struct AtomEntry {
        std::string name;
        int uses = 0;
    };
    std::map<Atom, AtomEntry> atoms_;
    std::map<Memory, std::vector<char>> blocks_;
    Memory nextBlock_ = 0;
    std::size_t memoryLimit_ = 0;
};

}  // namespace falbrix::installer
