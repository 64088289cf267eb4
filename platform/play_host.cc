/*
 * Drives the program from a JSON list of steps in place of a live user and writes what opens to a
 * transcript. Load checks the form of the steps before accepting them; Run then calls the program,
 * which comes back into RunMainWindow, RunModal, MessageBox, FileDialog and PrintDialog. These
 * share one cursor, next_, so the steps must stand in the order in which the program asks for
 * them. A dialog's actions have a second cursor in its entry of running_, which RunModal and
 * DispatchPending both move. The first difference between script and program is thrown and comes
 * back from Run as text.
 */
#include "platform/play_host.h"

namespace falbrix::platform {

using nlohmann::json;

namespace {

// The one key of a one-key object, and its value.
std::pair<std::string, const json&> OnlyEntry(const json& object) {
    // Needs a non-empty object. The key is a copy, but the value refers into the object, which
    // must outlive the pair.
    const auto it = object.begin();
    return {it.key(), *it};
}

bool IsId(const json& v) {
    return v.is_number_integer();
}

// Whether `value` is [ID, second] with second of the given check.
template <class Check>
bool IsPair(const json& value, Check second) {
    // The size is tested before the elements are read, so a shorter array is refused and not
    // indexed past its end.
    return value.is_array() && value.size() == 2 && IsId(value[0]) && second(value[1]);
}

// The reason an action is malformed, or empty.
std::string ActionError(const json& action) {
    // The size test must come before OnlyEntry, which cannot take an empty object.
    if (!action.is_object() || action.size() != 1) return "an action is an object with one key";
    const auto [key, value] = OnlyEntry(action);
    if (key == "type")
        return IsPair(value, [](const json& t) { return t.is_string(); })
                   ? ""
                   : "\"type\" takes [ID, \"text\"]";
    if (key == "choose")
        return IsPair(value, [](const json& i) { return i.is_number_integer(); })
                   ? ""
                   : "\"choose\" takes [ID, INDEX]";
    if (key == "press" || key == "double" || key == "focus")
        return IsId(value) ? "" : "\"" + key + "\" takes a control id";
    // A JSON boolean equals only a boolean, so {"tab": 1} is refused just like {"tab": false}.
    if (key == "tab" || key == "escape" || key == "show")
        return value == true ? "" : "\"" + key + "\" takes true";
    if (key == "wait")
        return value.is_number_integer() && value.get<int>() >= 1
                   ? ""
                   : "\"wait\" takes a number of turns from 1";
    return "unknown action \"" + key + "\"";
}

// The reason a step is malformed, or empty.
std::string StepError(const json& step) {
    if (!step.is_object()) return "a step is an object";
    // The kinds that may have several keys are tested first, in the same order as in KindOf. A
    // step with both "dialog" and "message" therefore counts as a dialog step and fails on its
    // unknown key "message".
    if (step.contains("dialog")) {
        if (!step["dialog"].is_string()) return "\"dialog\" takes a template name";
        for (const auto& [key, value] : step.items()) {
            if ((key == "resizable" || key == "titleBar") && !value.is_boolean())
                return "\"" + key + "\" takes true or false";
            if (key != "dialog" && key != "do" && key != "resizable" && key != "titleBar")
                return "unknown key \"" + key + "\" in a dialog step";
        }
        if (!step.contains("do")) return "";
        if (!step["do"].is_array()) return "\"do\" takes a list of actions";
        for (const json& action : step["do"])
            if (std::string e = ActionError(action); !e.empty()) return e;
        return "";
    }
    if (step.contains("message")) {
        const json& answer = step["message"];
        // This comparison refuses values that are not strings as well, so MessageBox can read the
        // answer as a string without a test.
        if (answer != "ok" && answer != "yes" && answer != "no")
            return "\"message\" takes \"ok\", \"yes\" or \"no\"";
        for (const auto& [key, value] : step.items()) {
            if (key == "text" && !value.is_string()) return "\"text\" takes a text";
            if (key != "message" && key != "text")
                return "unknown key \"" + key + "\" in a message step";
        }
        return "";
    }
    if (step.contains("print")) {
        const json& pages = step["print"];
        // Only the form of [FROM, TO] is tested here; its bounds depend on the page count, which
        // PrintDialog learns when it opens.
        const bool range = IsPair(pages, [](const json& to) { return to.is_number_integer(); });
        if (!(pages.is_null() || pages == "all" || pages == "pdf" || range))
            return "\"print\" takes \"all\", [FROM, TO], \"pdf\" or null";
        for (const auto& [key, value] : step.items()) {
            if (key == "copies" && !(value.is_number_integer() && value.get<int>() >= 1))
                return "\"copies\" takes a number from 1";
            if (key != "print" && key != "copies")
                return "unknown key \"" + key + "\" in a print step";
        }
        return "";
    }
    // What is left must have exactly one key, which also keeps an empty object away from
    // OnlyEntry.
    if (step.size() != 1) return "a step has one key (or \"message\" with \"text\")";
    const auto [key, value] = OnlyEntry(step);
    if (key == "file")
        return value.is_string() || value.is_null() ? "" : "\"file\" takes a path or null";
    if (key == "menu" || key == "button") return IsId(value) ? "" : "\"" + key + "\" takes an id";
    if (key == "select" || key == "view")
        return value.is_number_integer() ? "" : "\"" + key + "\" takes a number";
    return "unknown step \"" + key + "\"";
}

}  // namespace

PlayHost::PlayHost(std::ostream& transcript, MainWindowControls mainWindow)
    : out_(transcript), main_(std::move(mainWindow)) {}

// Takes over the script only when each step is well formed; after a failure steps_ and next_ are
// as they were. `error` may be null. The playing code relies on these checks when it reads values
// without testing their types.
bool PlayHost::Load(std::string_view text, std::string* error) {
    // With exceptions switched off, text that is no JSON comes back as a discarded value.
    json parsed = json::parse(text, nullptr, false);
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (parsed.is_discarded()) return fail("the script is no JSON");
    if (!parsed.is_array()) return fail("the script is a list of steps");
    for (std::size_t i = 0; i < parsed.size(); ++i)
        if (std::string e = StepError(parsed[i]); !e.empty())
            return fail("step " + std::to_string(i + 1) + ": " + e);
    steps_ = std::move(parsed);
    next_ = 0;
    return true;
}

// Escapes the quote and the backslash, so a"b is written as "a\"b"; other characters, line breaks
// included, go out unchanged.
std::string PlayHost::Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Does not return: callers use their step pointer right after a failed test without testing it
// again. The flush puts the transcript up to the difference in place before the exception leaves.
void PlayHost::Stop(const std::string& difference) {
    out_.flush();
    throw PlayStopped(difference);
}

// The pointer refers into steps_, not to the cursor, so it stays good after ++next_; null means
// that the steps are used up.
const json* PlayHost::Peek() const {
    return next_ < steps_.size() ? &steps_[next_] : nullptr;
}

PlayHost::StepKind PlayHost::KindOf(const json& step) const {
    if (step.contains("dialog")) return StepKind::Dialog;
    if (step.contains("message")) return StepKind::Message;
    if (step.contains("file")) return StepKind::File;
    if (step.contains("print")) return StepKind::Print;
    return StepKind::MainWindow;
}

// Leaves out a dialog's action list to keep the report short: {"do": [...], "dialog": "X"} is
// shown as {"dialog":"X"}.
std::string PlayHost::Describe(const json& step) const {
    json shown = step;
    shown.erase("do");
    return shown.dump();
}

// Describes the step at the cursor, so it has to be called before next_ moves on. Numbers count
// from 1: next_ == 0 gives "step 1".
std::string PlayHost::Expected() const {
    const json* step = Peek();
    return step ? "step " + std::to_string(next_ + 1) + " " + Describe(*step)
                : "the end of the script";
}

// nullopt means that the program returned and every step was used. A PlayStopped is caught ahead
// of other exceptions, so its text comes back without the prefix.
std::optional<std::string> PlayHost::Run(const std::function<void()>& program) {
    try {
        program();
    } catch (const PlayStopped& stopped) {
        return stopped.what();
    } catch (const std::exception& error) {
        return std::string("the program stopped: ") + error.what();
    }
    if (const json* step = Peek())
        return "step " + std::to_string(next_ + 1) + " " + Describe(*step) +
               " is left over: the program did not get that far";
    return std::nullopt;
}

// The script need not close the main window: when the steps run out the loop ends as well. If the
// window ends first, the remaining steps are left for Run to report.
int PlayHost::RunMainWindow(Window& main) {
    main.Setup();
    main.Shown();
    while (!main.Ended()) {
        const json* step = Peek();
        if (!step) break;
        if (KindOf(*step) != StepKind::MainWindow)
            Stop("the main window waits for the user, but the script expected " + Expected());
        // Moves on before the step is played, because its command may open dialogs and boxes that
        // take the following steps from the same cursor.
        ++next_;
        MainWindowStep(main, *step);
        RunPosted();
    }
    return 0;
}

void PlayHost::MainWindowStep(Window& main, const json& step) {
    const auto [key, value] = OnlyEntry(step);
    // The four keys that reach this point hold whole numbers, as StepError has checked.
    const int n = value.get<int>();
    const auto needControl = [&](int id) {
        if (!main.Has(id)) Stop("the main window has no control " + std::to_string(id));
        if (!main.Visible(id) || !main.Enabled(id))
            Stop("control " + std::to_string(id) + " of the main window cannot be used");
    };
    if (key == "menu") {
        main.UserMenu(n);
    } else if (key == "button") {
        needControl(n);
        main.UserClick(n);
    } else if (key == "select") {
        // A list id of 0 stands for a window without a list.
        if (!main_.list) Stop("this window has no list to select in");
        if (n < 0 || n >= static_cast<int>(main.Lines(main_.list).size()))
            Stop("the list has no line " + std::to_string(n));
        main.UserSelect(main_.list, n);
    } else {  // view
        // Views count from 0, so with three view buttons 0 to 2 are valid.
        if (n < 0 || n >= static_cast<int>(main_.viewButtons.size()))
            Stop("there is no view " + std::to_string(n));
        main.UserClick(main_.viewButtons[static_cast<std::size_t>(n)]);
    }
}

int PlayHost::RunModal(Window& dialog) {
    const std::string& name = dialog.Template().name;
    out_ << "dialog " << name << "\n";
    const json* step = Peek();
    if (!step || KindOf(*step) != StepKind::Dialog || (*step)["dialog"] != name)
        Stop("dialog " + name + " opened, but the script expected " + Expected());
    // The frame is checked only where the step says what it expects.
    const WindowStyle& style = dialog.Style();
    for (const auto& [key, shown] :
         {std::pair{"resizable", style.resizable}, std::pair{"titleBar", style.titleBar}})
        if (step->contains(key) && (*step)[key] != shown)
            Stop("step " + std::to_string(next_ + 1) + " expected dialog " + name + " with " + key +
                 " " + (*step)[key].dump() + ", but its frame is " + DescribeStyle(style));
    // Must come before Setup, which may already open a box or another dialog that needs the next
    // step.
    ++next_;
    // Without "do" the dialog gets no actions; it must then end through its set-up or posted work,
    // or the test at the end stops the run.
    running_.push_back({&dialog, step->value("do", json::array())});
    // The entry is found by index each time, since a nested dialog's push_back may move the
    // vector's storage.
    const std::size_t depth = running_.size() - 1;
    dialog.Setup();
    dialog.Shown();
    RunPosted();
    // DispatchPending moves the same position on.
    while (running_[depth].next < running_[depth].actions.size()) {
        // Advanced before the action runs: a click may start a long operation whose
        // DispatchPending calls must go on with the action after it.
        const std::size_t i = running_[depth].next++;
        const json action = running_[depth].actions[i];
        // An action left over after the dialog has ended is a difference too, not something to
        // skip.
        if (dialog.Ended())
            Stop("dialog " + name + " closed before its action " + std::to_string(i + 1) + " " +
                 action.dump());
        Act(dialog, action);
        RunPosted();
    }
    running_.pop_back();
    if (!dialog.Ended()) Stop("dialog " + name + " is still open after its actions");
    return dialog.Result();
}

void PlayHost::DispatchPending(Window& window) {
    // Input reaches only the innermost running dialog; calls for another window change nothing.
    if (running_.empty() || running_.back().dialog != &window) return;
    // By index: an action may open a dialog, whose entry moves the others.
    const std::size_t depth = running_.size() - 1;
    while (running_[depth].next < running_[depth].actions.size() && !window.Ended()) {
        const json action = running_[depth].actions[running_[depth].next];
        if (OnlyEntry(action).first == "wait") {
            // Turns of the operation that pass without input.
            if (++running_[depth].waited < action["wait"].get<int>()) return;
            running_[depth].waited = 0;
            ++running_[depth].next;
            return;
        }
        ++running_[depth].next;
        Act(window, action);
        // "show" only writes to the transcript and does not count as input, so the loop goes on to
        // the next action; anything else ends this turn.
        if (OnlyEntry(action).first != "show") return;
    }
}

// Plays one action from outside the loaded script, so it is checked here, as Load has not seen it.
void PlayHost::PlayAction(Window& window, const json& action) {
    if (std::string e = ActionError(action); !e.empty()) Stop(e);
    Act(window, action);
    RunPosted();
}

void PlayHost::Act(Window& dialog, const json& action) {
    const auto [key, value] = OnlyEntry(action);
    const std::string& name = dialog.Template().name;
    // Like a user, the script can only reach a control that exists, is visible and is enabled;
    // otherwise the run stops.
    const auto control = [&](const json& id) {
        const int n = id.get<int>();
        if (!dialog.Has(n)) Stop("dialog " + name + " has no control " + std::to_string(n));
        if (!dialog.Visible(n) || !dialog.Enabled(n))
            Stop("control " + std::to_string(n) + " of dialog " + name + " cannot be used");
        return n;
    };
    if (key == "type") {
        dialog.UserType(control(value[0]), value[1].get<std::string>());
    } else if (key == "press") {
        dialog.UserClick(control(value));
    } else if (key == "choose") {
        const int id = control(value[0]);
        const int index = value[1].get<int>();
        // Lines count from 0, so a list of three lines takes 0 to 2 and an empty list takes no
        // index.
        if (index < 0 || index >= static_cast<int>(dialog.Lines(id).size()))
            Stop("control " + std::to_string(id) + " of dialog " + name + " has no line " +
                 std::to_string(index));
        dialog.UserSelect(id, index);
    } else if (key == "double") {
        dialog.UserDoubleClick(control(value));
    } else if (key == "focus") {
        dialog.UserFocus(control(value));
    } else if (key == "tab") {
        dialog.UserTab();
    } else if (key == "escape") {
        dialog.UserCancel();
    } else if (key == "wait") {
        // Outside a long operation there is nothing to wait for.
    } else {  // show
        Show(dialog);
    }
}

// Writes the state of all controls first and their list lines afterwards, hidden controls
// included.
void PlayHost::Show(const Window& dialog) {
    const std::vector<int> ids = dialog.Ids();
    for (int id : ids)
        out_ << "control " << id << (dialog.Visible(id) ? " visible " : " hidden ")
             << Quoted(dialog.Text(id)) << "\n";
    for (int id : ids) {
        const auto& lines = dialog.Lines(id);
        for (std::size_t n = 0; n < lines.size(); ++n)
            out_ << "line " << id << " " << n << " " << Quoted(lines[n]) << "\n";
    }
}

Answer PlayHost::MessageBox(Window*, const MessageSpec& message) {
    // Written before the step is compared, so the transcript also holds a box the script did not
    // expect.
    out_ << "message " << message.caption << " (" << IconName(message.icon) << "): " << message.text
         << "\n";
    const json* step = Peek();
    if (!step || KindOf(*step) != StepKind::Message)
        Stop("message \"" + message.text + "\" opened, but the script expected " + Expected());
    const std::string answer = (*step)["message"].get<std::string>();
    if (step->contains("text") && (*step)["text"] != message.text)
        Stop("step " + std::to_string(next_ + 1) + " expected the message " +
             (*step)["text"].dump() + ", but it says " + json(message.text).dump());
    const bool yesNo = message.buttons == Buttons::YesNo;
    // Both sides being equal means that the answer does not fit the buttons: "ok" on a Ja/Nein box
    // gives true == true and "yes" on an OK box false == false, while "no" on a Ja/Nein box gives
    // true == false and passes.
    if (yesNo == (answer == "ok"))
        Stop("step " + std::to_string(next_ + 1) + " answers \"" + answer +
             "\", but the message has " + (yesNo ? "Ja and Nein" : "only OK"));
    // The step is used up before posted work runs, as that work may open a box or dialog of its
    // own.
    ++next_;
    RunPosted();  // the box's own loop
    if (answer == "yes") return Answer::Yes;
    if (answer == "no") return Answer::No;
    return Answer::Ok;
}

// Serves both the open and the save dialog, so the script does not tell them apart; null in the
// step plays a cancelled dialog.
std::optional<std::string> PlayHost::FileDialog(std::string_view caption) {
    out_ << "file " << caption << "\n";
    const json* step = Peek();
    if (!step || KindOf(*step) != StepKind::File)
        Stop("file dialog \"" + std::string(caption) + "\" opened, but the script expected " +
             Expected());
    ++next_;
    const json& answer = (*step)["file"];
    if (answer.is_null()) return std::nullopt;
    return answer.get<std::string>();
}

std::optional<std::string> PlayHost::OpenFileDialog(Window*, std::string_view caption,
                                                    std::string_view) {
    return FileDialog(caption);
}

std::optional<std::string> PlayHost::ShowSaveFileDialog(Window*, const SaveFileRequest& request) {
    return FileDialog(request.caption);
}

std::unique_ptr<PrintDevice> PlayHost::PrinterDevice() {
    // Without a device maker set, the host answers as if there were no printer; the PDF and chart
    // functions below follow the same pattern.
    return printer_ ? printer_({}) : nullptr;
}

std::unique_ptr<PrintDevice> PlayHost::PdfDevice(std::string_view path) {
    return pdf_ ? pdf_(path) : nullptr;
}

std::optional<Picture> PlayHost::ChartPicture(const Chart& chart, Picture::Format format, int width,
                                              int height) {
    return chartPainter_ ? chartPainter_(chart, format, width, height) : std::nullopt;
}

std::optional<PrintChoice> PlayHost::PrintDialog(Window*, int pageCount) {
    out_ << "print " << pageCount << "\n";
    const json* step = Peek();
    if (!step || KindOf(*step) != StepKind::Print)
        Stop("the print dialog opened, but the script expected " + Expected());
    ++next_;
    const json& pages = (*step)["print"];
    if (pages.is_null()) return std::nullopt;
    PrintChoice choice;
    // "all" changes nothing but the number of copies and otherwise keeps PrintChoice's defaults.
    choice.copies = step->value("copies", 1);
    if (pages == "pdf") {
        choice.toPdf = true;
    } else if (pages.is_array()) {
        choice.allPages = false;
        choice.fromPage = pages[0].get<int>();
        choice.toPage = pages[1].get<int>();
        // With three pages [2, 3] passes, while [0, 2], [3, 2] and [2, 4] stop the run.
        if (choice.fromPage < 1 || choice.toPage < choice.fromPage || choice.toPage > pageCount)
            Stop("the print dialog offers pages 1 to " + std::to_string(pageCount) + ", not " +
                 pages.dump());
    }
    return choice;
}

// Help and the printer set-up show nothing without a display; a script has
// no step for them.
void PlayHost::ShowHelp(Window*, std::string_view) {}
void PlayHost::PrinterSetup(Window*) {}
void PlayHost::ShowStartPicture(Window&, std::string_view, int) {}

void PlayHost::CloseWindow(Window& window) {
    // Ending the window is what lets the loop in RunMainWindow finish before the steps run out.
    window.EndDialog(0);
}

}  // namespace falbrix::platform
