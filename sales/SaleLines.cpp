/*
 * Shows the session's open sale lines in a read-only table, next to remove and charge buttons and
 * two print check boxes. The model reads the session's lines on every call and is reset whenever
 * linesChanged fires. The panel remembers the chosen line by its AutoIndex rather than its row, so
 * the choice can survive a reload. The print boxes mirror the session's print state in both
 * directions, with blockers preventing feedback loops.
 */
#include "sales/SaleLines.h"

#include "app/Msg.h"
#include "app/PrintHelpers.h"
#include "app/ui/QueryList.h"
#include "sales/SaleData.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

struct LineColumn {
    const char* title;
    int chars;
};
// The order here must match the column cases in SaleLinesModel::data; chars is the width in
// average characters.
constexpr LineColumn LineColumns[] = {
    {"药品通用名", 16}, {"简称", 12}, {"规格", 12}, {"数量", 6}, {"付数", 4},
    {"类型", 8}, {"零售价", 8}, {"售药人", 6}, {"单药总额", 7}, {"生产企业", 20},
};
constexpr int LineColumnCount = static_cast<int>(std::size(LineColumns));

} // namespace

QString SaleLineDoses(const SaleLine& l)
{
    // A compound's line holds its doses as the amount (one per dose): 付数 shows them.
    return l.IsHerbal ? FormatFloat(QStringLiteral("0.##"), l.SaleAmount) : QString::number(l.SaleOnce);
}

SaleLinesModel::SaleLinesModel(SaleSession* session, QObject* parent)
    : QAbstractTableModel(parent)
    , m_session(session)
{
}

int SaleLinesModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_session->lines().size());
}

int SaleLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : LineColumnCount;
}

QVariant SaleLinesModel::data(const QModelIndex& index, int role) const
{
    // The row check guards against a view asking for a row beyond the session's current line
    // count.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SaleLine& l = m_session->lines()[static_cast<size_t>(index.row())];
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        // The amount, doses, retail price and line total columns are right-aligned.
        if (c == 3 || c == 4 || c == 6 || c == 8)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return l.DrugName;
    case 1: return l.SecondName;
    case 2: return l.DrugSpec;
    // Two fixed decimals; for example, 2 shows as "2.00".
    case 3: return QString::asprintf("%.2f", l.SaleAmount);
    case 4: return SaleLineDoses(l);
    case 5: return l.DrugKind;
    case 6: return SalePriceText(l.OutPrice);
    case 7: return l.SaleMan;
    case 8: return QString::asprintf("%.2f", l.SaleSum);
    case 9: return l.Manufacturer;
    default: return {};
    }
}

QVariant SaleLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < LineColumnCount)
        return QString::fromUtf8(LineColumns[section].title);
    return QAbstractTableModel::headerData(section, orientation, role);
}

int SaleLinesModel::columnChars(int column)
{
    // An out-of-range column falls back to 8 characters.
    return column >= 0 && column < LineColumnCount ? LineColumns[column].chars : 8;
}

void SaleLinesModel::reload()
{
    // An empty reset is enough, because the data lives in the session; views then re-read every
    // row.
    beginResetModel();
    endResetModel();
}

SaleLinesPanel::SaleLinesPanel(SaleSession* session, const SaleLinesPanelNames& names, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_model(new SaleLinesModel(session, this))
{
    grid = new QTableView(this);
    grid->setObjectName(QLatin1String(names.grid));
    grid->setModel(m_model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    // Widths count characters; a column is never narrower than its title.
    const int cw = grid->fontMetrics().averageCharWidth();
    for (int c = 0; c < m_model->columnCount(); ++c)
        grid->setColumnWidth(c, std::max(SaleLinesModel::columnChars(c) * cw + 12,
                                         ColumnTitleWidth(grid->horizontalHeader(), m_model->headerData(c, Qt::Horizontal).toString())));

    btnRemove = new QPushButton(QStringLiteral("退药"), this);
    btnRemove->setObjectName(QLatin1String(names.removeBtn));
    btnCharge = new QPushButton(QStringLiteral("收费"), this);
    btnCharge->setObjectName(QLatin1String(names.chargeBtn));
    cbPrint = new QCheckBox(this);
    cbPrint->setObjectName(QLatin1String(names.printBox));
    cbDoublePrint = new QCheckBox(this);
    cbDoublePrint->setObjectName(QLatin1String(names.doubleBox));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnRemove);
    buttons->addWidget(btnCharge);
    buttons->addWidget(cbPrint);
    buttons->addWidget(cbDoublePrint);
    buttons->addStretch();
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(grid, 1);
    lay->addLayout(buttons);

    connect(btnRemove, &QPushButton::clicked, this, &SaleLinesPanel::removeClick);
    connect(btnCharge, &QPushButton::clicked, this, &SaleLinesPanel::chargeClick);
    // The boxes write to the session, and printBoxChanged writes back through syncPrintBoxes under
    // blockers, so the two sides do not loop.
    connect(cbPrint, &QCheckBox::toggled, m_session, &SaleSession::setPrintChecked);
    connect(cbDoublePrint, &QCheckBox::toggled, m_session, &SaleSession::setDoublePrintChecked);
    connect(m_session, &SaleSession::printBoxChanged, this, &SaleLinesPanel::syncPrintBoxes);
    connect(m_session, &SaleSession::linesChanged, this, &SaleLinesPanel::reloadKeepingChoice);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        const auto& lines = m_session->lines();
        // m_chosen holds the AutoIndex of the current line, or 0 when no valid row is current.
        m_chosen = cur.isValid() && cur.row() < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(cur.row())].AutoIndex : 0;
    });
    cbPrint->installEventFilter(this);
    cbDoublePrint->installEventFilter(this);
    syncPrintBoxes();
    reloadKeepingChoice();
}

int SaleLinesPanel::chosenLine() const
{
    return m_chosen;
}

void SaleLinesPanel::reloadKeepingChoice()
{
    // The choice is saved before the reset and then zeroed, so it stays zero unless the same
    // AutoIndex is still among the session's lines.
    const int chosen = m_chosen;
    m_model->reload();
    m_chosen = 0;
    const auto& lines = m_session->lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (chosen != 0 && lines[i].AutoIndex == chosen) {
            // Making that row current fires the handler above, which sets m_chosen back to the
            // line's AutoIndex.
            grid->setCurrentIndex(m_model->index(static_cast<int>(i), 0));
            break;
        }
    // The charge button follows the static settlementAvailable check on every reload.
    btnCharge->setEnabled(SaleSession::settlementAvailable());
}

void SaleLinesPanel::syncPrintBoxes()
{
    const PrintBoxState& p = m_session->printBox();
    // The blockers stop setChecked from emitting toggled, which would write straight back to the
    // session.
    const QSignalBlocker b1(cbPrint);
    const QSignalBlocker b2(cbDoublePrint);
    cbPrint->setVisible(p.printVisible);
    cbPrint->setText(p.printCaption);
    cbPrint->setChecked(p.printChecked);
    cbDoublePrint->setVisible(p.doubleVisible);
    cbDoublePrint->setText(p.doubleCaption);
    cbDoublePrint->setChecked(p.doubleChecked);
}

void SaleLinesPanel::removeClick()
{
    if (!m_session->hasLines()) {
        Msg::error(QStringLiteral("目前无药可退！"));
        return;
    }
    // Only the line the cashier chose is removed, never whatever row happens to be current.
    const int line = chosenLine();
    // Zero means no line has been chosen since the last reload.
    if (line == 0) {
        Msg::error(QStringLiteral("请先选择要退回的药品！"));
        grid->setFocus();
        return;
    }
    if (!Msg::askOkCancel(QStringLiteral("是否真的退回该药品？")))
        return;
    m_session->removeLine(line);
}

void SaleLinesPanel::chargeClick()
{
    // The check is repeated here rather than relying on the button's enabled state alone.
    if (!SaleSession::settlementAvailable())
        return;
    if (!Msg::askOkCancel(QStringLiteral("开始收费？")))
        return;
    m_session->startSettlement();
}

bool SaleLinesPanel::eventFilter(QObject* o, QEvent* e)
{
    if ((o == cbPrint || o == cbDoublePrint) && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter on either print box sends the focus to the code field only once setCodeField has
        // been called; otherwise the key goes on to the default handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_codeField) {
            m_codeField->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}
