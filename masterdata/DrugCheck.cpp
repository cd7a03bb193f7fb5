/*
 * Runs the first-time drug approval screen: one tab reviews an unapproved drug and has two heads
 * sign it, and the other queries and prints past approvals. Choosing a drug from the unapproved
 * list loads it into the read-only fields and sets m_drugId. approve then sends the review binds
 * and both signers' ids and passwords to ApproveDrug, and maps each result to a message and a
 * focused field. Choosing a row of the approvals list shows that approval instead and sets
 * m_shownDrug and m_shownTime, which deleteApproval uses; ClearDrugApprovalFields resets all
 * three.
 */
#include "DrugCheck.h"

#include "ApprovalSigners.h"
#include "DrugCheckData.h"
#include "DrugCheckRpt.h"
#include "MasterdataUtil.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Report.h"
#include "app/Settings.h"
#include "app/ui/EnterChain.h"
#include "app/ui/NameCombo.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString NoDrugText = QStringLiteral("药品字典中无该项药,请先添加!");

QLineEdit* readOnlyEdit()
{
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    return e;
}

QComboBox* reviewBox(const QStringList& items, bool editable = true)
{
    auto* b = new QComboBox;
    b->setEditable(editable);
    b->addItems(items);
    // No item is chosen at first, so an unreviewed box reads as empty rather than as its first
    // answer.
    b->setCurrentIndex(-1);
    return b;
}

QLineEdit* passwordEdit()
{
    auto* e = new QLineEdit;
    e->setEchoMode(QLineEdit::Password);
    return e;
}

std::vector<ListColumn> approvalColumns(const QString& operTitle)
{
    return {{"CheckTime", "审批时间", 90, ColFmt::Date}, {"OperName", operTitle, 70},
            {"DrugName", "通用名", 120}, {"DrugSpec", "规格", 70}, {"DrugUnit", "单位", 40},
            {"DrugType", "类型", 60}, {"MedicamentType", "剂型", 50}, {"PassNo", "批准文号", 110},
            {"Manufacturer", "生产企业", 130}, {"DrugApply", "适用症状", 100}, {"XingNeng", "药品性能", 80},
            {"CheckType", "检验方法", 80}, {"StorageRequire", "存储条件", 80}, {"Quality", "质量标准", 70},
            {"Package", "产品包装", 70}, {"BiaoQian", "标签", 70}, {"ShuoMingShu", "说明书", 70},
            {"WuJiaPiJian", "物价批件", 70}, {"ZhiJianZheng", "质检证", 70}, {"RenZhengZhengShu", "认证证书", 70},
            {"QualityAsure", "质量保证协议", 90}};
}

} // namespace

// The QPointer becomes null when the screen is destroyed, so the next call with create true builds
// a new one. With create false, it returns null when no screen exists.
TFrm_DrugCheck* frmDrugCheck(bool create)
{
    static QPointer<TFrm_DrugCheck> f;
    if (!f && create)
        f = new TFrm_DrugCheck;
    return f;
}

TFrm_DrugCheck::TFrm_DrugCheck(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("Frm_DrugCheck"));
    setWindowTitle(QStringLiteral("首营品种审批"));
    // Qt::Window makes the screen a top-level window even when it has a parent.
    setWindowFlag(Qt::Window);

    auto* top = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    top->addWidget(PageControl1);

    // ---- page 1: the review
    auto* page1 = new QWidget;
    auto* p1 = new QVBoxLayout(page1);
    auto* grp = new QGroupBox(QStringLiteral("首营品种审批内容"), page1);
    auto* g = new QGridLayout(grp);
    edtCode = named(new SearchEdit(grp), "edtCode");
    edtName = readOnlyEdit();
    edtSpec = readOnlyEdit();
    edtUnit = readOnlyEdit();
    edtType = readOnlyEdit();
    edtMedType = readOnlyEdit();
    edtPassNo = readOnlyEdit();
    edtRegBand = readOnlyEdit();
    edtValid = readOnlyEdit();
    edtMaker = readOnlyEdit();
    edtApply = readOnlyEdit();
    edtQualified = readOnlyEdit();
    edtMftPassNo = readOnlyEdit();
    // What the chosen drug's name, maker and approval number need to show whole.
    Ui::fitChars(edtName, Ui::NameChars);
    Ui::fitText(edtSpec, Ui::specSample());
    Ui::fitText(edtPassNo, Ui::approvalNumberSample());
    Ui::fitChars(edtMaker, Ui::MakerChars);
    edtXingNeng = new QLineEdit;
    edtCheckType = new QLineEdit;
    edtStorage = new QLineEdit;
    cbQuality = reviewBox({QStringLiteral("已核实"), QStringLiteral("未核实")});
    cbPackage = reviewBox({QStringLiteral("符合规定"), QStringLiteral("不符合规定")});
    cbBiaoQian = reviewBox({QStringLiteral("符合标准"), QStringLiteral("不合标准")});
    cbShuoMingShu = reviewBox({QStringLiteral("符合规定"), QStringLiteral("不符合规定")});
    edtWuJia = new QLineEdit;
    edtZhiJian = new QLineEdit;
    edtQualityAsure = new QLineEdit;
    edtRenZheng = new QLineEdit;
    edtJianYan = new QLineEdit;
    // Not editable, so the import question takes only one of its two items.
    cbImport = reviewBox({QStringLiteral("是"), QStringLiteral("否")}, false);
    edtQuilityS = new QLineEdit;
    cbQualitySigner = named(new NameCombo, "cbQualitySigner");
    edtQualityPwd = named(passwordEdit(), "edtQualityPwd");
    edtManagerS = new QLineEdit;
    cbHeadSigner = named(new NameCombo, "cbHeadSigner");
    edtHeadPwd = named(passwordEdit(), "edtHeadPwd");
    auto* lblCheckType = new QLabel(QStringLiteral("检验方法"));
    lblCheckType->setObjectName(QStringLiteral("lblCheckType"));
    // Each entry is a label and its field, placed in this order, four pairs to a grid row.
    const std::pair<QWidget*, QWidget*> fields[] = {
        {new QLabel(QStringLiteral("药品代码")), edtCode}, {new QLabel(QStringLiteral("通 用 名")), edtName},
        {new QLabel(QStringLiteral("规    格")), edtSpec}, {new QLabel(QStringLiteral("单    位")), edtUnit},
        {new QLabel(QStringLiteral("药品种类")), edtType}, {new QLabel(QStringLiteral("剂    型")), edtMedType},
        {new QLabel(QStringLiteral("批准文号")), edtPassNo}, {new QLabel(QStringLiteral("注册商标")), edtRegBand},
        {new QLabel(QStringLiteral("有 效 期")), edtValid}, {new QLabel(QStringLiteral("生产企业")), edtMaker},
        {new QLabel(QStringLiteral("适用症状")), edtApply}, {new QLabel(QStringLiteral("合 格 证")), edtQualified},
        {new QLabel(QStringLiteral("厂家批号")), edtMftPassNo}, {new QLabel(QStringLiteral("药品性能")), edtXingNeng},
        {lblCheckType, edtCheckType}, {new QLabel(QStringLiteral("存储条件")), edtStorage},
        {new QLabel(QStringLiteral("质量标准")), cbQuality}, {new QLabel(QStringLiteral("产品包装")), cbPackage},
        {new QLabel(QStringLiteral("产品标签")), cbBiaoQian}, {new QLabel(QStringLiteral("说 明 书")), cbShuoMingShu},
        {new QLabel(QStringLiteral("物价批件")), edtWuJia}, {new QLabel(QStringLiteral("质 检 证")), edtZhiJian},
        {new QLabel(QStringLiteral("质量保证协议")), edtQualityAsure}, {new QLabel(QStringLiteral("认证证书")), edtRenZheng},
        {new QLabel(QStringLiteral("检验报告书")), edtJianYan},
        {new QLabel(QStringLiteral("取得进口药品注册证书,口岸报告")), cbImport},
    };
    int i = 0;
    for (const auto& [label, w] : fields) {
        if (w == cbImport) {
            // The long question spans the name's column too, so that it does not widen the
            // labels' column of every row (the dialog fits a 1024-pixel screen).
            g->addWidget(label, i / 4, (i % 4) * 2, 1, 3);
            // Example: cbImport is the 26th pair (i = 25). It goes on row 6, with its label
            // spanning columns 2 to 4 and its box in column 5.
            g->addWidget(w, i / 4, (i % 4) * 2 + 3);
        } else {
            g->addWidget(label, i / 4, (i % 4) * 2);
            // Pair i goes to row i / 4, with its label in column (i % 4) * 2 and its field beside
            // it. For example, i = 5 lands on row 1, in columns 2 and 3.
            g->addWidget(w, i / 4, (i % 4) * 2 + 1);
        }
        ++i;
    }
    // Rounds up to the first row after the pairs: 26 pairs fill rows 0 to 6, so the signer rows
    // start at row 7.
    int row = (i + 3) / 4;
    g->addWidget(new QLabel(QStringLiteral("质量负责人意见")), row, 0);
    // Each opinion field spans columns 1 to 3, so the signer and password fields line up in
    // columns 4 to 7 on both rows.
    g->addWidget(edtQuilityS, row, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("签字人")), row, 4);
    g->addWidget(cbQualitySigner, row, 5);
    g->addWidget(new QLabel(QStringLiteral("密    码")), row, 6);
    g->addWidget(edtQualityPwd, row, 7);
    ++row;
    g->addWidget(new QLabel(QStringLiteral("企业负责人意见")), row, 0);
    g->addWidget(edtManagerS, row, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("签字人")), row, 4);
    g->addWidget(cbHeadSigner, row, 5);
    g->addWidget(new QLabel(QStringLiteral("密    码")), row, 6);
    g->addWidget(edtHeadPwd, row, 7);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = named(new QPushButton(QStringLiteral("确定")), "btnOk");
    btnDelete = named(new QPushButton(QStringLiteral("删除")), "btnDelete");
    btnReset = named(new QPushButton(QStringLiteral("重填")), "btnReset");
    for (QPushButton* b : {btnOk, btnDelete, btnReset})
        buttons->addWidget(b);
    g->addLayout(buttons, row + 1, 0, 1, 8);
    p1->addWidget(grp);

    p1->addWidget(new QLabel(QStringLiteral("未审批药品")));
    dbgUnapproved = named(new QueryList(page1), "dbgUnapproved");
    dbgUnapproved->setColumns({{"DrugName", "通用名", 140}, {"DrugSpec", "规格", 80}, {"DrugType", "类型", 70},
                               {"MedicamentType", "剂型", 60}, {"DrugUnit", "单位", 50}, {"PassNo", "批准文号", 120},
                               {"Manufacturer", "生产企业", 150}});
    p1->addWidget(dbgUnapproved, 1);
    dbgApprovals = named(new QueryList(page1), "dbgApprovals");
    dbgApprovals->setColumns(approvalColumns(QStringLiteral("操作员")));
    p1->addWidget(dbgApprovals, 1);
    PageControl1->addTab(page1, QStringLiteral("首营品种审批"));

    // ---- page 2: the query
    auto* page2 = new QWidget;
    auto* p2 = new QVBoxLayout(page2);
    query = new QueryScreen(page2);
    // The date range and the type filter apply to the D.CheckTime and D.DrugType columns of
    // DrugApprovalsSql.
    query->filters()->dateRange(QStringLiteral("D.CheckTime"));
    cbDrugType = query->filters()->types(QStringLiteral("D.DrugType"), QStringLiteral("药品类型"));
    query->statement(drugcheck::DrugApprovalsSql(), QStringLiteral("D.CheckTime"));
    // Both approval lists use approvalColumns and differ only in the operator column's title.
    query->columns(approvalColumns(QStringLiteral("检验负责人")));
    auto* cond = new QGroupBox(QStringLiteral("查询条件："), page2);
    auto* condLay = new QHBoxLayout(cond);
    condLay->addWidget(query->filters());
    btnPrint = named(new QPushButton(QStringLiteral("打印")), "btnPrint");
    condLay->addWidget(btnPrint);
    p2->addWidget(cond);
    p2->addWidget(query, 1);
    PageControl1->addTab(page2, QStringLiteral("首营品种审批查询"));

    // Binds each review column to its widget for collect, load and reset; ImportNo gets 否 as its
    // default.
    m_review = FormBinder({{"XingNeng", edtXingNeng},         {"CheckType", edtCheckType},
                           {"StorageRequire", edtStorage},    {"Quality", cbQuality},
                           {"Package", cbPackage},            {"BiaoQian", cbBiaoQian},
                           {"ShuoMingShu", cbShuoMingShu},    {"WuJiaPiJian", edtWuJia},
                           {"ZhiJianZheng", edtZhiJian},      {"RenZhengZhengShu", edtRenZheng},
                           {"QualityAsure", edtQualityAsure}, {"JianYanBaoGaoShu", edtJianYan},
                           {"QuilityS", edtQuilityS},         {"ManagerS", edtManagerS},
                           {"ImportNo", cbImport, FieldKind::Auto, QStringLiteral("否")}});

    // From the quality head's password the path goes on through the enterprise head's signature
    // to the approval, which Enter presses: both signatures are needed for it.
    InstallEnterChain({edtXingNeng, edtCheckType, edtStorage, cbQuality, cbPackage, cbBiaoQian, cbShuoMingShu, edtWuJia,
                       edtZhiJian, edtRenZheng, edtQualityAsure, cbQualitySigner, edtQualityPwd, cbHeadSigner, edtHeadPwd, btnOk},
                      this);
    edtCode->setList(dbgUnapproved);
    dbgUnapproved->setSearchField(edtCode);
    // A search request rebuilds the unapproved-drug query from the code typed.
    connect(edtCode, &SearchEdit::searchRequested, this, [this] { QueryUnapprovedDrugs(); });
    connect(dbgUnapproved, &QueryList::rowChosen, this, [this](int, bool) { chooseDrug(); });
    // The list's second argument is ignored; only the row matters.
    connect(dbgApprovals, &QueryList::rowChosen, this, [this](int r, bool) { loadApprovalRow(r); });
    connect(btnOk, &QPushButton::clicked, this, &TFrm_DrugCheck::approve);
    connect(btnDelete, &QPushButton::clicked, this, &TFrm_DrugCheck::deleteApproval);
    connect(btnReset, &QPushButton::clicked, this, &TFrm_DrugCheck::ClearDrugApprovalFields);
    connect(btnPrint, &QPushButton::clicked, this, &TFrm_DrugCheck::printApprovals);
}

void TFrm_DrugCheck::formShow()
{
    const bool merrisk = Settings().userLocation() == QLatin1String("Merrisk");
    // The check-type label's text depends on the configured user location. The label is found by
    // the object name set in the constructor.
    findChild<QLabel*>(QStringLiteral("lblCheckType"))->setText(merrisk ? QStringLiteral("检验依据") : QStringLiteral("检验方法"));
    PageControl1->setCurrentIndex(0);
    approval::LoadSignerBox(cbQualitySigner, true);
    approval::LoadSignerBox(cbHeadSigner, true);
    // The type filter's list follows the drug types as they are now.
    if (auto* types = qobject_cast<NameCombo*>(cbDrugType))
        types->load(QStringLiteral("select Name, Name from DrugType order by Name"), {}, QStringLiteral("全部"));
    // Index 0 is chosen whether or not the list was reloaded.
    cbDrugType->setCurrentIndex(0);
    ClearDrugApprovalFields();
    QueryUnapprovedDrugs();
    QueryDrugApprovals();
    query->run();
}

void TFrm_DrugCheck::QueryUnapprovedDrugs()
{
    Sql::Binds binds;
    // The SQL is built for the database dialect from the code typed, and its bind values come back
    // through binds.
    const QString sql = drugcheck::UnapprovedDrugsSql(DM().dialect(), edtCode->text(), &binds);
    dbgUnapproved->setQuery(sql, binds, QStringLiteral("DrugName"));
}

void TFrm_DrugCheck::QueryDrugApprovals()
{
    dbgApprovals->setQuery(drugcheck::DrugApprovalsSql(), {}, QStringLiteral("D.CheckTime"));
}

void TFrm_DrugCheck::ClearDrugApprovalFields()
{
    // m_drugId is the drug being approved; m_shownDrug and m_shownTime are the stored approval
    // being shown. 0 and an invalid time mean none.
    m_drugId = 0;
    m_shownDrug = 0;
    m_shownTime = QDateTime();
    // The code field is not in this list, so the search text survives a clear, while both
    // passwords are emptied.
    for (QLineEdit* e : {edtName, edtSpec, edtUnit, edtType, edtMedType, edtPassNo, edtRegBand, edtValid, edtMaker, edtApply,
                         edtQualified, edtMftPassNo, edtQualityPwd, edtHeadPwd})
        e->clear();
    m_review.reset();
    cbQualitySigner->setCurrentIndex(-1);
    cbHeadSigner->setCurrentIndex(-1);
    // A cleared form can approve but has nothing to delete.
    btnOk->setEnabled(true);
    btnDelete->setEnabled(false);
}

namespace {

void fillDrugFields(TFrm_DrugCheck* f, const QSqlRecord& r, bool fromApproval)
{
    auto text = [&](const char* col) { return masterdata::rtrim(r.value(QString::fromLatin1(col)).toString()); };
    f->edtName->setText(text("DrugName"));
    f->edtSpec->setText(text("DrugSpec"));
    f->edtUnit->setText(text("DrugUnit"));
    f->edtType->setText(text("DrugType"));
    f->edtMedType->setText(text("MedicamentType"));
    f->edtPassNo->setText(text("PassNo"));
    // An approval row holds the trademark as RegisterNo and the certificate as AllowNo, while a
    // drug row holds them as HaveRegBand and IsQualified.
    f->edtRegBand->setText(text(fromApproval ? "RegisterNo" : "HaveRegBand"));
    const QVariant valid = r.value(QStringLiteral("ValidTime"));
    // A null ValidTime stays empty instead of showing 0.
    f->edtValid->setText(valid.isNull() ? QString() : QString::number(valid.toInt()));
    f->edtMaker->setText(text("Manufacturer"));
    f->edtApply->setText(text("DrugApply"));
    f->edtQualified->setText(text(fromApproval ? "AllowNo" : "IsQualified"));
    // Only a drug row fills the maker's batch number; an approval row leaves that field blank.
    f->edtMftPassNo->setText(fromApproval ? QString() : text("MftPassNo"));
}

} // namespace

void TFrm_DrugCheck::chooseDrug()
{
    // An empty list or no current row is reported as the drug not being in the dictionary.
    if (dbgUnapproved->isEmpty() || dbgUnapproved->currentRowIndex() < 0) {
        Msg::error(NoDrugText);
        edtCode->setFocus();
        return;
    }
    // The id is read before ClearDrugApprovalFields, which also drops any approval shown, enabling
    // approve and disabling delete.
    const int id = dbgUnapproved->value(QStringLiteral("Drug_ID")).toInt();
    ClearDrugApprovalFields();
    const std::optional<QSqlRecord> r = drugcheck::LoadDrugForApproval(DM().db(), id);
    // nullopt is a database failure, while an empty record means the drug was not found.
    if (!r) {
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    }
    if (r->isEmpty()) {
        Msg::error(NoDrugText);
        edtCode->setFocus();
        return;
    }
    m_drugId = id;
    fillDrugFields(this, *r, false);
    // Focus moves to the first review field, where the Enter chain starts.
    edtXingNeng->setFocus();
}

void TFrm_DrugCheck::loadApprovalRow(int row)
{
    if (row < 0) {
        Msg::error(NoDrugText);
        return;
    }
    const int drugId = dbgApprovals->valueAt(row, QStringLiteral("Drug_ID")).toInt();
    const QDateTime when = DbValue::toDateTime(dbgApprovals->valueAt(row, QStringLiteral("CheckTime")));
    // The approval is looked up by drug id and check time together.
    const std::optional<QSqlRecord> r = drugcheck::LoadDrugApproval(DM().db(), drugId, when);
    if (!r) {
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    }
    // An empty record leaves the form unchanged.
    if (r->isEmpty())
        return;
    fillDrugFields(this, *r, true);
    m_review.load(*r);
    // Signers are selected by their stored ids. Passwords are never loaded, so both password
    // fields are emptied.
    approval::SelectSigner(cbQualitySigner, r->value(QStringLiteral("Oper_ID")).toString());
    approval::SelectSigner(cbHeadSigner, r->value(QStringLiteral("MagegerCheckID")).toString());
    edtQualityPwd->clear();
    edtHeadPwd->clear();
    m_shownDrug = drugId;
    m_shownTime = when;
    // An approval shown is not saved again; the drug taken (if any) stays taken.
    btnOk->setEnabled(false);
    btnDelete->setEnabled(true);
}

void TFrm_DrugCheck::approve()
{
    // An approval shown on the form is not enough; a drug must have been chosen from the
    // unapproved list.
    if (m_drugId == 0) {
        Msg::info(QStringLiteral("请选择签字药品。"));
        edtCode->setFocus();
        return;
    }
    drugcheck::DrugApproval a;
    a.drugId = m_drugId;
    a.qualityId = cbQualitySigner->key().toString();
    a.qualityPassword = edtQualityPwd->text();
    a.headId = cbHeadSigner->key().toString();
    a.headPassword = edtHeadPwd->text();
    const FormBinder::Values v = m_review.collect();
    // Only the review binds go into review; the signers' ids and passwords travel in their own
    // fields.
    a.review = v.binds;
    using R = drugcheck::ApproveResult;
    // Each refusal shows its message, moves focus to the field to fix and returns with the form
    // untouched; only Approved goes on.
    switch (drugcheck::ApproveDrug(DM().db(), a)) {
    case R::Approved:
        break;
    case R::NoDrug:
        Msg::info(QStringLiteral("请选择签字药品。"));
        edtCode->setFocus();
        return;
    case R::NoQualitySigner:
        Msg::info(QStringLiteral("质量部门负责人未签字"));
        cbQualitySigner->setFocus();
        return;
    case R::NoHeadSigner:
        Msg::info(QStringLiteral("企业负责人未签字!"));
        cbHeadSigner->setFocus();
        return;
    case R::QualityRefused:
        Msg::error(cbQualitySigner->currentText() + QStringLiteral("质量负责人用户名或密码错误！"));
        edtQualityPwd->setFocus();
        return;
    case R::HeadRefused:
        Msg::error(QStringLiteral("企业负责人用户名或密码错误！"));
        edtHeadPwd->setFocus();
        return;
    case R::SameSigner:
        Msg::error(approval::SameSignerText());
        cbHeadSigner->setFocus();
        return;
    case R::DbFailed:
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    case R::NotWritten:
        Msg::error(QStringLiteral("数据填写不完整！!"), QStringLiteral("确认"));
        return;
    }
    // On success the form is cleared first. Then the approvals list, the query tab and the
    // unapproved list are refreshed.
    ClearDrugApprovalFields();
    QueryDrugApprovals();
    query->run();
    QueryUnapprovedDrugs();
    Msg::info(QStringLiteral("药品签字成功!"));
}

void TFrm_DrugCheck::deleteApproval()
{
    if (m_shownDrug == 0)
        return;
    if (!Msg::askOkCancel(QStringLiteral("确定删除？")))
        return;
    const std::optional<int> n = drugcheck::DeleteDrugApproval(DM().db(), m_shownDrug, m_shownTime);
    // Zero rows deleted is treated like a database failure.
    if (!n || *n == 0) {
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    }
    // After a delete, the form and the shown approval are cleared before both approval views are
    // refreshed.
    ClearDrugApprovalFields();
    QueryDrugApprovals();
    query->run();
}

void TFrm_DrugCheck::printApprovals()
{
    // The rows the query page lists, in its order.
    PreviewDrugApprovals(query->list()->statement(), query->list()->binds(), this);
}
