/*
 * Runs the herbal-compound page. Typing a code searches the herbal drugs. Enter in the list takes
 * a compound and spreads one dose over its batches. Enter in the amount spreads the typed doses
 * and shows the price per dose. Enter in the price inserts the line. The taken compound, the doses
 * last spread and that allocation are shared between these steps, so AddHerbalLine can reuse the
 * allocation or redo it when the amount field no longer matches it.
 */
#include "sales/SaleHerbalPage.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/QueryList.h"

#include <QLineEdit>
#include <QSqlRecord>

// searchFollowsStock is false, so stock changes do not re-run the compound search.
TSaleHerbalPage::TSaleHerbalPage(SaleSession* session, QWidget* parent)
    : TSaleEntryPage(session,
                     {"TabSheet2", "付数", {"edtPY1", "edtAmount1", "LblUnit1", "edtPrice1", "edtName1", "edtSpec1", "CB_Saler1", "EdtCNo1", "CBCustomer1"},
                      {"wwDBGrid4", "BitBtn4", "BitBtn6", "CB_Print2", "CB_doublePrint2"}, "LMDLEDLabel2", "wwDBGrid3", "btnRecipe1",
                      /*searchFollowsStock=*/false},
                     parent)
{
    // A column width is chars*8+8 pixels; for example, 20 characters give 168.
    const auto c = [](const char* f, const char* title, int chars) {
        return ListColumn{QLatin1String(f), QString::fromUtf8(title), chars * 8 + 8};
    };
    wwDBGrid3->setColumns({c("DrugName", "通用名", 20), c("DrugSpec", "药品规格", 16), c("DrugType", "类型", 8), c("DrugApply", "适用症", 32)});
    // Every change to the code text searches again; the base class blocks this signal when it
    // writes the code itself.
    connect(edtPY1, &QLineEdit::textChanged, this, [this] { SearchHerbalDrugs(); });
}

void TSaleHerbalPage::formShow()
{
    showPeopleAndTotal();
    clearEntry();
    SearchHerbalDrugs();
}

void TSaleHerbalPage::clearEntry()
{
    // The taken compound and its allocation are dropped together with the fields, so no stale
    // allocation can make a line.
    m_compound = 0;
    m_doses = 0;
    m_allocation = HerbalAllocation();
    TSaleEntryPage::clearEntry();
}

void TSaleHerbalPage::SearchHerbalDrugs()
{
    const Dialect d = DM().dialect();
    // Only rows with IsHerbal=1 are listed.
    QString sql = QStringLiteral("select D.*, '' as ProductNo from DrugInfo D where D.IsHerbal=1");
    BindList binds;
    const QString t = edtPY1->text();
    // An empty code lists every herbal drug.
    if (!t.isEmpty()) {
        // This is a prefix match: "dh" becomes "dh%", matched against the pinyin code, the drug
        // code and the item code, each under its own bind name.
        const QString p = t + QLatin1Char('%');
        sql += QStringLiteral(" and (") + d.ciLike(QStringLiteral("D.PY_Code"), QStringLiteral(":p1")) + QStringLiteral(" or ")
               + d.ciLike(QStringLiteral("D.D_Code"), QStringLiteral(":p2")) + QStringLiteral(" or ")
               + d.ciLike(QStringLiteral("D.Item_Code"), QStringLiteral(":p3")) + QLatin1Char(')');
        binds = {{QStringLiteral(":p1"), p}, {QStringLiteral(":p2"), p}, {QStringLiteral(":p3"), p}};
    }
    wwDBGrid3->setQuery(sql, binds, QStringLiteral("D.DrugName"));
}

void TSaleHerbalPage::TakeCompound()
{
    if (!listHasRow(true))
        return;
    const QSqlRecord r = wwDBGrid3->currentRecord();
    const auto s = [&r](const char* f) { return r.value(QLatin1String(f)).toString().trimmed(); };
    // Drug_ID of the taken row; 0 is the "none taken" value that other steps test for.
    m_compound = r.value(QStringLiteral("Drug_ID")).toInt();
    showTaken(s("DrugName"), s("DrugSpec"), s("DrugUnit"));
    // The amount field shows 1 to match the one-dose allocation below.
    edtAmount1->setText(QStringLiteral("1"));
    showTakenCode(s("PY_code"), s("item_code"));
    // The price is filled in only when the one-dose allocation succeeds; on failure, the message
    // has been shown and the focus is in the amount field.
    if (AllocateHerbalBatches(1))
        edtPrice1->setText(SalePriceText(m_allocation.price));
    edtAmount1->setFocus(Qt::OtherFocusReason);
    edtAmount1->selectAll();
}

bool TSaleHerbalPage::AllocateHerbalBatches(double doses)
{
    // Cleared first, so a failed stock read leaves no allocation behind.
    m_allocation = HerbalAllocation();
    // The doses are stored even when the allocation fails; AddHerbalLine also checks ok() before
    // reusing it.
    m_doses = doses;
    SaleStockSearch places;
    places.operId = CurrentOperator.Oper_ID;
    places.countersOnly = Settings().cabinetSplit();
    QString error;
    const auto stock = LoadHerbalStock(DM().db(), m_compound, places, &error);
    if (!stock) {
        databaseFailed(error);
        return false;
    }
    m_allocation = HerbalAllocator::allocate(*stock, doses);
    switch (m_allocation.status) {
    case HerbalAllocation::Allocated:
        return true;
    case HerbalAllocation::BadDoses:
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        break;
    case HerbalAllocation::NoComponents:
    // Having no components and having too little stock show the same shortage message.
    case HerbalAllocation::Short:
        Msg::error(m_allocation.shortageText() + QStringLiteral(",库存不够"));
        break;
    }
    focusAfterMessage(edtAmount1);
    return false;
}

void TSaleHerbalPage::amountEntered()
{
    const auto doses = ParseNumber(edtAmount1->text());
    if (!doses) {
        Msg::error(QString::fromUtf8(BadInputText));
        return;
    }
    // With no compound taken, a valid number is accepted silently.
    if (m_compound == 0)
        return;
    if (!AllocateHerbalBatches(*doses))
        return;
    // The allocation prices all the doses, so dividing gives the price per dose; for example, 36
    // over 3 doses shows 12.
    edtPrice1->setText(SalePriceText(m_allocation.price / *doses));
    edtPrice1->setFocus(Qt::OtherFocusReason);
}

bool TSaleHerbalPage::AddHerbalLine()
{
    // The price is checked before the salesperson, so a bad price shows its message first.
    const auto price = positivePrice(/*refocusOnBadInput=*/true);
    if (!price || !salerChosen())
        return false;
    // Only a compound whose doses, as the field shows them, were spread over its batches
    // makes a line.
    if (m_compound == 0) {
        // No message is shown here; the focus goes back to the search field.
        focusAfterMessage(edtPY1);
        return false;
    }
    const auto doses = ParseNumber(edtAmount1->text());
    if (!doses) {
        Msg::error(QString::fromUtf8(BadInputText));
        focusAfterMessage(edtAmount1);
        return false;
    }
    // The spread is redone only when the typed doses differ from those last spread or the last
    // spread failed. For example, after TakeCompound spread 1 dose, typing 3 spreads again for 3.
    if ((*doses != m_doses || !m_allocation.ok()) && !AllocateHerbalBatches(*doses))
        return false;
    NewHerbalLine line;
    line.compoundId = m_compound;
    // After the check above, m_doses equals the doses the field shows.
    line.doses = m_doses;
    line.outPrice = *price;
    line.operId = CurrentOperator.Oper_ID;
    line.salerId = session().salerId();
    line.countersOnly = Settings().cabinetSplit();
    QString error;
    const HerbalLineResult r = AddHerbalLineToTemp(DM().db(), line, &error);
    // A shortage at insert time is reported with the allocation that the insert returned, and the
    // focus goes back to the amount field.
    if (!lineInserted(r.status, error, r.allocation.shortageText() + QStringLiteral(",库存不够"), edtAmount1))
        return false;
    afterLineAdded();
    return true;
}
