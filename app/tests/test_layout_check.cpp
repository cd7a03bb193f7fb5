// Every registered screen, every page of it, opened the way the menus open it, logged in with
// every right on a small database of a shop's names and figures, with the window at one screen
// size (an argument such as 1024x768; 1280x800 when none): no control outside its window, no two
// controls on top of each other, no cut label, button or column title, no list too short for
// three rows or hiding its name, typed columns or amounts, no figure cut, no read-only field too
// narrow for its text or a real name of its kind, no window too large for the screen inside a
// frame, no date box stretched, no character its font draws as nothing. A screen registered
// later is checked with no change here.
// The checker itself is proved on a screen broken on purpose.
#include "LayoutCheck.h"
#include "ScreenTour.h"

#include "Common.h"
#include "Login.h"
#include "MainWindow.h"
#include "MenuTable.h"
#include "QueryList.h"
#include "Msg.h"
#include "ScreenRegistry.h"
#include "TestSupport.h"
#include "UiHelpers.h"
#include "WindowFit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <utility>

using namespace TestSupport;

namespace {

QSize g_screenSize(1280, 800);

// Faults the check reports that are not mended yet, as "screen|control" (printed, never hidden).
const QStringList KnownFaults = {
};

// Screens' parts shown only after a choice: the screen and the check box or button that shows them.
const std::pair<const char*, const char*> ShownByChoice[] = {{"TfrmStorageQuery", "CB_Plan"}};

// Lists that fill once a code is typed (the till's search lists): screen, field, what is typed.
struct TypedFirst {
    const char* screen;
    const char* field;
    const char* text;
};
const TypedFirst Typed[] = {{"TfrmSale", "edtPY", "YP"}, {"TfrmSale", "edtPY1", "Y"}, {"TfrmSale", "edtPY2", "YP"}, {"TfrmSale", "edtPY3", "YP"}};

// Columns a user of a list reads first, which must show whole without scrolling: screen, list,
// column titles.
struct FirstColumns {
    const char* screen;
    const char* list;
    std::vector<const char*> titles;
};
const FirstColumns ReadFirst[] = {
    {"TfrmDrugDict", "lstComponents", {"药品名称", "数量", "单位"}},
    {"TfrmStorageQuery", "DBG_StockPlan", {"药品通用名", "规格", "进货数量"}},
    {"TfrmSale", "wwDBGrid1", {"通用名", "规格", "库存量", "零售价"}},
    {"TfrmSale", "wwDBGrid2", {"药品通用名", "数量", "零售价", "单药总额"}},
    {"TfrmReturn", "ReturnListView", {"药品通用名", "规格", "单位", "退货数量", "退货单价", "退货金额"}},
    {"Tfrm_SaleSta", "grdSta", {"药名", "数量", "金额", "利润"}},
};

// The titles of ReadFirst's columns that a shown list of the screen does not show whole; the
// lists found go into seen.
QStringList columnsOutOfView(const QString& screen, QWidget* root, QSet<QString>& seen)
{
    QStringList out;
    for (const FirstColumns& f : ReadFirst) {
        if (screen != QLatin1String(f.screen))
            continue;
        for (QAbstractItemView* v : root->findChildren<QAbstractItemView*>(QLatin1String(f.list))) {
            if (!v->isVisible())
                continue;
            seen << screen + QLatin1Char('|') + QLatin1String(f.list);
            const QHeaderView* h = qobject_cast<QTableView*>(v) ? static_cast<QTableView*>(v)->horizontalHeader()
                                                                 : static_cast<QTreeView*>(v)->header();
            for (const char* t : f.titles) {
                int col = -1;
                for (int i = 0; i < h->count(); ++i)
                    if (!h->isSectionHidden(i) && v->model()->headerData(i, Qt::Horizontal).toString() == QString::fromUtf8(t))
                        col = i;
                if (col < 0 || h->sectionPosition(col) + h->sectionSize(col) > v->viewport()->width())
                    out << QStringLiteral("%1: column \"%2\" is not in view (%3 px shown)").arg(QLatin1String(f.list), QString::fromUtf8(t))
                               .arg(v->viewport()->width());
            }
        }
    }
    return out;
}

using ScreenTour::settle;

// A screen broken in each way the check knows, beside a clean twin.
class BrokenScreen : public QWidget {
public:
    explicit BrokenScreen(bool broken)
    {
        setObjectName(broken ? QStringLiteral("BrokenScreen") : QStringLiteral("CleanScreen"));
        auto* lay = new QGridLayout(this);
        auto* label = new QLabel(QStringLiteral("供应商名称"));
        label->setObjectName(QStringLiteral("lblSupplier"));
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("edtSupplier"));
        auto* button = new QPushButton(QStringLiteral("打印预览"));
        button->setObjectName(QStringLiteral("btnPreview"));
        auto* list = new QTableView;
        list->setObjectName(QStringLiteral("gridList"));
        auto* model = new QStandardItemModel(2, 2, list);
        model->setHorizontalHeaderLabels({QStringLiteral("批准文号"), QStringLiteral("名称")});
        list->setModel(model);
        lay->addWidget(label, 0, 0);
        lay->addWidget(edit, 0, 1);
        lay->addWidget(button, 1, 0);
        lay->addWidget(list, 2, 0, 1, 2);
        auto* tabs = new QTabWidget;
        tabs->setObjectName(QStringLiteral("PageControl1"));
        for (const char* t : {"供应商基本信息", "生产厂商基本信息", "客户基本信息"})
            tabs->addTab(new QWidget, QString::fromUtf8(t));
        lay->addWidget(tabs, 3, 0, 1, 2);
        // A line grid whose quantity takes typing, a read-only name, a date.
        auto* lines = new QTableView;
        lines->setObjectName(QStringLiteral("gridLines"));
        auto* lineModel = new QStandardItemModel(4, 8, lines);
        lineModel->setHorizontalHeaderLabels({QStringLiteral("药品通用名"), QStringLiteral("数量"), QStringLiteral("规格"), QStringLiteral("单位"),
                                              QStringLiteral("剂型"), QStringLiteral("批准文号"), QStringLiteral("生产企业"), QStringLiteral("供应商")});
        for (int r = 0; r < lineModel->rowCount(); ++r)
            for (int c = 0; c < lineModel->columnCount(); ++c) {
                auto* item = new QStandardItem(QStringLiteral("阿莫西林"));
                item->setEditable(c == 1);
                lineModel->setItem(r, c, item);
            }
        lines->setModel(lineModel);
        for (int c = 2; c < lineModel->columnCount(); ++c)
            lines->setColumnWidth(c, 110);
        lay->addWidget(lines, 4, 0, 1, 2);
        auto* nameLabel = new QLabel(QStringLiteral("通 用 名"));
        auto* name = new QLineEdit;
        name->setObjectName(QStringLiteral("edtName"));
        name->setReadOnly(true);
        name->setMinimumWidth(160);
        auto* date = new QDateEdit(QDate(2024, 3, 1));
        date->setObjectName(QStringLiteral("dtpEnd"));
        auto* row = new QHBoxLayout;
        row->addWidget(nameLabel);
        row->addWidget(name);
        row->addWidget(new QLabel(QStringLiteral("结束时间")));
        row->addWidget(date);
        row->addStretch(1);
        lay->addLayout(row, 5, 0, 1, 2);
        // A stock list: a long name, a figure, amounts.
        stock = new QTableView;
        stock->setObjectName(QStringLiteral("gridStock"));
        auto* stockModel = new QStandardItemModel(2, 4, stock);
        stockModel->setHorizontalHeaderLabels({QStringLiteral("药品名称"), QStringLiteral("规格"), QStringLiteral("库存量"), QStringLiteral("零售价")});
        auto figure = [](const QString& text) {
            auto* item = new QStandardItem(text);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return item;
        };
        for (int r = 0; r < 2; ++r) {
            stockModel->setItem(r, 0, new QStandardItem(QString::fromUtf16(LayoutCheck::DrugNameSample)));
            stockModel->setItem(r, 1, new QStandardItem(QStringLiteral("片")));
            stockModel->setItem(r, 2, figure(QStringLiteral("1000.00")));
            stockModel->setItem(r, 3, figure(QStringLiteral("12.50")));
        }
        stock->setModel(stockModel);
        stock->setColumnWidth(0, 240);
        lay->addWidget(stock, 6, 0, 1, 2);
        Ui::fitChars(name, Ui::NameChars);
        // A sales list (规格, quantity, date) with a form field of its quantity, a maker typed
        // into, a place to choose.
        sales = new QTableView;
        sales->setObjectName(QStringLiteral("gridSales"));
        auto* salesModel = new QStandardItemModel(2, 3, sales);
        salesModel->setHorizontalHeaderLabels({QStringLiteral("规格"), QStringLiteral("数量"), QStringLiteral("日期")});
        const char* const specs[] = {"0.2285g(7:1)*12片", "100ml:0.2g(以左氧氟沙星计)"};
        const char* const amounts[2][2] = {{"45.60", "6.85"}, {"45.6", "6.85"}};
        const char* const dates[2][2] = {{"2026-03-01", "2026-03-02"}, {"2026-03-01 00:00:00", "2026-03-02 00:00:00"}};
        for (int r = 0; r < 2; ++r) {
            salesModel->setItem(r, 0, new QStandardItem(QString::fromUtf8(specs[r])));
            salesModel->setItem(r, 1, broken ? new QStandardItem(QString::fromUtf8(amounts[1][r])) : figure(QString::fromUtf8(amounts[0][r])));
            salesModel->setItem(r, 2, new QStandardItem(QString::fromUtf8(dates[broken ? 1 : 0][r])));
        }
        sales->setModel(salesModel);
        lay->addWidget(sales, 7, 0, 1, 2);
        auto* entry = new QHBoxLayout;
        entry->addWidget(new QLabel(QStringLiteral("数量")));
        auto* amount = new QLineEdit(broken ? QStringLiteral("6") : QStringLiteral("6.00"));
        amount->setObjectName(QStringLiteral("edtAmount"));
        entry->addWidget(amount);
        entry->addWidget(new QLabel(QStringLiteral("生产企业")));
        maker = new QLineEdit(QString::fromUtf16(LayoutCheck::MakerSample));
        maker->setObjectName(QStringLiteral("edtMaker"));
        Ui::fitChars(maker, Ui::MakerChars);
        entry->addWidget(maker);
        entry->addWidget(new QLabel(QStringLiteral("存放货柜")));
        auto* place = new QComboBox;
        place->setObjectName(QStringLiteral("cbPlace"));
        place->addItems({QStringLiteral("前台货柜"), QStringLiteral("药库一号仓库")});
        entry->addWidget(place);
        entry->addStretch(1);
        lay->addLayout(entry, 8, 0, 1, 2);
        if (!broken)
            return;
        place->setFixedWidth(60);
        maker->setMinimumWidth(0);
        maker->setFixedWidth(90);
        // A character no font draws.
        auto* sign = new QLabel(QStringLiteral("温度") + QChar(0x0378), this);
        sign->setObjectName(QStringLiteral("lblSign"));
        lay->addWidget(sign, 9, 0);
        // The name and the typed quantity pushed past the right edge, three rows cut to one,
        // the name field too narrow for a name, the date stretched over the line.
        lines->horizontalHeader()->moveSection(0, 7);
        lines->horizontalHeader()->moveSection(0, 7);
        for (int c = 2; c < lineModel->columnCount(); ++c)
            lines->setColumnWidth(c, 160);
        lines->setFixedHeight(lines->horizontalHeader()->sizeHint().height() + 30);
        name->setFixedWidth(60);
        name->setText(QString::fromUtf16(LayoutCheck::DrugNameSample));
        row->setStretch(row->count() - 1, 0);
        row->setStretch(3, 1);
        tabs->setFixedWidth(150);
        label->setFixedWidth(20);
        button->setFixedWidth(24);
        list->horizontalHeader()->resizeSection(0, 12);
        // Placed by hand, past the right edge and over the field.
        auto* stray = new QPushButton(QStringLiteral("确定"), this);
        stray->setObjectName(QStringLiteral("btnStray"));
        stray->setGeometry(860, 10, 100, 30);
        auto* cover = new QLabel(QStringLiteral("覆盖"), this);
        cover->setObjectName(QStringLiteral("lblCover"));
        m_cover = cover;
        m_field = edit;
    }

    // Cuts the stock list's name beside empty room and its figure, and pushes its amounts past
    // the right edge, once the list no longer widens its columns itself.
    void breakStockList()
    {
        delete stock->findChild<QObject*>(QStringLiteral("qt_kelvaro_columnFit"));
        stock->setColumnWidth(0, 60);
        stock->setColumnWidth(2, 30);
        stock->setColumnWidth(1, stock->viewport()->width());
    }
    void cutNameBesideRoom() { stock->setColumnWidth(1, 40); }

    // Wraps the sales list's 规格 at a word break, leaves the right of its titles empty, and
    // shows the maker's end.
    void breakSalesList()
    {
        delete sales->findChild<QObject*>(QStringLiteral("qt_kelvaro_columnFit"));
        sales->setWordWrap(true);
        sales->setColumnWidth(0, sales->fontMetrics().horizontalAdvance(QStringLiteral("0.2285g(7:1)*1")));
        sales->setColumnWidth(1, 60);
        sales->setColumnWidth(2, 150);
        const QSignalBlocker quiet(maker);
        maker->setCursorPosition(int(maker->text().size()));
    }

    QTableView* stock = nullptr;
    QTableView* sales = nullptr;
    QLineEdit* maker = nullptr;

protected:
    // The hand-placed label follows the field it covers.
    void resizeEvent(QResizeEvent*) override
    {
        if (m_cover)
            m_cover->setGeometry(m_field->geometry().adjusted(4, 2, 0, 0));
    }

private:
    QWidget* m_field = nullptr;
    QLabel* m_cover = nullptr;
};

// A window that asks for more height than any screen has.
class TallWindow : public QWidget {
public:
    QSize sizeHint() const override { return {400, 3000}; }
};

// The row in view whose texts are the longest together.
int longestRow(const QAbstractItemView* list)
{
    const QAbstractItemModel* m = list->model();
    int best = 0;
    qsizetype longest = -1;
    for (int r = 0; r < std::min(m->rowCount(), 30); ++r) {
        qsizetype length = 0;
        for (int c = 0; c < m->columnCount(); ++c)
            length += m->index(r, c).data().toString().size();
        if (length > longest) {
            longest = length;
            best = r;
        }
    }
    return best;
}

bool anyLine(const QStringList& lines, const QString& start, const QString& part)
{
    for (const QString& l : lines)
        if (l.startsWith(start) && l.contains(part))
            return true;
    return false;
}

} // namespace

class TestLayoutCheck : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Msg::Recorder> m_rec;
    QStringList m_faults; // "screen|control|line"
    QSet<QString> m_seen;
    QSet<QString> m_readFirstSeen; // "screen|list" of ReadFirst found shown

    QString sizeText() const { return QStringLiteral("%1x%2").arg(g_screenSize.width()).arg(g_screenSize.height()); }

    void record(const QString& screen, const QStringList& lines)
    {
        for (const QString& l : lines) {
            const QString key = screen + QLatin1Char('|') + l;
            if (m_seen.contains(key))
                continue;
            m_seen << key;
            m_faults << key;
        }
    }

    void checkWindow(const QString& where, QWidget* root, QWidget* window)
    {
        settle();
        // Under a window manager (a run on a display) windows are framed and fitted again in
        // their first moments.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QTest::qWait(400);
        for (const TypedFirst& t : Typed)
            if (where.section(QLatin1Char(' '), 0, 0) == QLatin1String(t.screen))
                if (auto* field = root->findChild<QLineEdit*>(QLatin1String(t.field)); field && field->isVisible() && field->text().isEmpty()) {
                    QTest::keyClicks(field, QLatin1String(t.text));
                    settle();
                }
        look(where, root, window, QString());
        // The row with the longest texts taken from each list, by a click and by Enter, twice (a
        // form filled again with the same row shows it as the first time): the fields and boxes
        // it fills are checked as filled.
        QList<QPointer<QueryList>> lists;
        for (QueryList* l : root->findChildren<QueryList*>())
            if (l->isVisible() && l->model() && l->model()->rowCount() > 0)
                lists << l;
        if (lists.isEmpty())
            return;
        for (int twice = 0; twice < 2; ++twice)
            for (const QPointer<QueryList>& l : std::as_const(lists)) {
                if (!l || !l->isVisible() || l->model()->rowCount() == 0)
                    continue;
                const QRect cell = l->visualRect(l->model()->index(longestRow(l), l->horizontalHeader()->logicalIndexAt(1)));
                if (!cell.isValid())
                    continue;
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, cell.center());
                settle();
                if (l && l->isVisible()) {
                    l->setFocus(Qt::OtherFocusReason);
                    QTest::keyClick(l, Qt::Key_Return);
                    settle();
                }
            }
        look(where, root, window, QStringLiteral("_taken"));
    }

    void look(const QString& where, QWidget* root, QWidget* window, const QString& shot)
    {
        // A text that changed a moment ago (figures read beside the window) is laid out before
        // anything is shown: measured as the user sees it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Under a window manager the whole screen, with the frames it draws.
        if (const QByteArray shots = qgetenv("LAYOUT_SHOTS"); !shots.isEmpty())
            (QGuiApplication::platformName() == QLatin1String("xcb") ? window->screen()->grabWindow(0) : window->grab()).save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + sizeText() + QLatin1Char('_')
                                + QString(where).replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('-')) + shot
                                + QStringLiteral(".png"));
        record(where, LayoutCheck::faults(root));
        record(where, LayoutCheck::glyphFaults(root));
        record(where, columnsOutOfView(where.section(QLatin1Char(' '), 0, 0), root, m_readFirstSeen));
        // Every window shown, not only the one visited.
        QList<QWidget*> windows{window};
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                windows << w;
        for (QWidget* w : windows)
            if (const QString f = LayoutCheck::windowFault(w); !f.isEmpty())
                record(where, {f});
    }

    // The parts of a screen that a check box or button shows: ticked, checked, unticked.
    void checkShownByChoice(const QString& name, QWidget* screen, QWidget* window)
    {
        for (const auto& [form, control] : ShownByChoice) {
            if (name != QLatin1String(form))
                continue;
            auto* b = screen->findChild<QAbstractButton*>(QLatin1String(control));
            QVERIFY2(b, control);
            // Bring its page forward.
            for (QWidget* p = b->parentWidget(); p && p != screen; p = p->parentWidget())
                if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
                    if (tabs->indexOf(p) >= 0)
                        tabs->setCurrentWidget(p);
            settle();
            b->click();
            settle();
            checkWindow(name + QStringLiteral(" (") + b->text() + QLatin1Char(')'), screen, window);
            b->click();
            settle();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ScreenTour::setUp());
        m_rec = std::make_unique<Msg::Recorder>();
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), g_screenSize);
    }

    void cleanupTestCase()
    {
        frmMain()->CloseEmbeddedForms();
        m_rec.reset();
    }

    // The checker finds each kind of fault on a screen broken on purpose, and none on its
    // clean twin.
    void checkerFindsEachFault()
    {
        // At the size they are drawn for, also where the shell fits a window of that height
        // above the main window's status bar.
        BrokenScreen clean(false);
        clean.show();
        settle();
        clean.resize(900, 800);
        settle();
        const QStringList cleanFaults = LayoutCheck::faults(&clean);
        QVERIFY2(cleanFaults.isEmpty(), qPrintable(cleanFaults.join(QLatin1Char('\n'))));

        BrokenScreen broken(true);
        broken.show();
        settle();
        broken.resize(900, 800);
        settle();
        const QStringList lines = LayoutCheck::faults(&broken);
        for (const QString& l : lines)
            qInfo("%s", qPrintable(l));
        QVERIFY(anyLine(lines, QStringLiteral("btnStray: lies outside BrokenScreen"), QString()));
        QVERIFY(anyLine(lines, QStringLiteral("edtSupplier: overlaps lblCover"), QString()) || anyLine(lines, QStringLiteral("lblCover: overlaps edtSupplier"), QString()));
        QVERIFY(anyLine(lines, QStringLiteral("lblSupplier: text needs"), QString()));
        QVERIFY(anyLine(lines, QStringLiteral("btnPreview: text needs"), QString()));
        QVERIFY(anyLine(lines, QStringLiteral("gridList: column \"批准文号\" is"), QStringLiteral("its title needs")));
        QVERIFY(anyLine(lines, QStringLiteral("QTabBar in PageControl1: tab"), QStringLiteral("is not fully shown")));
        QVERIFY(anyLine(lines, QStringLiteral("gridLines: shows"), QStringLiteral("fewer than 3")));
        QVERIFY(anyLine(lines, QStringLiteral("gridLines: column \"数量\" that takes typing starts at"), QString()));
        QVERIFY(anyLine(lines, QStringLiteral("gridLines: column \"药品通用名\" with the name starts at"), QString()));
        QVERIFY(anyLine(lines, QStringLiteral("edtName: read-only field shows"), QString::fromUtf16(LayoutCheck::LongDrugNameSample).left(16)));
        QVERIFY(anyLine(lines, QStringLiteral("dtpEnd: "), QStringLiteral("px wide for content of")));
        QVERIFY(!anyLine(lines, QStringLiteral("gridStock: "), QString()));
        // Figures unlike their kind: decimals in one column and beside the form, alignment,
        // a time every row has at midnight; a choice box narrower than its longest item; a
        // maker typed into, too narrow.
        QVERIFY(anyLine(lines, QStringLiteral("gridSales: column \"数量\" shows its numbers with unlike decimals"), QString()));
        QVERIFY(anyLine(lines, QStringLiteral("gridSales: column \"数量\" of numbers is not right-aligned"), QString()));
        QVERIFY(anyLine(lines, QStringLiteral("gridSales: column \"日期\" shows the time 00:00:00"), QString()));
        QVERIFY(anyLine(lines, QStringLiteral("edtAmount: \"数量\" shows 0 decimals, its column in gridSales"), QString()));
        QVERIFY(anyLine(lines, QStringLiteral("cbPlace: choice box shows"), QStringLiteral("药库一号仓库")));
        QVERIFY(anyLine(lines, QStringLiteral("edtMaker: filled field shows"), QString::fromUtf16(LayoutCheck::MakerSample).left(16)));
        // A read-only field that shows the end of its text.
        auto* name = broken.findChild<QLineEdit*>(QStringLiteral("edtName"));
        {
            // As a field showed it before fields were brought back to their start.
            const QSignalBlocker quiet(name);
            name->setCursorPosition(int(name->text().size()));
        }
        name->clearFocus();
        QVERIFY(anyLine(LayoutCheck::faults(&broken), QStringLiteral("edtName: field shows the end of"), QString()));
        // A list that cuts a figure, and its amounts past its right edge; a name cut while the
        // list has room to spare.
        broken.breakStockList();
        settle();
        const QStringList listLines = LayoutCheck::faults(&broken);
        for (const QString& l : listLines)
            qInfo("%s", qPrintable(l));
        QVERIFY(anyLine(listLines, QStringLiteral("gridStock: column \"库存量\" cuts the figure \"1000.00\""), QString()));
        QVERIFY(anyLine(listLines, QStringLiteral("gridStock: column \"零售价\" of amounts ends at"), QString()));
        broken.cutNameBesideRoom();
        settle();
        QVERIFY(anyLine(LayoutCheck::faults(&broken), QStringLiteral("gridStock: column \"药品名称\" cuts"), QStringLiteral("stay empty")));
        // A 规格 wrapped at a word break in a list with word wrap on; titles left empty at
        // the right; a filled field showing its end.
        broken.breakSalesList();
        settle();
        const QStringList salesLines = LayoutCheck::faults(&broken);
        QVERIFY(anyLine(salesLines, QStringLiteral("gridSales: column \"规格\" breaks \"0.2285g(7:1)*12片\" at a word"), QStringLiteral("word wrap on")));
        QVERIFY(anyLine(salesLines, QStringLiteral("gridSales: its columns leave"), QStringLiteral("empty at the right")));
        QVERIFY(anyLine(salesLines, QStringLiteral("edtMaker: field shows the end of"), QString()));
        const QStringList glyphs = LayoutCheck::glyphFaults(&broken);
        QVERIFY2(glyphs.size() == 1 && glyphs.first().startsWith(QStringLiteral("lblSign: ")), qPrintable(glyphs.join(QLatin1Char('\n'))));
        QCOMPARE(LayoutCheck::glyphFaults(&clean), QStringList());
    }

    // A dialog sized too small and placed off the screen shows whole once the shell sees it.
    void windowsFitTheScreen()
    {
        QDialog d(frmMain());
        auto* lay = new QGridLayout(&d);
        for (int i = 0; i < 6; ++i) {
            lay->addWidget(new QLabel(QStringLiteral("药品通用名称%1").arg(i)), i, 0);
            lay->addWidget(new QLineEdit, i, 1);
        }
        auto* wide = new QLabel(QString(60, QChar(0x836F)));
        lay->addWidget(wide, 6, 0, 1, 2);
        d.resize(120, 60);
        d.move(g_screenSize.width() - 50, g_screenSize.height() - 20);
        // Shown as the shell shows a modal dialog: at least its size hint where the screen has
        // room, on the screen, nothing cut.
        m_rec->modalHandler = [](QDialog* dlg) {
            dlg->show();
            return int(QDialog::Rejected);
        };
        Msg::execModal(&d);
        m_rec->modalHandler = nullptr;
        settle();
        QVERIFY(d.isVisible());
        const QRect avail = d.screen()->availableGeometry();
        QVERIFY2(avail.contains(d.frameGeometry()), qPrintable(LayoutCheck::windowFault(&d)));
        QVERIFY(d.width() >= std::min(d.sizeHint().width(), avail.width() - 10));
        QVERIFY(d.height() >= d.sizeHint().height());
        QCOMPARE(LayoutCheck::faults(&d), QStringList());
        d.hide();

        // A maximised window covers the available area.
        QWidget top;
        top.setWindowState(Qt::WindowMaximized);
        top.resize(200, 100);
        top.show();
        settle();
        QTRY_COMPARE(top.frameGeometry(), avail);

        // A window that asks for more than the screen's height is fitted leaving room for the
        // frame a window manager draws; one as tall as the screen is reported.
        TallWindow high;
        high.show();
        settle();
        QVERIFY2(LayoutCheck::windowFault(&high).isEmpty(), qPrintable(LayoutCheck::windowFault(&high)));
        QVERIFY(avail.contains(high.geometry() + ExpectedWindowFrame(&high)));
        QVERIFY(high.height() > avail.height() / 2);
        high.setGeometry(avail);
        settle();
        QVERIFY(LayoutCheck::windowFault(&high).contains(QStringLiteral("with its frame does not fit")));

        // A window whose minimum leaves no room for a window manager's frame on this screen.
        QWidget tall;
        tall.setMinimumHeight(avail.height() - 10);
        tall.show();
        settle();
        QVERIFY(LayoutCheck::windowFault(&tall).contains(QStringLiteral("its minimum")));
    }

    void everyScreen_data() { ScreenTour::addScreenRows(); }

    void everyScreen()
    {
        QFETCH(QString, screen);
        const qsizetype before = m_faults.size();
        const QString failed = ScreenTour::visitScreen(screen, *m_rec, [&](const QString& where, QWidget* root, QWidget* window) {
            checkWindow(where, root, window);
        });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // Its parts shown by a choice: once more, on the page that offers the choice.
        if (std::any_of(std::begin(ShownByChoice), std::end(ShownByChoice), [&](const auto& c) { return screen == QLatin1String(c.first); })) {
            bool checked = false;
            const QString again = ScreenTour::visitScreen(screen, *m_rec, [&](const QString&, QWidget* root, QWidget* window) {
                if (!std::exchange(checked, true))
                    checkShownByChoice(screen, root, window);
            });
            QVERIFY2(again.isEmpty(), qPrintable(again));
        }
        settle();
        for (qsizetype i = before; i < m_faults.size(); ++i)
            qInfo("%s", qPrintable(sizeText() + QLatin1Char(' ') + m_faults[i].section(QLatin1Char('|'), 0, 0) + QStringLiteral(": ")
                                   + m_faults[i].section(QLatin1Char('|'), 1)));
    }

    // 系统 → 系统设置 and 系统维护 → 系统设置 open the same settings; 退出 names the same key on
    // the menu and the tool bar.
    void settingsFromBothMenus()
    {
        for (const char* item : {"N33", "N_S"}) {
            QString opened;
            m_rec->modalHandler = [&](QDialog* d) {
                opened = QString::fromLatin1(d->metaObject()->className());
                return int(QDialog::Rejected);
            };
            QAction* a = frmMain()->item(QString::fromLatin1(item));
            QVERIFY2(a && a->isEnabled(), item);
            a->trigger();
            m_rec->modalHandler = nullptr;
            QCOMPARE(opened, QStringLiteral("TFrm_SysSet"));
        }
        auto* quit = frmMain()->findChild<QAbstractButton*>(QStringLiteral("LMDSpeedButton10"));
        QVERIFY(quit);
        QVERIFY(quit->text().contains(frmMain()->item(QStringLiteral("N104"))->shortcut().toString()));
    }

    // The main window itself, logged in, with no screen open.
    void shellWindow()
    {
        frmMain()->CloseEmbeddedForms();
        checkWindow(QStringLiteral("frmMain"), frmMain(), frmMain());
    }

    // The shell's own dialogs: login, password change, inspector password.
    void shellDialogs()
    {
        const std::pair<const char*, QDialog*> dialogs[] = {
            {"TfrmLogin", frmLogin()}, {"Tfrm_MdPwd", frm_MdPwd()}, {"Tfrm_YJJ", frm_YJJ()}};
        for (const auto& [name, d] : dialogs) {
            d->show();
            checkWindow(QString::fromLatin1(name), d, d);
            d->hide();
        }
    }

    // Every fault above fails here, unless listed as known (then printed, and a listed pair that
    // no longer fails must leave the list).
    void noUnknownFaults()
    {
        QStringList unknown;
        QSet<QString> knownSeen;
        for (const QString& f : std::as_const(m_faults)) {
            const QString screen = f.section(QLatin1Char('|'), 0, 0).section(QLatin1Char(' '), 0, 0);
            const QString control = f.section(QLatin1Char('|'), 1).section(QLatin1Char(':'), 0, 0);
            const QString pair = screen + QLatin1Char('|') + control;
            if (KnownFaults.contains(pair)) {
                knownSeen << pair;
                qInfo("known: %s %s", qPrintable(sizeText()), qPrintable(f));
                continue;
            }
            unknown << sizeText() + QLatin1Char(' ') + f.section(QLatin1Char('|'), 0, 0) + QStringLiteral(": ") + f.section(QLatin1Char('|'), 1);
        }
        for (const FirstColumns& f : ReadFirst)
            if (!m_readFirstSeen.contains(QLatin1String(f.screen) + QLatin1Char('|') + QLatin1String(f.list)))
                unknown << QStringLiteral("%1|%2: list to check for its first columns was never shown").arg(QLatin1String(f.screen), QLatin1String(f.list));
        for (const QString& pair : KnownFaults)
            if (!knownSeen.contains(pair))
                unknown << pair + QStringLiteral(": listed as known but no longer reported, take it off the list");
        QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("\n") + unknown.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char** argv)
{
    // The screen size comes as an argument ("1024x768"); Qt Test sees the other arguments.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const QStringList wh = a.split(QLatin1Char('x'));
        if (i > 0 && wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
            g_screenSize = QSize(wh[0].toInt(), wh[1].toInt());
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    // The offscreen platform shows one screen of that size.
    QTemporaryDir dir;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString path = dir.filePath(QStringLiteral("screen.json"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("{\"screens\":[{\"name\":\"s0\",\"x\":0,\"y\":0,\"width\":%1,\"height\":%2,\"logicalDpi\":96}]}")
                        .arg(g_screenSize.width())
                        .arg(g_screenSize.height())
                        .toUtf8());
        f.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    }
    QApplication app(n, args.data());
    TestLayoutCheck t;
    return QTest::qExec(&t, n, args.data());
}

#include "test_layout_check.moc"
