// What the program asks of the windowing system, beyond the controls of a
// window: modal runs, message boxes, file dialogs, help, printer, start picture.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace falbrix::platform {

class Window;

enum class Icon { Stop, Exclamation, Information, Question };
enum class Buttons { Ok, YesNo };
// Button ids as the platform numbers them.
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

struct MessageSpec {
    std::string text;
    std::string caption;
    Icon icon = Icon::Stop;
    Buttons buttons = Buttons::Ok;
    friend bool operator==(const MessageSpec&, const MessageSpec&) = default;
};

class Host {
  public:
    virtual ~Host() = default;

    // Runs a dialog modally: its set-up, then user input until it ends.
    // Returns the id of the control that ended it (kIdOk, kIdCancel, ...).
    virtual int RunModal(Window& dialog) = 0;

    // Shows the main window and runs until it is closed; returns the exit code.
    virtual int RunMainWindow(Window& main) = 0;

    virtual Answer MessageBox(Window* owner, const MessageSpec& message) = 0;

    // File dialogs on a proposed name or mask; the chosen full path, or
    // nullopt when cancelled.
    virtual std::optional<std::string> OpenFileDialog(Window* owner, std::string_view caption,
                                                      std::string_view proposed) = 0;
    virtual std::optional<std::string> SaveFileDialog(Window* owner, std::string_view caption,
                                                      std::string_view proposed) = 0;

    // Opens a help file at its contents page.
    virtual void ShowHelp(Window* owner, std::string_view helpFile) = 0;

    // The printer-selection dialog.
    virtual void PrinterSetup(Window* owner) = 0;

    // Shows the named picture for a while, blocking: its top-left corner at
    // half of (the window's right and bottom edges less the picture's size).
    virtual void ShowStartPicture(Window& over, std::string_view picture, int milliseconds) = 0;

    // The window closes itself (exit command); the host ends its run.
    virtual void CloseWindow(Window& window) = 0;
};

}  // namespace falbrix::platform
