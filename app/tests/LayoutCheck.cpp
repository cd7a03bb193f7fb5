#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QFontInfo>
#include <QGlyphRun>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace LayoutCheck {

namespace {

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

QStringList faults(QWidget* root)
{
    QStringList out;
    if (root && root->isVisible())
        walk(root, out);
    out.removeDuplicates();
    return out;
}

QString windowFault(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        return QString();
    const QRect avail = screen->availableGeometry();
    if (avail.contains(window->frameGeometry()))
        return QString();
    return QStringLiteral("%1: window %2 does not fit the screen's %3x%4 (its minimum is %5x%6)")
        .arg(controlName(window), size(window->frameGeometry()))
        .arg(avail.width())
        .arg(avail.height())
        .arg(window->minimumSizeHint().width())
        .arg(window->minimumSizeHint().height());
}

} // namespace LayoutCheck
