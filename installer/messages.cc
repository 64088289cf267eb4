/*
 * Keeps windows, atoms and memory blocks in maps keyed by 16-bit numbers, and answers 0 when no
 * new one can be made. A posted message joins one queue and asks the host for one task; the task
 * takes whatever message is then at the front, not necessarily the one that caused it. A sent
 * message skips the queue and reaches its target inside the call. Both ways end in the same lookup
 * by handle, so a window destroyed in between is passed over.
 */
#include "installer/messages.h"

#include <algorithm>
#include <cctype>

namespace falbrix::installer {

namespace {

// String atoms are numbered from here, as on the old system.
constexpr Atom kFirstAtom = 0xC000;

}  // namespace

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

MessageSystem::MessageSystem(platform::Host& host)
    : host_(host), alive_(std::make_shared<bool>(true)) {}

MessageSystem::~MessageSystem() {
    *alive_ = false;
}

Handle MessageSystem::CreateWindow(MessageTarget& target) {
    // Handles are not used again, so a stale one never reaches a new window.
    if (nextWindow_ == 0xFFFF) return 0;
    const Handle window = ++nextWindow_;
    windows_[window] = &target;
    return window;
}

void MessageSystem::DestroyWindow(Handle window) {
    windows_.erase(window);
    std::erase_if(queue_, [window](const Message& m) { return m.window == window; });
}

bool MessageSystem::IsWindow(Handle window) const {
    return windows_.count(window) != 0;
}

bool MessageSystem::PostMessage(Handle window, unsigned number, Handle sender,
                                std::uint32_t lParam) {
    if (!IsWindow(window)) return false;
    queue_.push_back(Message{window, number, sender, lParam});
    // The task holds its own share of the flag, because the host may run it after this object is
    // gone; the flag must be tested before any member is touched.
    host_.Post([this, alive = alive_] {
        if (*alive) DeliverOne();
    });
    return true;
}

void MessageSystem::SendMessage(Handle window, unsigned number, Handle sender,
                                std::uint32_t lParam) {
    Deliver(Message{window, number, sender, lParam});
}

void MessageSystem::Broadcast(unsigned number, Handle sender, std::uint32_t lParam) {
    // The handles are copied first, since a receiver may create or destroy windows and so change
    // the map. A window destroyed meanwhile is skipped by Deliver; one created meanwhile does not
    // get this message.
    std::vector<Handle> all;
    for (const auto& [window, target] : windows_) all.push_back(window);
    for (Handle window : all) SendMessage(window, number, sender, lParam);
}

bool MessageSystem::DeliverOne() {
    // An empty queue is normal here: DestroyWindow and DeliverAll remove messages but leave their
    // host tasks behind.
    if (queue_.empty()) return false;
    // Copied and removed before delivery, as the receiver may itself post messages or destroy
    // windows.
    const Message message = queue_.front();
    queue_.pop_front();
    Deliver(message);
    return true;
}

void MessageSystem::DeliverAll() {
    // Two partners that answer each other for ever must not hang the program.
    for (int i = 0; i < 10000 && DeliverOne(); ++i) {
    }
}

void MessageSystem::Deliver(const Message& message) {
    const auto it = windows_.find(message.window);
    if (it != windows_.end()) it->second->Receive(message);
}

Atom MessageSystem::AddAtom(std::string_view name) {
    if (name.empty()) return 0;
    for (auto& [atom, entry] : atoms_)
        if (SameLetters(entry.name, name)) {
            // The spelling of the first caller is kept; each AddAtom needs its own DeleteAtom
            // before the name goes.
            ++entry.uses;
            return atom;
        }
    Atom atom = kFirstAtom;
    while (atoms_.count(atom)) {
        // Tested before the increment, which would wrap to 0, the value for no atom.
        if (atom == 0xFFFF) return 0;
        ++atom;
    }
    atoms_[atom] = AtomEntry{std::string(name), 1};
    return atom;
}

void MessageSystem::DeleteAtom(Atom atom) {
    const auto it = atoms_.find(atom);
    if (it != atoms_.end() && --it->second.uses == 0) atoms_.erase(it);
}

std::string MessageSystem::AtomName(Atom atom) const {
    const auto it = atoms_.find(atom);
    return it == atoms_.end() ? std::string() : it->second.name;
}

Memory MessageSystem::GlobalAlloc(std::size_t bytes) {
    std::size_t used = 0;
    for (const auto& [memory, block] : blocks_) used += block.size();
    if (memoryLimit_ != 0 && used + bytes > memoryLimit_) return 0;
    if (blocks_.size() >= 0xFFFF) return 0;
    Memory memory = nextBlock_;
    // Going on from the last handle keeps a freed number from coming back at once. After 0xFFFF
    // the count wraps, skips 0 and tries 1; the size check above guarantees that a free number
    // exists.
    do {
        ++memory;
    } while (memory == 0 || blocks_.count(memory));
    nextBlock_ = memory;
    blocks_[memory] = std::vector<char>(bytes, '\0');
    return memory;
}

// There is no lock count: the pointer stays valid until GlobalFree of this block, whatever happens
// to other blocks.
std::vector<char>* MessageSystem::GlobalLock(Memory memory) {
    const auto it = blocks_.find(memory);
    return it == blocks_.end() ? nullptr : &it->second;
}

void MessageSystem::GlobalFree(Memory memory) {
    blocks_.erase(memory);
}

}  // namespace falbrix::installer
