#include "LayoutCheck.h"

#include "ColumnFit.h"
#include "ReadableTexts.h"
#include "WindowFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <optional>

namespace LayoutCheck {

namespace {

// Room a window manager's frame takes (title bar and borders): offscreen and without a window
// manager a window has none, on a shop's desktop it has.
constexpr QSize FrameRoom(8, 32);

QString shortText(QString t)
{
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.size() > 16 ? t.left(16) + QStringLiteral("…") : t;
}

QString textOf(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return QString();
}

QString size(const QRect& r)
{
    return QStringLiteral("%1x%2 at (%3,%4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Qt's own parts of a control (a tab widget's stack, a tool bar's handle) are no controls.
bool internalPart(const QWidget* w)
{
    return qobject_cast<const QSplitterHandle*>(w) || qobject_cast<const QSizeGrip*>(w)
           || w->inherits("QToolBarSeparator") || w->inherits("QToolBarExtension") || w->inherits("QMainWindowLayoutSeparator")
           || w->objectName() == QLatin1String("qt_rubberband");
}

// Controls whose inside is Qt's business: checked as a whole, not walked into.
bool atomic(const QWidget* w)
{
    return (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollArea*>(w))
           || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w)
           || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) || qobject_cast<const QTabBar*>(w)
           || qobject_cast<const QCalendarWidget*>(w) || qobject_cast<const QProgressBar*>(w)
           || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QMenuBar*>(w);
}

QList<QWidget*> visibleChildren(const QWidget* w)
{
    QList<QWidget*> out;
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (c && !c->isWindow() && c->isVisible() && !internalPart(c))
            out << c;
    }
    return out;
}

// The text width a label or button needs, with the mnemonic marks dropped.
int textWidth(const QWidget* w, const QString& text, bool richText)
{
    if (richText) {
        QTextDocument doc;
        doc.setDefaultFont(w->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        return int(std::ceil(doc.idealWidth()));
    }
    return w->fontMetrics().size(Qt::TextShowMnemonic | Qt::TextExpandTabs, text).width();
}

void checkText(const QWidget* w, QStringList& out)
{
    const QString name = controlName(w);
    auto cut = [&](int need, int have) {
        if (need > have)
            out << QStringLiteral("%1: text needs %2 px, the control shows %3 px").arg(name).arg(need).arg(have);
    };
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || l->pixmap().cacheKey() != 0)
            return;
        const QRect area = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        if (l->wordWrap()) {
            if (l->heightForWidth(l->width()) > l->height())
                out << QStringLiteral("%1: wrapped text needs %2 px of height, the control has %3 px")
                           .arg(name).arg(l->heightForWidth(l->width())).arg(l->height());
            return;
        }
        const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        cut(textWidth(l, l->text(), rich) + std::max(0, l->indent()), area.width());
        if (!rich && l->fontMetrics().size(Qt::TextShowMnemonic, l->text()).height() > area.height() + 2)
            out << QStringLiteral("%1: text needs %2 px of height, the control shows %3 px")
                       .arg(name).arg(l->fontMetrics().size(Qt::TextShowMnemonic, l->text()).height()).arg(area.height());
        return;
    }
    if (auto* b = qobject_cast<const QPushButton*>(w)) {
        if (b->text().isEmpty())
            return;
        const QStyle* st = b->style();
        const int margins = st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) + 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        cut(textWidth(b, b->text(), false) + icon + margins, b->width());
        return;
    }
    if (qobject_cast<const QToolButton*>(w) || qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        // Their size hints hold exactly text, icon or indicator and the style's margins.
        if (!static_cast<const QAbstractButton*>(w)->text().isEmpty())
            cut(w->sizeHint().width(), w->width());
        return;
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        if (g->title().isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        opt.lineWidth = 1;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        if (label.right() >= g->width() || label.left() < 0)
            out << QStringLiteral("%1: title needs %2 px, the box is %3 px wide").arg(name).arg(label.right() + 1).arg(g->width());
    }
}

void checkColumns(const QWidget* w, QStringList& out)
{
    const QHeaderView* h = nullptr;
    if (auto* t = qobject_cast<const QTableView*>(w))
        h = t->horizontalHeader();
    else if (auto* t = qobject_cast<const QTreeView*>(w))
        h = t->header();
    if (!h || h->isHidden() || !h->model())
        return;
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i) || h->sectionSize(i) == 0)
            continue;
        const QString title = h->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        if (title.isEmpty())
            continue;
        const int need = h->fontMetrics().size(0, title).width() + margin;
        if (h->sectionSize(i) < need)
            out << QStringLiteral("%1: column \"%2\" is %3 px, its title needs %4 px")
                       .arg(controlName(w), shortText(title)).arg(h->sectionSize(i)).arg(need);
    }
}


int rowHeight(const QAbstractItemView* v)
{
    const bool rows = v->model() && v->model()->rowCount() > 0;
    if (auto* t = qobject_cast<const QTableView*>(v))
        return rows ? t->rowHeight(0) : t->verticalHeader()->defaultSectionSize();
    const int h = rows ? v->sizeHintForRow(0) : -1;
    return h > 0 ? h : v->fontMetrics().height() + 4;
}

// The decimals a plain number shows ("6.85": 2, "45.6": 1, "120": 0).
int decimalsOf(const QString& number)
{
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(number.size() - dot - 1);
}

// What a cell of a list with word wrap on shows on its one line: Qt breaks the text at the
// last break before the column's edge and elides that line.
QString wrappedLine(const QAbstractItemView* v, const QModelIndex& idx, int columnWidth)
{
    const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
    QTextLayout layout(idx.data(Qt::DisplayRole).toString(), v->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(columnWidth - 2 * margin);
    layout.endLayout();
    return line.isValid() ? layout.text().left(line.textLength()) : QString();
}

// A list never cuts a figure in view, and cuts no text while it has width to spare, nor at a
// word break (word wrap on); its figures are alike in a column (as many decimals, right-aligned,
// no time of day that every row has at midnight), and its columns fill its width.
void checkCells(const QAbstractItemView* v, const QHeaderView* h, QStringList& out)
{
    const QAbstractItemModel* m = v->model();
    auto* table = qobject_cast<const QTableView*>(v);
    auto* tree = qobject_cast<const QTreeView*>(v);
    const bool wraps = (table && table->wordWrap()) || (tree && tree->wordWrap());
    int used = 0;
    for (int i = 0; i < h->count(); ++i)
        if (!h->isSectionHidden(i))
            used += h->sectionSize(i);
    const int spare = v->viewport()->width() - used;
    if (spare > 24 && h->count() > 0 && !h->stretchLastSection())
        out << QStringLiteral("%1: its columns leave %2 px of its titles empty at the right").arg(controlName(v)).arg(spare);
    const int first = std::max(0, v->indexAt(QPoint(1, 1)).row());
    const int lastInView = v->indexAt(QPoint(1, v->viewport()->height() - 1)).row();
    const int end = std::min(lastInView < 0 ? m->rowCount() : lastInView + 1, first + 30);
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i) || h->sectionSize(i) == 0)
            continue;
        const QString title = m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        bool cutSeen = false;
        int numbers = 0, texts = 0, midnights = 0, times = 0;
        std::optional<int> decimals;
        bool unlike = false, leftAligned = false;
        for (int r = first; r < end; ++r) {
            const QModelIndex idx = m->index(r, i);
            const QString text = idx.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            if (Ui::isNumber(text)) {
                ++numbers;
                unlike = unlike || (decimals && *decimals != decimalsOf(text.trimmed()));
                decimals = decimalsOf(text.trimmed());
                const QVariant align = idx.data(Qt::TextAlignmentRole);
                leftAligned = leftAligned || !align.isValid() || !(Qt::Alignment(align.toInt()) & Qt::AlignRight);
            } else {
                ++texts;
            }
            static const QRegularExpression dateTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d(:\\d\\d)?$"));
            if (dateTime.match(text).hasMatch()) {
                ++times;
                midnights += text.endsWith(QStringLiteral("00:00:00")) || text.endsWith(QStringLiteral(" 00:00"));
            }
            const int need = table ? Ui::cellWidthNeeded(table, idx) : v->sizeHintForIndex(idx).width();
            if (cutSeen || need <= h->sectionSize(i))
                continue;
            if (Ui::isFigure(text)) {
                out << QStringLiteral("%1: column \"%2\" cuts the figure \"%3\" (%4 px, it needs %5 px)")
                           .arg(controlName(v), shortText(title), shortText(text)).arg(h->sectionSize(i)).arg(need);
                cutSeen = true;
            } else if (wraps) {
                out << QStringLiteral("%1: column \"%2\" breaks \"%3\" at a word and shows \"%4…\" (word wrap on)")
                           .arg(controlName(v), shortText(title), shortText(text), wrappedLine(v, idx, h->sectionSize(i)));
                cutSeen = true;
            } else if (spare > 8) {
                out << QStringLiteral("%1: column \"%2\" cuts \"%3\" while %4 px of the list stay empty")
                           .arg(controlName(v), shortText(title), shortText(text)).arg(spare);
                cutSeen = true;
            }
        }
        if (texts > 0 || numbers == 0 || !Ui::titlesAnAmount(title)) {
            if (times > 1 && midnights == times)
                out << QStringLiteral("%1: column \"%2\" shows the time 00:00:00 on every row: its rows keep a date alone")
                           .arg(controlName(v), shortText(title));
            continue;
        }
        if (unlike)
            out << QStringLiteral("%1: column \"%2\" shows its numbers with unlike decimals").arg(controlName(v), shortText(title));
        if (leftAligned)
            out << QStringLiteral("%1: column \"%2\" of numbers is not right-aligned").arg(controlName(v), shortText(title));
    }
}

// A list shows its amounts (quantities, prices, sums) where its columns up to them can fit at
// their least: all of them, else the first; and all its columns where they all fit so.
void checkAmountsInView(const QAbstractItemView* v, const QHeaderView* h, QStringList& out)
{
    auto* list = qobject_cast<const QTableView*>(v);
    if (!list)
        return;
    const std::vector<Ui::ColumnShape> shapes = Ui::columnShapes(list);
    const int shown = v->viewport()->width();
    const int end = Ui::columnsToShow(shapes, shown);
    for (int i = 0; i <= end; ++i) {
        const Ui::ColumnShape& c = shapes[size_t(i)];
        const int right = h->sectionPosition(c.logical) + h->sectionSize(c.logical);
        if (right > shown)
            out << QStringLiteral("%1: column \"%2\"%3 ends at %4 px, the list shows %5 px")
                       .arg(controlName(v), shortText(v->model()->headerData(c.logical, Qt::Horizontal, Qt::DisplayRole).toString()),
                            c.amounts ? QStringLiteral(" of amounts") : QString())
                       .arg(right)
                       .arg(shown);
    }
}

// A list shows at least three rows, and the columns a user reads or types into first (the
// name column, the columns that take typing) are in view without scrolling.
void checkList(const QWidget* w, QStringList& out)
{
    auto* v = qobject_cast<const QAbstractItemView*>(w);
    if (!v || !v->model())
        return;
    const int rowH = rowHeight(v);
    if (rowH > 0 && v->viewport()->height() < 3 * rowH)
        out << QStringLiteral("%1: shows %2 rows, fewer than 3 (%3 px for rows of %4 px)")
                   .arg(controlName(w)).arg(v->viewport()->height() / rowH).arg(v->viewport()->height()).arg(rowH);
    const QHeaderView* h = nullptr;
    if (auto* t = qobject_cast<const QTableView*>(w))
        h = t->horizontalHeader();
    else if (auto* t = qobject_cast<const QTreeView*>(w))
        h = t->header();
    if (!h || !h->model())
        return;
    checkCells(v, h, out);
    checkAmountsInView(v, h, out);
    const QAbstractItemModel* m = v->model();
    const bool editable = v->editTriggers() != QAbstractItemView::NoEditTriggers && m->rowCount() > 0;
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const int shown = v->viewport()->width();
    bool nameSeen = false;
    for (int visual = 0; visual < h->count(); ++visual) {
        const int i = h->logicalIndex(visual);
        if (h->isSectionHidden(i) || h->sectionSize(i) == 0)
            continue;
        const QString title = m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        QString why;
        if (editable && (m->flags(m->index(0, i)) & Qt::ItemIsEditable))
            why = QStringLiteral("that takes typing");
        else if (!nameSeen && Ui::titlesAName(title))
            why = QStringLiteral("with the name");
        nameSeen = nameSeen || Ui::titlesAName(title);
        if (why.isEmpty())
            continue;
        // In view: the column whole, or at least as much of it as its title needs.
        const int start = h->sectionPosition(i);
        const int need = std::min(h->sectionSize(i), h->fontMetrics().size(0, title).width() + margin);
        if (shown - start < need)
            out << QStringLiteral("%1: column \"%2\" %3 starts at %4 px, the list shows %5 px")
                       .arg(controlName(w), shortText(title), why).arg(start).arg(shown);
    }
}

// What a read-only field shows at its longest in daily use, by what its label names (names of
// drugs and makers as long as a shop's real ones); empty when the label names nothing known
// (the field's own text is then checked).
QString sampleText(const QString& label)
{
    static const std::pair<const char16_t*, const char16_t*> samples[] = {
        {u"批准文号", u"国药准字H20065218"}, {u"批号", u"20240301"}, {u"姓名", u"欧阳晓明"}, {u"生产", MakerSample},
        {u"厂", MakerSample}, {u"供", SupplierSample}, {u"客户", SupplierSample}, {u"票", u"20260302120000"}, {u"名", LongDrugNameSample},
        {u"规", u"100ml:0.2g(以左氧氟沙星计)"}};
    QString l = label;
    l.remove(QLatin1Char(' ')).remove(QChar(0x3000));
    for (const auto& [key, text] : samples)
        if (l.contains(QString::fromUtf16(key)))
            return QString::fromUtf16(text);
    return QString();
}

// The label that names a field: its buddy, else the nearest label left of it on its line with
// no other control between them.
const QLabel* labelOf(const QWidget* field)
{
    const QWidget* parent = field->parentWidget();
    if (!parent)
        return nullptr;
    const QRect f = field->geometry();
    auto onLine = [&f](const QRect& r) { return r.center().y() >= f.top() && r.center().y() <= f.bottom(); };
    const QWidget* nearest = nullptr;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w == field || !w->isVisible() || w->isWindow())
            continue;
        if (auto* l = qobject_cast<const QLabel*>(w); l && l->buddy() == field)
            return l;
        const QRect r = w->geometry();
        if (r.right() <= f.left() && onLine(r) && (!nearest || r.right() > nearest->geometry().right()))
            nearest = w;
    }
    auto* l = qobject_cast<const QLabel*>(nearest);
    return l && !l->text().isEmpty() ? l : nullptr;
}

// A field shows the whole of what it holds: a read-only one its own text and the longest a
// text of its kind usually is, a filled one the user may type into too where its label names
// a kind (a row loaded into a form); what does not fit shows its start, never its end.
void checkField(const QWidget* w, QStringList& out)
{
    auto* e = qobject_cast<const QLineEdit*>(w);
    if (!e || e->echoMode() != QLineEdit::Normal || qobject_cast<const QAbstractSpinBox*>(e->parentWidget())
        || qobject_cast<const QComboBox*>(e->parentWidget()))
        return;
    const QLabel* label = labelOf(e);
    const QString sample = label ? sampleText(label->text()) : QString();
    // A field typed into is judged where it takes a ticket number, which is typed whole, or
    // where it holds what the program loaded into it.
    const bool ticket = label && label->text().contains(QStringLiteral("小票"));
    const bool judged = e->isReadOnly() || ticket || (!e->text().isEmpty() && !sample.isEmpty());
    const int have = Ui::fieldTextRoom(e);
    if (judged) {
        QString text = e->text();
        if (e->fontMetrics().horizontalAdvance(sample) > e->fontMetrics().horizontalAdvance(text))
            text = sample;
        const int need = e->fontMetrics().horizontalAdvance(text);
        if (!text.isEmpty() && need > have)
            out << QStringLiteral("%1: %2 field shows %3 px, \"%4\" needs %5 px")
                       .arg(controlName(w),
                            e->isReadOnly() ? QStringLiteral("read-only") : ticket ? QStringLiteral("ticket") : QStringLiteral("filled"))
                       .arg(have)
                       .arg(shortText(text))
                       .arg(need);
    }
    // A field typed into holds a code of a few letters in view.
    if (!e->isReadOnly() && e->isEnabled() && have < e->fontMetrics().horizontalAdvance(QStringLiteral("ABCDE")))
        out << QStringLiteral("%1: field typed into shows %2 px, too narrow for a code of a few letters").arg(controlName(w)).arg(have);
    if (!e->hasFocus() && e->cursorPosition() != 0 && e->fontMetrics().horizontalAdvance(e->text()) > have)
        out << QStringLiteral("%1: field shows the end of \"%2\", not its start").arg(controlName(w), shortText(e->text()));
}

// A choice box shows its current item whole, and is as wide as its longest item.
void checkCombo(const QWidget* w, QStringList& out)
{
    auto* box = qobject_cast<const QComboBox*>(w);
    if (!box || box->count() == 0)
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    const int have = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).width() - 4;
    QString longest = box->currentText();
    for (int i = 0; i < box->count(); ++i)
        if (box->fontMetrics().horizontalAdvance(box->itemText(i)) > box->fontMetrics().horizontalAdvance(longest))
            longest = box->itemText(i);
    const int need = box->fontMetrics().horizontalAdvance(longest);
    if (need > have)
        out << QStringLiteral("%1: choice box shows %2 px, its item \"%3\" needs %4 px").arg(controlName(w)).arg(have).arg(shortText(longest)).arg(need);
}

// A date, time or number box many times wider than its content, whose width its format fixes:
// the row's stretch went to the wrong control. (What a choice box holds is the shop's data, so
// its width is not judged.)
void checkStretched(const QWidget* w, QStringList& out)
{
    if (!qobject_cast<const QAbstractSpinBox*>(w))
        return;
    const int need = w->sizeHint().width();
    if (need > 0 && w->width() > 3 * need)
        out << QStringLiteral("%1: %2 px wide for content of %3 px").arg(controlName(w)).arg(w->width()).arg(need);
}

// A label drawn over the field it names in one grid cell is a deliberate pair.
bool buddiesInOneCell(const QWidget* a, const QWidget* b)
{
    auto* l = qobject_cast<const QLabel*>(a);
    if (!l)
        return false;
    if (l->buddy() != b)
        return false;
    auto* grid = qobject_cast<QGridLayout*>(a->parentWidget() ? a->parentWidget()->layout() : nullptr);
    if (!grid)
        return false;
    const int ia = grid->indexOf(const_cast<QWidget*>(a));
    const int ib = grid->indexOf(const_cast<QWidget*>(b));
    if (ia < 0 || ib < 0)
        return false;
    int r1, c1, rs1, cs1, r2, c2, rs2, cs2;
    grid->getItemPosition(ia, &r1, &c1, &rs1, &cs1);
    grid->getItemPosition(ib, &r2, &c2, &rs2, &cs2);
    return r1 == r2 && c1 == c2;
}

// Tabs and menu titles that do not all fit: some are reachable only by scrolling, or not at all.
void checkBars(const QWidget* w, QStringList& out)
{
    if (auto* tabs = qobject_cast<const QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i) && !tabs->rect().contains(tabs->tabRect(i)))
                out << QStringLiteral("%1: tab \"%2\" is not fully shown").arg(controlName(w), shortText(tabs->tabText(i)));
        return;
    }
    for (QObject* o : w->children()) {
        const bool extension = o->inherits("QToolBarExtension") || o->objectName() == QLatin1String("qt_menubar_ext_button");
        if (extension && static_cast<QWidget*>(o)->isVisible())
            out << QStringLiteral("%1: too narrow, some of its items are hidden").arg(controlName(w));
    }
}

void walk(QWidget* w, QStringList& out)
{
    checkText(w, out);
    checkColumns(w, out);
    checkList(w, out);
    checkField(w, out);
    checkCombo(w, out);
    checkStretched(w, out);
    if (qobject_cast<QTabBar*>(w) || qobject_cast<QMenuBar*>(w) || qobject_cast<QToolBar*>(w))
        checkBars(w, out);
    if (atomic(w))
        return;
    if (auto* sa = qobject_cast<QScrollArea*>(w)) {
        // What a scroll area holds may be larger than its view: that is what it is for.
        if (sa->widget() && sa->widget()->isVisible())
            walk(sa->widget(), out);
        return;
    }
    const QList<QWidget*> kids = visibleChildren(w);
    const QRect inside = w->rect();
    for (QWidget* c : kids) {
        if (!inside.contains(c->geometry()))
            out << QStringLiteral("%1: lies outside %2 (%3 in %4x%5)")
                       .arg(controlName(c), controlName(w), size(c->geometry()))
                       .arg(inside.width())
                       .arg(inside.height());
    }
    for (qsizetype i = 0; i < kids.size(); ++i)
        for (qsizetype j = i + 1; j < kids.size(); ++j) {
            QWidget* a = kids[i];
            QWidget* b = kids[j];
            if (!a->geometry().intersects(b->geometry()) || buddiesInOneCell(a, b) || buddiesInOneCell(b, a))
                continue;
            out << QStringLiteral("%1: overlaps %2 (%3 and %4)").arg(controlName(a), controlName(b), size(a->geometry()), size(b->geometry()));
        }
    for (QWidget* c : kids)
        walk(c, out);
}

// The texts a control shows: its own, its items', its titles' and its tip.
QStringList shownTexts(const QWidget* w)
{
    QStringList t;
    if (w->isWindow())
        t << w->windowTitle();
    t << w->toolTip();
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) {
            QTextDocument doc;
            doc.setHtml(l->text());
            t << doc.toPlainText();
        } else {
            t << l->text();
        }
    } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        t << b->text();
    } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        t << g->title();
    } else if (auto* bar = qobject_cast<const QTabBar*>(w)) {
        for (int i = 0; i < bar->count(); ++i)
            t << bar->tabText(i) << bar->tabToolTip(i);
    } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
        for (int i = 0; i < c->count(); ++i)
            t << c->itemText(i);
        t << c->currentText();
    } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        t << e->text() << e->placeholderText();
    } else if (auto* v = qobject_cast<const QAbstractItemView*>(w)) {
        if (const QAbstractItemModel* m = v->model()) {
            for (int c = 0; c < m->columnCount(); ++c)
                t << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            for (int r = 0; r < std::min(m->rowCount(), 20); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    t << m->index(r, c).data(Qt::DisplayRole).toString();
        }
    }
    t.removeAll(QString());
    return t;
}

void menuTexts(const QList<QAction*>& actions, const QFont& font, QList<std::pair<QString, QFont>>& out)
{
    for (QAction* a : actions) {
        out.append({a->text(), font});
        out.append({a->toolTip(), font});
        if (QMenu* m = a->menu())
            menuTexts(m->actions(), m->font(), out);
    }
}

} // namespace

QString undrawn(const QString& text, const QFont& font)
{
    static QHash<QString, QHash<uint, bool>> drawnByFont;
    QHash<uint, bool>& drawn = drawnByFont[font.key()];
    QString out;
    for (const uint c : text.toUcs4()) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        const QChar::Category cat = QChar::category(c);
        if (QChar::isSpace(c) || cat == QChar::Other_Control || cat == QChar::Other_Format || cat == QChar::Mark_NonSpacing)
            continue;
        auto it = drawn.find(c);
        if (it == drawn.end()) {
            bool ok = true;
            QTextLayout layout(one, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun& run : layout.glyphRuns())
                for (const quint32 g : run.glyphIndexes())
                    ok = ok && g != 0 && !run.rawFont().pathForGlyph(g).isEmpty();
            it = drawn.insert(c, ok);
        }
        if (!*it && !out.contains(one))
            out += one;
    }
    return out;
}

QStringList glyphFaults(QWidget* root)
{
    QStringList out;
    if (!root || !root->isVisible())
        return out;
    QList<QWidget*> all{root};
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && !w->isWindow())
            all << w;
    for (QWidget* w : all) {
        QList<std::pair<QString, QFont>> texts;
        for (const QString& t : shownTexts(w))
            texts.append({t, w->font()});
        if (auto* bar = qobject_cast<QMenuBar*>(w))
            menuTexts(bar->actions(), bar->font(), texts);
        for (const auto& [text, font] : texts)
            if (const QString missing = undrawn(text, font); !missing.isEmpty())
                out << QStringLiteral("%1: \"%2\" has no drawn glyph for \"%3\" in %4")
                           .arg(controlName(w), shortText(text), missing, QFontInfo(font).family());
    }
    out.removeDuplicates();
    return out;
}

QString controlName(const QWidget* w)
{
    if (!w)
        return QString();
    const QString name = w->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
        return name;
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (const QString t = textOf(w); !t.isEmpty())
        out += QStringLiteral(" \"%1\"").arg(shortText(t));
    if (!w->isWindow() && w->parentWidget())
        out += QStringLiteral(" in ") + controlName(w->parentWidget());
    return out;
}

namespace {

QString plainTitle(QString t)
{
    t.remove(QLatin1Char(' ')).remove(QChar(0x3000)).remove(QLatin1Char(':')).remove(QChar(0xFF1A)).remove(QLatin1Char('\n'));
    return t;
}

// A count (lines, doses, times) shows no decimals.
bool titlesACount(const QString& title)
{
    static const QRegularExpression count(QStringLiteral("笔|付数|次|条|张|人数"));
    return title.contains(count);
}

// Figures of one kind look alike on a page: a field and a list column of the same title show
// as many decimals, and no amount shows a bare whole number beside amounts with decimals.
void checkFigures(QWidget* root, QStringList& out)
{
    struct Figure {
        QString where;
        QString title;
        int decimals;
    };
    std::vector<Figure> fields, columns;
    for (QLineEdit* e : root->findChildren<QLineEdit*>()) {
        // The field the user types into now holds a prompt to type over (the till's quantity
        // "1"), not a figure shown.
        if (!e->isVisible() || qobject_cast<QAbstractSpinBox*>(e->parentWidget()) || qobject_cast<QComboBox*>(e->parentWidget())
            || !Ui::isNumber(e->text()) || e->echoMode() != QLineEdit::Normal || (e->hasFocus() && !e->isReadOnly()))
            continue;
        if (const QLabel* l = labelOf(e))
            fields.push_back({controlName(e), plainTitle(l->text()), decimalsOf(e->text().trimmed())});
    }
    for (QAbstractItemView* v : root->findChildren<QAbstractItemView*>()) {
        const QHeaderView* h = qobject_cast<QTableView*>(v) ? static_cast<QTableView*>(v)->horizontalHeader()
                               : qobject_cast<QTreeView*>(v) ? static_cast<QTreeView*>(v)->header() : nullptr;
        if (!v->isVisible() || !h || !v->model() || h->isHidden())
            continue;
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c) || h->sectionSize(c) == 0)
                continue;
            // A column of numbers, as its first shows them (unlike decimals in a column are
            // its own fault).
            std::optional<int> decimals;
            bool numbers = true;
            for (int r = 0; r < std::min(v->model()->rowCount(), 30) && numbers; ++r) {
                const QString t = v->model()->index(r, c).data(Qt::DisplayRole).toString().trimmed();
                if (t.isEmpty())
                    continue;
                numbers = Ui::isNumber(t);
                if (!decimals)
                    decimals = decimalsOf(t);
            }
            if (numbers && decimals)
                columns.push_back({controlName(v), plainTitle(v->model()->headerData(c, Qt::Horizontal).toString()), *decimals});
        }
    }
    for (const Figure& f : fields)
        for (const Figure& c : columns)
            if (f.title == c.title && f.decimals != c.decimals)
                out << QStringLiteral("%1: \"%2\" shows %3 decimals, its column in %4 %5").arg(f.where, f.title).arg(f.decimals).arg(c.where).arg(c.decimals);
    std::vector<Figure> amounts;
    for (const std::vector<Figure>* all : {&fields, &columns})
        for (const Figure& f : *all)
            if (Ui::titlesAnAmount(f.title) && !titlesACount(f.title))
                amounts.push_back(f);
    const auto withDecimals = std::find_if(amounts.begin(), amounts.end(), [](const Figure& f) { return f.decimals > 0; });
    if (withDecimals == amounts.end())
        return;
    for (const Figure& f : amounts)
        if (f.decimals == 0)
            out << QStringLiteral("%1: \"%2\" shows a whole number beside \"%3\" with decimals (%4)").arg(f.where, f.title, withDecimals->title, withDecimals->where);
}

} // namespace

QStringList faults(QWidget* root)
{
    QStringList out;
    if (root && root->isVisible()) {
        walk(root, out);
        checkFigures(root, out);
    }
    out.removeDuplicates();
    return out;
}

QString windowFault(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        return QString();
    const QRect avail = screen->availableGeometry();
    // A minimum the screen cannot hold with a frame around it: the window would be pushed past
    // the screen's edge where a window manager draws its frame.
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    const QSize room = avail.size() - FrameRoom;
    if (least.width() > room.width() || least.height() > room.height())
        return QStringLiteral("%1: its minimum %2x%3 is more than the %4x%5 a screen of %6x%7 leaves inside a window frame")
            .arg(controlName(window))
            .arg(least.width())
            .arg(least.height())
            .arg(room.width())
            .arg(room.height())
            .arg(avail.width())
            .arg(avail.height());
    // The frame a window manager draws must fit too, also where there is none or a thin one
    // (offscreen); a maximised window is framed within the area.
    QRect outer = window->frameGeometry();
    if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        outer = window->geometry() + ExpectedWindowFrame(window);
    if (avail.contains(outer)) {
        // A window over the main window leaves its status bar in view where it could be that
        // much shorter (a maximised one covers it on purpose).
        for (QWidget* top : (window->windowState() & Qt::WindowMaximized) ? QWidgetList() : QApplication::topLevelWidgets()) {
            auto* main = qobject_cast<QMainWindow*>(top);
            const QStatusBar* bar = main ? main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
            if (!bar || main == window || !main->isVisible() || !bar->isVisible() || !(main->windowState() & Qt::WindowMaximized))
                continue;
            const QRect barRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            if (outer.intersects(barRect) && barRect.top() - outer.top() >= least.height() + FrameRoom.height())
                return QStringLiteral("%1: window %2 covers the main window's status bar (its minimum is %3 px high)")
                    .arg(controlName(window), size(outer))
                    .arg(least.height());
        }
        return QString();
    }
    return QStringLiteral("%1: window %2 with its frame does not fit the screen's %3x%4 (its minimum is %5x%6)")
        .arg(controlName(window), size(outer))
        .arg(avail.width())
        .arg(avail.height())
        .arg(window->minimumSizeHint().width())
        .arg(window->minimumSizeHint().height());
}

} // namespace LayoutCheck
