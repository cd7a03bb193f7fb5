/*
 * Builds the quality-enquiry screen: a RegisterPage over the QualityQry table on top and a drug
 * dictionary list beneath. Both the search field and the list belong to one DrugPicker and are
 * moved into the screen's own layout. Typing filters the dictionary, and a key released in the
 * list takes the current drug into m_drugId and the read-only drug fields. The page's
 * precondition, writer and after-write hooks send 添加, 修改 and 删除 to the QualityQryData functions.
 * Each write and 重置 runs ResetForm, which forgets the drug.
 */
#include "QualityQry.h"

#include "QualityQryData.h"
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/EnterChain.h"
#include "app/ui/QueryList.h"
#include "app/ui/RegisterPage.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {

// Every field of the register page sits in this one group.
const QString Group = QStringLiteral("登记信息");

// The drug fields are read-only because they are filled only from the taken dictionary row or a
// chosen enquiry.
QLineEdit* readOnlyEdit()
{
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    return e;
}

// A drug field: shown, never written; keep leaves it alone when an enquiry is chosen.
RegisterField drugField(const QString& column, const QString& label, QWidget* w, bool keep = false)
{
    return {column, label, FieldKind::Text, {}, {}, {}, w, false, Group, keep};
}

RegisterField textField(const QString& column, const QString& label, QWidget* w)
{
    // This differs from drugField only in the flag after the widget, set here so the text is
    // written, and in having no keep flag.
    return {column, label, FieldKind::Text, {}, {}, {}, w, true, Group};
}

QualityEnquiry enquiryOf(const FormBinder::Values& v)
{
    // Values are looked up by column name, the same strings given in spec.fields.
    auto t = [&](const char* c) { return v.value(QString::fromLatin1(c)).toString(); };
    // The order follows the QualityEnquiry members: frmPart, reason, circs, result.
    return {t("frmPart"), t("Reason"), t("Circs"), t("Result")};
}

} // namespace

Tfrm_QualityQry* frm_QualityQry()
{
    // QPointer turns null once the screen is deleted, so the next call builds a new one instead of
    // returning a dangling pointer.
    static QPointer<Tfrm_QualityQry> f;
    if (!f)
        f = new Tfrm_QualityQry;
    return f;
}

Tfrm_QualityQry::Tfrm_QualityQry(QWidget* parent)
    : ScreenBase(parent)
{
    setWindowTitle(QStringLiteral("药品质量查询登记"));
    // The picker widget itself stays hidden; only its search field and list are shown, after being
    // lifted out of its layout.
    drugs = new DrugPicker(this);
    drugs->hide();
    drugs->setEmptyMessage(QStringLiteral("没有药品!"));
    // The search field sits among the entry fields and the list under the enquiries.
    drugs->layout()->removeWidget(drugs->search);
    drugs->layout()->removeWidget(drugs->list);
    edt_DrugNo = drugs->search;
    edt_DrugName = readOnlyEdit();
    edt_DrugUnit = readOnlyEdit();
    edt_DrugSpec = readOnlyEdit();
    edt_PassNo = readOnlyEdit();
    edt_Manufacturer = readOnlyEdit();
    Ui::fitChars(edt_DrugName, Ui::NameChars);
    Ui::fitChars(edt_Manufacturer, Ui::MakerChars);
    edt_FrmPart = new QLineEdit;
    // The letter date starts at today and is set back to today on every show.
    dtp_frmDate = new QDateEdit(QDate::currentDate());
    dtp_frmDate->setCalendarPopup(true);
    dtp_frmDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edt_QryReson = new QLineEdit;
    edt_Circs = new QLineEdit;
    edt_Result = new QLineEdit;

    RegisterSpec spec;
    // AutoIndex is the key the page hands to the writer for modify and delete.
    spec.table = {QStringLiteral("QualityQry"), QStringLiteral("AutoIndex")};
    spec.captions.reset = QStringLiteral("重置");
    // PY_Code and DrugUnit are marked keep because QualityEnquiriesQuery does not select them. The
    // other drug columns come back with each chosen enquiry; QryDate is kept as well.
    spec.fields = {drugField(QStringLiteral("PY_Code"), QStringLiteral("药品编码"), edt_DrugNo, true),
                   drugField(QStringLiteral("DrugName"), QStringLiteral("药品名称"), edt_DrugName),
                   drugField(QStringLiteral("DrugUnit"), QStringLiteral("单位"), edt_DrugUnit, true),
                   drugField(QStringLiteral("DrugSpec"), QStringLiteral("规       格"), edt_DrugSpec),
                   drugField(QStringLiteral("PassNo"), QStringLiteral("批号"), edt_PassNo),
                   drugField(QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), edt_Manufacturer),
                   textField(QStringLiteral("frmPart"), QStringLiteral("来函单位"), edt_FrmPart),
                   {QStringLiteral("QryDate"), QStringLiteral("来函日期"), FieldKind::Auto, {}, {}, {}, dtp_frmDate, false, Group, true},
                   textField(QStringLiteral("Reason"), QStringLiteral("查询原因"), edt_QryReson),
                   textField(QStringLiteral("Circs"), QStringLiteral("查核情况"), edt_Circs),
                   textField(QStringLiteral("Result"), QStringLiteral("处理结果"), edt_Result)};
    spec.listColumns = {{QStringLiteral("AutoIndex"), QStringLiteral("序号"), 50},
                        {QStringLiteral("DrugName"), QStringLiteral("药品名称"), 120},
                        {QStringLiteral("frmPart"), QStringLiteral("来函单位"), 120},
                        {QStringLiteral("QryDate"), QStringLiteral("来函日期"), 90, ColFmt::Date},
                        {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 80},
                        {QStringLiteral("PassNo"), QStringLiteral("批号"), 110},
                        {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 140},
                        {QStringLiteral("Reason"), QStringLiteral("查询原因"), 140},
                        {QStringLiteral("Circs"), QStringLiteral("查核情况"), 140},
                        {QStringLiteral("Result"), QStringLiteral("处理结果"), 140}};
    spec.texts.writeFailed = {QStringLiteral("数据库连接失败!"), QStringLiteral("错误!")};
    spec.reportDef = [] { return QualityEnquiryReportDef(); };
    // The list SQL comes from the data layer, so the screen and QualityEnquiriesQuery share one
    // statement. Its binds are empty, so only sql and order are copied.
    const QualityList l = QualityEnquiriesQuery();
    spec.listSql = l.sql;
    spec.listOrder = l.order;
    page = new RegisterPage(spec, this);
    btn_Add = page->btnAdd;
    btn_Modify = page->btnModify;
    btn_Delete = page->btnDelete;
    btn_Reset = page->btnReset;
    // 打印 sits on the dictionary's bar, not among the register's buttons.
    page->btnPrint->hide();
    btn_Print = new QPushButton(QStringLiteral("打印"), this);
    // The new button calls the page's own print, so printing still goes through spec.reportDef.
    connect(btn_Print, &QPushButton::clicked, page, &RegisterPage::print);
    DBGrid2 = page->list;
    wwDBGrid1 = drugs->list;
    drugs->setColumns({{QStringLiteral("Drug_ID"), QStringLiteral("编码"), 60},
                       {QStringLiteral("DrugName"), QStringLiteral("通用名"), 120},
                       {QStringLiteral("SecondName"), QStringLiteral("商品名"), 100},
                       {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 80},
                       {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                       {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60},
                       {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                       {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 110},
                       {QStringLiteral("Manufacturer"), QStringLiteral("生产商"), 140}});

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(page, 1);
    // The bar "药品字典:" with 打印, then the drug list under the enquiries.
    auto* bar = new QHBoxLayout;
    auto* barLabel = new QLabel(QStringLiteral("药品字典:"), this);
    barLabel->setStyleSheet(QStringLiteral("background: palette(mid); padding: 2px;"));
    bar->addWidget(barLabel, 1);
    bar->addWidget(btn_Print);
    lay->addLayout(bar);
    wwDBGrid1->setParent(this);
    lay->addWidget(wwDBGrid1, 1);

    // Only a key released in the drug list takes its drug (a click only moves the cursor).
    disconnect(wwDBGrid1, &QueryList::rowChosen, drugs, nullptr);
    // With the filter installed, eventFilter sees the list's key releases and then passes them on
    // to ScreenBase.
    wwDBGrid1->installEventFilter(this);

    EnterChain* chain = page->enterChain();
    // Enter in an empty search field leads nowhere. With text it moves focus to the list, where a
    // key release can take the drug.
    chain->link(edt_DrugNo, [this]() -> QWidget* { return edt_DrugNo->text().isEmpty() ? nullptr : wwDBGrid1; });
    // Enter in 来函单位 skips the letter date and goes straight to 查询原因.
    chain->link(edt_FrmPart, [this]() -> QWidget* { return edt_QryReson; });

    page->setPrecondition([this](RegisterPage::Action a) {
        if (a == RegisterPage::Action::Add) {
            // An enquiry belongs to the drug taken, never to whatever row the dictionary is on.
            if (m_drugId)
                return true;
            Msg::error(QStringLiteral("没有药品!"));
            edt_DrugNo->setFocus();
            return false;
        }
        if (!page->chosenKey().isValid())
            return false; // modify and delete act only on a chosen enquiry
        if (a == RegisterPage::Action::Delete)
            return Msg::askYesNo(QStringLiteral("真的要删除该条记录吗?"), QStringLiteral("询问"));
        return true;
    });
    // The writer receives the field values and, for modify and delete, the chosen enquiry's
    // AutoIndex.
    page->setWriter([this](RegisterPage::Action a, const FormBinder::Values& v, const QVariant& key) {
        bool ok = false;
        switch (a) {
        case RegisterPage::Action::Add:
            // Dereferencing m_drugId relies on the precondition above, which refuses Add while no
            // drug is taken. The letter date is read from the date edit, and the registration time
            // is the moment of the write.
            ok = AddQualityEnquiry(DM().db(), *m_drugId, enquiryOf(v), dtp_frmDate->date(), QDateTime::currentDateTime());
            break;
        // Only the four texts are sent, so a letter date changed on screen is not saved by 修改.
        case RegisterPage::Action::Modify: ok = ModifyQualityEnquiry(DM().db(), key.toInt(), enquiryOf(v)); break;
        case RegisterPage::Action::Delete: ok = DeleteQualityEnquiry(DM().db(), key.toInt()); break;
        }
        return RegisterPage::WriteOutcome::of(ok);
    });
    // After a write the form is reset and the drug forgotten, so the next 添加 needs a drug taken
    // again.
    page->setAfterWrite([this](RegisterPage::Action, const QVariant&) { ResetForm(); });
    // The page's own reset handler is replaced, so 重置 also empties the search text and unit and
    // forgets the taken drug.
    disconnect(btn_Reset, &QPushButton::clicked, page, nullptr);
    connect(btn_Reset, &QPushButton::clicked, this, &Tfrm_QualityQry::ResetForm);
}

void Tfrm_QualityQry::formShow()
{
    // Resetting first keeps a drug taken on an earlier visit from carrying into this one.
    ResetForm();
    drugs->runSearch(); // the whole dictionary
    dtp_frmDate->setDate(QDate::currentDate());
    page->reload();
    edt_DrugNo->setFocus();
}

void Tfrm_QualityQry::ResetForm()
{
    // The dictionary keeps its rows: re-reading all of it after every write would cost a
    // noticeable pause on a server with a large dictionary.
    page->resetForm();
    edt_DrugUnit->clear();
    edt_DrugNo->clear();
    // With no drug taken, the precondition refuses 添加 until another is taken.
    m_drugId.reset();
}

bool Tfrm_QualityQry::eventFilter(QObject* o, QEvent* e)
{
    // Only key releases on the dictionary list are acted on, and every event still goes on to
    // ScreenBase.
    if (o == wwDBGrid1 && e->type() == QEvent::KeyRelease) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Editing keys belong to the search field (the list hands them back to it).
        const bool typing = IsEditKey(k->key(), k->modifiers()) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Auto-repeat releases are skipped, so holding an arrow key takes a drug once, on the real
        // release. Edit keys held with Ctrl or Alt do not count as typing.
        if (!k->isAutoRepeat() && !typing)
            takeDrug();
    }
    return ScreenBase::eventFilter(o, e);
}

void Tfrm_QualityQry::takeDrug()
{
    // When take fails, the form keeps everything it had.
    if (!drugs->take())
        return;
    const QSqlRecord r = drugs->takenRow();
    // The page is reset first, so any chosen enquiry is dropped and the new drug starts a fresh
    // entry.
    page->resetForm();
    // Drug_ID is kept apart from the fields as the one drug value that Add writes.
    m_drugId = r.value(QStringLiteral("Drug_ID")).toInt();
    auto v = [&r](const char* c) { return r.value(QString::fromLatin1(c)).toString(); };
    // The search field now shows the drug's PY_Code rather than what was typed.
    edt_DrugNo->setText(v("PY_Code"));
    edt_DrugName->setText(v("DrugName"));
    edt_DrugUnit->setText(v("DrugUnit"));
    edt_DrugSpec->setText(v("DrugSpec"));
    edt_PassNo->setText(v("PassNo"));
    edt_Manufacturer->setText(v("Manufacturer"));
    // Focus moves to the sender, the first field to type in.
    edt_FrmPart->setFocus();
}

Rpt::ReportDef QualityEnquiryReportDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品质量查询登记表");
    def.title = QStringLiteral("药品质量查询登记表");
    def.landscape();
    // The first column has no heading and right-aligns the entry number.
    def.column(QString(), QStringLiteral("AutoIndex"), 10).right();
    def.column(QStringLiteral("药品名称"), QStringLiteral("DrugName"), 30);
    def.column(QStringLiteral("来函单位"), QStringLiteral("frmPart"), 28);
    // QryDate prints the letter's day only, while Date1, the registration moment, also prints the
    // time.
    def.column(QStringLiteral("来函日期"), QStringLiteral("QryDate"), 20).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("日期"), QStringLiteral("Date1"), 32).fmt(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 20);
    def.column(QStringLiteral("批号"), QStringLiteral("PassNo"), 24);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 28);
    def.column(QStringLiteral("查询原因"), QStringLiteral("Reason"), 27);
    def.column(QStringLiteral("查核情况"), QStringLiteral("Circs"), 27);
    def.column(QStringLiteral("处理结果"), QStringLiteral("Result"), 27);
    return def;
}
