#include "ColumnFit.h"

#include "PrintHelpers.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace {

// Rows of a list measured for a fit: those in view and a few more (at most this many). A till
// list is fitted after every keystroke: a dozen rows of a 27-column list measure in about
// 1.6 ms, 48 rows in about 4 ms.
constexpr int SampleRows = 48;
constexpr int RowsBeyondView = 3;
// What a text column keeps when it gives up width for the amounts: its title, and at least
// this many (Chinese) characters of its texts.
constexpr int LeastChars = 3;

const char* const FitterName = "qt_kelvaro_columnFit";

// A column as the fit sees it: its shape (the need also what was seen before at this width of
// the list) and the width it gets.
struct Column : Ui::ColumnShape {
    int width = 0;
    bool user = false; // dragged by the user
};

// A column that may give up width, down to a floor.
struct Giving {
    Column* column;
    int floor;
};

// Takes up to `amount` px off the columns, widest first, none below its floor. Returns what
// it took.
int narrow(const std::vector<Giving>& cols, int amount)
{
    if (amount <= 0 || cols.empty())
        return 0;
    auto takenAt = [&cols](int level) {
        int taken = 0;
        for (const Giving& g : cols)
            taken += std::max(0, g.column->width - std::max(g.floor, level));
        return taken;
    };
    int top = 0;
    for (const Giving& g : cols)
        top = std::max(top, g.column->width);
    // The highest level that frees enough (level 0 frees all there is).
    int lo = 0;
    int hi = top;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (takenAt(mid) >= amount)
            lo = mid;
        else
            hi = mid - 1;
    }
    int taken = 0;
    std::vector<Column*> cut;
    for (const Giving& g : cols) {
        Column* c = g.column;
        const int to = std::max(g.floor, std::min(c->width, lo));
        if (to < c->width) {
            taken += c->width - to;
            c->width = to;
            cut.push_back(c);
        }
    }
    // Pixels taken beyond what was asked go back, one to each column cut.
    for (size_t i = 0; taken > amount && !cut.empty(); i = (i + 1) % cut.size()) {
        ++cut[i]->width;
        --taken;
    }
    return taken;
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
        h->viewport()->installEventFilter(this);
        connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (m_fitting)
                return;
            // The screen or the user set this width: it is the column's own from now on.
            m_declared[logical] = size;
            m_seenNeed.remove(logical);
            if (m_dragging)
                m_user.insert(logical);
            else
                m_user.remove(logical);
            schedule();
        });
        connect(h, &QHeaderView::sectionCountChanged, this, [this](int oldCount, int newCount) {
            // New sections start at the header's default size: nothing is known of them yet.
            for (int i = std::min(oldCount, newCount); i < std::max(oldCount, newCount); ++i) {
                m_declared.remove(i);
                m_seenNeed.remove(i);
                m_user.remove(i);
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
        if (!m_view->model() || !m_view->isVisible())
            return;
        const int viewWidth = m_view->viewport()->width();
        if (viewWidth != m_viewWidth) {
            // What was seen at another width of the list no longer counts.
            m_seenNeed.clear();
            m_viewWidth = viewWidth;
        }
        std::vector<Column> cols = measure();
        showAmounts(cols, viewWidth);
        widenCutTexts(cols, viewWidth);
        QHeaderView* h = m_view->horizontalHeader();
        m_fitting = true;
        for (const Column& c : cols)
            if (h->sectionSize(c.logical) != c.width)
                h->resizeSection(c.logical, c.width);
        m_fitting = false;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_view->horizontalHeader()->viewport()) {
            if (e->type() == QEvent::MouseButtonPress)
                m_dragging = true;
            else if (e->type() == QEvent::MouseButtonRelease)
                m_dragging = false;
            return false;
        }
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
    // The shown columns in their order: the screen's widths, figures widened to the widest
    // seen at this width of the list.
    std::vector<Column> measure()
    {
        std::vector<Column> cols;
        for (const Ui::ColumnShape& shape : Ui::columnShapes(m_view)) {
            Column c;
            static_cast<Ui::ColumnShape&>(c) = shape;
            const int logical = c.logical;
            if (!m_declared.contains(logical))
                m_declared[logical] = m_view->horizontalHeader()->sectionSize(logical);
            c.width = m_declared[logical];
            c.user = m_user.contains(logical);
            c.need = std::max(c.need, m_seenNeed.value(logical, 0));
            m_seenNeed[logical] = c.need;
            if (c.figures) {
                c.width = std::max(c.width, c.need);
                c.least = std::max(c.least, c.need);
            }
            c.least = std::min(c.user ? c.width : c.least, c.width);
            cols.push_back(c);
        }
        return cols;
    }

    // Brings the amounts (and where it can, every column) into view where the columns before them can give up enough width:
    // all of them, else the first.
    static void showAmounts(std::vector<Column>& cols, int viewWidth)
    {
        const int end = Ui::columnsToShow(std::vector<Ui::ColumnShape>(cols.begin(), cols.end()), viewWidth);
        if (end < 0)
            return;
        int over = -viewWidth;
        for (int i = 0; i <= end; ++i)
            over += cols[size_t(i)].width;
        // First the width columns do not use (an empty column's, a figure's beyond its widest
        // figure), then texts other than names, names last.
        for (int pass = 0; pass < 3 && over > 0; ++pass) {
            std::vector<Giving> give;
            for (int i = 0; i <= end; ++i) {
                Column& c = cols[size_t(i)];
                if (c.user)
                    continue;
                if (pass == 0)
                    give.push_back({&c, std::max(c.least, c.need)});
                else if (!c.figures && c.name == (pass == 2))
                    give.push_back({&c, c.least});
            }
            over -= narrow(give, over);
        }
    }

    // The cut texts in view get what the list has to spare, then what the columns in view do
    // not use (an empty column down to its title), names first: no column stands half empty
    // beside a cut one. The rest widens the name.
    static void widenCutTexts(std::vector<Column>& cols, int viewWidth)
    {
        int spare = viewWidth;
        for (const Column& c : cols)
            spare -= c.width;
        std::vector<Column*> cut;
        std::vector<Giving> give;
        int wanted = 0;
        int x = 0;
        for (Column& c : cols) {
            const bool inView = x < viewWidth;
            const bool wholeInView = x + c.width <= viewWidth;
            x += c.width;
            if (inView && !c.figures && c.need > c.width) {
                cut.push_back(&c);
                wanted += c.need - c.width;
            } else if (wholeInView && !c.user) {
                give.push_back({&c, std::max(c.least, c.need)});
            }
        }
        int budget = std::max(0, spare);
        if (wanted > budget)
            budget += narrow(give, wanted - budget);
        for (const bool names : {true, false})
            for (Column* c : cut)
                if (budget > 0 && c->name == names) {
                    const int add = std::min(c->need - c->width, budget);
                    c->width += add;
                    budget -= add;
                }
        // What is left goes to the name (else the last column): no empty strip of titles
        // beside the columns.
        spare = viewWidth;
        for (const Column& c : cols)
            spare -= c.width;
        if (spare <= 0 || cols.empty())
            return;
        auto name = std::find_if(cols.begin(), cols.end(), [](const Column& c) { return c.name && !c.user; });
        (name != cols.end() ? *name : cols.back()).width += spare;
    }

    void watchModel()
    {
        QAbstractItemModel* m = m_view->model();
        if (m == m_model)
            return;
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = m;
        m_seenNeed.clear();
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
        if (text.isEmpty() || Ui::cellWidthNeeded(m_view, idx) <= m_view->columnWidth(idx.column())) {
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        QToolTip::showText(e->globalPos(), text, m_view->viewport(), m_view->visualRect(idx));
        return true;
    }

    QTableView* m_view;
    QPointer<QAbstractItemModel> m_model;
    QHash<int, int> m_declared; // by logical column: the width the screen or the user gave
    QHash<int, int> m_seenNeed; // by logical column: the widest cell seen at this width of the list
    QSet<int> m_user;           // columns the user dragged
    int m_viewWidth = -1;
    bool m_fitting = false;
    bool m_pending = false;
    bool m_dragging = false;
};

ColumnFitter* fitterOf(const QTableView* list)
{
    return list ? list->findChild<ColumnFitter*>(QLatin1String(FitterName), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

int ColumnTitleWidth(const QHeaderView* header, const QString& title)
{
    return header->fontMetrics().size(0, title).width() + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
}

namespace Ui {

void attachColumnFit(QTableView* list)
{
    if (!list || fitterOf(list))
        return;
    // A text too long for its column elides within it ("0.2285g(7:1…"): wrapped, Qt breaks it
    // at the last break before the edge and elides the one line a row shows ("0.…").
    list->setWordWrap(false);
    new ColumnFitter(list);
}

std::vector<ColumnShape> columnShapes(const QTableView* list)
{
    std::vector<ColumnShape> out;
    const QAbstractItemModel* m = list->model();
    if (!m)
        return out;
    const QHeaderView* h = list->horizontalHeader();
    const int first = std::max(0, list->rowAt(0));
    const int rowHeight = std::max(1, list->verticalHeader()->defaultSectionSize());
    const int inView = list->viewport()->height() / rowHeight + RowsBeyondView;
    const int last = std::min(m->rowCount(), first + std::min(SampleRows, inView));
    const int someChars = list->fontMetrics().horizontalAdvance(QString(LeastChars, QChar(0x836F))) + 8;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (h->isSectionHidden(logical) || declaredColumnWidth(list, logical) <= 0)
            continue;
        ColumnShape c;
        c.logical = logical;
        int figures = 0, numbers = 0, texts = 0;
        for (int r = first; r < last; ++r) {
            const QModelIndex idx = m->index(r, logical);
            const QString text = idx.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            c.need = std::max(c.need, cellWidthNeeded(list, idx));
            if (!isFigure(text))
                ++texts;
            else if (isNumber(text))
                ++numbers;
            else
                ++figures;
        }
        const QString title = m->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        c.figures = texts == 0 && figures + numbers > 0;
        c.amounts = c.figures && figures == 0 && titlesAnAmount(title);
        c.name = titlesAName(title);
        const int titleWidth = ColumnTitleWidth(h, title);
        c.least = c.figures ? std::max(titleWidth, c.need) : std::max(titleWidth, std::min(c.need, someChars));
        out.push_back(c);
    }
    return out;
}

int columnsToShow(const std::vector<ColumnShape>& shapes, int listWidth)
{
    int first = -1, last = -1;
    for (int i = 0; i < int(shapes.size()); ++i)
        if (shapes[size_t(i)].amounts) {
            if (first < 0)
                first = i;
            last = i;
        }
    auto fits = [&shapes, listWidth](int end) {
        int sum = 0;
        for (int i = 0; i <= end; ++i)
            sum += shapes[size_t(i)].least;
        return sum <= listWidth;
    };
    if (first < 0)
        return -1;
    // Columns empty in view after the last that holds something need not be in view.
    int filled = last;
    for (int i = last + 1; i < int(shapes.size()); ++i)
        if (shapes[size_t(i)].need > 0)
            filled = i;
    return fits(filled) ? filled : fits(last) ? last : fits(first) ? first : -1;
}

bool isFigure(const QString& text)
{
    return IsFigureText(text);
}

bool isNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9,]*\\.?[0-9]+$"));
    return number.match(text.trimmed()).hasMatch();
}

bool titlesAnAmount(const QString& title)
{
    static const QRegularExpression amount(QStringLiteral("[量价额数金]"));
    return title.contains(amount) && !title.contains(QChar(u'号')) && !title.contains(QChar(u'码'));
}

bool titlesAName(const QString& title)
{
    return title.contains(QChar(u'名')) && !title.contains(QStringLiteral("签名")) && !title.contains(QStringLiteral("排名"));
}

int cellWidthNeeded(const QTableView* list, const QModelIndex& index)
{
    return list->sizeHintForIndex(index).width() + (list->showGrid() ? 1 : 0) + 1;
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
