/*
 * Gives icons their log names and settles the path of a file to save. SaveFileDialog wraps the
 * host's own ShowSaveFileDialog in a loop that ends with an accepted path or a cancelled dialog.
 */
#include "platform/host.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace falbrix::platform {

const char* IconName(Icon icon) {
    switch (icon) {
        case Icon::Stop:
            return "stop";
        case Icon::Exclamation:
            return "exclamation";
        case Icon::Information:
            return "information";
        case Icon::Question:
            return "question";
        case Icon::None:
            return "none";
    }
    return "?";
}

namespace {

// The size test comes first, so the start position computed from the end never lies before the
// text. An empty ending matches every text, so a request without an extension leaves the name
// alone.
bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           std::equal(
               end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
               [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace

std::optional<std::string> Host::SaveFileDialog(Window* owner, const SaveFileRequest& request) {
    // A copy, because a refused replacement changes the name proposed next.
    SaveFileRequest shown = request;
    for (;;) {
        const auto chosen = ShowSaveFileDialog(owner, shown);
        if (!chosen) return std::nullopt;
        // Appended, never replaced: "Bericht.v2" must not become an
        // existing "Bericht.pdf" behind the user's back.
        std::string path = *chosen;
        // "bericht.PDF" stays as typed for ".pdf".
        const bool kept =
            EndsWithIgnoringCase(path, request.extension) ||
            std::any_of(request.otherExtensions.begin(), request.otherExtensions.end(),
                        [&path](const std::string& e) { return EndsWithIgnoringCase(path, e); });
        if (!kept) path += request.extension;
        std::error_code ec;
        // Looks at the completed name, so the question concerns the very file that would be
        // written.
        if (!request.askBeforeReplacing || !std::filesystem::exists(path, ec)) return path;
        const MessageSpec question{
            "Die Datei " + path + " existiert bereits. Soll sie ersetzt werden?", request.caption,
            Icon::Question, Buttons::YesNo};
        if (MessageBox(owner, question) == Answer::Yes) return path;
        // This name already has its ending, so confirming it unchanged appends nothing more.
        shown.proposed = path;  // back to the dialog, on the name refused
    }
}

}  // namespace falbrix::platform
