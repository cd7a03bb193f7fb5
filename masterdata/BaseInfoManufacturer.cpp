#include "BaseInfo.h"
#include "BaseInfoParts.h"

#include "BaseInfoData.h"
#include "SupplierCard.h"

#include "MasterdataUtil.h"

#include "app/Common.h"
#include "app/Config.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/PinyinCodes.h"
#include "app/shell/ScreenRegistry.h"
#include "app/ui/EnterChain.h"
#include "app/ui/Named.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

using namespace masterdata::baseinfo;
using masterdata::rtrim;

// --- manufacturers -----------------------------------------------------------------------

QWidget* TfrmBaseInfo::buildManufacturerPage()
{
    auto* page = new QWidget(this);
    auto* basic = new QGroupBox(QStringLiteral("基本信息："), page);
    auto* g = new QGridLayout(basic);
    edtManuName = field(basic, g, 0, 0, QStringLiteral("厂商名称"), "edtManuName");
    edtManuTel = field(basic, g, 0, 1, QStringLiteral("电  话"), "edtManuTel");
    edtManuZip = field(basic, g, 0, 2, QStringLiteral("邮  编"), "edtManuZip");
    edtManuAddress = field(basic, g, 1, 0, QStringLiteral("地  址"), "edtManuAddress");
    edtManuRange = field(basic, g, 1, 1, QStringLiteral("产品范围"), "edtManuRange");
    edtManuComment = field(basic, g, 1, 2, QStringLiteral("评  注"), "edtManuComment");
    g->addWidget(new QLabel(QStringLiteral("拼音编码"), basic), 2, 0);
    edtManuPY = named(new SearchEdit(basic), "edtManuPY");
    g->addWidget(edtManuPY, 2, 1);
    edtMftPassNo = field(basic, g, 2, 1, QStringLiteral("厂家批号"), "edtMftPassNo");
    auto* buttons = new QHBoxLayout;
    Btn_P_Add = button(basic, QStringLiteral("添加"), "Btn_P_Add");
    Btn_P_Modi = button(basic, QStringLiteral("修改"), "Btn_P_Modi");
    Btn_P_Del = button(basic, QStringLiteral("删除"), "Btn_P_Del");
    BitBtn1 = button(basic, QStringLiteral("清除"), "BitBtn1");
    for (QPushButton* b : {Btn_P_Add, Btn_P_Modi, Btn_P_Del, BitBtn1})
        buttons->addWidget(b);
    buttons->addStretch();
    g->addLayout(buttons, 3, 0, 1, 6);

    dbgManufacturer = named(new QueryList(page), "dbgManufacturer");
    dbgManufacturer->setColumns({
        {QStringLiteral("Manu_Name"), QStringLiteral("名称"), 180},
        {QStringLiteral("Tel"), QStringLiteral("电话"), 90},
        {QStringLiteral("Address"), QStringLiteral("地址"), 160},
        {QStringLiteral("Zip_Code"), QStringLiteral("邮编"), 60},
        {QStringLiteral("PY_Code"), QStringLiteral("拼音编码"), 80},
        {QStringLiteral("D_Code"), QStringLiteral("五笔编码"), 80},
        {QStringLiteral("Product_Range"), QStringLiteral("产品范围"), 140},
        {QStringLiteral("Comment"), QStringLiteral("评注"), 140},
    });
    edtManuPY->setList(dbgManufacturer);
    dbgManufacturer->setSearchField(edtManuPY);

    auto* lay = new QVBoxLayout(page);
    lay->addWidget(basic);
    lay->addWidget(dbgManufacturer, 1);

    connect(edtManuName, &QLineEdit::textChanged, this, [this](const QString& name) {
        QString py, wb;
        GetPyAndWbCode(DM().db(), name, py, wb);
        edtManuPY->setText(py);
    });
    connect(edtManuPY, &SearchEdit::searchRequested, this, [this](const QString&) { QueryManufacturers(); });
    connect(dbgManufacturer, &QueryList::rowChosen, this, &TfrmBaseInfo::loadManufacturer);
    connect(Btn_P_Add, &QPushButton::clicked, this, &TfrmBaseInfo::Btn_P_AddClick);
    connect(Btn_P_Modi, &QPushButton::clicked, this, &TfrmBaseInfo::Btn_P_ModiClick);
    connect(Btn_P_Del, &QPushButton::clicked, this, &TfrmBaseInfo::Btn_P_DelClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmBaseInfo::ClearManufacturerFields);
    InstallEnterChain({edtManuName, edtManuTel, edtManuZip, edtManuAddress, edtManuRange, edtManuComment, Btn_P_Add}, this);
    return page;
}

bool TfrmBaseInfo::QueryManufacturers()
{
    return dbgManufacturer->setQuery(QStringLiteral(" select *  from ManufactureInfo where ")
                                         + DM().dialect().ciLike(QStringLiteral("py_code"), QStringLiteral(":py")),
                                     {{QStringLiteral(":py"), edtManuPY->text() + QLatin1Char('%')}}, QStringLiteral("manu_name"));
}

void TfrmBaseInfo::ClearManufacturerFields()
{
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtManuName), edtManuTel, edtManuZip, edtManuAddress, edtManuRange, edtManuComment,
                         static_cast<QLineEdit*>(edtManuPY), edtMftPassNo})
        e->clear();
    Btn_P_Add->setEnabled(true);
    Btn_P_Modi->setEnabled(false);
    Btn_P_Del->setEnabled(false);
    m_manuId = QVariant();
}

void TfrmBaseInfo::loadManufacturer(int row, bool byEnter)
{
    if (row < 0) {
        Btn_P_Add->setEnabled(true);
        edtManuName->setFocus();
        return;
    }
    const auto s = [this, row](const char* f) { return rtrim(dbgManufacturer->valueAt(row, QLatin1String(f)).toString()); };
    m_manuId = dbgManufacturer->valueAt(row, QStringLiteral("manu_ID"));
    edtManuTel->setText(s("tel"));
    edtManuZip->setText(s("zip_code"));
    edtManuAddress->setText(s("address"));
    edtManuRange->setText(s("product_range"));
    edtManuComment->setText(s("comment"));
    edtMftPassNo->setText(s("MftPassNo"));
    if (byEnter) {
        edtManuPY->setText(s("py_code"));
        edtManuName->setText(s("Manu_Name")); // the name's own code replaces the stored one
    } else {
        edtManuName->setText(s("Manu_Name"));
        edtManuPY->setText(s("py_code"));
    }
    Btn_P_Modi->setEnabled(true);
    Btn_P_Del->setEnabled(true);
    edtManuName->setFocus();
}

namespace {

ManufacturerFields manufacturerFields(const TfrmBaseInfo* f)
{
    ManufacturerFields m;
    m.Manu_Name = f->edtManuName->text();
    m.tel = f->edtManuTel->text();
    m.zip_code = f->edtManuZip->text();
    m.address = f->edtManuAddress->text();
    m.py_code = f->edtManuPY->text();
    m.product_range = f->edtManuRange->text();
    m.comment = f->edtManuComment->text();
    m.MftPassNo = f->edtMftPassNo->text();
    return m;
}

} // namespace

void TfrmBaseInfo::Btn_P_AddClick()
{
    if (rtrim(edtManuName->text()).isEmpty()) {
        Msg::error(QStringLiteral("请填写生产商名称！"));
        edtManuName->setFocus();
        return;
    }
    if (ManufacturerAdd(DM().db(), manufacturerFields(this)) != DataResult::Ok) {
        DM().reportError();
        return;
    }
    ClearManufacturerFields();
    QueryManufacturers();
}

void TfrmBaseInfo::Btn_P_ModiClick()
{
    if (!m_manuId.isValid())
        return;
    if (rtrim(edtManuName->text()).isEmpty()) {
        Msg::error(QStringLiteral("请填写生产商名称！"));
        edtManuName->setFocus();
        return;
    }
    const QVariant id = m_manuId;
    if (ManufacturerModify(DM().db(), id, manufacturerFields(this)) != DataResult::Ok) {
        DM().reportError();
        return;
    }
    ClearManufacturerFields();
    QueryManufacturers();
    dbgManufacturer->locate(QStringLiteral("manu_ID"), id);
}

void TfrmBaseInfo::Btn_P_DelClick()
{
    if (!m_manuId.isValid())
        return;
    const QVariant id = m_manuId;
    if (!askAndDelete(QStringLiteral("是否真的删除该生产商信息？"), [&id]() { return ManufacturerDelete(DM().db(), id); }))
        return;
    ClearManufacturerFields();
    QueryManufacturers();
}
