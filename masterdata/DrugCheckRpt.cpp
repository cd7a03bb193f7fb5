/*
 * Builds the print definition for first-time drug approvals and previews rows with it.
 * DrugCheckReportDef picks one of four card layouts from the site location string and sets a
 * title. Each layout function lays out one card with labelled rows over the approval row's
 * columns: the drug columns, the review texts, QuilityS and ManagerS with their signers MName and
 * QName, and CheckTime. PreviewDrugApprovals reads the site, the store-name settings row and
 * ReportStoreName, and hands the definition, the statement and its binds to approval::PreviewRows.
 */
#include "DrugCheckRpt.h"

#include "ApprovalRpt.h"

#include "app/Common.h"
#include "app/Settings.h"

using approval::D;
using approval::F;
using approval::L;

namespace {

// Most labels share this width. The velmark layout widens its long department labels by 14.
constexpr double Lw = 36; // label width, mm

// Store-name layout: the drug block, the review, both opinions and the documents check list.
void storeNameCard(Rpt::Card& c)
{
    // Each row pairs a label with a column of the approval row. The trailing value is larger for
    // rows with two-line labels or opinions.
    c.row({L("药品名称", Lw), F("DrugName"), L("单位规格", Lw), F("DrugSpec")}, 8);
    c.row({L("生产企业", Lw), F("Manufacturer"), L("批准文号", Lw), F("PassNo")}, 8);
    c.row({L("药品性能", Lw), F("XingNeng"), L("检验方法", Lw), F("CheckType")}, 8);
    c.row({L("存储条件", Lw), F("StorageRequire"), L("质量标准", Lw), F("Quality")}, 8);
    c.row({L("产品标签", Lw), F("BiaoQian"), L("产品包装", Lw), F("Package")}, 8);
    c.row({L("说明书", Lw), F("ShuoMingShu"), L("取得进口药品注册\n证书,口岸报告", Lw), F("ImportNo")}, 10);
    c.row({L("取得首批检验报告书", Lw), F("JianYanBaoGaoShu")}, 8);
    // A labelled row with a blank cell beside it, since the approval row has no column for other
    // review items.
    c.row({L("其他项内容审核记录", Lw), L(QString())}, 12);
    // The quality head's opinion sits beside MName, and the enterprise head's on the next row
    // beside QName, matching the aliases in the approvals select.
    c.row({L("质量负责人意见", Lw), F("QuilityS"), L("签字人", 16), F("MName", 30)}, 16);
    c.row({L("企业负责人意见", Lw), F("ManagerS"), L("签字人", 16), F("QName", 30)}, 16);
    // The document list is a nested block of five unframed lines inside the labelled cell.
    c.row({L("药品合法性审查资料", Lw),
           Rpt::block(0, {{{L("1.新药证书及生产批件").noFrame()}}, {{L("2.Caldoria省药品价格备案确认表").noFrame()}},
                          {{L("3.药品质量标准").noFrame()}}, {{L("4.包装,说明书批件准证书").noFrame()}},
                          {{L("5.进口药品注册证书,口岸报告").noFrame()}}})});
}

// Default layout "首营品种审批表".
void defaultCard(Rpt::Card& c)
{
    c.row({L("药品名称", Lw), F("DrugName"), L("单位规格", Lw), F("DrugSpec")}, 8);
    c.row({L("单    位", Lw), F("DrugUnit"), L("剂    型", Lw), F("MedicamentType")}, 8);
    c.row({L("生产企业", Lw), F("Manufacturer"), L("批准文号", Lw), F("PassNo")}, 8);
    c.row({L("适用症状", Lw), F("DrugApply")}, 8);
    c.row({L("药品性能", Lw), F("XingNeng"), L("检验方法", Lw), F("CheckType")}, 8);
    c.row({L("存储条件", Lw), F("StorageRequire"), L("质量标准", Lw), F("Quality")}, 8);
    c.row({L("产品标签", Lw), F("BiaoQian"), L("产品包装", Lw), F("Package")}, 8);
    c.row({L("说明书", Lw), F("ShuoMingShu"), L("质 检 证", Lw), F("ZhiJianZheng")}, 8);
    c.row({L("质量保证协议", Lw), F("QualityAsure"), L("物价批件", Lw), F("WuJiaPiJian")}, 8);
    c.row({L("检验报告书", Lw), F("JianYanBaoGaoShu")}, 8);
    // Both opinion rows print the same CheckTime, because an approval row holds a single date for
    // both signatures.
    c.row({L("质量负责人意见", Lw), F("QuilityS"), L("签字人", 14), F("MName", 24), L("日期", 10), D("CheckTime", 22)}, 16);
    c.row({L("企业负责人意见", Lw), F("ManagerS"), L("签字人", 14), F("QName", 24), L("日期", 10), D("CheckTime", 22)}, 16);
}

// Site layout "首营品种审批表" with its number line and footer note.
void merriskCard(Rpt::Card& c)
{
    // The number line prints the approval date, unframed, above the table.
    c.row({L("编号：", 14).noFrame(), D("CheckTime").noFrame()}, 7);
    // The drug's own Drug_ID fills the product-number cell.
    c.row({L("商品编号", Lw), F("Drug_ID"), L("通用名称", Lw), F("DrugName")}, 8);
    // Cells the approval row has no column for are printed blank.
    c.row({L("商品名称", Lw), L(QString()), L("剂型", Lw), F("MedicamentType")}, 8);
    c.row({L("规格", Lw), F("DrugSpec"), L("单位", Lw), F("DrugUnit")}, 8);
    c.row({L("生产企业", Lw), F("Manufacturer")}, 8);
    c.row({L("药品性能、质量、\n用途、疗效等情况", Lw), F("XingNeng")}, 14);
    c.row({L("批准文号", Lw), F("PassNo"), L("储存条件", Lw), F("StorageRequire")}, 8);
    c.row({L("采购价", Lw), L(QString()), L("质量标准", Lw), F("Quality")}, 8);
    c.row({L("有效期限", Lw), F("ValidTime"), L("批发价", Lw), L(QString())}, 8);
    c.row({L("GMP证书号", Lw), L(QString()), L("装箱规格", Lw), F("Package")}, 8);
    c.row({L("零售价", Lw), L(QString()), L("申请原因", Lw), L(QString())}, 8);
    // The buyer's opinion row is all blank; only the quality and manager rows draw on the
    // approval.
    c.row({L("采购员意见", Lw), L(QString()), L("签字", 14), L(QString(), 30)}, 14);
    c.row({L("质量管理部门意见", Lw), F("QuilityS"), L("签字", 14), F("MName", 30)}, 14);
    c.row({L("经理审批意见", Lw), F("ManagerS"), L("负责人签字", 20), F("QName", 24)}, 14);
    // The print date comes from the current date when the card is drawn, not from the approval
    // row.
    c.row({L("打印日期", Lw).noFrame(), Rpt::value([](const Rpt::Record&) { return QDate::currentDate(); }).fmt(QStringLiteral("yyyy-mm-dd")).noFrame()}, 7);
    c.row({L("注：附药品生产许可证，营业执照、批准文件、质量标准、出厂检验报告书、样品、价格批文、GMP证书及临床"
             "总结报告等资料。")
               .noFrame()},
          10);
}

// Site layout "首次经营药品审批表" with its ticking check list and four signature blocks.
void velmarkCard(Rpt::Card& c)
{
    c.row({L("药品名称", Lw), F("DrugName"), L("批准文号", Lw), F("PassNo")}, 8);
    c.row({L("单位规格", Lw), F("DrugSpec"), L("生产企业", Lw), F("Manufacturer")}, 8);
    c.row({L("剂型", Lw), F("MedicamentType"), L("有效期", Lw), F("ValidTime")}, 8);
    c.row({L("地址", Lw), L(QString()), L("邮编", 14), L(QString(), 24), L("电话", 14), L(QString(), 30)}, 8);
    // Six check items, each ending in a pair of brackets to tick, stacked as one nested block
    // across the card.
    std::vector<Rpt::CardRow> checks;
    for (const char* t : {"1、供货单位证照　", "2、产品批准文件　", "3、产品质量标准　", "4、订价资料　　　",
                          "5、最小包装样品及产品检验报告单　　　　", "6、标签、说明书等　"})
        checks.push_back({{L(QString::fromUtf8(t) + QStringLiteral("（　）")).noFrame()}});
    c.row({Rpt::block(0, checks)});
    // The applicant row leaves its opinion and signature blank but still prints CheckTime as its
    // date.
    c.row({L("业务部门（业务员）申请", Lw + 14), L(QString()), L("签字:", 12), L(QString(), 26), L("日期:", 12), D("CheckTime", 24)}, 16);
    c.row({L("质管部门（质管员）初审", Lw + 14), F("QuilityS"), L("签字:", 12), F("MName", 26), L("日期:", 12), D("CheckTime", 24)}, 16);
    // The finance row shows the WuJiaPiJian review text as its opinion and has no signer.
    c.row({L("财务部门（物价员）初审意见", Lw + 14), F("WuJiaPiJian"), L("签字:", 12), L(QString(), 26), L("日期:", 12), D("CheckTime", 24)}, 16);
    c.row({L("企业负责人审批意见", Lw + 14), F("ManagerS"), L("签字:", 12), F("QName", 26), L("日期:", 12), D("CheckTime", 24)}, 16);
}

} // namespace

// Any location other than the three matched strings gets the default layout, titled with
// reportStoreName. Only the first matched location uses storeName in its title.
Rpt::ReportDef DrugCheckReportDef(const QString& location, const QString& storeName, const QString& reportStoreName)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("首营品种审批");
    def.fontPt = 10;
    Rpt::Card& card = def.cards();
    card.sheet();
    if (location == QLatin1String("Brennic")) {
        def.title = storeName + QStringLiteral("首营药品审批");
        storeNameCard(card);
    } else if (location == QLatin1String("Merrisk")) {
        def.title = QStringLiteral("首营品种审批表");
        merriskCard(card);
    } else if (location == QLatin1String("Velmark")) {
        def.title = QStringLiteral("首次经营药品审批表");
        velmarkCard(card);
    } else {
        def.title = reportStoreName + QStringLiteral("首营品种审批表");
        defaultCard(card);
    }
    return def;
}

bool PreviewDrugApprovals(const QString& sql, const Sql::Binds& binds, QWidget* parent)
{
    // The site comes from the settings on every call, so a changed location takes effect at the
    // next preview.
    const Rpt::ReportDef def = DrugCheckReportDef(Settings().userLocation(), SettingRow::storeName(), ReportStoreName);
    return approval::PreviewRows(def, sql, binds, parent);
}
