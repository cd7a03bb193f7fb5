#pragma once
// The modal print preview of every report: pages as they will print, zoom, page turning,
// print, page set-up and export to PDF. Opened through Msg::execModal (Report::preview).
// The pages are laid out on a thread of their own: the preview opens with its first page, the
// later pages come as they are laid out while the window paints and answers, and only the
// pages in sight are drawn.
#include <QDateTime>
#include <QDialog>

#include <memory>

class QLabel;
class QTimer;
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
    // Starts laying the pages out and waits (as the window waits) until the first page can be
    // shown; false when the user gave the wait up. Showing the preview starts it too.
    bool prepare();
    // Pages of the preview: waits until every page is laid out.
    int pageCount();
    // Whether every page is laid out.
    bool laidOut() const;
    // Writes the pages as the preview shows them (its paper and margins) to a PDF file.
    bool exportPdf(const QString& path);

    void printReport();
    void pageSetup();
    void exportToPdf();

protected:
    void showEvent(QShowEvent* e) override;

private:
    struct Run;
    bool layOut();
    // Waits until every page is laid out; false when the user gave the wait up.
    bool waitAll();
    void takePages();
    void updatePageLabel();

    const Report& m_report;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<Run> m_run;
    std::unique_ptr<detail::Engine> m_engine; // paints, on the window's thread
    QTimer* m_poll = nullptr;
    QDateTime m_printTime;
    PageView* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
};

} // namespace Rpt
