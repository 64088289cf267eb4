// What a print-out draws on, and what the printing service needs around it:
// the device of a printer or of a PDF file, the user's choice in the print
// dialog, and the abort dialog shown while a document prints.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace falbrix::platform {

enum class PageOrientation { Portrait, Landscape };

// A rectangle on the page in device pixels.
struct PageRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PageRect&, const PageRect&) = default;
};

// An image or a vector drawing for the page, described without any toolkit:
// the bytes of a PNG or SVG file, or pixels made in memory.
struct Picture {
    enum class Format { Png, Svg, Rgba };
    Format format = Format::Png;
    // Png and Svg: the file's bytes. Rgba: width * height pixels, row by
    // row from the top, four bytes each (red, green, blue, alpha; not
    // premultiplied).
    std::vector<unsigned char> data;
    int width = 0, height = 0;  // Rgba only

    static Picture Png(std::string_view bytes) { return Encoded(Format::Png, bytes); }
    static Picture Svg(std::string_view text) { return Encoded(Format::Svg, text); }
    static Picture Raster(int width, int height, std::vector<unsigned char> rgba) {
        return {Format::Rgba, std::move(rgba), width, height};
    }
    // Rgba: whether data holds exactly width * height pixels.
    bool PixelsComplete() const {
        return width > 0 && height > 0 &&
               data.size() ==
                   4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    friend bool operator==(const Picture&, const Picture&) = default;

  private:
    static Picture Encoded(Format format, std::string_view bytes) {
        return {format, std::vector<unsigned char>(bytes.begin(), bytes.end()), 0, 0};
    }
};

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
    // The picture scaled to fill rect. False when the picture cannot be
    // read; nothing is drawn then.
    virtual bool DrawPicture(const PageRect& rect, const Picture& picture) = 0;

    // The orientation of the next document's pages; PageWidth and
    // PageHeight follow it. Only before BeginDocument: false once a
    // document has begun, and nothing changes.
    virtual bool SetOrientation(PageOrientation orientation) = 0;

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
