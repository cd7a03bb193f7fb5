#include "Common.h"

#include "Config.h"
#include "DataModule.h"
#include "DrugSearch.h"
#include "KeptStatements.h"
#include "Settings.h"
#include "Notice.h"

#include <QComboBox>
#include <QSqlError>
#include <QSqlQuery>

const std::array<TRightInfo, 16> RightsTable = {{
    {"A1", "药品零售", "Sale"},
    {"A2", "销售统计", "SaleSum"},
    {"A3", "药品入库", "StockIn"},
    {"A4", "药品出库", "StockOut"},
    {"A5", "药品调价", "ChangePrice"},
    {"A6", "明细查询", "InOutQry"},
    {"A7", "库存查询", "StorageQry"},
    {"A8", "过期查询", "VTimeQry"},
    {"A9", "入库查询", "StockInQry"},
    {"A10", "出库查询", "StockOutQry"},
    {"A11", "药品字典", "Didect"},
    {"A12", "系统维护", "Sys"},
    {"A13", "退药处理", "DrugReturn"},
    {"A14", "库存养护", "CbtYangHu"},
    {"A15", "库存调整", "CbtChange"},
    {"A16", "温湿度纪录", "CbtTemp"},
}};

QString ReadDrugIni(const QString& section, const QString& key)
{
    return DrugIni().read(section, key);
}

QString ReadVersionInfo(const QString& name)
{
    return SettingRow::value(name);
}

int FindComboItem(const QComboBox* combo, const QString& text)
{
    if (!combo || text.isEmpty())
        return -1;
    for (int i = 0; i < combo->count(); ++i) {
        QString item = combo->itemText(i);
        qsizetype end = item.size();
        while (end > 0 && item.at(end - 1).isSpace())
            --end;
        if (QStringView(item).left(end) == text)
            return i;
    }
    return -1;
}

QString FewCodeMatchesSql(const Dialect& d, bool barcodes)
{
    // The parts are read one after the other and the count stops at the cap: a common letter
    // steps through the cap's entries of its first code only.
    static const char* const codes[] = {"PY_Code", "PY_Code_Sec", "D_Code", "Item_Code"};
    QStringList parts;
    for (int n = 0; n < (barcodes ? 4 : 3); ++n)
        parts << QStringLiteral("select 1 from DrugInfo where ") + d.ciLike(QLatin1String(codes[n]), QStringLiteral(":k%1").arg(n + 1))
                     + QStringLiteral(" and IsHerbal=0 and IsChecked=1");
    return QStringLiteral("select count(*) from (") + parts.join(QStringLiteral(" union all ")) + d.limit(FewCodeMatchesCap)
           + QStringLiteral(") c");
}

Sql::Binds FewCodeMatchesBinds(const QString& key, bool barcodes)
{
    const QString pattern = key + QLatin1Char('%');
    Sql::Binds out{{QStringLiteral(":k1"), pattern}, {QStringLiteral(":k2"), pattern}, {QStringLiteral(":k3"), pattern}};
    if (barcodes)
        out.push_back({QStringLiteral(":k4"), pattern});
    return out;
}

bool AsksFewCodeMatches(const Dialect& d, const QString& key)
{
    return key.size() == 1 && !d.isPostgres();
}

namespace {

// The count runs on every one-character keystroke, and parsing its four-part statement cost
// about as much as running it: each connection keeps it prepared, apart from the caller's
// query, which keeps its own prepared statement for the search that follows.
bool countFewCodeMatches(const QSqlDriver* driver, const QString& sql, const QString& key, bool barcodes)
{
    for (const bool fresh : {false, true}) { // fresh: the connection was opened again since
        const std::shared_ptr<KeptStatement> count = LiteStatements::instance().take(driver, sql, fresh);
        if (!count)
            return false;
        for (const auto& [name, value] : FewCodeMatchesBinds(key, barcodes))
            Bind(count->query, name, value);
        const bool ran = count->query.exec() && count->query.next();
        const bool few = ran && count->query.value(0).toInt() < FewCodeMatchesCap;
        LiteStatements::instance().giveBack(count);
        if (ran)
            return few;
    }
    return false;
}

} // namespace

bool FewCodeMatches(const QSqlDatabase& db, const QString& key, bool barcodes)
{
    const Dialect d = Dialect::of(db);
    return AsksFewCodeMatches(d, key) && countFewCodeMatches(db.driver(), FewCodeMatchesSql(d, barcodes), key, barcodes);
}

bool FewCodeMatches(const QSqlQuery& q, const QString& key, bool barcodes)
{
    const Dialect d = Dialect::of(q);
    return AsksFewCodeMatches(d, key) && countFewCodeMatches(q.driver(), FewCodeMatchesSql(d, barcodes), key, barcodes);
}

DrugSearchStatement DrugSearch(const Dialect& d, const QString& key, bool fewMatches)
{
    DrugSearchStatement s;
    // An empty key matches every code that is there ("%" matches any text): spelled as the
    // condition of the code-order index, so only this statement walks that index.
    s.order = QStringLiteral("Py_Code");
    s.sql = QStringLiteral(" select *  from DrugInfo where DrugInfo.IsHerbal=0 and isChecked=1 and (");
    if (key.isEmpty()) {
        s.sql += QStringLiteral("DrugInfo.PY_Code is not null)");
        return s;
    }
    if (key.size() == 1 && !fewMatches) {
        // One letter matches about a tenth of the dictionary: walking the code-order index that
        // holds every code gives the first screenful after a part of the walk, where the code
        // indexes would find every match to be sorted first. PostgreSQL's cursor takes the
        // walk by itself.
        s.sql = QStringLiteral(" select *  from DrugInfo") + (d.isPostgres() ? QString() : QStringLiteral(" indexed by ix_DrugInfo_Checked_Codes"))
                + QStringLiteral(" where DrugInfo.IsHerbal=0 and isChecked=1 and DrugInfo.Drug_ID is not null and (");
    }
    const QString pattern = key + QLatin1Char('%');
    s.sql += d.ciLike(QStringLiteral("DrugInfo.py_code"), QStringLiteral(":k1"));
    s.binds.push_back({QStringLiteral(":k1"), pattern});
    s.sql += QStringLiteral(" or ") + d.ciLike(QStringLiteral("DrugInfo.py_code_sec"), QStringLiteral(":k2"));
    s.sql += QStringLiteral(" or ") + d.ciLike(QStringLiteral("DrugInfo.D_Code"), QStringLiteral(":k3"));
    s.binds.push_back({QStringLiteral(":k2"), pattern});
    s.binds.push_back({QStringLiteral(":k3"), pattern});
    // Only a plain decimal number compares with the drug number; "x12" never does.
    if (key.at(0) != u'x' && key.at(0) != u'X') {
        bool ok = false;
        const qlonglong number = key.trimmed().toLongLong(&ok);
        if (ok && number >= INT_MIN && number <= INT_MAX) {
            s.sql += QStringLiteral(" or DrugInfo.Drug_ID = :id");
            s.binds.push_back({QStringLiteral(":id"), number});
        }
    }
    s.sql += QStringLiteral(" or ") + d.ciLike(QStringLiteral("DrugInfo.item_code"), QStringLiteral(":k4"));
    s.binds.push_back({QStringLiteral(":k4"), pattern});
    s.sql += QLatin1Char(')');
    return s;
}

bool OpenDrugSearch(QSqlQuery& query, const QString& key)
{
    const Dialect d = Dialect::of(query);
    const DrugSearchStatement s = DrugSearch(d, key, FewCodeMatches(query, key));
    const QString sql = s.sql + QStringLiteral(" order By ") + s.order;
    query.finish();
    // The next keystroke usually gives the same text with another key: the statement prepared
    // for the last one serves again (on PostgreSQL one round trip where preparing anew takes
    // three). PostgreSQL plans a statement it runs again for each key while that costs less
    // than one plan for any key, which cannot use the code indexes. For a single letter (a
    // tenth of the dictionary) it soon takes that plan and reads every drug, so there the
    // statement is prepared anew for each key.
    const bool reuse = (!d.isPostgres() || key.size() > 1) && query.lastQuery() == sql && !query.lastError().isValid();
    if (!reuse && !query.prepare(sql)) {
        Notice::failed(query);
        return false;
    }
    for (const auto& [name, value] : s.binds)
        Bind(query, name, value);
    if (!query.exec()) {
        Notice::failed(query);
        query.finish();
        return false;
    }
    return true;
}

bool IsEditKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Windows' 0x30..0x6F covers digits, letters and the keypad (digits and operator keys).
    switch (qtKey) {
    case Qt::Key_Backspace:
    case Qt::Key_Space:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return true;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return true;
    if (modifiers & Qt::KeypadModifier) {
        switch (qtKey) {
        case Qt::Key_Asterisk:
        case Qt::Key_Plus:
        case Qt::Key_Minus:
        case Qt::Key_Period:
        case Qt::Key_Comma:
        case Qt::Key_Slash:
            return true;
        default:
            break;
        }
    }
    return false;
}
