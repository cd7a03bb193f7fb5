/*
 * Builds the dispensing-review screen around a single RegisterPage: the form adds a review through
 * AddHerbReview, and the chosen row is deleted through DeleteHerbReview after a confirmation.
 * Modify is switched off, and the writer handles only Add and Delete. The list is a fixed query
 * with no binds, and printing uses HerbCheckReportDef.
 */
#include "HerbCheck.h"

#include "HerbCheckData.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/QueryList.h"
#include "app/ui/RegisterPage.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString GroupTitle = QStringLiteral("复核信息");

// A text field of the 复核信息 group; the optional last text is passed where the patient's name gives
// its empty-field message.
RegisterField textField(const QString& column, const QString& label, QLineEdit* edit, const QString& required = QString())
{
    return {column, label, FieldKind::Text, {}, {}, required, edit, true, GroupTitle};
}

} // namespace

// Returns the one screen, built on first call and again after the previous one was destroyed.
Tfrm_HerbCheck* frm_HerbCheck()
{
    static QPointer<Tfrm_HerbCheck> f;
    if (!f)
        f = new Tfrm_HerbCheck;
    return f;
}

Tfrm_HerbCheck::Tfrm_HerbCheck(QWidget* parent)
    : ScreenBase(parent)
{
    setWindowTitle(QStringLiteral("中药调配复核记录"));
    // The time picker starts at the moment the screen is built, and the writer reads it directly
    // rather than from the form values.
    dtp_Time = new QDateTimeEdit(QDateTime::currentDateTime());
    dtp_Time->setCalendarPopup(true);
    dtp_Time->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edt_Name = new QLineEdit;
    edt_Adress = new QLineEdit;
    edt_Num = new QLineEdit;
    edt_PrepareMan = new QLineEdit;
    edt_CheckMan = new QLineEdit;
    edt_Num->setObjectName(QStringLiteral("edt_Num"));
    edt_Name->setObjectName(QStringLiteral("edt_Name"));

    RegisterSpec spec;
    // The chosen row's AutoIndex is the key that reaches the writer for Delete.
    spec.table = {QStringLiteral("HerbCheck"), QStringLiteral("AutoIndex")};
    spec.captions.add = QStringLiteral("添 加");
    spec.captions.modify = QString();
    spec.captions.del = QStringLiteral("删 除");
    spec.canModify = false;
    spec.fieldsPerRow = 3;
    // 贴数 must be a whole number: an empty or other text is refused before anything is written.
    const QString badDoses = QStringLiteral("输入有误,请检查!");
    spec.fields = {{QStringLiteral("CheckTime"), QStringLiteral("调配时间"), FieldKind::Auto, {}, {}, {}, dtp_Time, true, GroupTitle, true},
                   textField(QStringLiteral("Name"), QStringLiteral("病人姓名"), edt_Name, QStringLiteral("用户名不能为空! ")),
                   textField(QStringLiteral("Adress"), QStringLiteral("家庭住址"), edt_Adress),
                   {QStringLiteral("No"), QStringLiteral("贴    数"), FieldKind::Int, {}, badDoses, badDoses, edt_Num, true, GroupTitle},
                   textField(QStringLiteral("PrepareMan"), QStringLiteral("调 配 人"), edt_PrepareMan),
                   textField(QStringLiteral("CheckMan"), QStringLiteral("复 核 人"), edt_CheckMan)};
    spec.listColumns = {{QStringLiteral("CheckTime"), QStringLiteral("调配时间"), 140, ColFmt::DateTime},
                        {QStringLiteral("Name"), QStringLiteral("姓名"), 80},
                        {QStringLiteral("No"), QStringLiteral("贴数"), 50},
                        {QStringLiteral("Adress"), QStringLiteral("地址"), 200},
                        {QStringLiteral("PrepareMan"), QStringLiteral("调配人"), 80},
                        {QStringLiteral("CheckMan"), QStringLiteral("复核人"), 80}};
    spec.texts.writeFailed = {QString(), QStringLiteral("错误")};
    spec.reportDef = [] { return HerbCheckReportDef(); };
    // The list query has no binds; ordering on AutoIndex lists reviews in entry order.
    const HerbReviewList l = HerbReviewListQuery();
    spec.listSql = l.sql;
    spec.listOrder = l.order;
    page = new RegisterPage(spec, this);
    btn_Add = page->btnAdd;
    btn_Delete = page->btnDelete;
    btn_Print = page->btnPrint;
    DBGrid1 = page->list;
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(page);

    // The question is asked only for a chosen entry (nothing to delete otherwise).
    page->setPrecondition([this](RegisterPage::Action a) {
        // Add, and a delete with no chosen row, pass without a question; for a chosen row the
        // answer decides.
        if (a != RegisterPage::Action::Delete || !page->chosenKey().isValid())
            return true;
        return Msg::askYesNo(QStringLiteral("真的要删除该条记录吗?"), QStringLiteral("询问"));
    });
    // Values are read by the column names given in spec.fields; the dose field has already passed
    // its whole-number check, so toInt gives the typed number, e.g. "7" becomes 7. Any other
    // action leaves ok false and reports a failure.
    page->setWriter([this](RegisterPage::Action a, const FormBinder::Values& v, const QVariant& key) {
        bool ok = false;
        if (a == RegisterPage::Action::Add) {
            HerbReview r;
            r.when = dtp_Time->dateTime();
            r.name = v.value(QStringLiteral("Name")).toString();
            r.doses = v.value(QStringLiteral("No")).toInt();
            r.address = v.value(QStringLiteral("Adress")).toString();
            r.prepareMan = v.value(QStringLiteral("PrepareMan")).toString();
            r.checkMan = v.value(QStringLiteral("CheckMan")).toString();
            ok = AddHerbReview(DM().db(), r);
        } else if (a == RegisterPage::Action::Delete) {
            ok = DeleteHerbReview(DM().db(), key.toInt());
        }
        return RegisterPage::WriteOutcome::of(ok);
    });
}

void Tfrm_HerbCheck::formShow()
{
    // The form is cleared and the list reloaded before focus goes to the patient's name.
    page->resetForm();
    page->reload();
    edt_Name->setFocus();
}

Rpt::ReportDef HerbCheckReportDef()
{
    // Caption and title are the same text; the columns follow the list, but the address comes
    // before the dose count, which is right-aligned.
    Rpt::ReportDef def;
    def.caption = QStringLiteral("中药调配复核记录");
    def.title = QStringLiteral("中药调配复核记录");
    def.column(QStringLiteral("调配日期"), QStringLiteral("CheckTime"), 36).fmt(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    def.column(QStringLiteral("病人姓名"), QStringLiteral("Name"), 24);
    def.column(QStringLiteral("家庭住址"), QStringLiteral("Adress"), 50);
    def.column(QStringLiteral("贴数"), QStringLiteral("No"), 12).right();
    def.column(QStringLiteral("调配人"), QStringLiteral("PrepareMan"), 20);
    def.column(QStringLiteral("复核人"), QStringLiteral("CheckMan"), 20);
    return def;
}
