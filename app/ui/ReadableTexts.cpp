#include "ReadableTexts.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace {

// Rows of a list measured for a fit: a screenful and a little more from the top row in view.
constexpr int SampleRows = 48;

const char* const FitterName = "qt_kelvaro_columnFit";

// A list's title that names a name ("药品通用名", "名称", "姓名"), not a signature or a rank.
bool namesAName(const QString& title)
{
    return title.contains(QChar(u'名')) && !title.contains(QStringLiteral("签名")) && !title.contains(QStringLiteral("排名"));
}

// Keeps a list's columns readable as its rows and its width change (see the header).
class ColumnFitter : public QObject {
public:
    explicit ColumnFitter(QTableView* view)
        : QObject(view)
        , m_view(view)
    {
        setObjectName(QLatin1String(FitterName));
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        QHeaderView* h = view->horizontalHeader();
        connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (m_fitting)
                return;
            // The screen or the user set this width: it is the column's own from now on.
            m_declared[logical] = size;
            m_fitted.remove(logical);
            schedule();
        });
        connect(h, &QHeaderView::sectionCountChanged, this, [this](int oldCount, int newCount) {
            // New sections start at the header's default size: nothing is known of them yet.
            for (int i = std::min(oldCount, newCount); i < std::max(oldCount, newCount); ++i) {
                m_declared.remove(i);
                m_fitted.remove(i);
            }
            schedule();
        });
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ColumnFitter::schedule);
        watchModel();
    }

    int declared(int logical) const { return m_declared.value(logical, m_view->horizontalHeader()->sectionSize(logical)); }

    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, &ColumnFitter::fit);
    }

    void fit()
    {
        m_pending = false;
        watchModel();
        QAbstractItemModel* m = m_view->model();
        if (!m || !m_view->isVisible())
            return;
        QHeaderView* h = m_view->horizontalHeader();
        const int viewWidth = m_view->viewport()->width();
        if (viewWidth != m_viewWidth) {
            // Widths grown for another width of the list start again from the screen's own.
            m_fitted.clear();
            m_viewWidth = viewWidth;
        }
        const int first = std::max(0, m_view->rowAt(0));
        const int last = std::min(m->rowCount(), first + SampleRows);

        struct Column {
            int logical;
            int width;
            int need;
            bool figures;
            bool name;
        };
        std::vector<Column> cols;
        int used = 0;
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (h->isSectionHidden(logical))
                continue;
            if (!m_declared.contains(logical))
                m_declared[logical] = h->sectionSize(logical);
            const int own = m_declared[logical];
            if (own <= 0) // a width of 0 hides a column
                continue;
            Column c{logical, std::max(own, m_fitted.value(logical, 0)), 0, false, false};
            int figures = 0;
            int texts = 0;
            for (int r = first; r < last; ++r) {
                const QModelIndex idx = m->index(r, logical);
                const QString text = idx.data(Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                c.need = std::max(c.need, Ui::cellWidthNeeded(m_view, idx));
                ++(Ui::isFigure(text) ? figures : texts);
            }
            c.figures = figures > 0 && texts == 0;
            c.name = namesAName(m->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
            if (c.figures)
                c.width = std::max(c.width, c.need);
            used += c.width;
            cols.push_back(c);
        }
        // The width to spare goes to the cut texts, names first.
        int spare = viewWidth - used;
        for (const bool names : {true, false})
            for (Column& c : cols)
                if (spare > 0 && c.name == names && c.need > c.width) {
                    const int add = std::min(c.need - c.width, spare);
                    c.width += add;
                    spare -= add;
                }
        m_fitting = true;
        for (const Column& c : cols) {
            if (h->sectionSize(c.logical) != c.width)
                h->resizeSection(c.logical, c.width);
            m_fitted[c.logical] = c.width;
        }
        m_fitting = false;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Resize:
            schedule();
            break;
        case QEvent::Paint:
            // A list given another model since: follow its rows.
            if (m_view->model() != m_model)
                schedule();
            break;
        case QEvent::ToolTip:
            if (o == m_view->viewport())
                return cellTip(static_cast<QHelpEvent*>(e));
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watchModel()
    {
        QAbstractItemModel* m = m_view->model();
        if (m == m_model)
            return;
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = m;
        if (!m)
            return;
        connect(m, &QAbstractItemModel::modelReset, this, &ColumnFitter::schedule);
        connect(m, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::schedule);
        connect(m, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::schedule);
        connect(m, &QAbstractItemModel::dataChanged, this, &ColumnFitter::schedule);
    }

    // A cut cell shows its whole text as a tip (unless the list gives tips of its own).
    bool cellTip(QHelpEvent* e)
    {
        const QModelIndex idx = m_view->indexAt(e->pos());
        if (!idx.isValid() || idx.data(Qt::ToolTipRole).isValid())
            return false;
        const QString text = idx.data(Qt::DisplayRole).toString();
        const QRect cell = m_view->visualRect(idx);
        if (text.isEmpty() || Ui::cellWidthNeeded(m_view, idx) <= m_view->columnWidth(idx.column())) {
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        QToolTip::showText(e->globalPos(), text, m_view->viewport(), cell);
        return true;
    }

    QTableView* m_view;
    QPointer<QAbstractItemModel> m_model;
    QHash<int, int> m_declared; // by logical column: the width the screen or the user gave
    QHash<int, int> m_fitted;   // the widths of the last fit (they only grow while the list keeps its width)
    int m_viewWidth = -1;
    bool m_fitting = false;
    bool m_pending = false;
};

ColumnFitter* fitterOf(const QTableView* list)
{
    return list ? list->findChild<ColumnFitter*>(QLatin1String(FitterName), Qt::FindDirectChildrenOnly) : nullptr;
}

// A read-only field shows the start of what the program put into it.
void showStart(QLineEdit* e)
{
    if (e->isReadOnly())
        e->setCursorPosition(0);
}

class ReadableTexts : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Polish:
            if (auto* list = qobject_cast<QTableView*>(o)) {
                if (!fitterOf(list))
                    new ColumnFitter(list);
            } else if (auto* field = qobject_cast<QLineEdit*>(o)) {
                connect(field, &QLineEdit::textChanged, field, [field]() { showStart(field); });
            }
            break;
        case QEvent::Show:
            if (auto* field = qobject_cast<QLineEdit*>(o))
                showStart(field);
            break;
        case QEvent::ToolTip:
            if (auto* field = qobject_cast<QLineEdit*>(o); field && field->isReadOnly() && field->toolTip().isEmpty()
                && field->echoMode() == QLineEdit::Normal) {
                auto* help = static_cast<QHelpEvent*>(e);
                if (field->fontMetrics().horizontalAdvance(field->text()) > Ui::fieldTextRoom(field))
                    QToolTip::showText(help->globalPos(), field->text(), field);
                else
                    QToolTip::hideText();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

namespace Ui {

void InstallReadableTexts()
{
    static QPointer<ReadableTexts> filter;
    if (filter || !qApp)
        return;
    filter = new ReadableTexts(qApp);
    qApp->installEventFilter(filter);
}

bool isFigure(const QString& text)
{
    // Numbers (signs, separators, a percent), dates and times, and codes of Latin letters and
    // digits with at least one digit.
    static const QRegularExpression figure(QStringLiteral("^[-+]?[0-9A-Za-z.,:/%_-]*[0-9][0-9A-Za-z.,:/%_-]*$"));
    static const QRegularExpression dateTime(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}[ T]\\d{1,2}:\\d{2}(:\\d{2})?$"));
    const QString t = text.trimmed();
    return !t.isEmpty() && (figure.match(t).hasMatch() || dateTime.match(t).hasMatch());
}

int cellWidthNeeded(const QTableView* list, const QModelIndex& index)
{
    return list->sizeHintForIndex(index).width() + (list->showGrid() ? 1 : 0) + 1;
}

int fieldTextRoom(const QLineEdit* field)
{
    const QMargins tm = field->textMargins();
    const int frame = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) : 0;
    return field->width() - 2 * frame - tm.left() - tm.right() - 4;
}

int declaredColumnWidth(const QTableView* list, int column)
{
    const ColumnFitter* f = fitterOf(list);
    return f ? f->declared(column) : list->horizontalHeader()->sectionSize(column);
}

void fitColumnsNow(QTableView* list)
{
    if (ColumnFitter* f = fitterOf(list))
        f->fit();
}

} // namespace Ui
