/*
 * Runs the split-unit page. The user picks a non-herbal drug from the search list, or an existing
 * setting from the split list. They then edit the part's name, spec, unit and amount, and add,
 * modify or delete that drug's setting through the DrugPartData functions. prepare must run first:
 * it records whether this is a chain client, which narrows the pick list, fills the unit choices,
 * clears the fields and loads the split list. m_drugId holds the drug the buttons act on.
 * chooseDrug and chooseSplit set it, ClearSplitFields resets it to 0, and every successful write
 * clears the fields and reloads both lists.
 */
#include "DrugDictPages.h"

#include "DrugPartData.h"
#include "MasterdataUtil.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/EnterChain.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

std::vector<ListColumn> DictPickColumns(bool withSecondName);

namespace {

using masterdata::rtrim;

// Makes a display-only field: it can't be edited and takes no keyboard focus, so tabbing skips it.
QLineEdit* readOnly(QLineEdit* e)
{
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

} // namespace

TDrugDictSplitPage::TDrugDictSplitPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSplit"));
    auto* grp = new QGroupBox(QStringLiteral("药品信息："), this);
    auto* g = new QGridLayout(grp);
    // Places a label at the given row and column of the group's grid.
    const auto label = [grp, g](const char* text, int row, int c) { g->addWidget(new QLabel(QString::fromUtf8(text), grp), row, c); };
    label("拼音编码", 0, 0);
    // The pinyin search field. Its searches fill dbgSplitDrug, the pick list below.
    edtPY3 = named(new SearchEdit(grp), "edtPY3");
    g->addWidget(edtPY3, 0, 1);
    label("通用名", 0, 2);
    edtName3 = readOnly(named(new QLineEdit(grp), "edtName3"));
    Ui::fitChars(edtName3, Ui::NameChars);
    g->addWidget(edtName3, 0, 3);
    label("规  格", 0, 4);
    edtSpec3 = readOnly(named(new QLineEdit(grp), "edtSpec3"));
    g->addWidget(edtSpec3, 0, 5);
    Ui::fitText(edtSpec3, Ui::specSample());
    label("单位", 0, 6);
    edtUnit3 = readOnly(named(new QLineEdit(grp), "edtUnit3"));
    g->addWidget(edtUnit3, 0, 7);
    cbxRecipe3 = named(new QCheckBox(QStringLiteral("OTC"), grp), "cbxRecipe3");
    // Display only. It is checked when the chosen drug's IsRecipe is not 1.
    cbxRecipe3->setEnabled(false);
    g->addWidget(cbxRecipe3, 0, 8);
    // The part's name (the drug's name and its unit) as wide as the name above it and the
    // 拼音编码 beside it; its 规格 under the drug's.
    label("拆零品名", 1, 0);
    edtPartName = named(new QLineEdit(grp), "edtPartName");
    // The part name spans grid columns 1 to 3, under the drug's name and search field.
    g->addWidget(edtPartName, 1, 1, 1, 3);
    label("拆零规格", 1, 4);
    edtPartSpec = named(new QLineEdit(grp), "edtPartSpec");
    g->addWidget(edtPartSpec, 1, 5);
    Ui::fitText(edtPartSpec, Ui::specSample());
    label("拆零单位", 1, 6);
    CBPartUnit = named(new QComboBox(grp), "CBPartUnit");
    g->addWidget(CBPartUnit, 1, 7);
    label("拆零数量", 2, 0);
    // Starts at "0.00", the same text ClearSplitFields restores.
    edtPartAmount = named(new QLineEdit(QStringLiteral("0.00"), grp), "edtPartAmount");
    g->addWidget(edtPartAmount, 2, 1);
    auto* buttons = new QHBoxLayout;
    btnSplitAdd = named(new QPushButton(QStringLiteral("确定"), grp), "btnSplitAdd");
    btnSplitModify = named(new QPushButton(QStringLiteral("修改"), grp), "btnSplitModify");
    btnSplitDelete = named(new QPushButton(QStringLiteral("删除"), grp), "btnSplitDelete");
    for (QPushButton* b : {btnSplitAdd, btnSplitModify, btnSplitDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    // The button row fills columns 2 to 8 of row 2, beside the amount.
    g->addLayout(buttons, 2, 2, 1, 7);

    // Builds one list column. The format defaults to ColFmt::Text, and only PartAmount uses
    // ColFmt::Money.
    const auto col = [](const char* f, const char* title, int w, const char* fmt = ColFmt::Text) {
        return ListColumn{QLatin1String(f), QString::fromUtf8(title), w, QString::fromUtf8(fmt)};
    };
    dbgSplit = named(new QueryList(this), "dbgSplit");
    // DrugUnit here is the part's unit from P.* in SplitListSql. The drug's own unit comes back
    // renamed as DUnit.
    dbgSplit->setColumns({col("DrugName", "药品通用名", 140), col("PartName", "拆零品名", 140), col("PartSpec", "拆零规格", 90),
                          col("DrugUnit", "拆零单位", 60), col("PartAmount", "拆零数量", 60, ColFmt::Money)});
    dbgSplitDrug = named(new QueryList(this), "dbgSplitDrug");
    dbgSplitDrug->setColumns(DictPickColumns(true));
    // Links the search field and the pick list both ways, so each knows the other.
    edtPY3->setList(dbgSplitDrug);
    dbgSplitDrug->setSearchField(edtPY3);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(grp);
    lay->addWidget(dbgSplit, 1);
    lay->addWidget(dbgSplitDrug, 1);

    // An empty result leaves only "确定" enabled. When drugs are found, the buttons keep their
    // previous state.
    connect(edtPY3, &SearchEdit::searchRequested, this, [this](const QString&) {
        QuerySplitDrugs();
        if (dbgSplitDrug->isEmpty()) {
            btnSplitAdd->setEnabled(true);
            btnSplitModify->setEnabled(false);
            btnSplitDelete->setEnabled(false);
        }
    });
    // Only a choice made with Enter loads a drug from the pick list; clicking a row does nothing
    // here.
    connect(dbgSplitDrug, &QueryList::rowChosen, this, [this](int row, bool byEnter) {
        if (byEnter)
            chooseDrug(row);
    });
    // The reverse of the pick list: a choice made with Enter is ignored here, and any other choice
    // loads the setting.
    connect(dbgSplit, &QueryList::rowChosen, this, [this](int row, bool byEnter) {
        if (!byEnter)
            chooseSplit(row);
    });
    connect(btnSplitAdd, &QPushButton::clicked, this, &TDrugDictSplitPage::btnSplitAddClick);
    connect(btnSplitModify, &QPushButton::clicked, this, &TDrugDictSplitPage::btnSplitModifyClick);
    connect(btnSplitDelete, &QPushButton::clicked, this, &TDrugDictSplitPage::btnSplitDeleteClick);
    // Enter moves through these fields in this order and ends on the add button.
    InstallEnterChain({edtPartName, edtPartSpec, CBPartUnit, edtPartAmount, btnSplitAdd}, this);
}

void TDrugDictSplitPage::prepare(bool chainClient)
{
    m_chainClient = chainClient;
    // The unit names are reloaded on every prepare, so units added elsewhere appear. The box is
    // left with no unit chosen.
    masterdata::fillNames(CBPartUnit, QStringLiteral("select Name from DrugUnit "));
    ClearSplitFields();
    QuerySplitSettings();
}

bool TDrugDictSplitPage::QuerySplitDrugs()
{
    const DrugDictQuery q = DictDrugPickQuery(DM().dialect(), edtPY3->text(), m_chainClient);
    const bool ok = dbgSplitDrug->setQuery(q.sql, q.binds, q.defaultOrder);
    // Makes the first match the current row, because chooseDrug reads dbgSplitDrug's current
    // record. The result of setQuery is returned whatever the selection does.
    dbgSplitDrug->selectRowIndex(0);
    return ok;
}

bool TDrugDictSplitPage::QuerySplitSettings()
{
    return dbgSplit->setQuery(SplitListSql());
}

void TDrugDictSplitPage::ClearSplitFields()
{
    // edtPY3 is a SearchEdit, so it is cast to give the initializer list a single element type.
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtPY3), edtName3, edtSpec3, edtUnit3, edtPartName, edtPartSpec})
        e->clear();
    edtPartAmount->setText(QStringLiteral("0.00"));
    cbxRecipe3->setChecked(false);
    // An index of -1 chooses no unit, so CBPartUnit->currentText() is empty until the user picks
    // one.
    CBPartUnit->setCurrentIndex(-1);
    btnSplitAdd->setEnabled(true);
    btnSplitModify->setEnabled(false);
    btnSplitDelete->setEnabled(false);
    // The buttons act only on a drug chosen after this.
    m_drugId = 0;
}

void TDrugDictSplitPage::chooseDrug(int row)
{
    // A negative row means no drug was under the choice. The user is sent back to the search
    // field.
    if (row < 0) {
        Msg::info(QStringLiteral("药品字典中无该项药,请在药品字典页面中添加"));
        edtPY3->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QSqlRecord r = dbgSplitDrug->currentRecord();
    const auto s = [&r](const char* f) { return rtrim(r.value(QLatin1String(f)).toString()); };
    // nullopt means the read failed; an empty record means the drug has no setting yet.
    const auto part = SplitOfDrug(DM().db(), r.value(QStringLiteral("Drug_ID")).toInt());
    if (!part) {
        Notice::failed();
        return;
    }
    // m_drugId is set only after the setting was read, so a failed read keeps the previous drug.
    m_drugId = r.value(QStringLiteral("Drug_ID")).toInt();
    edtName3->setText(s("DrugName"));
    {
        // Blocks edtPY3's signals while its text is replaced by the drug's code, so the change
        // reaches no connected search.
        const QSignalBlocker b(edtPY3);
        edtPY3->setText(s("PY_Code"));
    }
    edtSpec3->setText(s("DrugSpec"));
    edtUnit3->setText(s("DrugUnit"));
    // The OTC box is checked for any IsRecipe other than 1; for example, 0 gives checked.
    cbxRecipe3->setChecked(r.value(QStringLiteral("IsRecipe")).toInt() != 1);
    // A setting exists only when the record has a non-null Part_ID. An empty record from
    // SplitOfDrug fails the first test.
    const bool has = !part->isEmpty() && part->contains(QStringLiteral("Part_ID")) && !part->value(QStringLiteral("Part_ID")).isNull();
    if (!has) {
        // With no setting, the drug's own name, spec and unit are proposed with amount 0.00, and
        // focus goes to the part name.
        edtPartName->setText(s("DrugName"));
        edtPartSpec->setText(s("DrugSpec"));
        edtPartAmount->setText(QStringLiteral("0.00"));
        CBPartUnit->setCurrentIndex(FindComboItem(CBPartUnit, s("DrugUnit")));
        edtPartName->setFocus(Qt::OtherFocusReason);
    } else {
        edtPartName->setText(rtrim(part->value(QStringLiteral("PartName")).toString()));
        edtPartSpec->setText(rtrim(part->value(QStringLiteral("PartSpec")).toString()));
        // Always two decimals: 12.5 shows as "12.50", and 3 shows as "3.00".
        edtPartAmount->setText(QString::asprintf("%3.2f", part->value(QStringLiteral("PartAmount")).toDouble()));
        CBPartUnit->setCurrentIndex(FindComboItem(CBPartUnit, rtrim(part->value(QStringLiteral("DrugUnit")).toString())));
        edtPartAmount->setFocus(Qt::OtherFocusReason);
    }
    // Modify and delete make sense only for a drug that already has a setting.
    btnSplitModify->setEnabled(has);
    btnSplitDelete->setEnabled(has);
}

void TDrugDictSplitPage::chooseSplit(int row)
{
    if (row < 0) {
        Msg::info(QStringLiteral("拆零药品中无该项药,请填写详细信息后添加"));
        btnSplitAdd->setEnabled(true);
        edtPY3->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QSqlRecord r = dbgSplit->currentRecord();
    const auto s = [&r](const char* f) { return rtrim(r.value(QLatin1String(f)).toString()); };
    // Taken from D.Drug_ID in the split list's row.
    m_drugId = r.value(QStringLiteral("Drug_ID")).toInt();
    edtName3->setText(s("DrugName"));
    {
        const QSignalBlocker b(edtPY3);
        edtPY3->setText(s("PY_Code"));
    }
    edtSpec3->setText(s("DrugSpec"));
    // DUnit is the drug's own unit; DrugUnit below is the part's unit.
    edtUnit3->setText(s("DUnit"));
    cbxRecipe3->setChecked(r.value(QStringLiteral("IsRecipe")).toInt() != 1);
    edtPartName->setText(s("PartName"));
    edtPartSpec->setText(s("PartSpec"));
    edtPartAmount->setText(QString::asprintf("%4.2f", r.value(QStringLiteral("PartAmount")).toDouble()));
    CBPartUnit->setCurrentIndex(FindComboItem(CBPartUnit, s("DrugUnit")));
    btnSplitModify->setEnabled(true);
    btnSplitDelete->setEnabled(true);
}

bool TDrugDictSplitPage::check()
{
    // Passes the fields as typed. CheckSplit decides, and it also refuses when no drug is chosen
    // (m_drugId 0).
    SplitFields f{edtPartName->text(), edtPartSpec->text(), CBPartUnit->currentText(), edtPartAmount->text()};
    const auto p = CheckSplit(f, m_drugId);
    if (!p)
        return true;
    Msg::show(p->kind, p->message, p->caption, QMessageBox::Ok);
    // Focus goes to the field the problem names; any other field name, such as PartAmount, goes to
    // the amount.
    if (p->field == QLatin1String("search"))
        edtPY3->setFocus(Qt::OtherFocusReason);
    else if (p->field == QLatin1String("PartName"))
        edtPartName->setFocus(Qt::OtherFocusReason);
    else
        edtPartAmount->setFocus(Qt::OtherFocusReason);
    return false;
}

void TDrugDictSplitPage::afterWrite(bool keepAdd)
{
    // Clearing resets m_drugId to 0, so the next write needs a fresh choice of drug.
    ClearSplitFields();
    QuerySplitDrugs();
    QuerySplitSettings();
    if (!keepAdd) {
        btnSplitModify->setEnabled(false);
        btnSplitDelete->setEnabled(false);
    }
}

void TDrugDictSplitPage::btnSplitAddClick()
{
    if (!check())
        return;
    SplitFields f{edtPartName->text(), edtPartSpec->text(), CBPartUnit->currentText(), edtPartAmount->text()};
    // SplitAdd repeats CheckSplit and returns Duplicate when the drug already has a setting. A
    // unique-key clash from a concurrent add also returns Duplicate.
    switch (SplitAdd(DM().db(), m_drugId, f)) {
    case DataResult::Ok:
        afterWrite(true);
        return;
    case DataResult::Duplicate:
        Msg::info(QStringLiteral("该药品的拆零设置已经存在，请确认!"));
        return;
    default:
        Notice::failed();
        return;
    }
}

void TDrugDictSplitPage::btnSplitModifyClick()
{
    if (!check())
        return;
    SplitFields f{edtPartName->text(), edtPartSpec->text(), CBPartUnit->currentText(), edtPartAmount->text()};
    // Any result other than Ok counts as failure, including Failed when no setting row existed to
    // update.
    if (SplitModify(DM().db(), m_drugId, f) != DataResult::Ok) {
        Notice::failed();
        return;
    }
    afterWrite(false);
}

void TDrugDictSplitPage::btnSplitDeleteClick()
{
    // Delete skips CheckSplit because only the chosen drug matters here.
    if (m_drugId <= 0) {
        Msg::error(QStringLiteral("请先选择要拆零的药品！"));
        edtPY3->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!Msg::askOkCancel(QStringLiteral("是否真的删除该拆零设置？")))
        return;
    // InUse when stock, open sale lines or past sales of the part depend on the setting.
    switch (SplitDelete(DM().db(), m_drugId)) {
    case DataResult::Ok:
        afterWrite(false);
        return;
    case DataResult::InUse:
        Msg::error(QStringLiteral("该药品拆零信息正在使用，不能删除,请检查！"), QStringLiteral("提示"));
        return;
    default:
        Notice::failed();
        return;
    }
}
