// The opened-pack sales query: packs from parts, amounts and profit at the part prices, totals
// over exactly the listed rows (also a line of a salesperson missing from OperInfo), the drug
// filter, the profit hidden without right A2, and the print.
#include "Common.h"
#include "DataModule.h"
#include "Msg.h"
#include "TestSupport.h"
#include "ui/DrugPicker.h"
#include "ui/QueryList.h"
#include "ui/QueryScreen.h"
#include "ui/SearchEdit.h"
#include "ui/TotalsBar.h"

#include "sales/PartSaleQry.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace TestSupport;

namespace {

void login(bool a2)
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("001");
    CurrentOperator.OperName = QStringLiteral("张三");
    CurrentOperator.A[1] = a2;
}

bool sale(int partId, double parts, const QString& saler, const QDateTime& when, double out = 0.8, double in = 0.5)
{
    SaleSeed s;
    s.ticket = when.toString(QStringLiteral("yyyyMMddHHmmss"));
    s.saleTime = DbValue::dateTimeText(when);
    s.drugId = partId;
    s.part = true;
    s.amount = parts;
    s.inPrice = in;
    s.price = out;
    s.price1 = out;
    s.salerId = saler;
    s.operId = saler;
    return addSale(s);
}

// Two drugs with ten parts a pack. Today: 15 parts of drug 1 by 张三 (0.80, bought at 0.50),
// 5 parts of drug 1 by the built-in account "000" (no OperInfo row), 4 parts of drug 2 at
// 1.00 bought at 0.60. Two months back: a line outside the opening range.
bool seed()
{
    const QDateTime today(QDate::currentDate(), QTime(9, 30));
    return addOperator(QStringLiteral("001"), QStringLiteral("张三")) && addDrug(1, QStringLiteral("阿莫西林胶囊"), QStringLiteral("AMXL"))
           && addDrug(2, QStringLiteral("头孢拉定胶囊"), QStringLiteral("TBLD"))
           && addDrugPart(1, 1, QStringLiteral("阿莫西林(粒)"), QStringLiteral("0.25g"), 10, QStringLiteral("粒"))
           && addDrugPart(2, 2, QStringLiteral("头孢拉定(粒)"), QStringLiteral("0.25g"), 10, QStringLiteral("粒"))
           && sale(1, 15, QStringLiteral("001"), today) && sale(1, 5, QStringLiteral("000"), today.addSecs(60))
           && sale(2, 4, QStringLiteral("001"), today.addSecs(120), 1.0, 0.6)
           && sale(1, 7, QStringLiteral("001"), today.addMonths(-2)) && exec(QStringLiteral("update PartSaleDetail set SaleOnce=1"));
}

} // namespace

class TestPartSaleQry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tempDir(); }

    void listsAndTotalsAgree_data() { addEngineRows(); }
    void listsAndTotalsAgree()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seed());
        login(true);
        ReportStoreName = QStringLiteral("康宁大药房");
        Msg::Recorder rec;
        TFrm_PartSaleQry* f = frm_PartSaleQry();
        f->formShow();
        QCOMPARE(f->DateTimePicker1->date(), QDate::currentDate().addMonths(-1));
        QCOMPARE(f->DateTimePicker2->date(), QDate::currentDate());
        QueryList* list = f->wwDBGrid2;
        QCOMPARE(list->rowCountAll(), 3);
        QCOMPARE(f->lblCount->text(), QStringLiteral("共有3笔销售明细"));
        // 15 parts of a ten-part pack at 0.80 bought at 0.50.
        QVERIFY(list->locate(QStringLiteral("OperName"), QStringLiteral("张三")));
        QCOMPARE(list->value(QStringLiteral("SaleAmount")).toDouble(), 1.5);
        QCOMPARE(qRound(list->value(QStringLiteral("SaleSum")).toDouble() * 100), 1200);
        QCOMPARE(qRound(list->value(QStringLiteral("SaleProfit")).toDouble() * 100), 450);
        // The built-in account's line is listed, and counted in the totals.
        QVERIFY(list->valueAt(1, QStringLiteral("OperName")).toString().isEmpty());
        QCOMPARE(list->valueAt(1, QStringLiteral("SaleAmount")).toDouble(), 0.5);
        QCOMPARE(f->Totals->texts(),
                 (QStringList{QStringLiteral("总销售量：2.40"), QStringLiteral("总销售额：20.00"), QStringLiteral("总毛利：7.60")}));
        QVERIFY(!f->lblProfit->isVisibleTo(f));
        QVERIFY(rec.records.empty());

        if (havePdfToText()) {
            const QString pdf = printed([f] { f->BitBtn1Click(); });
            QVERIFY(pdf.contains(QStringLiteral("康宁大药房拆零药品销售明细报表")));
            QVERIFY(pdf.contains(QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ")
                                 + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
            for (const char* t : {"销量总计：2.40", "销售额总计：20.00", "毛利总计：7.60", "打印时间：", "头孢拉定胶囊", "12.00"})
                QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
        }
        f->close();
    }

    // Choosing a drug waits for "查询"; an emptied code lists every drug's lines again at once.
    void drugFilter()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seed());
        login(true);
        Msg::Recorder rec;
        TFrm_PartSaleQry* f = frm_PartSaleQry();
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f));
        f->formShow();
        QTest::keyClicks(f->Edt_PYCode, QStringLiteral("TBLD"));
        QTest::keyClick(f->Edt_PYCode, Qt::Key_Return);
        QVERIFY(f->Picker->list->hasFocus());
        QTest::keyClick(f->Picker->list, Qt::Key_Return);
        QCOMPARE(f->Edt_Name->text(), QStringLiteral("头孢拉定胶囊"));
        QCOMPARE(f->chosenDrug().toInt(), 2);
        QVERIFY(f->Edt_PYCode->hasFocus());
        QCOMPARE(f->wwDBGrid2->rowCountAll(), 3);
        QVERIFY(f->BitBtn4Click());
        QCOMPARE(f->wwDBGrid2->rowCountAll(), 1);
        QCOMPARE(f->lblCount->text(), QStringLiteral("共有1笔销售明细"));
        QCOMPARE(f->Totals->texts().at(1), QStringLiteral("总销售额：4.00"));

        // A code that finds nothing: Enter in the empty drug list drops the drug.
        f->Edt_PYCode->selectAll();
        QTest::keyClicks(f->Edt_PYCode, QStringLiteral("ZZZ"));
        QTest::keyClick(f->Edt_PYCode, Qt::Key_Return);
        QTest::keyClick(f->Picker->list, Qt::Key_Return);
        QCOMPARE(rec.last(), QStringLiteral("药品字典中无该项药,请先添加!"));
        QVERIFY(f->Edt_Name->text().isEmpty());

        f->Edt_PYCode->clear();
        QCOMPARE(f->wwDBGrid2->rowCountAll(), 3);
        QVERIFY(!f->chosenDrug().isValid());
        f->close();
    }

    // Without A2: "***" for each line's profit, the profit total and the printed one.
    void profitHiddenWithoutRight()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seed());
        login(false);
        Msg::Recorder rec;
        TFrm_PartSaleQry* f = frm_PartSaleQry();
        f->formShow();
        QueryList* list = f->wwDBGrid2;
        QCOMPARE(list->model()->data(list->model()->index(0, 11)).toString(), QStringLiteral("***"));
        QCOMPARE(f->Totals->texts(), (QStringList{QStringLiteral("总销售量：2.40"), QStringLiteral("总销售额：20.00")}));
        QVERIFY(f->lblProfit->isVisibleTo(f));
        QCOMPARE(f->lblProfit->text(), QStringLiteral("总毛利：***"));
        if (havePdfToText()) {
            const QString pdf = printed([f] { f->BitBtn1Click(); });
            QVERIFY(pdf.contains(QStringLiteral("毛利总计：***")));
            QVERIFY(!pdf.contains(QStringLiteral("7.60")));
        }
        // The right back: the profit shows again at the next showing.
        login(true);
        f->formShow();
        QCOMPARE(list->model()->data(list->model()->index(0, 11)).toString(), QStringLiteral("4.50"));
        QVERIFY(!f->lblProfit->isVisibleTo(f));
    }
};

QTEST_MAIN(TestPartSaleQry)
#include "test_part_sale_qry.moc"
