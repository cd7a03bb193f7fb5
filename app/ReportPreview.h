#pragma once
// The modal print preview of every report: pages as they will print, zoom, page turning,
// print, page set-up and export to PDF. Opened through Msg::execModal (Report::preview).
// The pages are laid out once when the preview is shown (or asked for its page count); only
// the pages in sight are drawn.
#include <QDateTime>
#include <QDialog>

#include <memory>

class QLabel;
class QPrinter;

namespace Rpt {

class PageView;
class Report;
namespace detail {
class Engine;
}

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(const Report& report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const Report& report() const { return m_report; }
    PageView* previewWidget() const { return m_view; }
    QPrinter* printer() const { return m_printer.get(); }
    // Pages of the preview (lays the pages out first when they have not been shown yet).
    int pageCount();
    // Writes the pages as the preview shows them (its paper and margins) to a PDF file.
    bool exportPdf(const QString& path);

    void printReport();
    void pageSetup();
    void exportToPdf();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void layOut();
    void updatePageLabel();

    const Report& m_report;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<detail::Engine> m_engine;
    QDateTime m_printTime;
    PageView* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
};

} // namespace Rpt
