/*
 * Serves DDE clients by turning their command texts into menu files. Initiate accepts a client;
 * after that Execute copies the text out of the client's memory block, parses the whole of it,
 * runs the commands in order and answers with a positive or negative acknowledgement, until
 * Terminate ends the conversation. CreateGroup has to come before AddItem, because the group name
 * it stores goes into the item's file name and selects the menu to rewrite. A command block passes
 * back to the client with the posted acknowledgement and is freed here when none can be delivered.
 */
#include "installer/progman.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

extern char** environ;

namespace falbrix::installer {

namespace {

namespace fs = std::filesystem;

// The top bit of the acknowledgement's low word; a refused command text is answered with 0 there.
constexpr std::uint16_t kAckPositive = 0x8000;

// What the menu tells of a program beyond its name, and the documents it
// opens. The old shell learned which program opens a document from the list
// of extensions that setup programs wrote into the system; this stand-in
// knows the one program it is asked for.
struct ProgramKind {
    // Compared with the whole file name, extension included.
    const char* file;  // as AddItem names it, in any case
    const char* genericName;
    const char* comment;
    // Written to the entry as it stands, so it must bring its own closing semicolon.
    const char* categories;
    // Without a semicolon, as AddItem adds it for the entry and MimePackage needs the bare type.
    const char* mimeType;
    const char* glob;
    const char* typeComment;    // English, the default
    const char* typeCommentDe;  // German
    // Must differ between rows, or one program's package would replace another's.
    const char* package;        // the type's file in mime/packages
};

constexpr ProgramKind kPrograms[] = {
    {"FALBRIX.EXE", "Depotverwaltung", "Wertpapierdepot verwalten", "Office;Finance;",
     "application/x-falbrix-depot", "*.fbq", "Falbrix portfolio", "Falbrix-Depot", "falbrix.xml"},
};

// Gives nullptr for a program without a row; AddItem then leaves out the keys and files that
// depend on the kind.
const ProgramKind* KindOf(const fs::path& program) {
    for (const ProgramKind& kind : kPrograms)
        if (SameLetters(program.filename().string(), kind.file)) return &kind;
    return nullptr;
}

// A name as part of a file name: letters, digits, '-' and '_' stay.
std::string FilePart(std::string_view name) {
    // "My Group" becomes "My_Group". Slashes and dots are replaced too, so a name cannot lead into
    // another folder. Files that refer to each other must all use this form of the name, while the
    // displayed name stays unchanged.
    std::string out;
    for (char ch : name)
        out += std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' ? ch : '_';
    return out;
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

// Replaces the file as a whole, so a desktop watching the folder never reads
// half an entry.
bool WriteFile(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return false;
    // The temporary file lies beside its target, because a rename replaces a file in one step only
    // within one file system.
    const fs::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closed before the test, so that an error in writing out the last buffered bytes shows in
        // the stream's state. A failed open is caught by the same test.
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

// A shared-mime-info package with the one type of the program.
std::string MimePackage(const ProgramKind& kind) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"") +
           XmlEscape(kind.mimeType) + "\">\n    <comment>" + XmlEscape(kind.typeComment) +
           "</comment>\n    <comment xml:lang=\"de\">" + XmlEscape(kind.typeCommentDe) +
           "</comment>\n    <glob pattern=\"" + XmlEscape(kind.glob) +
           "\"/>\n  </mime-type>\n</mime-info>\n";
}

// Runs a helper on one folder and waits for it; what it prints and how it
// ends do not matter (the files it reads are written already).
void RunHelper(const fs::path& program, const fs::path& folder) {
    // The actions run in the child in the order they are added: output goes to /dev/null first,
    // then the error stream is made a copy of it.
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return;
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Named strings, since argv needs writable characters that live until the spawn call has
    // returned.
    std::string name = program.string(), argument = folder.string();
    char* argv[] = {name.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, name.c_str(), &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        // A signal can interrupt the wait, which is then taken up again; waiting also keeps the
        // ended child from staying behind as a zombie.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::posix_spawn_file_actions_destroy(&actions);
}

// The old command language: "[Name(arg,arg)]" one after the other; an
// argument may be quoted to hold commas and brackets.
struct Command {
    std::string name;
    std::vector<std::string> arguments;
};

// Returns nullopt for the whole text at the first syntax error, so that a caller runs nothing of a
// half-readable text. Empty or blank text is valid and gives an empty list.
// "[AddItem("C:\A,B\X.EXE",Tool)]" gives the name AddItem and two arguments, C:\A,B\X.EXE and
// Tool.
std::optional<std::vector<Command>> ParseCommands(std::string_view text) {
    std::vector<Command> commands;
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    for (skipBlanks(); i < text.size(); skipBlanks()) {
        if (text[i++] != '[') return std::nullopt;
        Command command;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])))) {
            command.name += text[i++];
        }
        if (command.name.empty()) return std::nullopt;
        skipBlanks();
        // The brackets are optional: "[Name]" has no argument, while "[Name()]" has one, which is
        // empty.
        if (i < text.size() && text[i] == '(') {
            ++i;
            std::string argument;
            bool quoted = false;
            for (;;) {
                // Also reached when a quote is never closed, because the closing bracket then
                // counts as text of the argument.
                if (i >= text.size()) return std::nullopt;
                const char ch = text[i++];
                // Inside quotes everything but the quote itself is taken literally, and no escape
                // for a quote exists. Quotes may open in the middle of an argument: a"b,c"d gives
                // ab,cd.
                if (quoted) {
                    if (ch == '"')
                        quoted = false;
                    else
                        argument += ch;
                } else if (ch == '"') {
                    quoted = true;
                } else if (ch == ',' || ch == ')') {
                    command.arguments.push_back(argument);
                    argument.clear();
                    if (ch == ')') break;
                } else if (ch == '(' || ch == '[' || ch == ']') {
                    return std::nullopt;
                } else {
                    // Blanks outside quotes belong to the argument, so "(A, B)" has " B" as its
                    // second one.
                    argument += ch;
                }
            }
            skipBlanks();
        }
        // The bounds test must come first, as the text may end right after the name or the
        // arguments.
        if (i >= text.size() || text[i++] != ']') return std::nullopt;
        commands.push_back(std::move(command));
    }
    return commands;
}

fs::path FromEnvironment(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    if (value && *value == '/') return value;  // relative values are to be ignored
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / underHome;
}

}  // namespace

ShellFolders ShellFolders::FromEnvironment() {
    // Qualified, because inside this member the plain name would find the member itself and not
    // the helper above.
    return {installer::FromEnvironment("XDG_DATA_HOME", ".local/share"),
            installer::FromEnvironment("XDG_CONFIG_HOME", ".config")};
}

// Applies three layers in the reverse of the order in which a desktop undoes them: quoting,
// doubled percent signs, then string escapes. The path /opt/my $x/A is first quoted as "/opt/my
// \$x/A" and ends as "/opt/my \\$x/A"; /opt/50%/A only becomes /opt/50%%/A.
std::string ExecValue(const fs::path& program) {
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    const std::string path = program.string();
    std::string argument;
    if (path.find_first_of(kReserved) == std::string::npos) {
        argument = path;
    } else {
        argument = "\"";
        for (char ch : path) {
            // These four keep a special meaning even inside the double quotes.
            if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') argument += '\\';
            argument += ch;
        }
        argument += '"';
    }
    // A percent sign would start a field code.
    std::string out;
    for (char ch : argument) {
        out += ch;
        if (ch == '%') out += '%';
    }
    return EscapeString(out);
}

// Keeps a value on one line of the entry; a raw line break in a name would end the value and begin
// a new key.
std::string EscapeString(std::string_view text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

std::optional<fs::path> FindOnPath(const std::string& name, std::string_view path) {
    // A name with a slash would be a path of its own and not something to search for.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    while (!path.empty()) {
        const std::size_t colon = path.find(':');
        const std::string_view folder = path.substr(0, colon);
        // The folder is cut off before it is judged, so that skipping it still moves the loop on.
        // In "/usr/bin::bin:/bin" only /usr/bin and /bin are searched.
        path.remove_prefix(colon == std::string_view::npos ? path.size() : colon + 1);
        // An empty folder would be the current one, which is nobody's choice here.
        if (folder.empty() || folder[0] != '/') continue;
        const fs::path candidate = fs::path(folder) / name;
        std::error_code ec;
        // The file type is tested as well, since a folder that may be entered also passes the X_OK
        // test.
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> FindHelper(const std::string& name) {
    const char* path = std::getenv("PATH");
    return FindOnPath(name, path ? path : "");
}

ProgmanServer::ProgmanServer(MessageSystem& messages, Drives drives, ShellFolders folders,
                             HelperLookup helpers)
    : messages_(messages),
      drives_(std::move(drives)),
      folders_(std::move(folders)),
      helpers_(std::move(helpers)) {
    // Done last, when the members are set, because from here on messages can reach this object.
    // The message system must outlive the server, whose destructor still uses it.
    window_ = messages_.CreateWindow(*this);
}

ProgmanServer::~ProgmanServer() {
    Vanish();
}

void ProgmanServer::Vanish() {
    // Commands whose acknowledgement was held back still belong to the server, so their blocks are
    // freed before the list is emptied. A second call finds no held entry and no window and does
    // nothing, which lets the destructor follow an explicit Vanish.
    for (const HeldAck& ack : held_) messages_.GlobalFree(HighWord(ack.lParam));
    held_.clear();
    if (window_) messages_.DestroyWindow(window_);
    window_ = 0;
}

void ProgmanServer::Receive(const Message& message) {
    // Recorded before the choice below, so messages that nothing handles are listed too.
    received_.push_back(message.number);
    switch (message.number) {
        case wm_dde_Initiate:
            Initiate(message);
            break;
        case wm_dde_Execute:
            Execute(message);
            break;
        case wm_dde_Terminate:
            Terminate(message);
            break;
        default:
            break;
    }
}

// Tries a real file instead of reading permission bits, which would miss a full or read-only file
// system. The data folder is created on the way if it does not exist.
bool ProgmanServer::CanWrite() const {
    std::error_code ec;
    fs::create_directories(folders_.data, ec);
    if (ec) return false;
    // mkstemp writes the chosen name over the X characters, so the string must be writable and is
    // used again for the removal.
    std::string probe = (folders_.data / ".falbrix-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// A request that does not fit gets no answer at all, which is how a client finds that no server is
// there. The atoms in the message are only read; those in the answer are one atom with two new
// uses, so the client has to delete both.
void ProgmanServer::Initiate(const Message& message) {
    const Atom app = LowWord(message.lParam), topic = HighWord(message.lParam);
    // A zero atom stands for any application or any topic.
    const bool mine = (app == 0 || SameLetters(messages_.AtomName(app), "PROGMAN")) &&
                      (topic == 0 || SameLetters(messages_.AtomName(topic), "PROGMAN"));
    // A server that broadcasts would also receive its own message, hence the test of the sender.
    if (!mine || message.sender == window_ || !CanWrite()) return;
    // Entered before the answer is sent, because the client receives it inside that call and may
    // send a command at once.
    clients_.insert(message.sender);
    // The acknowledgement carries atoms of its own, which the client deletes.
    messages_.SendMessage(message.sender, wm_dde_Ack, window_,
                          MakeLong(messages_.AddAtom("PROGMAN"), messages_.AddAtom("PROGMAN")));
}

// Answers a stranger as well, with a refusal, so that the sender learns it can free its block.
void ProgmanServer::Execute(const Message& message) {
    const Memory memory = HighWord(message.lParam);
    bool done = false;
    if (clients_.count(message.sender)) {
        if (const std::vector<char>* block = messages_.GlobalLock(memory)) {
            blockSizes_.push_back(block->size());
            const auto end = std::find(block->begin(), block->end(), '\0');
            // A copy of the text up to the first zero byte; it is recorded even when the zero is
            // missing and the text is refused.
            commands_.emplace_back(block->begin(), end);
            // Text that runs off its block is no command.
            done = end != block->end() && RunCommands(commands_.back());
        }
    }
    // The block's handle travels back in the high word, which tells the client what to free: block
    // 5, carried out, gives 0x00058000.
    const std::uint32_t ack = MakeLong(done ? kAckPositive : 0, memory);
    if (holdAcks_)
        held_.push_back({message.sender, ack});
    else
        Acknowledge(message.sender, ack);
}

// Posted and not sent, so the client sees the answer only after Execute has returned.
void ProgmanServer::Acknowledge(Handle client, std::uint32_t lParam) {
    // The client frees the commands; when it cannot be reached, we do.
    if (!messages_.PostMessage(client, wm_dde_Ack, window_, lParam))
        messages_.GlobalFree(HighWord(lParam));
}

void ProgmanServer::ReleaseAcks() {
    holdAcks_ = false;
    // The list is emptied before the first answer goes out, and the answers keep the order of
    // their commands.
    std::vector<HeldAck> held;
    held.swap(held_);
    for (const HeldAck& ack : held) Acknowledge(ack.client, ack.lParam);
}

void ProgmanServer::Terminate(const Message& message) {
    // An unknown client, or one that has ended already, gets no reply; otherwise two sides could
    // answer each other's terminate for ever.
    if (!clients_.erase(message.sender)) return;
    // Acknowledgements still owed go nowhere now; their commands are freed here.
    std::erase_if(held_, [&](const HeldAck& ack) {
        if (ack.client != message.sender) return false;
        messages_.GlobalFree(HighWord(ack.lParam));
        return true;
    });
    // Being posted, it arrives after the acknowledgements that are already in the queue. A client
    // whose window is gone needs no reply, so the result is not looked at.
    messages_.PostMessage(message.sender, wm_dde_Terminate, window_, 0);
}

// A syntax error anywhere stops the text before its first command. A command that fails later
// leaves the files of the earlier ones in place, and an unknown name counts as a failure.
bool ProgmanServer::RunCommands(std::string_view text) {
    const auto commands = ParseCommands(text);
    if (!commands) return false;
    for (const Command& command : *commands) {
        bool ok = false;
        if (SameLetters(command.name, "CreateGroup"))
            ok = CreateGroup(command.arguments);
        else if (SameLetters(command.name, "AddItem"))
            ok = AddItem(command.arguments);
        if (!ok) return false;  // the commands after a failed one are not run
    }
    return true;
}

bool ProgmanServer::CreateGroup(const std::vector<std::string>& arguments) {
    // Arguments after the first are not read.
    if (arguments.empty() || arguments[0].empty()) return false;
    const std::string& name = arguments[0];
    const std::string entry =
        "[Desktop Entry]\nVersion=1.0\nType=Directory\nName=" + EscapeString(name) +
        "\nIcon=folder\n";
    if (!WriteFile(
            folders_.data / "desktop-directories" / ("falbrix-" + FilePart(name) + ".directory"),
            entry))
        return false;
    // Set only after the folder entry is written, so a failure there leaves the earlier group
    // current for AddItem.
    group_ = name;
    return WriteGroupMenu(name);
}

// Builds the menu anew from the files on disk, so creating an existing group again keeps its
// items.
bool ProgmanServer::WriteGroupMenu(const std::string& group) const {
    // Every item of the group that the applications folder holds, also from
    // an earlier run.
    const std::string prefix = "falbrix-" + FilePart(group) + "-";
    std::vector<std::string> items;
    std::error_code ec;
    // If the applications folder cannot be opened, the error code makes the loop empty and the
    // menu is written without items.
    for (const auto& file : fs::directory_iterator(folders_.data / "applications", ec)) {
        const std::string name = file.path().filename().string();
        // The hyphen closing the prefix keeps items of a group "Falbrix2" out of "Falbrix". The
        // extension test passes over the ".new" files of WriteFile.
        if (name.rfind(prefix, 0) == 0 && file.path().extension() == ".desktop")
            items.push_back(name);
    }
    // A folder is listed in no fixed order; sorting gives the same menu for the same items.
    std::sort(items.begin(), items.end());
    // No document type: the desktops' menu readers neither need nor fetch one.
    std::string menu =
        "<Menu>\n"
        "  <Name>Applications</Name>\n"
        "  <Menu>\n"
        "    <Name>" +
        XmlEscape(group) +
        "</Name>\n"
        "    <Directory>falbrix-" +
        FilePart(group) +
        ".directory</Directory>\n"
        "    <Include>\n";
    for (const std::string& item : items) menu += "      <Filename>" + item + "</Filename>\n";
    menu +=
        "    </Include>\n"
        "  </Menu>\n"
        "</Menu>\n";
    // Files in applications-merged are merged into the desktop's main menu, which is why the outer
    // menu is named Applications.
    return WriteFile(folders_.config / "menus" / "applications-merged" /
                         ("falbrix-" + FilePart(group) + ".menu"),
                     menu);
}

// The second argument is the displayed name; when it is missing or empty, the file name without
// its extension serves. Further arguments are not read.
bool ProgmanServer::AddItem(const std::vector<std::string>& arguments) {
    if (group_.empty() || arguments.empty()) return false;
    const auto program = drives_.Map(arguments[0]);
    // A path that ends in a separator names a folder and has no file name to work with.
    if (!program || program->filename().empty()) return false;
    const std::string stem = program->stem().string();
    const std::string name = arguments.size() > 1 && !arguments[1].empty() ? arguments[1] : stem;
    // The old shell took the icon out of the program file; ours is the
    // picture of the same name beside it.
    std::string icon = "application-x-executable";
    // The scalable picture wins when both exist; the generic icon name stays when neither does.
    for (const char* extension : {".svg", ".png"}) {
        fs::path picture = *program;
        picture.replace_extension(extension);
        if (fs::is_regular_file(picture)) {
            icon = EscapeString(picture.string());
            break;
        }
    }
    const ProgramKind* kind = KindOf(*program);
    std::string entry =
        "[Desktop Entry]\nVersion=1.0\nType=Application\nName=" + EscapeString(name) + "\n";
    if (kind)
        entry += "GenericName=" + EscapeString(kind->genericName) +
                 "\nComment=" + EscapeString(kind->comment) + "\n";
    // The file a double click opens follows the program, outside its quotes.
    entry += "Exec=" + ExecValue(*program) + (kind ? " %f" : "") +
             "\nPath=" + EscapeString(program->parent_path().string()) + "\nIcon=" + icon +
             "\nTerminal=false\n";
    if (kind)
        entry += "Categories=" + std::string(kind->categories) +
                 "\nMimeType=" + std::string(kind->mimeType) + ";\n";
    // The type is known before an entry names it.
    const fs::path mime = folders_.data / "mime";
    if (kind && !WriteFile(mime / "packages" / kind->package, MimePackage(*kind))) return false;
    const fs::path applications = folders_.data / "applications";
    // Built from the program's name and not the displayed one, so adding the same program again
    // replaces its entry. FALBRIX.EXE in the group Falbrix gives falbrix-Falbrix-FALBRIX.desktop.
    const fs::path file =
        applications / ("falbrix-" + FilePart(group_) + "-" + FilePart(stem) + ".desktop");
    // The entry must be on disk first, because WriteGroupMenu lists only what it finds in the
    // folder.
    if (!WriteFile(file, entry) || !WriteGroupMenu(group_)) return false;
    // The helpers run last, as they build their caches from the files just written. This one takes
    // the folder above packages, and it is needed only when a type was written.
    if (kind)
        if (const auto helper = helpers_("update-mime-database")) RunHelper(*helper, mime);
    if (const auto helper = helpers_("update-desktop-database")) RunHelper(*helper, applications);
    return true;
}

}  // namespace falbrix::installer
