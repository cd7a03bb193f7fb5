/*
 * Builds the report definition that prints first-time supplier approvals and hands it to the
 * shared approval preview. SupplierCheckReportDef picks one of three card layouts by the site's
 * location string. Each layout fills one card with rows of labels (L), record fields (F) and dates
 * (D) from approval::, naming columns of the approval rows. PreviewSupplierApprovals reads the
 * current location from Settings on each call and passes the statement and binds through
 * unchanged.
 */
#include "SupplyerCheckRpt.h"

#include "ApprovalRpt.h"

#include "app/Settings.h"

using approval::D;
using approval::F;
using approval::L;

namespace {

// One shared first-column width keeps the labels aligned across the rows of every layout.
constexpr double Lw = 34; // label width, mm

// The title row is bold. Each item then gets a 50-wide label and either its field or, when the
// field name is empty, an empty label, which prints as a blank cell. The rows are returned as one
// cell through Rpt::block so a card row can hold two lists side by side.
Rpt::Cell checkList(const QString& title, const std::vector<std::pair<const char*, QString>>& items)
{
    std::vector<Rpt::CardRow> rows;
    rows.push_back({{L(title).noFrame().strong()}});
    for (const auto& [text, field] : items)
        rows.push_back({{L(QString::fromUtf8(text), 50).noFrame(), field.isEmpty() ? L(QString()).noFrame() : F(field).noFrame()}});
    return Rpt::block(0, rows);
}

// Default layout "首次经营企业审核表".
void reviewCard(Rpt::Card& c)
{
    // The last argument is 8 for plain data rows and 14 for the opinion rows below.
    c.row({L("单位名称", Lw), F("SupplyerName"), L("法人代表", 20), F("Manager", 40)}, 8);
    c.row({L("营业执照", Lw), F("YYZZNo"), L("有效期", 20), F("YYZZValidTime", 40)}, 8);
    c.row({L("生产(经营)许可证号", Lw), F("XKZNo"), L("有效期", 20), F("XKZValidTime", 40)}, 8);
    c.row({L("生产(经营)范围", Lw), F("BusinessRange")}, 10);
    c.row({L("质量信誉", Lw), F("QulitySystem")}, 8);
    c.row({L("地址", Lw), F("Address"), L("电话", 20), F("Tel", 40)}, 8);
    c.row({L("企业负责人", Lw), F("Mg"), L("销售员姓名", 20), F("BusinessMan", 40)}, 8);
    // Items that name a column print that value beside them, for example "SL_No" for the first
    // licence. Items with {} print only their text, with a blank cell.
    c.row({checkList(QStringLiteral("药品供应企业合法性审查资料"),
                     {{"1 药品生产(经营)企业许可证", "SL_No"}, {"2 企业法人营业执照", "L_No"}, {"3 GMP(GSP)认证证书", "GMPbook"},
                      {"4 质量保证协议", {}}, {"5 企业简介", {}}}),
           checkList(QStringLiteral("药品销售人员合法性审查资料"),
                     {{"1 文化程度证明", {}}, {"2 培训证明", {}}, {"3 法人委托授权证明", "FR_Book"}, {"4 身份证", "C_ManID"}, {"5 其他", {}}})});
    // Each memo shares its row with its own signer's CheckMan column; supplierPrints looks for the
    // signer's name on the printed line of that memo.
    c.row({L("业务部门意见", Lw), F("ManagerMemo"), L("签字", 14), F("CheckMan1", 30)}, 14);
    c.row({L("质量部门审核意见", Lw), F("DepartMemo"), L("签字", 14), F("CheckMan2", 30)}, 14);
    c.row({L("企业负责人意见", Lw), F("GeneralMMemo"), L("签字", 14), F("CheckMan3", 30)}, 14);
    c.row({L("日期", Lw), D("CheckDate")}, 8);
}

// Site layout "首营企业审批表" with its number line.
void approvalCard(Rpt::Card& c)
{
    // The number line prints CheckDate without frames, above the framed rows.
    c.row({L("编号：", 14).noFrame(), D("CheckDate").noFrame()}, 7);
    c.row({L("企业名称", Lw), F("SupplyerName"), L("详细地址", 20), F("Address", 60)}, 8);
    // The category is fixed text. Rows in this layout use L(QString()) for blank cells that the
    // form leaves empty.
    c.row({L("类别", Lw), L("药品生产企业 / 药品经营企业"), L("联系电话", 20), F("Tel", 60)}, 8);
    c.row({L("邮政编码", Lw), F("ZIP_Code"), L("负责人", 20), F("MG", 24), L("联系人", 16), F("BusinessMan", 20)}, 8);
    c.row({L("传真", Lw), L(QString()), L("拟供品种", 20), L(QString(), 60)}, 8);
    c.row({L("许可证名称", Lw), L(QString()), L("企业名称", 20), F("SupplyerName", 60)}, 8);
    c.row({L("许可范围", Lw), F("SL_SaleMode"), L("企业地址", 20), F("Address", 60)}, 8);
    c.row({L("许可证号", Lw), F("XKZNo"), L("有效期至", 20), F("XKZValidTime", 60)}, 8);
    c.row({L("发证机关及发证日期", Lw), F("SL_Department")}, 8);
    c.row({L("企业名称", Lw), F("SupplyerName"), L("法定代表人", 20), F("L_Manager", 60)}, 8);
    c.row({L("经营范围", Lw), F("L_Busiscope")}, 8);
    c.row({L("企业地址", Lw), F("L_BusiAdd"), L("注册号", 20), F("YYZZNo", 60)}, 8);
    // RegisterMoney is printed through the "#0.00" pattern, so a stored 50 prints as 50.00.
    c.row({L("注册资金", Lw), F("RegisterMoney").fmt(QStringLiteral("#0.00")), L("经营方式", 20), L(QString(), 24),
           L("有效期限", 16), F("YYZZValidTime", 20)},
          8);
    c.row({L("质量认证证书编号", Lw), F("GSPbook"), L("质量负责人", 20), L(QString(), 60)}, 8);
    c.row({L("质量机构负责人", Lw), L(QString()), L("销售人员", 20), F("BusinessMan", 24), L("职称", 16), L(QString(), 20)}, 8);
    c.row({L("业务部门意见", Lw), F("ManagerMemo"), L("负责人：", 20), F("CheckMan1", 30)}, 14);
    c.row({L("审核意见", Lw), F("DepartMemo"), L("质量管理负责人：", 30), F("CheckMan2", 30)}, 14);
    c.row({L("审批意见", Lw), F("GeneralMMemo"), L("经理：", 20), F("CheckMan3", 30)}, 14);
}

// Site layout "首营企业资格审定表".
void qualificationCard(Rpt::Card& c)
{
    c.row({L("企业名称", Lw), F("SupplyerName"), L("许可证号", 20), F("XKZNo", 50)}, 8);
    c.row({L("地址", Lw), F("Address"), L("邮编", 20), F("ZIP_Code", 50)}, 8);
    c.row({L("电话号码", Lw), F("Tel")}, 8);
    // The requested documents are fixed text only; no field of the approval is printed here.
    c.row({L("索取资料", Lw),
           Rpt::block(0, {{{L("1、供货单位证照").noFrame(), L("(许可证、营业执照)").noFrame()}},
                          {{L("2、质量信誉有关资料").noFrame(), L("(质量保证协议，GMP、GSP证书等)").noFrame()}},
                          {{L("3、法人委托书").noFrame()}},
                          {{L("4、销售人员资格").noFrame(), L("身份证复印件、人员情况等").noFrame()}}})});
    // Each entry gives the opinion's label, its memo column and its signer column. Every opinion
    // row prints the same CheckDate.
    const std::tuple<const char*, const char*, const char*> opinions[] = {
        {"业务部门(业务员)申请意见：", "ManagerMemo", "CheckMan1"},
        {"质管部门(质管员)初审意见：", "DepartMemo", "CheckMan2"},
        {"企业负责申请人意见", "GeneralMMemo", "CheckMan3"}};
    // Column names are ASCII and converted with fromLatin1; the labels are UTF-8 text.
    for (const auto& [label, memo, man] : opinions)
        c.row({L(QString::fromUtf8(label), 50), F(QString::fromLatin1(memo)), L("签字：", 14), F(QString::fromLatin1(man), 24),
               L("日期：", 14), D("CheckDate", 24)},
              16);
}

} // namespace

Rpt::ReportDef SupplierCheckReportDef(const QString& location)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("首营企业审批");
    def.fontPt = 10;
    Rpt::Card& card = def.cards();
    // The sheet is set up on the card before the chosen layout adds its rows.
    card.sheet();
    // The match is exact and case-sensitive. Any other value, empty included, gets the default
    // review layout.
    if (location == QLatin1String("Merrisk")) {
        def.title = QStringLiteral("首营企业审批表");
        approvalCard(card);
    } else if (location == QLatin1String("Velmark")) {
        def.title = QStringLiteral("首营企业资格审定表");
        qualificationCard(card);
    } else {
        def.title = QStringLiteral("首次经营企业审核表");
        reviewCard(card);
    }
    return def;
}

bool PreviewSupplierApprovals(const QString& sql, const Sql::Binds& binds, QWidget* parent)
{
    // The location is read on every call, so a location written just before (as the print tests
    // do) takes effect on the next preview.
    return approval::PreviewRows(SupplierCheckReportDef(Settings().userLocation()), sql, binds, parent);
}
