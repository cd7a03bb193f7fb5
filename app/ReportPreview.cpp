#include "ReportPreview.h"

#include "Msg.h"
#include "Report.h"

#include <QAction>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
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

    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    // The pages are laid out once and recorded; the view draws only the pages in sight.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        m_rendered = true;
        m_report.render(printer);
    });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePageLabel);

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

int ReportPreview::pageCount()
{
    if (!m_rendered)
        m_view->updatePreview();
    return m_view->pageCount();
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
    m_view->print();
}

void ReportPreview::pageSetup()
{
    QPageSetupDialog dlg(m_printer.get(), this);
    if (Msg::execModal(&dlg) != QDialog::Accepted)
        return;
    m_view->updatePreview();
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
