#include "ReportPreview.h"

#include "Msg.h"
#include "Report.h"
#include "ReportEngine.h"
#include "ReportPageView.h"

#include <QAction>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace Rpt {

ReportPreview::ReportPreview(const Report& report, QWidget* parent)
    : QDialog(parent), m_report(report), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    const ReportDef& def = report.def();
    setWindowTitle(def.caption.isEmpty() ? def.title : def.caption);
    report.setupPrinter(*m_printer);
    m_printer->setDocName(windowTitle());

    m_view = new PageView(this);
    connect(m_view, &PageView::previewChanged, this, &ReportPreview::updatePageLabel);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto act = [&](const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = bar->addAction(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    act(QStringLiteral("打印"), QKeySequence::Print, [this] { printReport(); });
    act(QStringLiteral("页面设置"), QKeySequence(), [this] { pageSetup(); });
    act(QStringLiteral("导出PDF"), QKeySequence::Save, [this] { exportToPdf(); });
    bar->addSeparator();
    act(QStringLiteral("放大"), QKeySequence::ZoomIn, [this] { m_view->zoomIn(); });
    act(QStringLiteral("缩小"), QKeySequence::ZoomOut, [this] { m_view->zoomOut(); });
    act(QStringLiteral("适合宽度"), QKeySequence(), [this] { m_view->fitToWidth(); });
    act(QStringLiteral("整页"), QKeySequence(), [this] { m_view->fitInView(); });
    bar->addSeparator();
    act(QStringLiteral("首页"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { m_view->setCurrentPage(1); });
    act(QStringLiteral("上页"), QKeySequence(Qt::Key_PageUp), [this] { m_view->setCurrentPage(m_view->currentPage() - 1); });
    act(QStringLiteral("下页"), QKeySequence(Qt::Key_PageDown), [this] { m_view->setCurrentPage(m_view->currentPage() + 1); });
    act(QStringLiteral("末页"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { m_view->setCurrentPage(m_view->pageCount()); });
    bar->addSeparator();
    m_pageLabel = new QLabel(this);
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    act(QStringLiteral("关闭"), QKeySequence(), [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);
    resize(1000, 760);
    setWindowState(windowState() | Qt::WindowMaximized);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::showEvent(QShowEvent* e)
{
    if (!m_engine)
        layOut();
    QDialog::showEvent(e);
}

void ReportPreview::layOut()
{
    // The footer's print time of the pages shown: fixed when the report fixes it, else now.
    m_printTime = m_report.printTime().isValid() ? m_report.printTime() : QDateTime::currentDateTime();
    m_engine = std::make_unique<detail::Engine>(m_report.def(), m_report.data(), m_printer.get());
    m_engine->layout();
    const int dpi = m_printer->resolution();
    const QPageLayout page = m_printer->pageLayout();
    const QRectF paper = page.fullRectPixels(dpi);
    const QRectF printable = page.paintRectPixels(dpi);
    m_view->setPages(m_engine->pageCount(), paper, printable, dpi,
                     [this](QPainter& p, int i) { m_engine->paint(p, i, m_printTime); });
}

int ReportPreview::pageCount()
{
    if (!m_engine)
        layOut();
    return m_engine->pageCount();
}

bool ReportPreview::exportPdf(const QString& path)
{
    return m_report.exportPdf(path, m_printer->pageLayout());
}

void ReportPreview::printReport()
{
    QPrintDialog dlg(m_printer.get(), this);
    if (Msg::execModal(&dlg) != QDialog::Accepted)
        return;
    m_report.print(*m_printer);
}

void ReportPreview::pageSetup()
{
    QPageSetupDialog dlg(m_printer.get(), this);
    if (Msg::execModal(&dlg) != QDialog::Accepted)
        return;
    layOut();
}

void ReportPreview::exportToPdf()
{
    QFileDialog dlg(this, QStringLiteral("导出PDF"), windowTitle() + QStringLiteral(".pdf"),
                    QStringLiteral("PDF 文件 (*.pdf)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    if (Msg::execModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    if (!exportPdf(dlg.selectedFiles().constFirst()))
        Msg::error(QStringLiteral("PDF文件保存失败,请检查!"));
}

int Report::preview(QWidget* parent) const
{
    ReportPreview dlg(*this, parent);
    return Msg::execModal(&dlg);
}

void ReportPreview::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(m_view->currentPage()).arg(m_view->pageCount()));
}

} // namespace Rpt
