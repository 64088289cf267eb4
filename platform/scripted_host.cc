/*
 * Plays the user for a program under test without showing anything. A test queues the expected
 * dialogs, messages and other events in steps_; when the program makes such a call, the host logs
 * it, compares it with the front step, takes the step off and gives the scripted answer.
 * Differences go to the failure handler, and the program carries on with a fallback. A dialog step
 * brings a script of actions that Run plays on the window, while DispatchPending can move the same
 * script forward from inside an action.
 */
#include "platform/scripted_host.h"

#include <fstream>

namespace falbrix::platform {

// Used for the log and for failure texts alike, so a logged message can be compared with a
// reported one word by word.
std::string DescribeMessage(const MessageSpec& m) {
    return "[" + std::string(IconName(m.icon)) +
           (m.buttons == Buttons::YesNo ? ", yes/no" : ", ok") + "] \"" + m.caption + "\": \"" +
           m.text + "\"";
}

// Nothing happens to a window yet: the action is stored and played later by Run or
// DispatchPending. Ids and texts are captured by value because the test's own variables may be
// gone by then. Returning the script allows calls to be chained; the methods below work the same
// way.
DialogScript& DialogScript::Type(int id, std::string text) {
    actions_.push_back({[id, text](Window& w) { w.UserType(id, text); }});
    return *this;
}
DialogScript& DialogScript::Focus(int id) {
    actions_.push_back({[id](Window& w) { w.UserFocus(id); }});
    return *this;
}
DialogScript& DialogScript::Press(int id) {
    actions_.push_back({[id](Window& w) { w.UserClick(id); }});
    return *this;
}
DialogScript& DialogScript::Select(int id, int index) {
    actions_.push_back({[id, index](Window& w) { w.UserSelect(id, index); }});
    return *this;
}
DialogScript& DialogScript::DoubleClick(int id) {
    actions_.push_back({[id](Window& w) { w.UserDoubleClick(id); }});
    return *this;
}
DialogScript& DialogScript::Tab() {
    actions_.push_back({[](Window& w) { w.UserTab(); }});
    return *this;
}
DialogScript& DialogScript::Menu(int id) {
    actions_.push_back({[id](Window& w) { w.UserMenu(id); }});
    return *this;
}
DialogScript& DialogScript::Escape() {
    actions_.push_back({[](Window& w) { w.UserCancel(); }});
    return *this;
}
// The false marks a check as no input, so DispatchPending does not stop after it but goes on to
// the next action.
DialogScript& DialogScript::Check(std::function<void(Window&)> check) {
    actions_.push_back({std::move(check), false});
    return *this;
}
// Does nothing itself, but Run still calls RunPosted after it, which gives posted work a turn
// between two inputs.
DialogScript& DialogScript::Idle() {
    actions_.push_back({[](Window&) {}});
    return *this;
}

// The frame is compared in Run, before the window is set up. Without this call it is not checked.
DialogScript& DialogScript::Styled(WindowStyle style) {
    style_ = style;
    return *this;
}

ScriptedHost::ScriptedHost(FailureHandler onFailure) : onFailure_(std::move(onFailure)) {}

// Reports steps left over, so the failure handler must still be usable when the host is destroyed.
ScriptedHost::~ScriptedHost() {
    Verify();
}

void ScriptedHost::Fail(const std::string& what) {
    onFailure_(what);
}

// The script lives on the heap, so the reference stays valid while further steps are queued. Run
// destroys the script when the dialog is done; the reference must not be used after that.
DialogScript& ScriptedHost::ExpectDialog(std::string templateName) {
    auto script = std::make_unique<DialogScript>();
    DialogScript& ref = *script;
    steps_.push_back(DialogStep{std::move(templateName), std::move(script)});
    return ref;
}

void ScriptedHost::ExpectMessage(MessageSpec message, Answer answer) {
    steps_.push_back(MessageStep{std::move(message), answer});
}

void ScriptedHost::ExpectOpenFile(std::string caption, std::optional<std::string> answer) {
    steps_.push_back(FileStep{false, std::move(caption), std::move(answer)});
}

void ScriptedHost::ExpectSaveFile(std::string caption, std::optional<std::string> answer) {
    steps_.push_back(FileStep{true, std::move(caption), std::move(answer)});
}

void ScriptedHost::ExpectHelp(std::string helpFile) {
    steps_.push_back(HelpStep{std::move(helpFile)});
}

void ScriptedHost::ExpectPrinterSetup() {
    steps_.push_back(PrinterStep{});
}

void ScriptedHost::ExpectPrintDialog(int pageCount, std::optional<PrintChoice> choice) {
    steps_.push_back(PrintDialogStep{pageCount, choice});
}

// Takes each step off after reporting it, so a second call, such as the destructor's, does not
// report it again.
void ScriptedHost::Verify() {
    while (!steps_.empty()) {
        Fail("expected but never happened: " + Describe(steps_.front()));
        steps_.pop_front();
    }
}

// The visitor needs an overload for each kind of step; a new kind without one does not compile.
std::string ScriptedHost::Describe(const Step& step) {
    struct {
        std::string operator()(const DialogStep& s) const { return "dialog " + s.templateName; }
        std::string operator()(const MessageStep& s) const {
            return "message " + DescribeMessage(s.message);
        }
        std::string operator()(const FileStep& s) const {
            return std::string(s.save ? "save" : "open") + " file dialog \"" + s.caption + "\"";
        }
        std::string operator()(const HelpStep& s) const { return "help " + s.file; }
        std::string operator()(const PrinterStep&) const { return "printer set-up"; }
        std::string operator()(const PrintDialogStep& s) const {
            return "print dialog for " + std::to_string(s.pageCount) + " pages";
        }
    } describe;
    return std::visit(describe, step);
}

// Names the front step for failure texts, so it has to be called before that step is taken off.
std::string ScriptedHost::Next() const {
    return steps_.empty() ? "nothing" : Describe(steps_.front());
}

// Plays one window from set-up to the end of its script and returns its result. It can be entered
// again while an action is running, when that action opens another dialog.
int ScriptedHost::Run(Window& window, bool modal) {
    const std::string& name = window.Template().name;
    log_.push_back(std::string(modal ? "dialog: " : "main window: ") + name);
    auto* step = steps_.empty() ? nullptr : std::get_if<DialogStep>(&steps_.front());
    if (!step || step->templateName != name) {
        // The step stays in the queue for a later call that fits it. The window is not set up at
        // all and counts as cancelled.
        Fail("unexpected dialog " + name + "; expected " + Next());
        return kIdCancel;
    }
    // The script is moved out first, because pop_front destroys the step that owns it.
    std::unique_ptr<DialogScript> script = std::move(step->script);
    steps_.pop_front();
    if (script->style_ && *script->style_ != window.Style())
        Fail("dialog " + name + " has the frame \"" + DescribeStyle(window.Style()) +
             "\" instead of \"" + DescribeStyle(*script->style_) + "\"");
    // Entered before Setup, so that a DispatchPending for this window during set-up already finds
    // its script.
    running_.push_back({&window, script.get()});
    window.Setup();
    RunPosted();
    window.Shown();
    RunPosted();
    // The script's position lives in running_, which DispatchPending moves on
    // too; the entry may move when nested runs push theirs.
    const std::size_t depth = running_.size() - 1;
    while (running_[depth].next < script->actions_.size()) {
        // Tested before each remaining action, so a script whose last action ends the dialog is in
        // order.
        if (window.Ended()) {
            Fail("dialog " + name + " had ended before all of its script ran");
            break;
        }
        // The position moves on before the action runs. If the action calls DispatchPending, that
        // continues with the following action instead of repeating this one.
        script->actions_[running_[depth].next++].run(window);
        RunPosted();
    }
    running_.pop_back();
    // A modal dialog has to end within its script, otherwise it is reported and cancelled. A main
    // window may stay open and then gives 0.
    if (modal && !window.Ended()) {
        Fail("dialog " + name + " was still open after its script");
        window.EndDialog(kIdCancel);
    }
    return window.Ended() ? window.Result() : 0;
}

int ScriptedHost::RunModal(Window& dialog) {
    return Run(dialog, true);
}

int ScriptedHost::RunMainWindow(Window& main) {
    return Run(main, false);
}

// Serves only the innermost running window and ignores calls for the others. One call plays checks
// up to and including the next input: with the actions Check, Press, Type the first call runs
// Check and Press, the second one Type.
void ScriptedHost::DispatchPending(Window& window) {
    if (running_.empty() || running_.back().window != &window) return;
    // By index: an action may open a dialog, whose entry moves the others.
    const std::size_t depth = running_.size() - 1;
    // The reference stays valid when running_ grows, because the script itself is on the heap and
    // does not move.
    const auto& actions = running_[depth].script->actions_;
    while (running_[depth].next < actions.size() && !window.Ended()) {
        const auto& action = actions[running_[depth].next++];
        action.run(window);
        if (action.input) return;
    }
}

// Logs and keeps the message even when it is unexpected or answered automatically.
Answer ScriptedHost::MessageBox(Window*, const MessageSpec& message) {
    log_.push_back("message: " + DescribeMessage(message));
    messages_.push_back(message);
    RunPosted();  // the box's own loop
    // Automatic answers leave the queue untouched. They say Yes, whereas the fallback for an
    // unexpected question below is No.
    if (autoAnswer_) return message.buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    auto* step = steps_.empty() ? nullptr : std::get_if<MessageStep>(&steps_.front());
    const Answer fallback = message.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    if (!step) {
        Fail("unexpected message " + DescribeMessage(message) + "; expected " + Next());
        return fallback;
    }
    // A copy, since the step is taken off before the comparison. A message with the wrong text
    // still uses up its step, so one difference does not upset all the steps after it.
    const MessageStep expected = *step;
    steps_.pop_front();
    if (!(expected.message == message)) {
        Fail("message " + DescribeMessage(message) + "\n  instead of " +
             DescribeMessage(expected.message));
    }
    // A box with only OK may also be answered with Cancel. An answer that does not fit is reported
    // but returned all the same.
    const bool fits = message.buttons == Buttons::YesNo
                          ? expected.answer == Answer::Yes || expected.answer == Answer::No
                          : expected.answer == Answer::Ok || expected.answer == Answer::Cancel;
    if (!fits) Fail("the scripted answer does not fit the buttons of " + DescribeMessage(message));
    return expected.answer;
}

// A dialog of the wrong kind leaves the step in the queue and returns no file. A wrong caption is
// only reported: the step is used up and its answer given.
std::optional<std::string> ScriptedHost::FileDialog(bool save, std::string_view caption,
                                                    std::string_view proposed) {
    log_.push_back(std::string(save ? "save" : "open") + " file dialog: \"" + std::string(caption) +
                   "\" on " + std::string(proposed));
    // Kept for unexpected dialogs as well, since this comes before the check.
    fileProposals_.emplace_back(proposed);
    auto* step = steps_.empty() ? nullptr : std::get_if<FileStep>(&steps_.front());
    if (!step || step->save != save) {
        Fail("unexpected " + std::string(save ? "save" : "open") + " file dialog; expected " +
             Next());
        return std::nullopt;
    }
    if (step->caption != caption)
        Fail("file dialog caption \"" + std::string(caption) + "\" instead of \"" + step->caption +
             "\"");
    // Copied before pop_front destroys the step.
    auto answer = step->answer;
    steps_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedHost::OpenFileDialog(Window*, std::string_view caption,
                                                        std::string_view proposed) {
    return FileDialog(false, caption, proposed);
}

std::optional<std::string> ScriptedHost::ShowSaveFileDialog(Window*,
                                                            const SaveFileRequest& request) {
    return FileDialog(true, request.caption, request.proposed);
}

void ScriptedHost::ShowHelp(Window*, std::string_view helpFile) {
    log_.push_back("help: " + std::string(helpFile));
    auto* step = steps_.empty() ? nullptr : std::get_if<HelpStep>(&steps_.front());
    // Another help file counts as unexpected, and the step stays queued.
    if (!step || step->file != helpFile) {
        Fail("unexpected help " + std::string(helpFile) + "; expected " + Next());
        return;
    }
    steps_.pop_front();
}

void ScriptedHost::PrinterSetup(Window*) {
    log_.push_back("printer set-up");
    if (steps_.empty() || !std::holds_alternative<PrinterStep>(steps_.front())) {
        Fail("unexpected printer set-up; expected " + Next());
        return;
    }
    steps_.pop_front();
}

namespace {

// A PDF file of the scripted host: what is recorded, and on disk the texts
// of its pages once the document has ended.
class ScriptedPdfDevice : public RecordingDevice {
  public:
    // The path is copied for the base class, which is initialised first, and moved only
    // afterwards.
    ScriptedPdfDevice(PageGeometry geometry, std::string path)
        : RecordingDevice(geometry, "PDF", path), path_(std::move(path)) {}
    // Replaces an existing file and writes one recorded text per line; lines and pictures are left
    // out. A path that cannot be opened makes the stream fail, so the final flush gives false.
    bool EndDocument() override {
        if (!RecordingDevice::EndDocument()) return false;
        std::ofstream file(path_, std::ios::binary | std::ios::trunc);
        for (const RecordedPage& page : Document().pages)
            for (const RecordedText& text : page.texts) file << text.text << '\n';
        return static_cast<bool>(file.flush());
    }

  private:
    std::string path_;
};

}  // namespace

// Keeps a share of the document before the device goes to the program, so the test can read it
// after the program has destroyed the device.
std::unique_ptr<PrintDevice> ScriptedHost::Handed(std::string target,
                                                  std::unique_ptr<RecordingDevice> device) {
    if (failDevices_) device->FailToBegin();
    documents_.push_back({std::move(target), device->SharedDocument()});
    return device;
}

std::unique_ptr<PrintDevice> ScriptedHost::PrinterDevice() {
    log_.push_back("printer device");
    // The request is logged, but no document is added when there is no printer.
    if (!hasPrinter_) return nullptr;
    return Handed("printer",
                  std::make_unique<RecordingDevice>(printerPage_, "Skript-Drucker", "LPT1:"));
}

std::optional<PrintChoice> ScriptedHost::PrintDialog(Window*, int pageCount) {
    log_.push_back("print dialog: pages 1 to " + std::to_string(pageCount));
    auto* step = steps_.empty() ? nullptr : std::get_if<PrintDialogStep>(&steps_.front());
    if (!step) {
        Fail("unexpected print dialog; expected " + Next());
        return std::nullopt;
    }
    // A wrong page count is reported, and the scripted choice is still given.
    if (step->pageCount != pageCount)
        Fail("print dialog for " + std::to_string(pageCount) + " pages instead of " +
             std::to_string(step->pageCount));
    const auto choice = step->choice;
    steps_.pop_front();
    return choice;
}

std::unique_ptr<PrintDevice> ScriptedHost::PdfDevice(std::string_view path) {
    log_.push_back("pdf device: " + std::string(path));
    return Handed(std::string(path),
                  std::make_unique<ScriptedPdfDevice>(printerPage_, std::string(path)));
}

namespace {

// Cancels once the document it watches has reached a number of pages.
class ScriptedAbortDialog : public AbortDialog {
  public:
    ScriptedAbortDialog(std::shared_ptr<const RecordedDocument> document, int afterPages)
        : document_(std::move(document)), afterPages_(afterPages) {}
    // The document is shared with the device, so its page count is current at each call. With
    // afterPages_ at 3 this turns true as soon as the third page exists; with 0 it stays false.
    bool Cancelled() override {
        return afterPages_ > 0 && document_ &&
               static_cast<int>(document_->pages.size()) >= afterPages_;
    }

  private:
    std::shared_ptr<const RecordedDocument> document_;
    int afterPages_;
};

}  // namespace

std::unique_ptr<AbortDialog> ScriptedHost::ShowAbortDialog(Window*, std::string_view title,
                                                           std::string_view printer,
                                                           std::string_view port) {
    log_.push_back("abort dialog: \"" + std::string(title) + "\" auf dem " + std::string(printer) +
                   " Drucker, verbunden mit " + std::string(port));
    std::shared_ptr<const RecordedDocument> document;
    // Watches the document of the device handed out last, so the device has to be requested before
    // this dialog. Without a document the dialog does not cancel.
    if (!documents_.empty()) document = documents_.back().document;
    return std::make_unique<ScriptedAbortDialog>(std::move(document), cancelAfterPages_);
}

void ScriptedHost::ShowStartPicture(Window&, std::string_view picture, int milliseconds) {
    log_.push_back("start picture: " + std::string(picture));
    startPictures_.emplace_back(std::string(picture), milliseconds);
}

void ScriptedHost::CloseWindow(Window& window) {
    log_.push_back("closed: " + window.Template().name);
    window.EndDialog(0);
}

// Returns readable text in place of an image, so a test can compare it directly. An SVG of 640 by
// 480 starts with the line "svg 640x480", followed by the chart's lines; any other format starts
// with "png".
std::optional<Picture> ScriptedHost::ChartPicture(const Chart& chart, Picture::Format format,
                                                  int width, int height) {
    log_.push_back("chart picture: " + chart.title);
    std::string text = format == Picture::Format::Svg ? "svg " : "png ";
    text += std::to_string(width) + "x" + std::to_string(height) + "\n";
    for (const std::string& line : ChartLines(chart)) text += line + "\n";
    return format == Picture::Format::Svg ? Picture::Svg(text) : Picture::Png(text);
}

}  // namespace falbrix::platform
