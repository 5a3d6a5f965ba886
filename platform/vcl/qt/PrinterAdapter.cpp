// The printer on Qt Print Support, and the save dialog on QFileDialog.
#include <QFileDialog>
#include <QFontMetrics>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/qt/QtBackend.h"

namespace vcl {

namespace {

// A printer font: the control font's face and point size, which QPainter
// scales to the printer's resolution.
QFont PrinterFont(const TFont& font) {
    QFont result = ToQFont(font);
    result.setPointSize(DrawnPointSize(font));
    return result;
}

class QtPrinterBackend : public PrinterBackend {
public:
    bool BeginDoc(const std::string& title, const std::string& pdfFile) override {
        // A painter left over must go first: only one can paint on the printer, and its settings
        // do not change during a job.
        painter_.reset();
        printer_.setDocName(QString::fromStdString(title));
        if (!pdfFile.empty()) {
            printer_.setOutputFormat(QPrinter::PdfFormat);
            printer_.setOutputFileName(QString::fromStdString(pdfFile));
        } else {
            // printer_ outlives the job, so a PDF format from the one before has to be undone.
            printer_.setOutputFormat(QPrinter::NativeFormat);
        }
        painter_ = std::make_unique<QPainter>();
        if (painter_->begin(&printer_)) return true;
        // Without a painter, TextOut does nothing and EndDoc returns false.
        painter_.reset();
        return false;
    }
    bool NewPage() override { return printer_.newPage(); }
    bool EndDoc() override {
        if (!painter_) return false;
        bool ended = painter_->end();
        painter_.reset();
        return ended;
    }
    void Abort() override {
        // Aborted before the painter goes, since destroying an active painter ends the job in the
        // normal way.
        printer_.abort();
        painter_.reset();
    }
    // In the printer's pixels, the unit TextOut takes as well.
    int PageWidth() override { return printer_.width(); }
    int PageHeight() override { return printer_.height(); }
    // Measured against the printer; without it the height would be for the screen's resolution.
    int LineHeight(const TFont& font) override { return QFontMetrics(PrinterFont(font), &printer_).height(); }
    void TextOut(int x, int y, const std::string& text, const TFont& font) override {
        if (!painter_) return;
        QFont printerFont = PrinterFont(font);
        painter_->setFont(printerFont);
        painter_->setPen(Qt::black);
        // y is the top of the line, but drawText wants the baseline: y 100 with an ascent of 80
        // draws at 180.
        painter_->drawText(x, y + QFontMetrics(printerFont, &printer_).ascent(), DisplayText(text));
    }
    bool HasPrinters() override { return !QPrinterInfo::availablePrinterNames().isEmpty(); }
    bool RunPrintDialog(std::string& pdfFile) override {
        // The dialog works on printer_ itself, so the printer chosen stays set for BeginDoc.
        // pdfFile comes back empty for a real printer and is left alone on cancel.
        QPrintDialog dialog(&printer_);
        if (dialog.exec() != QDialog::Accepted) return false;
        pdfFile = printer_.outputFormat() == QPrinter::PdfFormat ? printer_.outputFileName().toStdString() : std::string();
        return true;
    }
    bool RunPrinterSetupDialog() override {
        QPageSetupDialog dialog(&printer_);
        return dialog.exec() == QDialog::Accepted;
    }

private:
    QPrinter printer_{QPrinter::HighResolution};
    std::unique_ptr<QPainter> painter_;
};

// "Text files (*.TXT)|*.TXT" -> "Text files (*.TXT)": Qt reads the patterns
// from the description's parentheses.
QString QtFilter(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList entries;
    // Takes description and patterns in pairs and drops a last piece without a partner.
    // "All|*.*|Text|*.txt;*.log" gives "All (*.*);;Text (*.txt *.log)"; a description with a
    // parenthesis is used as it stands.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QString patterns = parts[i + 1];
        if (!description.contains('(')) description += " (" + patterns.replace(';', ' ') + ")";
        entries << description;
    }
    return entries.join(";;");
}

}  // namespace

std::unique_ptr<PrinterBackend> MakePrinterBackend() { return std::make_unique<QtPrinterBackend>(); }

bool RunSaveDialog(TSaveDialog& dialog) {
    QString start = QString::fromStdString(dialog.FileName().empty() ? dialog.InitialDir() : dialog.FileName());
    QFileDialog::Options options;
    // Qt asks before overwriting unless told not to; the dialog asks only with ofOverwritePrompt.
    if (!(dialog.Options() & ofOverwritePrompt)) options |= QFileDialog::DontConfirmOverwrite;
    QString chosen = QFileDialog::getSaveFileName(nullptr, QString::fromStdString(dialog.Title()), start,
                                                  QtFilter(dialog.Filter()), nullptr, options);
    // Cancelled: the dialog keeps its file name.
    if (chosen.isEmpty()) return false;
    dialog.SetFileName(chosen.toStdString());
    return true;
}

}  // namespace vcl
