// The sales statistics screen as the owner and as a cashier without the statistics right:
// the lists and totals of a day, title sorting, the carry-over to the sale lines, the prints,
// the customer page and the trend chart.
#include "Common.h"
#include "DataModule.h"
#include "Msg.h"
#include "TestSupport.h"
#include "ui/DrugPicker.h"
#include "ui/NameCombo.h"
#include "ui/OperatorCombo.h"
#include "ui/QueryList.h"
#include "ui/TrendChart.h"

#include <QChart>
#include <QChartView>
#include <QValueAxis>

#include <cmath>

#include "SaleStaFixture.h"
#include "sales/SaleSta.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

using namespace TestSupport;

namespace {

void login(const QString& id, const QString& name, bool a2)
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = id;
    CurrentOperator.OperName = name;
    CurrentOperator.A[0] = true;
    CurrentOperator.A[1] = a2;
}

void onDay(QDateEdit* from, QDateEdit* to, const QDate& day = SaleStaFixture::Day)
{
    from->setDate(day);
    to->setDate(day);
}

QStringList column(QueryList* list, const QString& field)
{
    QStringList out;
    for (int i = 0; i < list->rowCountAll(); ++i)
        out << list->valueAt(i, field).toString();
    return out;
}

// A column title in a print (the footer's "打印时间" is no column).
bool hasTitle(const QString& text, const QString& title)
{
    return text.contains(QRegularExpression(QStringLiteral("(?<!打印)") + QRegularExpression::escape(title)));
}

} // namespace

class TestSaleStaScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tempDir(); }
    void init();
    void cleanup();

    void ownerSeesEverySaleWithProfit();
    void totalsAreTheListedRows();
    void sortingTogglesAndKeepsTheFilter();
    void rowCarriesOverToTheLines();
    void cashierSeesOnlyOwnSalesWithoutProfit();
    void customerPageAndItsPrint();
    void chartLabelsToggle();
    void compoundLineShowsItsDoses();

private:
    Tfrm_SaleSta* frm = nullptr;
};

void TestSaleStaScreen::init()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(SaleStaFixture::seed());
    writeDrugIni(QStringLiteral("[Config]\nUniteSalerOper=0\n"));
    login(QStringLiteral("01"), QStringLiteral("张三"), true);
    frm = new Tfrm_SaleSta;
}

void TestSaleStaScreen::cleanup()
{
    delete frm;
    frm = nullptr;
    CurrentOperator.clear();
}

void TestSaleStaScreen::ownerSeesEverySaleWithProfit()
{
    frm->show();
    QVERIFY(!frm->cbSaler->isHidden() && !frm->rbCashier->isHidden());
    QCOMPARE(frm->cbOper1->currentText(), QStringLiteral("全部"));
    QVERIFY(frm->cbOper1->isEnabled());
    QVERIFY(frm->DateTimePicker1->isEnabled());
    onDay(frm->DateTimePicker1, frm->DateTimePicker2);
    frm->btnQuery1->click();
    QCOMPARE(frm->grdSta->rowCountAll(), 3);
    // (A list walked by drug has its totals summed beside it.)
    QTRY_COMPARE(frm->edtTSum1->text(), QStringLiteral("6.75"));
    QCOMPARE(frm->edtTSale1->text(), QStringLiteral("52.00"));
    QCOMPARE(frm->edtTProfit1->text(), QStringLiteral("20.50"));
    QCOMPARE(frm->edtTD1->text(), QStringLiteral("7.20"));
    QString text = printed([&] { frm->btnPrint1->click(); });
    QVERIFY(text.contains(QStringLiteral("药品销售统计报表")));
    QVERIFY(text.contains(QStringLiteral("总计毛利：20.50")));
    QVERIFY(hasTitle(text, QStringLiteral("利润")));

    frm->rbCashier->click();
    QCOMPARE(frm->grdSta->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("收银员"));
    QCOMPARE(column(frm->grdSta, QStringLiteral("SaleMan1")).size(), 3);
    text = printed([&] { frm->btnPrint1->click(); });
    QVERIFY(text.contains(QStringLiteral("药品收银业绩统计报表")));

    // The sale lines of the day: the salesperson filter narrows list and totals alike.
    onDay(frm->DateTimePicker3, frm->DateTimePicker4);
    frm->cbSaler->setCurrentIndex(frm->cbSaler->findText(QStringLiteral("张三")));
    frm->btnQuery2->click();
    QCOMPARE(frm->lblCount->text(), QStringLiteral("共有2笔销售明细"));
    QCOMPARE(frm->edtTSale2->text(), QStringLiteral("40.00"));
    QCOMPARE(frm->edtTD2->text(), QStringLiteral("6.00"));
    text = printed([&] { frm->btnPrintCheck->click(); });
    QVERIFY(text.contains(QStringLiteral("商品销售明细汇总表")));
    QVERIFY(text.contains(QStringLiteral("进货额总计：25.00")));
    QVERIFY(hasTitle(text, QStringLiteral("进货价")));
}

// A line of a drug the dictionary no longer has (kept from before it went): each list's shown
// totals are the sums of the rows it lists and prints, for a day and over half a year (the
// statistics then walk the dictionary for their first rows), by drug and by salesperson, and
// on the sale lines' page.
void TestSaleStaScreen::totalsAreTheListedRows()
{
    QVERIFY(SaleStaFixture::line(false, "2026-03-10 11:00:00", 9, 5, 1, 1, 2, 2, QVariant(), "01", "01"));
    frm->show();
    const auto sum = [](QueryList* list, const char* field) {
        double s = 0;
        for (int i = 0; i < list->rowCountAll(); ++i)
            s += list->valueAt(i, QLatin1String(field)).toDouble();
        return QString::asprintf("%.2f", s);
    };
    for (const int days : {0, 100}) {
        frm->DateTimePicker1->setDate(SaleStaFixture::Day.addDays(-days));
        frm->DateTimePicker2->setDate(SaleStaFixture::Day.addDays(days));
        for (QRadioButton* mode : {frm->rbDrug, frm->rbSaler}) {
            mode->click();
            frm->btnQuery1->click();
            const QString what = QStringLiteral("%1 days, %2").arg(days).arg(mode->text());
            // Printed at once: totals summed beside the list are summed for the print first.
            const QString text = printed([&] { frm->btnPrint1->click(); });
            QVERIFY2(!frm->edtTSale1->text().isEmpty(), qPrintable(what));
            // The drug gone from the dictionary keeps its line on every page: by drug its row is
            // named as gone.
            const double sold = days == 0 ? 52 : 52 + 56 + 7; // the two lines beside the day
            QCOMPARE(frm->edtTSale1->text(), QString::asprintf("%.2f", sold + 10));
            QCOMPARE(frm->edtTSum1->text(), sum(frm->grdSta, "AmountSum1"));
            QCOMPARE(frm->edtTSale1->text(), sum(frm->grdSta, "SaleSum1"));
            QCOMPARE(frm->edtTProfit1->text(), sum(frm->grdSta, "Profit1"));
            QCOMPARE(frm->edtTD1->text(), sum(frm->grdSta, "DiscountSum"));
            if (havePdfToText())
                QVERIFY2(text.contains(QStringLiteral("销售额总计：") + frm->edtTSale1->text()), qPrintable(what));
            QCOMPARE(frm->grdSta->rowCountAll(), 4);
        }
        // Every line is listed, the drug's names empty where the dictionary has none.
        frm->DateTimePicker3->setDate(SaleStaFixture::Day.addDays(-days));
        frm->DateTimePicker4->setDate(SaleStaFixture::Day.addDays(days));
        frm->btnQuery2->click();
        const int lines = frm->grdDetail->rowCountAll();
        QCOMPARE(lines, days == 0 ? 7 : 9);
        QCOMPARE(frm->lblCount->text(), QStringLiteral("共有%1笔销售明细").arg(lines));
        QCOMPARE(frm->edtTSale2->text(), sum(frm->grdDetail, "SaleSum"));
        QCOMPARE(frm->edtTSum2->text(), sum(frm->grdDetail, "AmountSum"));
        QVERIFY(column(frm->grdDetail, QStringLiteral("DrugName")).contains(QString()));
    }
}

void TestSaleStaScreen::sortingTogglesAndKeepsTheFilter()
{
    frm->show();
    onDay(frm->DateTimePicker1, frm->DateTimePicker2);
    frm->btnQuery1->click();
    QHeaderView* titles = frm->grdSta->horizontalHeader();
    const int sale = 4; // 金额
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(titles->sectionViewportPosition(sale) + 5, titles->height() / 2));
    QCOMPARE(column(frm->grdSta, QStringLiteral("SaleSum1")), (QStringList{"3", "9", "40"}));
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(titles->sectionViewportPosition(sale) + 5, titles->height() / 2));
    QCOMPARE(column(frm->grdSta, QStringLiteral("SaleSum1")), (QStringList{"40", "9", "3"}));

    frm->cbKind1->setCurrentIndex(frm->cbKind1->findText(QStringLiteral("otc")));
    frm->btnQuery1->click();
    QCOMPARE(column(frm->grdSta, QStringLiteral("DrugName1")), QStringList{"板蓝根"});
}

void TestSaleStaScreen::rowCarriesOverToTheLines()
{
    frm->show();
    onDay(frm->DateTimePicker1, frm->DateTimePicker2);
    frm->cbKind1->setCurrentIndex(frm->cbKind1->findText(QStringLiteral("处方药")));
    frm->btnQuery1->click();
    QVERIFY(frm->grdSta->locate(QStringLiteral("SaleSum1"), 40));
    frm->grdSta->setFocus();
    QTest::keyClick(frm->grdSta, Qt::Key_Return);
    QCOMPARE(frm->PageControl1->currentIndex(), 1);
    QCOMPARE(frm->DateTimePicker3->date(), SaleStaFixture::Day);
    QCOMPARE(frm->edtName2->text(), QStringLiteral("阿莫西林"));
    QCOMPARE(frm->cbKind2->currentText(), QStringLiteral("处方药"));
    QCOMPARE(frm->lblCount->text(), QStringLiteral("共有4笔销售明细"));
    QCOMPARE(frm->edtTSale2->text(), QStringLiteral("49.00"));
    const QString text = printed([&] { frm->btnPrint2->click(); });
    QVERIFY(text.contains(QStringLiteral("药品销售明细报表")));
    QVERIFY(text.contains(QStringLiteral("药品品名： 阿莫西林")));
}

void TestSaleStaScreen::cashierSeesOnlyOwnSalesWithoutProfit()
{
    writeDrugIni(QString());
    login(QStringLiteral("02"), QStringLiteral("李四"), false);
    frm->setDatePickersEnabled(false); // the shell's lock with SaleStaVisual=1
    frm->maskProfit(true);
    frm->show();
    // One operator filter on the lines, labelled 销售员; no count by cashier.
    QVERIFY(frm->cbSaler->isHidden() && frm->rbCashier->isHidden());
    QCOMPARE(frm->lblCashier->text(), QStringLiteral("销售员"));
    for (OperatorCombo* c : {frm->cbOper1, frm->cbCashier, frm->cbOper3}) {
        QCOMPARE(c->currentText(), QStringLiteral("李四"));
        QVERIFY(!c->isEnabled());
    }
    QVERIFY(!frm->DateTimePicker1->isEnabled() && !frm->DateTimePicker4->isEnabled() && !frm->DateTimePicker6->isEnabled());

    onDay(frm->DateTimePicker1, frm->DateTimePicker2);
    onDay(frm->DateTimePicker3, frm->DateTimePicker4);
    onDay(frm->DateTimePicker5, frm->DateTimePicker6);
    // Whatever the combo shows, only the own lines count.
    frm->cbOper1->setCurrentIndex(0);
    frm->btnQuery1->click();
    QCOMPARE(frm->grdSta->rowCountAll(), 1);
    QTRY_COMPARE(frm->edtTSale1->text(), QStringLiteral("6.00"));
    QCOMPARE(frm->edtTProfit1->text(), QStringLiteral("*"));
    frm->btnQuery2->click();
    QCOMPARE(frm->lblCount->text(), QStringLiteral("共有3笔销售明细"));
    QCOMPARE(frm->edtTProfit2->text(), QStringLiteral("*"));
    QCOMPARE(column(frm->grdDetail, QStringLiteral("SaleProfit")), (QStringList{"***", "***", "***"}));

    // No cost or profit in any print.
    const auto noCost = [](const QString& text, const char* what) {
        QVERIFY2(!text.isEmpty(), what);
        for (const char* t : {"利润", "进货价", "差    价"})
            QVERIFY2(!hasTitle(text, QString::fromUtf8(t)), what);
    };
    const QString byDrug = printed([&] { frm->btnPrint1->click(); });
    noCost(byDrug, "by drug");
    QVERIFY(byDrug.contains(QStringLiteral("总计毛利：*****")));
    QVERIFY(!byDrug.contains(QStringLiteral("3.00"))); // the line's profit
    frm->rbSaler->click();
    noCost(printed([&] { frm->btnPrint1->click(); }), "by salesperson");
    noCost(printed([&] { frm->btnPrint2->click(); }), "lines");
    const QString sheet = printed([&] { frm->btnPrintCheck->click(); });
    noCost(sheet, "stock-taking sheet");
    QVERIFY(sheet.contains(QStringLiteral("进货额总计：*****")) && sheet.contains(QStringLiteral("差额总计：*****")));

    // The chart page is refused.
    frm->PageControl1->setCurrentIndex(3);
    QCOMPARE(frm->PageControl1->currentIndex(), 0);
}

void TestSaleStaScreen::customerPageAndItsPrint()
{
    QVERIFY(exec(QStringLiteral("insert into CustomerDetail (SaleDate,Customer_ID,AmountTotal,Discount,Cash,ActionMemo,Oper_ID)"
                                " values ('2026-03-10 09:30:00',1,100,90,80,'零售','01')")));
    QVERIFY(exec(QStringLiteral("update Customer set Receive=12.5,Pay=0 where Customer_ID=1")));
    QVERIFY(exec(QStringLiteral("insert into Customer (Customer_ID,Name) values (2,'赵六')")));
    frm->show();
    // The customers fill their box when their page first shows; until then it offers 全部 alone.
    QCOMPARE(frm->cbCustomer->count(), 1);
    QCOMPARE(frm->cbCustomer->currentText(), QStringLiteral("全部"));
    QVERIFY(frm->edtTotalReceivable->text().isEmpty()); // a page not shown reads nothing
    frm->PageControl1->setCurrentIndex(2);
    QCOMPARE(frm->cbCustomer->count(), 1 + Sql::scalar(DM().db(), QStringLiteral("select count(*) from Customer")).value_or(0).toInt());
    QCOMPARE(frm->cbCustomer->currentIndex(), 0);
    QVERIFY(frm->Picker->isHidden());
    // Today holds no settlement: the stored balances show all the same.
    QCOMPARE(frm->edtReceivable->text(), QStringLiteral("0.00"));
    QCOMPARE(frm->edtTotalReceivable->text(), QStringLiteral("12.50"));
    onDay(frm->DateTimePicker5, frm->DateTimePicker6);
    for (const int customer : {2, 1}) {
        QVERIFY(frm->cbCustomer->setKey(customer));
        frm->btnQuery3->click();
        QCOMPARE(frm->grdCustomer->rowCountAll(), customer == 1 ? 1 : 0);
    }
    frm->cbCustomer->setCurrentIndex(0);
    frm->btnQuery3->click();
    QCOMPARE(frm->grdCustomer->rowCountAll(), 1);
    QCOMPARE(frm->edtReceivable->text(), QStringLiteral("10.00"));
    QCOMPARE(frm->edtPayable->text(), QStringLiteral("0.00"));
    QString text = printed([&] { frm->btnPrint3->click(); });
    QVERIFY(text.contains(QStringLiteral("客户应收应付统计报表")));
    QVERIFY(text.contains(QStringLiteral("90.00")) && text.contains(QStringLiteral("总应收：12.50")));
    for (const char* hidden : {"时间", "折扣", "销售人", "记录"})
        QVERIFY2(!hasTitle(text, QString::fromUtf8(hidden)), hidden);

    frm->rbCustomerLines->click();
    QCOMPARE(frm->grdCustomer->valueAt(0, QStringLiteral("Accept")).toDouble(), 10.0);
    text = printed([&] { frm->btnPrint3->click(); });
    QVERIFY(text.contains(QStringLiteral("客户应收应付明细报表")));
    for (const char* shown : {"时间", "折扣", "销售人", "记录"})
        QVERIFY2(hasTitle(text, QString::fromUtf8(shown)), shown);
}

void TestSaleStaScreen::chartLabelsToggle()
{
    frm->show();
    frm->PageControl1->setCurrentIndex(3);
    QCOMPARE(frm->PageControl1->currentIndex(), 3);
    frm->DateTimePicker7->setDate(SaleStaFixture::Day.addDays(-1));
    frm->DateTimePicker8->setDate(SaleStaFixture::Day.addDays(1));
    frm->btnDraw->click();
    // Every line the totals count, opened packs too (day 11 has only a part line); its value
    // written with its cents.
    QCOMPARE(frm->Chart->firstSeries()->count(), 3);
    QCOMPARE(frm->Chart->secondSeries()->at(1).y(), 20.5);
    QCOMPARE(frm->Chart->pointLabels(frm->Chart->secondSeries()).at(1), QStringLiteral("20.50"));
    // The value axis from 0 in round steps (1, 2, 2.5 or 5 times a power of ten) past the highest point.
    const auto* axis = qobject_cast<QValueAxis*>(frm->Chart->view()->chart()->axes(Qt::Vertical).value(0));
    QVERIFY(axis && axis->tickCount() > 2);
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    QVERIFY2(QList<double>({1, 2, 2.5, 5, 10}).contains(std::round(mantissa * 100) / 100), qPrintable(QString::number(step)));
    QCOMPARE(axis->min(), 0.0);
    QVERIFY(axis->max() >= 52);
    QVERIFY(frm->Chart->firstSeries()->pointLabelsVisible());
    frm->chkShowValues->click();
    QVERIFY(!frm->Chart->firstSeries()->pointLabelsVisible() && !frm->Chart->secondSeries()->pointLabelsVisible());
    QCOMPARE(frm->Chart->firstSeries()->count(), 3);
}

QTEST_MAIN(TestSaleStaScreen)
#include "test_salesta_screen.moc"

// A compound's line keeps its doses as its quantity, one a dose: the sale lines' 付数 shows
// them, as the return screen does, on the right as the other figures; any other line its own.
void TestSaleStaScreen::compoundLineShowsItsDoses()
{
    QVERIFY(addCompound(3, QStringLiteral("当归补血汤"), QStringLiteral("DGBXT"), {{2, 10}}));
    QVERIFY(SaleStaFixture::line(false, QStringLiteral("2026-03-10 16:00:00"), 3, 3, 1, 1.5, 6.5, 6.5, QVariant(), QStringLiteral("01"),
                                 QStringLiteral("01")));
    frm->show();
    onDay(frm->DateTimePicker3, frm->DateTimePicker4);
    frm->btnQuery2->click();
    const QAbstractItemModel* m = frm->grdDetail->model();
    int doses = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("付数"))
            doses = c;
    QVERIFY(doses >= 0);
    QMap<QString, QString> shown; // drug name -> 付数 shown
    for (int r = 0; r < frm->grdDetail->rowCountAll(); ++r) {
        const QModelIndex i = m->index(r, doses);
        shown.insert(frm->grdDetail->valueAt(r, QStringLiteral("DrugName")).toString() + QString::number(r), i.data().toString());
        QVERIFY(Qt::Alignment(i.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    }
    QStringList compound, others;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        (it.key().startsWith(QStringLiteral("当归补血汤")) ? compound : others) << it.value();
    QCOMPARE(compound, QStringList{QStringLiteral("3")});
    QVERIFY(others.contains(QStringLiteral("3"))); // line 2: 3 doses of drug 1
    QVERIFY(others.contains(QStringLiteral("1")));
}
