/*
 * Builds the period clean-up page, with one tab per PeriodCleanup sub-page descriptor, each a
 * CleanupSheet holding two date pickers, three buttons and a read-only list. Query lists the
 * pickers' period through PeriodCleanup::ListPeriod into a ListQueryModel and remembers that
 * period. The period delete acts only on the remembered period, so changing a picker clears it and
 * disables the button until the next query. Both deletes close the model's read cursor first, call
 * PeriodCleanup, report the outcome and query again to refresh the list. Receipts get extra
 * messages for lines kept back because they still hold stock or are used by unsettled sales.
 */
#include "CleanupPage.h"

#include "ListQueryModel.h"
#include "PageHost.h"
#include "Msg.h"
#include "PageParts.h"
#include "Wait.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace Corvessa {
namespace {

// UTF-8 texts, converted with QString::fromUtf8 where they are shown.
const char* const ListFailedText = "数据库连接出错,请检查!";
const char* const DeleteFailedText = "数据库删除出错,请检查!";
const char* const ReceiptDeletedText = "入库信息删除成功!";
const char* const CannotDeleteText = "无法删除数据";

// The controls' names on each sub-page, so that a reader finds them by the names they are
// known by: the sheet, "查询", "删除", "删除单条".
struct Names {
    PeriodCleanup::Kind kind;
    const char* sheet;
    const char* query;
    const char* del;
    const char* delOne;
};

// Linear lookup; a kind missing from the table falls back to the first entry, the Sales names.
const Names& namesOf(PeriodCleanup::Kind kind)
{
    using K = PeriodCleanup::Kind;
    static const Names names[] = {
        {K::Sales, "TabSheetSaleDetail", "BitBtn3", "bbtnSaleDel", "BitBtn8"},
        {K::Receipts, "TabSheetStockInfo", "BitBtn4", "bbtnStockInDel", "BitBtn9"},
        {K::PartSales, "TabSheetPartSaleDetail", "BitBtn5", "bbtnPartSaleDel", "BitBtn10"},
        {K::Care, "TabSheetStorageCheck", "BitBtn6", "bbtnCheckDel", "BitBtn11"},
        {K::StockOut, "TabSheetStockOutInfo", "BitBtn7", "bbtnStockOutDel", "BitBtn12"},
    };
    for (const Names& n : names) {
        if (n.kind == kind)
            return n;
    }
    return names[0];
}

// The display format matches dayText, so the delete question shows dates as the pickers do.
QDateEdit* picker(const QString& name)
{
    auto* d = new QDateEdit;
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

QString dayText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Keeps a reference to the descriptor, so the descriptor must outlive the sheet.
CleanupSheet::CleanupSheet(PageHost& main, const PeriodCleanup::SubPage& page)
    : m_main(main)
    , m_page(page)
{
    const Names& names = namesOf(page.kind);
    setObjectName(QLatin1String(names.sheet));
    auto* v = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("整理："));
    auto* h = new QHBoxLayout(group);
    dtpStart = picker(QStringLiteral("dtpStart"));
    dtpEnd = picker(QStringLiteral("dtpEnd"));
    btnQuery = button(QLatin1String(names.query), QStringLiteral("查询"));
    btnDelete = button(QLatin1String(names.del), QStringLiteral("删除"));
    btnDeleteOne = button(QLatin1String(names.delOne), QStringLiteral("删除单条"));
    h->addWidget(new QLabel(QStringLiteral("开始时间：")));
    h->addWidget(dtpStart);
    h->addWidget(new QLabel(QStringLiteral("结束时间：")));
    h->addWidget(dtpEnd);
    h->addStretch();
    h->addWidget(btnQuery);
    h->addWidget(btnDelete);
    h->addWidget(btnDeleteOne);
    v->addWidget(group);

    model = new ListQueryModel(this);
    model->setColumns(page.columns);
    list = new QTableView;
    list->setObjectName(QStringLiteral("list"));
    list->setModel(model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->setDefaultSectionSize(20);
    list->verticalHeader()->setVisible(false);
    for (int c = 0; c < int(page.columns.size()); ++c)
        list->setColumnWidth(c, page.columns[c].width);
    v->addWidget(list, 1);

    // Set before the signals are connected, so the start-up dates do not pass through
    // datesChanged.
    setDays(QDate::currentDate());
    connect(dtpStart, &QDateEdit::dateChanged, this, &CleanupSheet::datesChanged);
    connect(dtpEnd, &QDateEdit::dateChanged, this, &CleanupSheet::datesChanged);
    connect(btnQuery, &QPushButton::clicked, this, &CleanupSheet::queryClick);
    connect(btnDelete, &QPushButton::clicked, this, &CleanupSheet::deleteClick);
    connect(btnDeleteOne, &QPushButton::clicked, this, &CleanupSheet::deleteOneClick);
    // A selection change and a model reset both re-evaluate the delete-one button.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CleanupSheet::updateButtons);
    connect(model, &QAbstractItemModel::modelReset, this, &CleanupSheet::updateButtons);
    updateButtons();
}

void CleanupSheet::setDays(const QDate& day)
{
    dtpStart->setDate(day);
    dtpEnd->setDate(day);
}

void CleanupSheet::datesChanged()
{
    // The list stays shown and delete-one stays usable; only the period delete waits for a new
    // listing.
    m_listed.reset();
    updateButtons();
}

void CleanupSheet::updateButtons()
{
    btnDelete->setEnabled(m_listed.has_value());
    const int row = pickedRow();
    // Delete-one needs a successful listing, one picked row and a valid key in that row.
    btnDeleteOne->setEnabled(m_hasList && row >= 0 && model->rawValue(row, m_page.keyField).isValid());
}

int CleanupSheet::pickedRow() const
{
    // Only a row the user picked: the list's cursor alone (focus on the list) picks nothing.
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    // Anything other than exactly one fully selected row gives -1.
    return rows.size() == 1 ? rows.front().row() : -1;
}

QSqlDatabase CleanupSheet::database()
{
    QString error;
    const QSqlDatabase db = m_main.adoConnect(&error);
    // An invalid connection is returned as is; every caller checks isValid.
    if (!db.isValid())
        qWarning("no database for the clean-up: %s", qPrintable(error));
    return db;
}

bool CleanupSheet::Query()
{
    const QDate first = dtpStart->date();
    const QDate last = dtpEnd->date();
    // Cleared before reading, so a failed query leaves both delete buttons disabled.
    m_listed.reset();
    m_hasList = false;
    const QSqlDatabase db = database();
    bool ok = db.isValid();
    if (ok) {
        const PeriodCleanup::Statement st = PeriodCleanup::ListPeriod(db, m_page, first, last);
        ok = model->setStatement(db, st.sql + QStringLiteral(" ORDER BY ") + st.order, st.binds);
        if (!ok)
            qWarning("clean-up list failed: %s", qPrintable(model->lastError()));
    }
    if (!ok) {
        model->clear();
        updateButtons();
        Msg::error(QString::fromUtf8(ListFailedText));
        return false;
    }
    // The period recorded is the pickers' dates read before the query.
    m_listed = std::make_pair(first, last);
    m_hasList = true;
    // No row stays picked from the previous listing.
    list->clearSelection();
    updateButtons();
    return true;
}

void CleanupSheet::deleteClick()
{
    if (!m_listed)
        return;
    // Deletes the listed period, not the pickers' current dates.
    const auto [first, last] = *m_listed;
    const QSqlDatabase db = database();
    Sql::Error err;
    // An invalid database or a failed count both give no count and the list-failed message.
    const std::optional<qint64> count = db.isValid() ? PeriodCleanup::CountPeriod(db, m_page, first, last, &err) : std::nullopt;
    if (!count) {
        Msg::error(QString::fromUtf8(ListFailedText));
        return;
    }
    QString question = QStringLiteral("确定删除%1中%2至%3的%4条记录吗？删除后无法恢复。")
                           .arg(m_page.tab, dayText(first), dayText(last))
                           .arg(*count);
    if (m_page.kind == PeriodCleanup::Kind::Receipts)
        question += QStringLiteral("\n仍有库存或被未结算的销售使用的入库记录将保留。");
    if (!Msg::askYesNo(question))
        return;
    // The list's read cursor is closed first: the rows it would read next are being deleted.
    model->release();
    PeriodCleanup::DeleteResult r;
    {
        PageHost::Busy busy(m_main);
        const PeriodCleanup::SubPage page = m_page;
        // The lambda captures copies of the connection, descriptor and dates, so the work uses
        // none of the sheet's members. The busy state ends before any message is shown.
        r = Wait::run(db, [db, page, first, last] { return PeriodCleanup::DeletePeriod(db, page, first, last); },
                      {QStringLiteral("正在删除数据…"), false});
    }
    if (!r.ok) {
        qWarning("clean-up delete failed: %s", qPrintable(r.error.text));
        Msg::error(QString::fromUtf8(DeleteFailedText));
        return;
    }
    // Kept lines are reported only when there are any.
    if (r.kept > 0) {
        Msg::info(QStringLiteral("已删除%1条入库记录；%2条入库记录仍有库存或被未结算的销售使用，未删除。").arg(r.deleted).arg(r.kept));
    }
    // The pickers still equal the listed period here, since any change would have cleared it.
    Query();
}

QString CleanupSheet::rowText(int row) const
{
    // Part sales name the part, other kinds the drug; an empty name leaves only the time.
    QString text = FormatListValue(model->rawValue(row, m_page.dateColumn), QString::fromUtf8(ColFmt::DateTime));
    const QString name = model->rawValue(row, m_page.kind == PeriodCleanup::Kind::PartSales ? QStringLiteral("PartName")
                                                                                             : QStringLiteral("DrugName"))
                             .toString();
    if (!name.isEmpty())
        text += QLatin1Char(' ') + name;
    return text;
}

void CleanupSheet::deleteOneClick()
{
    const int row = pickedRow();
    const QVariant key = row >= 0 ? model->rawValue(row, m_page.keyField) : QVariant();
    if (!m_hasList || !key.isValid())
        return;
    if (!Msg::askYesNo(QStringLiteral("确定删除所选的1条记录（%1）吗？删除后无法恢复。").arg(rowText(row))))
        return;
    const QSqlDatabase db = database();
    if (!db.isValid()) {
        Msg::error(QString::fromUtf8(DeleteFailedText));
        return;
    }
    // Same reason as in deleteClick: the list's cursor is closed before its rows go.
    model->release();
    const PeriodCleanup::DeleteResult r = PeriodCleanup::DeleteOne(db, m_page, key);
    const bool receipt = m_page.kind == PeriodCleanup::Kind::Receipts;
    if (!r.ok)
        qWarning("clean-up delete failed: %s", qPrintable(r.error.text));
    if (receipt) {
        // A line that still holds stock, or whose delete failed, stays.
        if (!r.ok || r.kept > 0) {
            Msg::info(QString::fromUtf8(CannotDeleteText), PageHost::ApplicationTitle());
            return;
        }
        // A success that deleted nothing and kept nothing refreshes without a message.
        if (r.deleted > 0)
            Msg::info(QString::fromUtf8(ReceiptDeletedText));
    } else if (!r.ok) {
        Msg::error(QString::fromUtf8(DeleteFailedText));
        return;
    }
    Query();
}

CleanupPage::CleanupPage(PageHost& main)
{
    setObjectName(QStringLiteral("TabSheetBusiness"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    PageControl2 = new QTabWidget;
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    // Sheets are pushed in tab order, so `sheets` and the tab indexes match.
    for (const PeriodCleanup::SubPage& page : PeriodCleanup::SubPages()) {
        auto* s = new CleanupSheet(main, page);
        sheets.push_back(s);
        PageControl2->addTab(s, page.tab);
    }
    v->addWidget(PageControl2);
}

CleanupSheet* CleanupPage::sheet(PeriodCleanup::Kind kind) const
{
    for (CleanupSheet* s : sheets) {
        if (s->subPage().kind == kind)
            return s;
    }
    // nullptr when no sheet has this kind.
    return nullptr;
}

void CleanupPage::setDays(const QDate& day)
{
    for (CleanupSheet* s : sheets)
        s->setDays(day);
}

} // namespace Corvessa
