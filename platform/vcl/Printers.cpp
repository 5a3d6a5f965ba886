/*
 * Runs print jobs through a platform backend and lays out lines of text on pages. TPrinter keeps
 * the job's settings and a flag for an open job, and passes the drawing to a backend made on first
 * use. TPrinterText works on top of it and tracks the height reached on the page. Rewrite must
 * come before Writeln, Close finishes the job, and destroying an output that is still open aborts
 * it.
 */
#include "platform/vcl/Printers.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Backend.h"
#include "platform/win/System.h"

namespace vcl {

namespace {

// The I/O error code of a device that does not answer.
constexpr int kDeviceError = 160;

}  // namespace

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() = default;

PrinterBackend& TPrinter::Backend() {
    if (!backend_) backend_ = MakePrinterBackend();
    return *backend_;
}

void TPrinter::BeginDoc() {
    std::string pdfFile = outputFileName_;
    // A chosen file name wins even when a printer is installed; the temporary file is the fallback
    // when there is neither.
    if (pdfFile.empty() && !Backend().HasPrinters()) pdfFile = win::GetTempDirectory() + "/print.pdf";
    if (!Backend().BeginDoc(title_, pdfFile))
        throw rtl::EInOutError(kDeviceError, "Cannot start printing on " + (pdfFile.empty() ? std::string("the printer") : pdfFile));
    printing_ = true;
}

void TPrinter::NewPage() {
    if (printing_ && !Backend().NewPage()) throw rtl::EInOutError(kDeviceError, "Cannot start a new page on the printer");
}

void TPrinter::EndDoc() {
    if (!printing_) return;
    // Cleared before the backend is asked, so after a failed finish a later Abort does nothing.
    printing_ = false;
    if (!Backend().EndDoc()) throw rtl::EInOutError(kDeviceError, "Cannot finish the print job");
}

void TPrinter::Abort() {
    if (!printing_) return;
    printing_ = false;
    Backend().Abort();
}

int TPrinter::PageWidth() { return Backend().PageWidth(); }

int TPrinter::PageHeight() { return Backend().PageHeight(); }

int TPrinter::TextHeight() { return Backend().LineHeight(font_); }

void TPrinter::TextOut(int x, int y, const std::string& text) { Backend().TextOut(x, y, text, font_); }

TPrinter& Printer() {
    static TPrinter printer;
    return printer;
}

// ---------------------------------------------------------------- TPrinterText

TPrinterText::~TPrinterText() {
    if (open_) printer_.Abort();
}

void TPrinterText::Rewrite() {
    printer_.BeginDoc();
    // Set only once BeginDoc has returned, so the destructor does not abort a job that failed to
    // start.
    open_ = true;
    y_ = 0;
}

void TPrinterText::Writeln(const std::string& line) {
    if (!open_) throw rtl::EInOutError(103, "The printer's text output is not open");
    int height = printer_.TextHeight();
    // On a page 100 high with lines of 30, lines stand at 0, 30 and 60; the fourth would end at
    // 120 and starts a new page. The test for y_ > 0 keeps a line taller than the page from first
    // giving an empty page.
    if (y_ > 0 && y_ + height > printer_.PageHeight()) {
        printer_.NewPage();
        y_ = 0;
    }
    printer_.TextOut(0, y_, line);
    y_ += height;
}

void TPrinterText::Close() {
    if (!open_) return;
    open_ = false;
    printer_.EndDoc();
}

}  // namespace vcl
