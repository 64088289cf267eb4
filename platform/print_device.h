// What a print-out draws on, and what the printing service needs around it:
// the device of a printer or of a PDF file, the user's choice in the print
// dialog, and the abort dialog shown while a document prints.
#pragma once

#include <string>
#include <string_view>

namespace falbrix::platform {

// A page device in device pixels, origin at the top left of the printable
// area. Fonts are the one fixed-pitch report font in different sizes, or the
// device's default font.
class PrintDevice {
  public:
    virtual ~PrintDevice() = default;

    // The printable page.
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    // The character-cell height of the device's default font.
    virtual int DefaultRowHeight() const = 0;

    // Selects the report font with a character cell `height` pixels high, or
    // the default font for 0; returns what was selected before (0: default).
    virtual int SelectFont(int height) = 0;
    // Text in the selected font whose character cell starts at (x, y).
    virtual void DrawText(int x, int y, std::string_view utf8) = 0;
    virtual void DrawLine(int x1, int y1, int x2, int y2) = 0;

    // The printer and where it is connected, as the abort dialog names them.
    virtual std::string Name() const = 0;
    virtual std::string Port() const = 0;

    // The document around the pages; false when the device fails.
    virtual bool BeginDocument(std::string_view title) = 0;
    virtual bool StartPage() = 0;  // before every page, the first one too
    virtual bool EndDocument() = 0;
    // Drops a document begun, after a cancel or a failure.
    virtual void Abort() = 0;
};

// The user's answer to the print dialog.
struct PrintChoice {
    bool toPdf = false;    // "Als PDF speichern …" instead of printing
    bool allPages = true;  // "Alles"; otherwise "Seiten" fromPage to toPage
    int fromPage = 1;
    int toPage = 1;
    int copies = 1;
    friend bool operator==(const PrintChoice&, const PrintChoice&) = default;
};

// The dialog that lets the user stop a document while it prints; it keeps
// the owner window disabled while it lives.
class AbortDialog {
  public:
    virtual ~AbortDialog() = default;
    // Whether the user has pressed Cancel; lets the dialog react first.
    virtual bool Cancelled() = 0;
};

}  // namespace falbrix::platform
