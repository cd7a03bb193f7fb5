/*
 * A non-modal dialog that edits one department's rights template. Picking a department loads its
 * sixteen flags into the boxes through LoadPowerSet. OK collects the boxes, writes them back
 * through SavePowerSet and closes. Box i stands for flag i on both load and save and takes its
 * caption from RightsTable[i].
 */
#include "PowerSet.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/Named.h"
#include "masterdata/BaseInfoData.h"
#include "Notice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

Tfrm_PowerSet* frm_PowerSet()
{
    // One dialog at a time: the QPointer turns null once the dialog is destroyed, and the next
    // call then builds a new one.
    static QPointer<Tfrm_PowerSet> instance;
    if (!instance)
        instance = new Tfrm_PowerSet;
    return instance;
}

Tfrm_PowerSet::Tfrm_PowerSet(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_PowerSet"));
    setWindowTitle(QStringLiteral("权限设置"));
    setModal(false);
    CB_Depart = named(new QComboBox(this), "CB_Depart");
    CB_Depart->addItems({QStringLiteral("采购部"), QStringLiteral("质检部"), QStringLiteral("销售部"), QStringLiteral("库管部")});
    auto* grp = new QGroupBox(QStringLiteral("权限"), this);
    auto* g = new QGridLayout(grp);
    static const char* const names[16] = {"CB_Sale",       "CB_SaleSum",     "CB_StockIn",    "CB_StockOut",
                                          "CB_ChangePrice", "CB_InOut",       "CB_StorageQry", "CB_VTimeQry",
                                          "Cb_StockInQry", "Cb_StockOutQry", "CB_Didect",     "CB_Sys",
                                          "CB_Return",     "CB_CbtYanghu",   "CB_CabinetChg", "CB_Temp"};
    // Four boxes per row: box i sits at row i/4, column i%4, so box 13 lands at row 3, column 1.
    for (size_t i = 0; i < boxes.size(); ++i) {
        boxes[i] = named(new QCheckBox(QString::fromUtf8(RightsTable[i].caption), grp), names[i]);
        g->addWidget(boxes[i], static_cast<int>(i / 4), static_cast<int>(i % 4));
    }
    CB_All = named(new QCheckBox(QStringLiteral("全选"), this), "CB_All");
    CB_None = named(new QCheckBox(QStringLiteral("全不选"), this), "CB_None");
    BtnOK = named(new QPushButton(QStringLiteral("确定"), this), "BtnOK");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CB_All);
    bottom->addWidget(CB_None);
    bottom->addStretch();
    bottom->addWidget(BtnOK);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(CB_Depart);
    lay->addWidget(grp);
    lay->addLayout(bottom);

    connect(CB_Depart, &QComboBox::currentIndexChanged, this, [this](int) { LoadDepart(); });
    // The two boxes act as buttons, whatever their own mark.
    connect(CB_All, &QCheckBox::clicked, this, [this]() {
        for (QCheckBox* b : boxes)
            b->setChecked(true);
    });
    connect(CB_None, &QCheckBox::clicked, this, [this]() {
        for (QCheckBox* b : boxes)
            b->setChecked(false);
    });
    connect(BtnOK, &QPushButton::clicked, this, &Tfrm_PowerSet::BtnOKClick);
}

void Tfrm_PowerSet::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    // Signals are blocked so that resetting to the first department does not load once through
    // currentIndexChanged and then again below. The explicit call also covers an index that was
    // already 0, where nothing would be emitted.
    CB_Depart->blockSignals(true);
    CB_Depart->setCurrentIndex(0);
    CB_Depart->blockSignals(false);
    LoadDepart();
}

void Tfrm_PowerSet::LoadDepart()
{
    bool failed = false;
    const auto rights = LoadPowerSet(DM().db(), CB_Depart->currentText(), &failed);
    if (failed) {
        Notice::failed(QStringLiteral("数据库连接错误PS"));
        return;
    }
    // A failed read returns above and leaves the boxes as they were. A department with no stored
    // template gets an empty result, which clears every box.
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(rights && (*rights)[i]);
}

void Tfrm_PowerSet::BtnOKClick()
{
    RightFlags r{};
    // Flags are collected in box order, so r[i] is the flag captioned by RightsTable[i].
    for (size_t i = 0; i < boxes.size(); ++i)
        r[i] = boxes[i]->isChecked();
    bool failed = false;
    SavePowerSet(DM().db(), CB_Depart->currentText(), r, &failed);
    if (failed) {
        // A template that was not saved is said so, and the dialog stays for another try.
        Notice::failed();
        return;
    }
    close();
}
