/*
 * Runs the dialog that grants and revokes operators' rights to storage places. When the Cabinet
 * setting is "1", radio buttons split the places into stores and counters, and kind() passes that
 * choice to the data functions; otherwise kind() passes no kind at all. Each opening from hidden
 * reloads the operators, selects the first one and fills both place lists through kindChosen.
 * Changing the operator refills only the permitted list. Grant and revoke call the data functions
 * and then refill that list.
 */
#include "OperCabinet.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/Named.h"
#include "masterdata/BaseInfoData.h"
#include "Notice.h"
#include "Sql.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlRecord>
#include <QVBoxLayout>

Tfrm_OperCabinet* frm_OperCabinet()
{
    static QPointer<Tfrm_OperCabinet> instance;
    if (!instance)
        instance = new Tfrm_OperCabinet;
    return instance;
}

Tfrm_OperCabinet::Tfrm_OperCabinet(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_OperCabinet"));
    setWindowTitle(QStringLiteral("仓库授权"));
    // The dialog stays above other windows while rights are edited.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    RB_Store = named(new QRadioButton(QStringLiteral("仓库授权"), this), "RB_Store");
    RB_Counter = named(new QRadioButton(QStringLiteral("货柜授权"), this), "RB_Counter");
    GroupBox1 = named(new QGroupBox(QStringLiteral("仓库授权"), this), "GroupBox1");
    CB_Oper = named(new QComboBox(GroupBox1), "CB_Oper");
    lblPermitted = new QLabel(QStringLiteral("能使用仓库："), GroupBox1);
    LBox_Cabinet = named(new QListWidget(GroupBox1), "LBox_Cabinet");
    lblAll = new QLabel(QStringLiteral("所有仓库："), GroupBox1);
    CB_Cabinet = named(new QComboBox(GroupBox1), "CB_Cabinet");
    BtnGrant = named(new QPushButton(QStringLiteral("增加权限"), GroupBox1), "BtnGrant");
    BtnRevoke = named(new QPushButton(QStringLiteral("取消权限"), GroupBox1), "BtnRevoke");

    auto* g = new QGridLayout(GroupBox1);
    g->addWidget(new QLabel(QStringLiteral("管理人："), GroupBox1), 0, 0);
    g->addWidget(CB_Oper, 0, 1);
    g->addWidget(lblPermitted, 1, 0, 1, 2);
    g->addWidget(LBox_Cabinet, 2, 0, 3, 1);
    g->addWidget(lblAll, 2, 1);
    g->addWidget(CB_Cabinet, 3, 1);
    auto* b = new QVBoxLayout;
    b->addWidget(BtnGrant);
    b->addWidget(BtnRevoke);
    b->addStretch();
    g->addLayout(b, 4, 1);

    auto* radios = new QHBoxLayout;
    radios->addWidget(RB_Store);
    radios->addWidget(RB_Counter);
    radios->addStretch();
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(radios);
    lay->addWidget(GroupBox1);

    // The index argument is dropped because FillPermitted reads the current operator itself.
    connect(CB_Oper, &QComboBox::currentIndexChanged, this, [this](int) { FillPermitted(); });
    connect(RB_Store, &QRadioButton::clicked, this, &Tfrm_OperCabinet::kindChosen);
    connect(RB_Counter, &QRadioButton::clicked, this, &Tfrm_OperCabinet::kindChosen);
    connect(BtnGrant, &QPushButton::clicked, this, &Tfrm_OperCabinet::BtnGrantClick);
    connect(BtnRevoke, &QPushButton::clicked, this, &Tfrm_OperCabinet::BtnRevokeClick);
}

std::optional<int> Tfrm_OperCabinet::kind() const
{
    // When the places are not split, no kind is passed, so the lists are not filtered by kind.
    if (!m_split)
        return std::nullopt;
    // Counters map to 0 and stores to 1.
    return RB_Counter->isChecked() ? 0 : 1;
}

void Tfrm_OperCabinet::setVisible(bool visible)
{
    // Only the change from hidden to shown reloads the dialog; hiding it, or showing it while it
    // is already shown, goes straight to QDialog.
    if (!visible || isVisible()) {
        QDialog::setVisible(visible);
        return;
    }
    // Polishing first lets sizeHint below reflect the style.
    ensurePolished();
    // The split setting is read again at every opening, so a change to it takes effect on the next
    // show.
    m_split = ReadDrugIni(QStringLiteral("Config"), QStringLiteral("Cabinet")) == QStringLiteral("1");
    RB_Store->setVisible(m_split);
    RB_Counter->setVisible(m_split);
    RB_Store->setChecked(true);

    // Blocking the signals stops the clear and the refill from calling FillPermitted for each
    // change; kindChosen then fills both lists once.
    CB_Oper->blockSignals(true);
    CB_Oper->clear();
    // Listed by number and name; the number rides along as the item's data.
    Sql::Error err;
    if (const auto opers = Sql::rows(DM().db(), QStringLiteral("select Oper_ID, OperName from OperInfo order by Oper_ID"), {}, &err)) {
        for (const QSqlRecord& r : *opers)
            CB_Oper->addItem(r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString(), r.value(0).toString());
    } else {
        // When the query fails, the box stays empty at index -1, and FillPermitted and
        // BtnGrantClick then do nothing.
        Notice::failed(err);
    }
    CB_Oper->setCurrentIndex(CB_Oper->count() > 0 ? 0 : -1);
    CB_Oper->blockSignals(false);
    kindChosen();
    // As large as its form's size and what the boxes now hold need: whom and where a right is
    // given read whole.
    setMinimumSize(m_split ? QSize(300, 280) : QSize(300, 255));
    // The dialog takes its size hint, but never less than the minimum just set.
    resize(sizeHint().expandedTo(minimumSize()));
    // The dialog is centred over the parent's window, or else over the active window; with
    // neither, it keeps its position.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : QApplication::activeWindow())
        move(main->geometry().center() - rect().center());
    QDialog::setVisible(true);
}

void Tfrm_OperCabinet::kindChosen()
{
    // Counters count only when the split is on, which matches kind().
    const bool counters = m_split && RB_Counter->isChecked();
    lblAll->setText(counters ? QStringLiteral("所有货柜") : QStringLiteral("所有仓库"));
    lblPermitted->setText(counters ? QStringLiteral("能使用货柜") : QStringLiteral("能使用仓库"));
    GroupBox1->setTitle(counters ? QStringLiteral("货柜授权") : QStringLiteral("仓库授权"));
    FillPlaces();
    FillPermitted();
}

void Tfrm_OperCabinet::FillPlaces()
{
    CB_Cabinet->clear();
    const auto names = PlaceNames(DM().db(), kind());
    // On failure the box stays empty, so granting is refused until the list loads.
    if (!names) {
        Notice::failed();
        return;
    }
    CB_Cabinet->addItems(*names);
    CB_Cabinet->setCurrentIndex(names->isEmpty() ? -1 : 0);
}

void Tfrm_OperCabinet::FillPermitted()
{
    LBox_Cabinet->clear();
    // With no operator, the permitted list stays empty.
    if (CB_Oper->currentIndex() < 0)
        return;
    // The operator's number is read from the item data, not from the displayed number-and-name
    // text.
    const auto names = PermittedPlaces(DM().db(), CB_Oper->currentData().toString(), kind());
    if (!names) {
        Notice::failed();
        return;
    }
    LBox_Cabinet->addItems(*names);
}

void Tfrm_OperCabinet::BtnGrantClick()
{
    if (CB_Oper->currentIndex() < 0 || CB_Cabinet->currentIndex() < 0)
        return;
    // The place is granted by its displayed name.
    switch (GrantPlace(DM().db(), CB_Oper->currentData().toString(), CB_Cabinet->currentText())) {
    case GrantResult::Ok:
        FillPermitted();
        break;
    case GrantResult::Exists:
        Msg::info(QStringLiteral("权限已经存在！"));
        break;
    case GrantResult::Failed:
        Msg::error(QStringLiteral("失败！"));
        break;
    }
    // Repeated clicks grant place after place.
    if (CB_Cabinet->count() > 0)
        CB_Cabinet->setCurrentIndex((CB_Cabinet->currentIndex() + 1) % CB_Cabinet->count());
}

void Tfrm_OperCabinet::BtnRevokeClick()
{
    QListWidgetItem* item = LBox_Cabinet->currentItem();
    // A list can have a current item that is not selected, so a selection is required as well.
    if (!item || !item->isSelected()) {
        Msg::info(QStringLiteral("请选择一个仓库名！"));
        return;
    }
    // The list is refilled even after a failure, so it shows what the database now holds.
    if (!RevokePlace(DM().db(), CB_Oper->currentData().toString(), item->text()))
        Notice::failed();
    FillPermitted();
}
