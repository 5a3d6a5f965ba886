// Component library: the printer, and text output to it.
//
// With no printer installed, a job goes to a PDF file: the one chosen in the
// print dialog, or OutputFileName.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/Graphics.h"

namespace vcl {

class PrinterBackend;

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The font text is printed in.
    TFont& Font() { return font_; }
    void SetFont(const TFont& value) { font_ = value; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& value) { title_ = value; }
    // A PDF file the next job goes to; empty for the printer (or, with none
    // installed, "print.pdf" in the temporary directory).
    const std::string& OutputFileName() const { return outputFileName_; }
    void SetOutputFileName(const std::string& value) { outputFileName_ = value; }

    // A job: BeginDoc, text and pages, EndDoc. Failures raise EInOutError.
    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    bool Printing() const { return printing_; }
    // In printer dots, on the page's printable area.
    int PageWidth();
    int PageHeight();
    int TextHeight();
    void TextOut(int x, int y, const std::string& text);

    PrinterBackend& Backend();

private:
    std::unique_ptr<PrinterBackend> backend_;
    TFont font_;
    std::string title_;
    std::string outputFileName_;
    bool printing_ = false;
};

// The one printer object of the program.
TPrinter& Printer();

// A text output to the printer, as the platform's AssignPrn gave one: each
// line written is one printed line, in the printer's font, under the one
// before, on a new page when the page is full; Close ends the job.
class TPrinterText {
public:
    explicit TPrinterText(TPrinter& printer = Printer()) : printer_(printer) {}
    ~TPrinterText();
    void Rewrite();
    void Writeln(const std::string& line);
    void Close();

private:
    TPrinter& printer_;
    int y_ = 0;
    bool open_ = false;
};

}  // namespace vcl
