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

// --- storage places ----------------------------------------------------------------------

QWidget* TfrmBaseInfo::buildPlacePage()
{
    auto* page = new QWidget(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("名称"), page), 0, 0);
    edtPlaceName = named(new QLineEdit(page), "edtPlaceName");
    top->addWidget(edtPlaceName, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("类型"), page), 0, 2);
    cbbCType = named(new QComboBox(page), "cbbCType");
    cbbCType->addItems({QStringLiteral("冷库"), QStringLiteral("阴凉库"), QStringLiteral("常温库")});
    cbbCType->setCurrentIndex(-1);
    top->addWidget(cbbCType, 0, 3);
    lblTemperature = named(new QLabel(page), "lblTemperature");
    top->addWidget(lblTemperature, 0, 4);
    rbStore = named(new QRadioButton(QStringLiteral("仓库"), page), "rbStore");
    rbCounter = named(new QRadioButton(QStringLiteral("货柜"), page), "rbCounter");
    auto* kinds = new QButtonGroup(page);
    kinds->addButton(rbStore);
    kinds->addButton(rbCounter);
    top->addWidget(rbStore, 1, 0);
    top->addWidget(rbCounter, 1, 1);
    btnPlaceAdd = button(page, QStringLiteral("添加"), "btnPlaceAdd");
    btnPlaceModify = button(page, QStringLiteral("修改"), "btnPlaceModify");
    btnPlaceDelete = button(page, QStringLiteral("删除"), "btnPlaceDelete");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnPlaceAdd, btnPlaceModify, btnPlaceDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    dbgPlace = named(new QueryList(page), "dbgPlace");
    dbgPlace->setColumns({{QStringLiteral("Name"), QStringLiteral("名称"), 180}, {QStringLiteral("CType"), QStringLiteral("类型"), 100}});
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(top);
    lay->addLayout(buttons);
    lay->addWidget(dbgPlace, 1);

    connect(cbbCType, &QComboBox::currentTextChanged, this, [this](const QString& t) { lblTemperature->setText(PlaceTemperature(t)); });
    connect(rbStore, &QRadioButton::clicked, this, [this]() { QueryPlaces(); });
    connect(rbCounter, &QRadioButton::clicked, this, [this]() { QueryPlaces(); });
    connect(dbgPlace, &QueryList::rowChosen, this, [this](int row, bool) { choosePlace(row); });
    connect(btnPlaceAdd, &QPushButton::clicked, this, &TfrmBaseInfo::btnPlaceAddClick);
    connect(btnPlaceModify, &QPushButton::clicked, this, &TfrmBaseInfo::btnPlaceModifyClick);
    connect(btnPlaceDelete, &QPushButton::clicked, this, &TfrmBaseInfo::btnPlaceDeleteClick);
    resetPlaceButtons();
    return page;
}

bool TfrmBaseInfo::QueryPlaces()
{
    if (!m_placeKinds)
        return dbgPlace->setQuery(QStringLiteral("select * from Cabinet"), {}, QStringLiteral("Cabinet_ID"));
    return dbgPlace->setQuery(QStringLiteral("select * from Cabinet where isCabinet=:k"),
                              {{QStringLiteral(":k"), rbCounter->isChecked() ? 0 : 1}}, QStringLiteral("Cabinet_ID"));
}

void TfrmBaseInfo::resetPlaceButtons()
{
    m_placeId = QVariant();
    btnPlaceAdd->setEnabled(true);
    btnPlaceModify->setEnabled(false);
    btnPlaceDelete->setEnabled(false);
}

void TfrmBaseInfo::choosePlace(int row)
{
    if (row < 0) {
        m_placeId = QVariant();
        btnPlaceAdd->setEnabled(true);
        edtPlaceName->setFocus();
        return;
    }
    m_placeId = dbgPlace->valueAt(row, QStringLiteral("Cabinet_ID"));
    edtPlaceName->setText(rtrim(dbgPlace->valueAt(row, QStringLiteral("Name")).toString()));
    const QString ctype = rtrim(dbgPlace->valueAt(row, QStringLiteral("CType")).toString());
    cbbCType->setCurrentIndex(cbbCType->findText(ctype));
    lblTemperature->setText(PlaceTemperature(ctype));
    if (m_placeKinds) {
        if (dbgPlace->valueAt(row, QStringLiteral("isCabinet")).toInt() == 1)
            rbStore->setChecked(true);
        else
            rbCounter->setChecked(true);
    }
    btnPlaceModify->setEnabled(true);
    btnPlaceDelete->setEnabled(true);
}

void TfrmBaseInfo::btnPlaceAddClick()
{
    if (rtrim(edtPlaceName->text()).isEmpty()) {
        Msg::info(QStringLiteral("请填写名称!"));
        edtPlaceName->setFocus();
        return;
    }
    const int kind = (m_placeKinds && rbCounter->isChecked()) ? 0 : 1;
    switch (PlaceAdd(DM().db(), edtPlaceName->text(), cbbCType->currentText(), kind)) {
    case DataResult::Ok:
        edtPlaceName->clear();
        cbbCType->setCurrentIndex(-1);
        // The place chosen before the add is no longer the one in the field.
        resetPlaceButtons();
        QueryPlaces();
        return;
    case DataResult::Duplicate:
        Msg::info(QStringLiteral("该货柜已经存在,请检查!!"));
        return;
    default:
        DM().reportError();
        return;
    }
}

void TfrmBaseInfo::btnPlaceModifyClick()
{
    if (!m_placeId.isValid())
        return;
    if (rtrim(edtPlaceName->text()).isEmpty()) {
        Msg::info(QStringLiteral("请填写名称!"));
        edtPlaceName->setFocus();
        return;
    }
    const QVariant id = m_placeId;
    const std::optional<int> kind = m_placeKinds ? std::optional<int>(rbCounter->isChecked() ? 0 : 1) : std::nullopt;
    switch (PlaceRename(DM().db(), id, edtPlaceName->text(), cbbCType->currentText(), kind)) {
    case DataResult::Ok:
        edtPlaceName->clear();
        resetPlaceButtons();
        QueryPlaces();
        dbgPlace->locate(QStringLiteral("Cabinet_ID"), id);
        return;
    case DataResult::Duplicate:
        Msg::info(QStringLiteral("该货柜已经存在,请检查!!"));
        return;
    default:
        Msg::info(QStringLiteral("错误,请检查!!"));
        return;
    }
}

void TfrmBaseInfo::btnPlaceDeleteClick()
{
    if (!m_placeId.isValid())
        return;
    if (!Msg::askOkCancel(QStringLiteral("是否真的删除该货柜？")))
        return;
    switch (PlaceDelete(DM().db(), m_placeId)) {
    case DataResult::Ok:
        edtPlaceName->clear();
        resetPlaceButtons();
        QueryPlaces();
        return;
    case DataResult::InUse:
        Msg::info(QString::fromUtf8(InUseText));
        return;
    default:
        Msg::info(QStringLiteral("删除错误！"));
        return;
    }
}
