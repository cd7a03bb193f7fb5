/*
 * Builds the prescription query screen: a list of registered records filtered by a day range, the
 * chosen record's fields in read-only boxes, and a grid of prescription lines below. Choosing a
 * record fills the boxes and narrows the grid to that ticket. Every query empties the boxes and
 * shows the lines of all records again. The days of the last query are kept in m_ranFrom and
 * m_ranTo, so the line register prints the days the list shows even after the pickers have been
 * changed. Which print the "打印" button makes depends on the user's location setting, and
 * frm_RecipeMNG hands out one shared instance, made again once it has been destroyed.
 */
#include "sales/RecipeMNG.h"

#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "sales/RecipeData.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// The sites whose register the screen prints: one block per record, or one row per line.
const char* const BlockRegisterSite = "Merrisk";
const char* const LineRegisterSite = "Velmark";

// Gives the box an object name so it can be found by name, and makes it read-only because the
// boxes only mirror the chosen record.
QLineEdit* readOnly(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

// The width grows with the character count as chars * 8 + 8, so 15 characters give 128; fmt
// defaults to plain text.
ListColumn col(const char* field, const char* title, int chars, const char* fmt = ColFmt::Text)
{
    return ListColumn{QLatin1String(field), QString::fromUtf8(title), chars * 8 + 8, QString::fromUtf8(fmt)};
}

} // namespace

Tfrm_RecipeMNG::Tfrm_RecipeMNG(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frm_RecipeMNG"));
    setWindowTitle(QStringLiteral("处方查询"));
    auto* top = new QVBoxLayout(this);

    List = new QueryScreen(this);
    // The filter row hands back its two pickers so formShow and QueryRecipeLog can set and read
    // them directly.
    std::tie(DateTimePicker1, DateTimePicker2) = List->filters()->dateRange(QStringLiteral("RecDate"), 0);
    // The list is run only through QueryRecipeLog, which records the days it ran with, so the
    // printed register never drifts from the rows shown.
    List->runOnChange(false);
    List->statement(RecipeLogSql(), QStringLiteral("TicketNo"));
    List->columns({col("TicketNo", "处方单号", 15), col("RecDate", "日期", 9, ColFmt::Date), col("CustomerName", "患者姓名", 8),
                   col("YearOld", "年龄", 4), col("Gender", "性别", 4), col("Address", "地址及电话", 16),
                   col("RecipeSource", "处方来源", 12), col("Doctor", "执业医师", 8), col("ShenHeRen", "审核人", 6),
                   col("FaYaoRen", "发药人", 6)});
    // Kept so rowChosen can be connected and the chosen record read in wwDBGrid2MouseDown.
    wwDBGrid2 = List->list();
    wwDBGrid2->setObjectName(QStringLiteral("wwDBGrid2"));

    auto* period = new QGroupBox(QStringLiteral("时间段："), this);
    auto* pl = new QHBoxLayout(period);
    pl->addWidget(List->filters());
    Btn_Recipe = new QPushButton(QStringLiteral("查询"), period);
    Btn_Recipe->setObjectName(QStringLiteral("Btn_Recipe"));
    BitBtn1 = new QPushButton(QStringLiteral("打印"), period);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    pl->addWidget(Btn_Recipe);
    pl->addWidget(BitBtn1);
    pl->addStretch();
    top->addWidget(period);

    auto* records = new QGroupBox(QStringLiteral("处方单："), this);
    auto* rl = new QVBoxLayout(records);
    rl->addWidget(List, 1);
    auto* fields = new QGridLayout;
    // The chosen record's fields, five a row.
    const std::tuple<const char*, const char*, QLineEdit**> shown[] = {
        {"日    期", "edtDate", &edtDate},       {"患者姓名", "edtName", &edtName},     {"年    龄", "edtOld", &edtOld},
        {"性    别", "edtGender", &edtGender},   {"地址及电话", "edtAdd", &edtAdd},     {"处方来源", "edtSource", &edtSource},
        {"执业医师", "edtDoctor", &edtDoctor},   {"审 核 人", "edtChecker", &edtChecker}, {"调配发药人", "edtMixer", &edtMixer},
    };
    // Places the fields five pairs to a row: the label goes in column (i % 5) * 2 and the box in
    // the next column. For example, i = 7 (the checker) lands in row 1 with its label in column 4
    // and its box in column 5. The nine fields end at column 7 of row 1, which leaves cell (1, 9)
    // free for BitBtn4.
    int i = 0;
    for (const auto& [label, name, field] : shown) {
        *field = readOnly(records, name);
        fields->addWidget(new QLabel(QString::fromUtf8(label), records), i / 5, (i % 5) * 2);
        fields->addWidget(*field, i / 5, (i % 5) * 2 + 1);
        ++i;
    }
    BitBtn4 = new QPushButton(QStringLiteral("打印明细"), records);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    fields->addWidget(BitBtn4, 1, 9);
    rl->addLayout(fields);
    top->addWidget(records, 3);

    auto* content = new QGroupBox(QStringLiteral("处方内容："), this);
    wwDBGrid1 = new QueryList(content);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setColumns({col("TicketNo", "处方单号", 14), col("DrugName", "药品通用名", 16), col("DrugSpec", "规格", 12),
                           col("MedicamentType", "剂型", 8), col("DrugUnit", "单位", 6), col("Manufacturer", "生产企业", 20),
                           col("ProductNo", "生产批号", 9), col("Amount", "数量", 8, ColFmt::Money), col("ValidTime", "有效期至", 10)});
    (new QVBoxLayout(content))->addWidget(wwDBGrid1);
    top->addWidget(content, 2);

    connect(Btn_Recipe, &QPushButton::clicked, this, &Tfrm_RecipeMNG::Btn_RecipeClick);
    connect(BitBtn4, &QPushButton::clicked, this, &Tfrm_RecipeMNG::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_RecipeMNG::BitBtn1Click);
    // The row and flag arguments are ignored, so a click and Enter both fill the boxes the same
    // way.
    connect(wwDBGrid2, &QueryList::rowChosen, this, [this](int, bool) { wwDBGrid2MouseDown(); });
}

// Opens on today's records, with empty boxes and the lines of every record.
void Tfrm_RecipeMNG::formShow()
{
    {
        // Signals are blocked only inside this scope, so setting both dates to today triggers
        // nothing, and the queries below run once, with signals back on.
        const QSignalBlocker b1(DateTimePicker1);
        const QSignalBlocker b2(DateTimePicker2);
        DateTimePicker1->setDate(QDate::currentDate());
        DateTimePicker2->setDate(QDate::currentDate());
    }
    ClearRecipeFields();
    QueryRecipeLog();
    QueryRecipeDetail();
    const QString site = Settings().userLocation();
    // The print button is shown only at the two sites that have a register; any other location
    // gets no print.
    BitBtn1->setVisible(site == QLatin1String(BlockRegisterSite) || site == QLatin1String(LineRegisterSite));
}

void Tfrm_RecipeMNG::Btn_RecipeClick()
{
    ClearRecipeFields();
    QueryRecipeLog();
    QueryRecipeDetail();
}

// Records the days before running, so BitBtn1Click prints the same range the list was filled with.
bool Tfrm_RecipeMNG::QueryRecipeLog()
{
    m_ranFrom = DateTimePicker1->date();
    m_ranTo = DateTimePicker2->date();
    return List->run();
}

// An empty ticket uses the statement without a bind and shows every record's lines. Otherwise
// :TicketNo is bound. Both are ordered by R.TicketNo.
bool Tfrm_RecipeMNG::QueryRecipeDetail(const QString& ticketNo)
{
    if (ticketNo.isEmpty())
        return wwDBGrid1->setQuery(RecipeDetailSql(false), {}, QStringLiteral("R.TicketNo"));
    return wwDBGrid1->setQuery(RecipeDetailSql(true), {{QStringLiteral(":TicketNo"), ticketNo}}, QStringLiteral("R.TicketNo"));
}

void Tfrm_RecipeMNG::ClearRecipeFields()
{
    for (QLineEdit* e : {edtDate, edtName, edtOld, edtGender, edtAdd, edtSource, edtDoctor, edtChecker, edtMixer})
        e->clear();
}

// Does nothing when the list is empty or has no current row, so the boxes keep their last values.
// Filling edtDate is also what marks a record as chosen for BitBtn4Click.
void Tfrm_RecipeMNG::wwDBGrid2MouseDown()
{
    if (wwDBGrid2->isEmpty() || wwDBGrid2->currentRowIndex() < 0)
        return;
    const QSqlRecord r = wwDBGrid2->currentRecord();
    const auto s = [&r](const char* f) { return r.value(QLatin1String(f)).toString(); };
    // RecDate is shown as its date only, in yyyy-MM-dd form.
    edtDate->setText(DbValue::toDateTime(r.value(QStringLiteral("RecDate"))).date().toString(QStringLiteral("yyyy-MM-dd")));
    edtName->setText(s("CustomerName"));
    edtOld->setText(s("YearOld"));
    edtGender->setText(s("Gender"));
    edtAdd->setText(s("Address"));
    edtSource->setText(s("RecipeSource"));
    edtDoctor->setText(s("Doctor"));
    edtChecker->setText(s("ShenHeRen"));
    edtMixer->setText(s("FaYaoRen"));
    QueryRecipeDetail(s("TicketNo"));
}

// The header lines take the boxes' current texts, so the print is of whichever record was last
// chosen. The columns read from the rows of wwDBGrid1.
Rpt::ReportDef Tfrm_RecipeMNG::detailReportDef() const
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("处方登记记录");
    def.title = QStringLiteral("处方登记记录");
    const auto pair = [](const char* label, const QLineEdit* e) { return QString::fromUtf8(label) + QStringLiteral("：") + e->text(); };
    def.line(pair("日   期", edtDate), pair("患者姓名", edtName), pair("年    龄", edtOld));
    def.line(pair("性    别", edtGender), pair("地址及电话", edtAdd), pair("处方来源", edtSource));
    def.line(pair("执业医师", edtDoctor), pair("审 核 人", edtChecker), pair("调配发药人", edtMixer));
    // A heading line over the table, with its two other cells left empty.
    def.line(QStringLiteral("处方明细"), QString(), QString());
    def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 40);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 25);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 40);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 12);
    def.column(QStringLiteral("剂型"), QStringLiteral("MedicamentType"), 16);
    def.column(QStringLiteral("数量"), QStringLiteral("Amount"), 15).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("生产批号"), QStringLiteral("ProductNo"), 20);
    def.column(QStringLiteral("有效期"), QStringLiteral("ValidTime"), 16);
    return def;
}

// One card per row of the record list, printed landscape with a gap of 6 between cards. The
// content row is twice the height of the others (14 against 7).
Rpt::ReportDef Tfrm_RecipeMNG::registerReportDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("销售处方(配方)药品登记");
    def.title = QStringLiteral("销售处方(配方)药品登记");
    def.landscape();
    Rpt::Card& card = def.cards();
    card.gapAfter = 6;
    const auto l = [](const char* text, double w) { return Rpt::label(QString::fromUtf8(text), w); };
    const auto f = [](const char* field) { return Rpt::field(QLatin1String(field)); };
    card.row({l("日    期", 22), f("RecDate").fmt(QStringLiteral("yyyy-mm-dd")), l("姓  名", 22), f("CustomerName"), l("性    别", 22),
              f("Gender"), l("年  龄", 22), f("YearOld")},
             7);
    card.row({l("地址电话", 22), f("Address")}, 7);
    card.row({l("审 方 员", 22), f("Doctor"), l("调方人", 22), f("FaYaoRen"), l("复核人", 22), f("ShenHeRen")}, 7);
    card.row({l("抄  方:", 22), f("Memo")}, 14);
    // The paste mark: one sheet, its count written on the blank.
    card.row({Rpt::label(QString()).noFrame(), Rpt::label(QStringLiteral("1"), 6).center().noFrame(),
              Rpt::label(QStringLiteral("____贴"), 16).noFrame()},
             7);
    return def;
}

// One row per prescription line, filled by RecipePrintListSql rather than by a list on screen.
Rpt::ReportDef Tfrm_RecipeMNG::lineRecordReportDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("凭处方销售药品的记录");
    def.title = QStringLiteral("凭处方销售药品的记录");
    def.column(QStringLiteral("日期"), QStringLiteral("RecDate"), 18).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("药品名称"), QStringLiteral("DrugName"), 26);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 16);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 9);
    def.column(QStringLiteral("单价"), QStringLiteral("SalePrice"), 13).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("数量"), QStringLiteral("Amount"), 11).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 26);
    def.column(QStringLiteral("批号"), QStringLiteral("ProductNo"), 14);
    def.column(QStringLiteral("有效期"), QStringLiteral("ValidTime"), 13);
    def.column(QStringLiteral("营业员"), QStringLiteral("ShenHeRen"), 13);
    // This column has no field: its value is always an empty string, so the cell prints blank.
    def.column(QStringLiteral("备注"), [](const Rpt::Record&) { return QVariant(QString()); }, 14);
    return def;
}

// An empty edtDate means no record has been chosen since the last query, because ClearRecipeFields
// empties it.
void Tfrm_RecipeMNG::BitBtn4Click()
{
    if (edtDate->text().isEmpty()) {
        Msg::info(QStringLiteral("请选择处方单!"));
        return;
    }
    PreviewList(detailReportDef(), *wwDBGrid1, this);
}

// The location is read again at click time. The block register prints the rows of the record list,
// and the line register runs its own statement over m_ranFrom..m_ranTo rather than the pickers.
// Any other location prints nothing.
void Tfrm_RecipeMNG::BitBtn1Click()
{
    const QString site = Settings().userLocation();
    if (site == QLatin1String(BlockRegisterSite))
        PreviewList(registerReportDef(), *wwDBGrid2, this);
    else if (site == QLatin1String(LineRegisterSite))
        // The lines of the records the list shows: the same whole days.
        PreviewRows(lineRecordReportDef(), RecipePrintListSql(), RecipePrintListBinds(m_ranFrom, m_ranTo), this);
}

// The QPointer becomes null when the screen is deleted, so the next call makes a fresh one with no
// parent.
Tfrm_RecipeMNG* frm_RecipeMNG()
{
    static QPointer<Tfrm_RecipeMNG> f;
    if (!f)
        f = new Tfrm_RecipeMNG;
    return f;
}
