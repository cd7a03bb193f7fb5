/*
 * Builds the storage-place register page over the Cabinet table and ties its list, writes and row
 * choice to the form's widgets. A RegisterPage owns the add, modify and delete buttons and the
 * list. This code gives that page the list SQL, a writer that calls PlaceAdd, PlaceRename or
 * PlaceDelete, and handlers that copy a chosen row's type and kind back into the combo and the
 * radio buttons. m_placeKinds turns the store/counter split on; when it is set, the list filter,
 * adds and renames use isCabinet, which is 1 for a store and 0 for a counter.
 */
#include "BaseInfo.h"
#include "BaseInfoParts.h"

#include "BaseInfoData.h"

#include "app/DataModule.h"
#include "app/Wait.h"
#include "app/ui/Named.h"
#include "app/ui/RegisterPage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace masterdata::baseinfo;
using masterdata::rtrim;

// --- storage places ----------------------------------------------------------------------

QWidget* TfrmBaseInfo::buildPlacePage()
{
    edtPlaceName = named(new QLineEdit(this), "edtPlaceName");
    cbbCType = named(new QComboBox(this), "cbbCType");
    cbbCType->addItems({QStringLiteral("冷库"), QStringLiteral("阴凉库"), QStringLiteral("常温库")});
    // The box starts with no type chosen. The text-changed handler is connected further down, so
    // this does not yet touch the temperature label.
    cbbCType->setCurrentIndex(-1);
    lblTemperature = named(new QLabel(this), "lblTemperature");

    RegisterSpec spec;
    spec.table = {QStringLiteral("Cabinet"), QStringLiteral("Cabinet_ID")};
    // The storage condition stays after a modify or delete; only an add clears it.
    spec.fields = {{QStringLiteral("Name"), QStringLiteral("名称"), FieldKind::Text, {}, {}, QStringLiteral("请填写名称!"), edtPlaceName},
                   {QStringLiteral("CType"), QStringLiteral("类型"), FieldKind::Text, {}, {}, {}, cbbCType, true, {}, true, lblTemperature}};
    spec.listColumns = {{QStringLiteral("Name"), QStringLiteral("名称"), 180}, {QStringLiteral("CType"), QStringLiteral("类型"), 100}};
    spec.texts.duplicate = QStringLiteral("该货柜已经存在,请检查!!");
    spec.texts.deleteQuestion = QStringLiteral("是否真的删除该货柜？");
    spec.texts.modifyFailed = RegisterMessage{QStringLiteral("错误,请检查!!"), QStringLiteral("提示"), Msg::Kind::Info};
    spec.texts.deleteFailed = RegisterMessage{QStringLiteral("删除错误！"), QStringLiteral("提示"), Msg::Kind::Info};
    placePage = new RegisterPage(spec, this);
    btnPlaceAdd = named(placePage->btnAdd, "btnPlaceAdd");
    btnPlaceModify = named(placePage->btnModify, "btnPlaceModify");
    btnPlaceDelete = named(placePage->btnDelete, "btnPlaceDelete");
    dbgPlace = named(placePage->list, "dbgPlace");

    auto* kindRow = new QWidget;
    rbStore = named(new QRadioButton(QStringLiteral("仓库"), kindRow), "rbStore");
    rbCounter = named(new QRadioButton(QStringLiteral("货柜"), kindRow), "rbCounter");
    // The group makes the two radio buttons exclusive. Neither is checked at first, and the list
    // source and the writer both treat that the same as a store (isCabinet 1).
    auto* kinds = new QButtonGroup(kindRow);
    kinds->addButton(rbStore);
    kinds->addButton(rbCounter);
    auto* kindLay = new QHBoxLayout(kindRow);
    kindLay->setContentsMargins(0, 0, 0, 0);
    kindLay->addWidget(rbStore);
    kindLay->addWidget(rbCounter);
    kindLay->addStretch();
    placePage->addBelowFields(kindRow);

    placePage->setListSource([this]() -> RegisterPage::ListQuery {
        // Without place kinds the whole table is listed. With them, only rows of the checked kind
        // are listed; for example, rbCounter checked binds :k to 0.
        if (!m_placeKinds)
            return {QStringLiteral("select * from Cabinet"), {}, QStringLiteral("Cabinet_ID")};
        return {QStringLiteral("select * from Cabinet where isCabinet=:k"), {{QStringLiteral(":k"), rbCounter->isChecked() ? 0 : 1}},
                QStringLiteral("Cabinet_ID")};
    });
    modifyNeedsChosenRow(placePage);
    placePage->setWriter([this](RegisterPage::Action a, const FormBinder::Values& v, const QVariant& key) {
        const QString name = v.value(QStringLiteral("Name")).toString();
        const QString ctype = cbbCType->currentText();
        // Counter maps to 0. Anything else, including place kinds being off, maps to 1, the same
        // as the list filter.
        const int kind = (m_placeKinds && rbCounter->isChecked()) ? 0 : 1;
        switch (a) {
        case RegisterPage::Action::Add: return outcomeOf(PlaceAdd(DM().db(), name, ctype, kind));
        case RegisterPage::Action::Modify: {
            // Every record of the place follows its name: long work at a store's size.
            const QSqlDatabase db = DM().db();
            // With place kinds off, the rename gets nullopt rather than the 1 computed above.
            const std::optional<int> placeKind = m_placeKinds ? std::optional<int>(kind) : std::nullopt;
            // The task captures db, key and the texts by value, so it reads no widget while
            // Wait::run works.
            return outcomeOf(Wait::run(db, [db, key, name, ctype, placeKind] { return PlaceRename(db, key, name, ctype, placeKind); },
                                       {QStringLiteral("正在修改货柜名称…"), false}));
        }
        case RegisterPage::Action::Delete: return outcomeOf(PlaceDelete(DM().db(), key));
        }
        // Reached only for an Action value outside the three cases.
        return outcomeOf(DataResult::Failed);
    });
    placePage->setAfterWrite([this](RegisterPage::Action a, const QVariant&) {
        if (a != RegisterPage::Action::Add)
            return;
        // Clearing the combo emits currentTextChanged with an empty text, so the temperature label
        // is refreshed for no type.
        cbbCType->setCurrentIndex(-1);
        // The place chosen before the add is no longer the one in the field.
        placePage->resetButtons();
    });
    connect(placePage, &RegisterPage::rowChosen, this, [this](int row) {
        if (row < 0)
            return;
        // CType is trimmed with rtrim before findText, which needs an exact match. When the stored
        // type is none of the three items, findText returns -1 and the box is cleared.
        const QString ctype = rtrim(dbgPlace->valueAt(row, QStringLiteral("CType")).toString());
        cbbCType->setCurrentIndex(cbbCType->findText(ctype));
        // Set here as well because, when findText gives the index already shown, no text-changed
        // signal fires.
        lblTemperature->setText(PlaceTemperature(ctype));
        if (m_placeKinds) {
            // isCabinet 1 checks the store button and any other value checks counter. Setting the
            // buttons does not reload the list, since only clicked is connected.
            if (dbgPlace->valueAt(row, QStringLiteral("isCabinet")).toInt() == 1)
                rbStore->setChecked(true);
            else
                rbCounter->setChecked(true);
        }
    });
    connect(cbbCType, &QComboBox::currentTextChanged, this, [this](const QString& t) { lblTemperature->setText(PlaceTemperature(t)); });
    // Clicking either kind reruns the list source, which reads the new choice.
    connect(rbStore, &QRadioButton::clicked, this, [this]() { QueryPlaces(); });
    connect(rbCounter, &QRadioButton::clicked, this, [this]() { QueryPlaces(); });
    return placePage;
}

bool TfrmBaseInfo::QueryPlaces()
{
    return placePage->reload();
}
