#pragma once
// The report engine. A report is a data set (a query's rows or a list of records, copied into
// memory) plus a short declaration of its bands: title and page header, a framed column
// header with stacked labels, one row (or one free-form card) per record, group headers and
// footers, a summary with totals, and the page footer "打印时间：" with the page number.
// Rows and cards never split across pages; the page header and column header repeat.
//
//     Rpt::ReportDef def;
//     def.caption = "药品购进记录";
//     def.title = ReportStoreName + "药品购进记录";
//     def.line(start + " 至 " + end);
//     def.column("购货\n日期", "StockDate", 20).fmt("yyyy-mm-dd");
//     def.column("数量", "StockAmount", 14).fmt("#0.00").right();
//     def.column("供货单位", "Name", 30).wrapAt(20);
//     def.total({Rpt::sum("总计数量：", "StockAmount")});
//     Rpt::Report(def, Rpt::DataSet::fromQuery(q)).preview();
#include "Fonts.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPagedPaintDevice;
class QPrinter;
class QSqlDatabase;
class QSqlQuery;
class QWidget;

namespace Rpt {

// Reports print in the programs' family (Fonts.h), whose PDF text extracts exactly.
using ::FontFamily;

enum class Align { Left, Center, Right };

// Rows kept elsewhere that a data set reads in an order of its own without copying them (a
// list's rows held in memory).
class RowStore {
public:
    virtual ~RowStore() = default;
    virtual QStringList columnNames() const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;
};

// Rows in memory with named columns (names compare without regard to case).
class DataSet {
public:
    DataSet() = default;
    explicit DataSet(const QStringList& columns);
    // The rows of a store, in the order of the store's row numbers given (read only: nothing
    // can be added to it).
    DataSet(std::shared_ptr<const RowStore> store, std::vector<int> order);

    // Copies every row of an active query (from its first row; a forward-only query from
    // where it stands) and leaves a scrollable query on the row it was on.
    static DataSet fromQuery(QSqlQuery& query);
    static DataSet fromRecords(const QList<QVariantMap>& records);
    // Runs a statement with bound values (through the data module's Bind) on db. Nothing
    // when it fails; the error text goes to *error.
    static std::optional<DataSet> fromSql(const QSqlDatabase& db, const QString& sql,
                                          const QVariantMap& binds = {}, QString* error = nullptr);

    const QStringList& columns() const { return m_columns; }
    int columnIndex(const QString& name) const { return m_index.value(name.toLower(), -1); }
    int rowCount() const { return static_cast<int>(m_store ? m_order.size() : m_rows.size()); }
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& name) const { return value(row, columnIndex(name)); }

    void addRow(const QVariantList& values);
    // Adds a row from named values; unknown names add columns.
    void addRecord(const QVariantMap& record);

private:
    int addColumn(const QString& name);

    QStringList m_columns;
    QHash<QString, int> m_index;
    std::vector<QVariantList> m_rows;
    std::shared_ptr<const RowStore> m_store;
    std::vector<int> m_order;
};

// One record of a data set, as value functions see it.
class Record {
public:
    Record(const DataSet& data, int row) : m_data(&data), m_row(row) {}
    int row() const { return m_row; }
    const DataSet& data() const { return *m_data; }
    QVariant value(const QString& field) const { return m_data->value(m_row, field); }
    // The value as a report shows it without a format (NULL is empty).
    QString text(const QString& field) const;
    // A number, 0 for NULL or a text that is not one.
    double number(const QString& field) const;

private:
    const DataSet* m_data;
    int m_row;
};

using ValueFn = std::function<QVariant(const Record&)>;

// A value as a number: 0 for NULL or a text that is not one.
double toNumber(const QVariant& v);

// One column of a tabular report. The title's lines ("购货\n日期") print as stacked labels.
// Text wraps inside the cell (the row grows) unless noWrap; wrapAt(n) prepares the text
// with WrapDbcsText(n), after which it breaks only at the blanks that puts in.
struct Column {
    QString title;
    QString field;
    ValueFn value;
    double width = 20; // mm; 0 hides the column
    Align align = Align::Left;
    QString format; // "#0.00", "#0.0000", "yyyy-mm-dd"...
    int wrapBytes = 0;
    bool wrap = true;

    Column& fmt(const QString& f) { format = f; return *this; }
    Column& right() { align = Align::Right; return *this; }
    Column& center() { align = Align::Center; return *this; }
    Column& wrapAt(int bytes) { wrapBytes = bytes; return *this; }
    Column& noWrap() { wrap = false; return *this; }
    Column& hide() { width = 0; return *this; }
};

// A label over several columns of the column header ("期初信息" over two columns).
struct Span {
    QString title;
    int first;
    int last;
};

// A piece of a summary or group footer line: a text, or a label followed by an aggregate of
// the rows it covers. Pieces print in a column's cell (at()) or flow, left to right in the
// order declared: a flowing piece starts after the piece before it.
struct Item {
    enum class Kind { Text, Sum, Count, Calc };
    Kind kind = Kind::Text;
    QString label;
    QString field;
    ValueFn value;
    QString format;
    std::function<QString(const DataSet&, int first, int last)> calc;
    QString column; // a column's field or title; empty: flows
    std::optional<Align> align;

    Item& at(const QString& columnFieldOrTitle) { column = columnFieldOrTitle; return *this; }
    Item& aligned(Align a) { align = a; return *this; }
};
Item text(const QString& text);
Item sum(const QString& label, const QString& field, const QString& format = QStringLiteral("#0.00"));
Item sum(const QString& label, ValueFn value, const QString& format = QStringLiteral("#0.00"));
Item count(const QString& label);
Item calc(const QString& label, std::function<QString(const DataSet&, int first, int last)> fn);

// Rows with equal keys that follow each other form a group.
struct Group {
    QString field;
    ValueFn key;
    std::function<QString(const Record&)> header; // band above the group (its first record)
    std::vector<std::vector<Item>> footer;       // lines below it, aggregates over the group
    bool newPage = false;

    Group& title(std::function<QString(const Record&)> fn) { header = std::move(fn); return *this; }
    Group& total(std::vector<Item> items) { footer.push_back(std::move(items)); return *this; }
    Group& pageBreak() { newPage = true; return *this; }
};

// Free-form card: rows of framed cells; a block cell holds rows of its own (a label beside
// several lines). Cells of width 0 share what the fixed ones leave.
struct CardRow;
struct Cell {
    QString text;
    QString field;
    ValueFn value;
    QString format;
    double width = 0;     // mm
    double minHeight = 0; // mm
    double fontPt = 0;    // 0: the report's font
    Align align = Align::Left;
    bool bold = false;
    bool frame = true;
    std::vector<CardRow> rows;

    Cell& fmt(const QString& f) { format = f; return *this; }
    Cell& right() { align = Align::Right; return *this; }
    Cell& center() { align = Align::Center; return *this; }
    Cell& strong() { bold = true; return *this; }
    Cell& size(double pt) { fontPt = pt; return *this; }
    Cell& noFrame() { frame = false; return *this; }
    Cell& height(double mm) { minHeight = mm; return *this; }
};
struct CardRow {
    std::vector<Cell> cells;
    double minHeight = 0; // mm
};
Cell label(const QString& text, double widthMm = 0);
Cell field(const QString& name, double widthMm = 0);
Cell value(ValueFn fn, double widthMm = 0);
Cell block(double widthMm, std::vector<CardRow> rows);

struct Card {
    std::vector<CardRow> rows;
    double width = 0;     // mm; 0: the printable width
    double gapAfter = 5;  // mm between cards
    bool pageBreak = false; // one card a page

    Card& row(std::vector<Cell> cells, double minHeightMm = 0)
    {
        rows.push_back({std::move(cells), minHeightMm});
        return *this;
    }
    Card& sheet() { pageBreak = true; return *this; }
};

struct HeaderLine {
    QString left;
    QString center;
    QString right;
};

struct ReportDef {
    QString caption; // the preview window's caption
    QString title;
    double titlePt = 16;
    std::vector<HeaderLine> headerLines;
    bool headerOnEveryPage = true;

    std::deque<Column> columns;
    std::vector<Span> spans;
    std::vector<Group> groups;
    std::optional<Card> card;
    std::vector<std::vector<Item>> summary;

    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{12, 10, 12, 10}; // mm
    int paperWidth = 0;  // tenths of a millimetre: a user paper size when both are set
    int paperLength = 0;

    QString fontFamily = QString::fromLatin1(FontFamily);
    double fontPt = 9;
    double headerFontPt = 9;
    bool frameHeader = true;
    bool frameDetail = true;
    bool stretch = false; // widen the columns to the printable width (they always shrink to fit)
    bool pageFooter = true;
    QString footerText; // centred in the page footer, between the print time and the page number

    Column& column(const QString& title, const QString& field, double widthMm);
    Column& column(const QString& title, ValueFn value, double widthMm);
    ReportDef& line(const QString& center);
    ReportDef& line(const QString& left, const QString& center, const QString& right);
    ReportDef& span(const QString& title, int firstColumn, int lastColumn);
    Group& groupBy(const QString& field);
    Group& groupBy(ValueFn key);
    ReportDef& total(std::vector<Item> items);
    Card& cards();
    ReportDef& landscape() { orientation = QPageLayout::Landscape; return *this; }
    ReportDef& paper(QPageSize::PageSizeId id) { pageSize = QPageSize(id); return *this; }
    ReportDef& userPaper(int widthTenthsMm, int lengthTenthsMm);

    // The page the declaration asks for.
    QPageLayout pageLayout() const;
};

class Report {
public:
    Report(ReportDef def, DataSet data);

    const ReportDef& def() const { return m_def; }
    ReportDef& def() { return m_def; }
    const DataSet& data() const { return m_data; }

    // The time printed in the footer: fixed once set, else the time of each rendering.
    void setPrintTime(const QDateTime& t) { m_printTime = t; }
    const QDateTime& printTime() const { return m_printTime; }

    // Puts the declaration's paper, orientation and margins on a printer.
    void setupPrinter(QPrinter& printer) const;
    // Pages the device's page would take (lays out, paints nothing).
    int pageCount(QPagedPaintDevice* device) const;
    // Paints every page onto the device with its own page layout; false when it cannot paint.
    bool render(QPagedPaintDevice* device) const;
    bool print(QPrinter& printer) const;
    // Writes the pages to a PDF file, on the declared page or on the given one.
    bool exportPdf(const QString& path, QString* error = nullptr) const;
    bool exportPdf(const QString& path, const QPageLayout& layout, QString* error = nullptr) const;
    // The modal preview: print, page set-up, zoom, PDF. Returns the dialog's result. Defined
    // with the dialog (ReportPreview.cpp): the engine itself knows no window.
    int preview(QWidget* parent = nullptr) const;

private:
    ReportDef m_def;
    DataSet m_data;
    QDateTime m_printTime;
};

} // namespace Rpt
