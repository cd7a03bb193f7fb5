/*
 * Runs the customer complaint screen: a RegisterPage over the ReportInfo table with the
 * complaint's fields and their handling, plus its own print button that previews one complaint
 * card. The page gathers field values into FormBinder::Values, complaintOf turns them into a
 * Complaint, and the writer hands that to the data functions. m_cardKey holds the complaint to
 * print. It is set when a row is chosen, added or modified, and cleared on delete and each time
 * the screen is shown. ComplaintCardDef is the card's layout.
 */
#include "ReportInfo.h"

#include "ReportInfoData.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/EnterChain.h"
#include "app/ui/QueryList.h"
#include "app/ui/RegisterPage.h"
#include "Notice.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString InfoGroup = QStringLiteral("投诉信息");
const QString HandlingGroup = QStringLiteral("处理情况");
const QString Caption = QStringLiteral("投诉受理");
const QString NoContent = QStringLiteral("意见及投诉内容不能为空");
const QString WriteFailed = QStringLiteral("数据库连接失败!");

QDateEdit* datePicker()
{
    auto* d = new QDateEdit(QDate::currentDate());
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

Complaint complaintOf(const FormBinder::Values& v)
{
    // Values are looked up by column name, so the form's field order does not matter here.
    auto t = [&](const char* c) { return v.value(QString::fromLatin1(c)).toString(); };
    auto d = [&](const char* c) { return v.value(QString::fromLatin1(c)).toDate(); };
    // The brace list fills Complaint by position, so this order must follow Complaint's members;
    // Tel comes before Address here, unlike the form.
    return {t("Depart"),    t("UserName"),  t("Sex"),    t("Age"),     t("Tel"),       t("Address"), t("ReportInfo"),
            t("AcceptMan"), d("AcceptDate"), t("CheckInfo"), t("UserName1"), d("Date1"), t("ZGBMYJ"), t("UserName2"),
            d("Date2"),     t("QYFZRYJ"),   t("UserName3"), d("Date3")};
}

} // namespace

TFrm_ReportInfo* Frm_ReportInfo()
{
    static QPointer<TFrm_ReportInfo> f;
    if (!f)
        f = new TFrm_ReportInfo;
    return f;
}

TFrm_ReportInfo::TFrm_ReportInfo(QWidget* parent)
    : ScreenBase(parent)
{
    setWindowTitle(QStringLiteral("顾客意见及投诉受理"));
    Edt_Depart = new QLineEdit;
    Edt_UserName = new QLineEdit;
    CBB_Sex = new QComboBox;
    // Editable, so a value other than the two listed can be typed; the field below gives 女 where
    // text fields give an empty string.
    CBB_Sex->setEditable(true);
    CBB_Sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    Edt_Age = new QLineEdit;
    Edt_Tel = new QLineEdit;
    Edt_Add = new QLineEdit;
    EDt_ReportInfo = new QLineEdit;
    EDt_ReportInfo->setObjectName(QStringLiteral("EDt_ReportInfo"));
    Edt_AcceptMan = new QLineEdit;
    DTP_AcceptDate = datePicker();
    Edt_CheckInfo = new QLineEdit;
    Edt_UserName1 = new QLineEdit;
    DTP_Date1 = datePicker();
    Edt_ZGBMYJ = new QLineEdit;
    Edt_UserName2 = new QLineEdit;
    DTP_Date2 = datePicker();
    Edt_QYFZRYJ = new QLineEdit;
    Edt_UserName3 = new QLineEdit;
    DTP_Date3 = datePicker();

    auto text = [](const char* column, const char* label, QWidget* w, const QString& group) {
        return RegisterField{QString::fromLatin1(column), QString::fromUtf8(label), FieldKind::Text, QString(), {}, {}, w, true, group};
    };
    // Date fields carry today's date in the slot where text fields carry an empty string.
    auto date = [](const char* column, const char* label, QWidget* w, const QString& group) {
        return RegisterField{QString::fromLatin1(column), QString::fromUtf8(label), FieldKind::Auto, QDate::currentDate(), {}, {}, w, true, group};
    };
    RegisterSpec spec;
    spec.table = {QStringLiteral("ReportInfo"), QStringLiteral("AutoIndex")};
    spec.captions.add = QStringLiteral("增加");
    spec.captions.reset = QStringLiteral("重填");
    spec.captions.print = QString(); // the card of one complaint, below
    spec.fields = {text("Depart", "被投诉部门", Edt_Depart, InfoGroup),
                   text("UserName", "被投诉者姓名", Edt_UserName, InfoGroup),
                   {QStringLiteral("Sex"), QStringLiteral("性别"), FieldKind::Text, QStringLiteral("女"), {}, {}, CBB_Sex, true, InfoGroup},
                   text("Age", "年    龄", Edt_Age, InfoGroup),
                   text("Address", "工作单位或家庭住址", Edt_Add, InfoGroup),
                   text("Tel", "联系电话", Edt_Tel, InfoGroup),
                   text("ReportInfo", "意见及投诉内容", EDt_ReportInfo, InfoGroup),
                   text("AcceptMan", "投诉受理人", Edt_AcceptMan, InfoGroup),
                   date("AcceptDate", "受理日期", DTP_AcceptDate, InfoGroup),
                   text("CheckInfo", "被投诉部门陈述或核实", Edt_CheckInfo, HandlingGroup),
                   text("UserName1", "负责人签名", Edt_UserName1, HandlingGroup),
                   date("Date1", "日    期", DTP_Date1, HandlingGroup),
                   text("ZGBMYJ", "质管部门意见", Edt_ZGBMYJ, HandlingGroup),
                   text("UserName2", "负 责 人", Edt_UserName2, HandlingGroup),
                   date("Date2", "日    期", DTP_Date2, HandlingGroup),
                   text("QYFZRYJ", "企业负责人意见", Edt_QYFZRYJ, HandlingGroup),
                   text("UserName3", "签    字", Edt_UserName3, HandlingGroup),
                   date("Date3", "日    期", DTP_Date3, HandlingGroup)};
    spec.listColumns = {{QStringLiteral("Depart"), QStringLiteral("被投诉部门"), 90},
                        {QStringLiteral("UserName"), QStringLiteral("被投诉者姓名"), 90},
                        {QStringLiteral("Sex"), QStringLiteral("性别"), 40},
                        {QStringLiteral("Age"), QStringLiteral("年龄"), 40},
                        {QStringLiteral("Tel"), QStringLiteral("联系电话"), 90},
                        {QStringLiteral("Address"), QStringLiteral("单位或住址"), 140},
                        {QStringLiteral("ReportInfo"), QStringLiteral("意见及投诉内容"), 200},
                        {QStringLiteral("AcceptMan"), QStringLiteral("投诉受理人"), 80},
                        {QStringLiteral("AcceptDate"), QStringLiteral("受理日期"), 90, ColFmt::Date}};
    spec.texts.deleteQuestion = QString(); // asked with its own caption and icon, below
    const ComplaintList l = ComplaintListQuery();
    spec.listSql = l.sql;
    spec.listOrder = l.order;
    page = new RegisterPage(spec, this);
    btn_Add = page->btnAdd;
    btn_Modify = page->btnModify;
    btn_Delete = page->btnDelete;
    btn_Reset = page->btnReset;
    DBGrid1 = page->list;
    // The print button sits outside the page, pushed to the right by the stretch.
    btn_Print = new QPushButton(QStringLiteral("打印"), this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(page);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(btn_Print);
    lay->addLayout(bar);

    // The last date goes on to "增加".
    page->enterChain()->link(DTP_Date3, [this] { return static_cast<QWidget*>(btn_Add); });

    page->setPrecondition([this](RegisterPage::Action a) {
        // Only add may run with no complaint chosen.
        if (!page->chosenKey().isValid() && a != RegisterPage::Action::Add)
            return false; // modify and delete act only on a chosen complaint
        if (a == RegisterPage::Action::Delete)
            return Msg::askOkCancel(QStringLiteral("是否真的删除该受理记录"), Caption);
        // Both add and modify need content, and whitespace alone counts as empty.
        if (EDt_ReportInfo->text().trimmed().isEmpty()) {
            Msg::warning(NoContent, Caption);
            EDt_ReportInfo->setFocus();
            return false;
        }
        return true;
    });
    page->setWriter([this](RegisterPage::Action a, const FormBinder::Values& v, const QVariant& key) {
        bool ok = false;
        // AddComplaint fills newKey with the added complaint's key.
        int newKey = 0;
        switch (a) {
        case RegisterPage::Action::Add: ok = AddComplaint(DM().db(), complaintOf(v), &newKey); break;
        case RegisterPage::Action::Modify: ok = ModifyComplaint(DM().db(), key.toInt(), complaintOf(v)); break;
        case RegisterPage::Action::Delete: ok = DeleteComplaint(DM().db(), key.toInt()); break;
        }
        RegisterPage::WriteOutcome out;
        if (!ok) {
            // Reported here for the caption of each action; the fields stay as typed.
            Msg::error(WriteFailed, a == RegisterPage::Action::Add ? QStringLiteral("错误!") : QStringLiteral("投诉受理!"));
            out.result = RegisterResult::Failed;
            out.refusal = FormBinder::Problem{};
            return out;
        }
        // After a successful write the card key follows it: the new key after an add, the same key
        // after a modify, and none after a delete, so Print cannot show a removed complaint.
        if (a == RegisterPage::Action::Add)
            m_cardKey = newKey;
        else if (a == RegisterPage::Action::Modify)
            m_cardKey = key.toInt();
        else
            m_cardKey.reset();
        return out;
    });
    connect(page, &RegisterPage::rowChosen, this, [this](int) {
        const QVariant k = page->chosenKey();
        // The card key tracks the chosen row; with nothing chosen, the focus returns to the first
        // field for a new entry.
        m_cardKey = k.isValid() ? std::optional<int>(k.toInt()) : std::nullopt;
        if (!k.isValid())
            Edt_Depart->setFocus();
    });
    // After a reset click, the focus goes back to the first field.
    connect(btn_Reset, &QPushButton::clicked, this, [this] { Edt_Depart->setFocus(); });
    connect(btn_Print, &QPushButton::clicked, this, &TFrm_ReportInfo::printClick);
}

void TFrm_ReportInfo::formShow()
{
    // Nothing is printable until a complaint is chosen or written; the list is re-read before the
    // form is emptied.
    m_cardKey.reset();
    page->reload();
    page->resetForm();
    Edt_Depart->setFocus();
}

std::optional<Rpt::Report> TFrm_ReportInfo::report() const
{
    // The optional key goes straight to ComplaintCardData; when that yields nothing, there is no
    // report.
    auto data = ComplaintCardData(DM().db(), m_cardKey);
    if (!data)
        return std::nullopt;
    return Rpt::Report(ComplaintCardDef(), std::move(*data));
}

void TFrm_ReportInfo::printClick()
{
    const auto r = report();
    if (!r) {
        // Without card data the user gets the failure notice instead of a preview.
        Notice::failed();
        return;
    }
    r->preview(this);
}

Rpt::ReportDef ComplaintCardDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("顾客意见及投诉受理卡");
    def.title = QStringLiteral("顾客意见及投诉受理卡");
    Rpt::Card& card = def.cards();
    card.row({Rpt::label(QStringLiteral("被投宿部门："), 30).noFrame(), Rpt::field(QStringLiteral("Depart")).noFrame()}, 7);
    // One 8-high line carries name, sex, age and phone, with fixed widths 26, 30, 14, 14, 14, 14
    // and 20 before the phone field.
    card.row({Rpt::label(QStringLiteral("投诉者姓名"), 26), Rpt::field(QStringLiteral("UserName"), 30), Rpt::label(QStringLiteral("性别"), 14),
              Rpt::field(QStringLiteral("Sex"), 14), Rpt::label(QStringLiteral("年龄"), 14), Rpt::field(QStringLiteral("Age"), 14),
              Rpt::label(QStringLiteral("联系电话"), 20), Rpt::field(QStringLiteral("Tel"))},
             8);
    card.row({Rpt::label(QStringLiteral("工作单位或家庭住址："), 40), Rpt::field(QStringLiteral("Address"))}, 8);
    card.row({Rpt::label(QStringLiteral("意见及投诉内容"), 40), Rpt::field(QStringLiteral("ReportInfo"))}, 30);
    card.row({Rpt::label(QStringLiteral("投诉受理人："), 30), Rpt::field(QStringLiteral("AcceptMan")), Rpt::label(QStringLiteral("受理日期："), 24),
              Rpt::field(QStringLiteral("AcceptDate"), 40).fmt(QStringLiteral("yyyy-mm-dd"))},
             8);
    // Builds an 8-high signature line: a 30-wide label, the signer's field, then a 40-wide date
    // field.
    const auto signedBy = [](const char* label, const char* name, const char* date) {
        return Rpt::CardRow{{Rpt::label(QString::fromUtf8(label), 30), Rpt::field(QString::fromLatin1(name)),
                             Rpt::field(QString::fromLatin1(date), 40).fmt(QStringLiteral("yyyy-mm-dd"))},
                            8};
    };
    // The side label stacks one character per line, 10 wide and centred, beside a block of three
    // sections: statement 20, quality opinion 16 and manager's opinion 16, each followed by an
    // 8-high signature line, 76 high in all.
    card.row({Rpt::label(QStringLiteral("处\n理\n情\n况"), 10).center(),
              Rpt::block(0, {{{Rpt::label(QStringLiteral("被投诉部门陈述或核实："), 50), Rpt::field(QStringLiteral("CheckInfo"))}, 20},
                             signedBy("负责人签名：", "UserName1", "Date1"),
                             {{Rpt::label(QStringLiteral("质管部门意见："), 50), Rpt::field(QStringLiteral("ZGBMYJ"))}, 16},
                             signedBy("负责人：", "UserName2", "Date2"),
                             {{Rpt::label(QStringLiteral("企业负责人意见："), 50), Rpt::field(QStringLiteral("QYFZRYJ"))}, 16},
                             signedBy("签字：", "UserName3", "Date3")})});
    return def;
}
