/*
 * Builds the drug type page from two lookup lists, types above and sub-types below, and keeps the
 * sub-type list tied to the chosen type. m_typeId holds that type. Choosing a type sets it and
 * filters the sub-types to it, and adding a sub-type takes it as the parent. When the type can no
 * longer be found in the list, m_typeId is cleared and all sub-types are shown again.
 */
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

namespace {

const LookupListSpec kTypeSpec{QStringLiteral("DrugType"), QStringLiteral("Type_ID"), QStringLiteral("Name"),
                               QStringLiteral("种  类"), QStringLiteral("药品类别"), QStringLiteral("请填写药品种类!"),
                               QStringLiteral("该种类已经存在,请检查!"), QStringLiteral("是否真的删除该类型？")};
// Parent is the sub-type column that the join in QuerySubTypes matches against a type's Type_ID.
const LookupListSpec kType1Spec{QStringLiteral("DrugType1"), QStringLiteral("Type_ID"), QStringLiteral("Name"),
                                QStringLiteral("子分类"), QStringLiteral("药品类别"), QStringLiteral("请填写药品分种类!"),
                                QStringLiteral("该分种类已经存在,请检查!"), QStringLiteral("是否真的删除该分类型？"),
                                QStringLiteral("Parent")};

} // namespace

// --- types and sub-types -----------------------------------------------------------------

QWidget* TfrmBaseInfo::buildTypePage()
{
    auto* page = new QWidget(this);
    pageType = new LookupListPage(kTypeSpec, page);
    pageType1 = new LookupListPage(kType1Spec, page);
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(pageType, 1);
    lay->addWidget(pageType1, 1);

    // Until a type is chosen, all sub-types are listed.
    pageType1->setListQuery(QStringLiteral("select * from DrugType1"));
    connect(pageType, &LookupListPage::rowChosen, this, [this](int row) {
        if (row < 0)
            return;
        m_typeId = pageType->list->valueAt(row, QStringLiteral("Type_ID"));
        // The sub-type name field is emptied and its buttons reset, so nothing picked under the
        // previous type stays in the form.
        pageType1->edtName->clear();
        pageType1->resetButtons();
        QuerySubTypes();
    });
    connect(pageType, &LookupListPage::changed, this, [this]() {
        // A deleted type takes the sub-type view with it.
        if (m_typeId.isValid() && !pageType->list->locate(QStringLiteral("Type_ID"), m_typeId)) {
            m_typeId = QVariant();
            pageType1->setListQuery(QStringLiteral("select * from DrugType1"));
            pageType1->reload();
        }
    });
    pageType->setDeleteCheck([](const QVariant& key, const QString&) -> QString {
        // nullopt means the lookup failed and gives the database error text. true gives the in-use
        // text, and false gives an empty text.
        const auto has = TypeHasSubTypes(DM().db(), key);
        if (!has)
            return QString::fromUtf8(DbErrorText);
        return *has ? QString::fromUtf8(InUseText) : QString();
    });
    pageType1->setAddCheck([this](QVariant& parent) {
        // A type must be chosen and its name field must not be blank. The chosen type's id is
        // handed back through parent.
        if (!m_typeId.isValid() || rtrim(pageType->edtName->text()).isEmpty()) {
            Msg::info(QStringLiteral("请选择药品种类!"));
            return false;
        }
        parent = m_typeId;
        return true;
    });
    return page;
}

bool TfrmBaseInfo::QuerySubTypes()
{
    // The join keeps only sub-types whose Parent is the chosen type, with m_typeId bound to
    // :Type_ID.
    pageType1->setListQuery(QStringLiteral("select DT1.Type_ID,DT1.Parent,DT1.Name from DrugType DT,DrugType1 DT1  "
                                           "where DT.Type_ID=DT1.Parent and DT.Type_ID=:Type_ID"),
                            {{QStringLiteral(":Type_ID"), m_typeId}}, QStringLiteral("DT1.Type_ID"));
    return pageType1->reload();
}
