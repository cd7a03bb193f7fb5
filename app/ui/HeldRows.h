#pragma once
// Every row of a statement held in memory in a compact form: numbers as numbers, texts as their
// bytes, each value turned into the driver's type only when it is read. A list holds the rows
// of its whole statement where every row is wanted (a sort by a title, a print, the totals of
// every row): they are stepped on SQLite's own handle or read from the server's result as it
// came, without a driver record made per value, and a sort by another title orders the same
// rows again in memory instead of running the statement again.
#include "Blocks.h"
#include "Report.h"
#include "Sql.h"
#include "StreamSource.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct pg_conn;

class HeldRows : public Rpt::RowStore {
public:
    // Runs the statement with its values on db and holds every row it gives; nothing when it
    // fails (*error says why).
    static std::shared_ptr<const HeldRows> read(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds,
                                                QString* error = nullptr);
    // The same rows in the order of orderBy (column names of the result, each with "asc" or
    // "desc" or neither, as an ORDER BY after the statement): read as the engine gives them and
    // put in that order in memory, as the engine would (asRead gives that order), which spares
    // the engine a sort of every row before the first comes; read with the ORDER BY where the
    // rows cannot take that order in memory (another form, or a server whose texts sort by
    // its language).
    static std::shared_ptr<const HeldRows> readOrdered(const QSqlDatabase& db, const QString& sql, const QString& orderBy,
                                                       const Sql::Binds& binds, QString* error = nullptr);

    // The result's fields as the driver describes them.
    const QSqlRecord& record() const { return m_record; }
    // A row with its values (the fields alone beyond the last row).
    QSqlRecord recordAt(int row) const;
    // The position of a field (names compare without regard to case); -1 when absent.
    int columnIndex(const QString& name) const { return m_record.indexOf(name); }

    QStringList columnNames() const override;
    int rowCount() const override { return m_rows; }
    int columnCount() const { return m_record.count(); }
    // The value as the driver would have given it.
    QVariant value(int row, int column) const override;

    // Row numbers in the order of a column, as the engine's ORDER BY would put them: numbers
    // before texts, texts by their bytes, NULLs first on SQLite and last on PostgreSQL in
    // ascending order; equal values keep the order they were read in.
    std::vector<int> sorted(int column, Qt::SortOrder order) const;
    // Whether sorted() orders a column as the engine does: the engine compares texts by their
    // bytes (SQLite; a server whose collation is C), or the column holds no text.
    bool sortsAsEngine(int column) const;
    // The rows in the statement's order (its ORDER BY done in memory by readOrdered included).
    std::vector<int> asRead() const;
    // Memory the rows take.
    size_t bytes() const;
    // Tests: how many bytes of rows a read on SQLite holds before its connection's page cache
    // gives its pages up for the rest of the read (16 MB).
    static void setLiteCacheYieldBytes(size_t bytes);

private:
    HeldRows() = default;
    // A cell is 32 bits: its kind in the top three, the rest its value (a small integer, or an
    // amount in whole cents) or where its value is kept (a wide number, a text, a driver's value,
    // a driver's date and time as its milliseconds since 1970 in the column's time spec).
    enum Kind : quint8 { Null, Int, Cents, WideInt, Real, Text, Driver, Stamp };
    static constexpr int PayloadBits = 29;
    static constexpr quint32 PayloadMask = (quint32(1) << PayloadBits) - 1;
    static constexpr qint64 InlineLimit = qint64(1) << (PayloadBits - 1);
    static constexpr quint32 NoText = ~quint32(0);
    // A column's texts while rows are read: its last few, then all it has held (a drug's names on
    // each of its batches, makers, suppliers, units: rows that come in no order of theirs repeat
    // them far apart), a table of text numbers by the texts' hash. A column whose texts seldom
    // repeat (batch numbers) gives its table up.
    struct ColumnTexts {
        std::array<quint32, 4> recent{NoText, NoText, NoText, NoText};
        std::vector<quint32> table; // text number + 1, 0 empty
        size_t used = 0;
        size_t repeats = 0;
        bool off = false;
    };
    quint32 heldText(ColumnTexts& column, const char* bytes, qsizetype length, size_t hash) const;
    bool sameText(quint32 id, const char* bytes, qsizetype length) const;
    void tableText(ColumnTexts& column, quint32 id, size_t hash);
    // Rows of an SQLite statement the driver ran (stepped on from its first row).
    bool readLite(QSqlQuery& q, QString* error);
    // Rows of a PostgreSQL result the driver holds whole.
    bool readPg(QSqlQuery& q);
    // Rows of a statement on the server read from a cursor a batch at a time, so that the driver
    // never holds the whole result beside the rows held here (a ten-year stocktake sheet's
    // 900,000 rows took it 700 MB). On a connection in no transaction.
    bool readPgBatches(const QSqlDatabase& db, pg_conn* conn, const QString& sql, const Sql::Binds& binds, QString* error);
    static constexpr int HeldBatchRows = 10000;
    // Rows through the driver, value by value (another driver).
    void readDriver(QSqlQuery& q);
    void beginRows(int columns);
    void endRows();
    void addCell(Kind kind, quint64 payload);
    void addWide(Kind kind, quint64 word);
    void addInt(qint64 i);
    void addReal(double d);
    void addText(int column, const char* bytes, qsizetype length);
    void addDriver(const QVariant& v);
    // A value the driver read: a date and time in the column's own time spec as a Stamp (a
    // QVariant of one took 32 bytes and more, the 900,000 receipt times of a stocktake sheet
    // about 100 MB), any other as it is.
    void addDriverValue(int column, const QVariant& v);
    QVariant driverValueAt(size_t at) const;
    Kind kindAt(size_t at) const;
    quint32 payloadAt(size_t at) const;
    qint64 intAt(size_t at) const;
    static qint32 inlineValue(quint32 cell);
    double realAt(size_t at) const;
    // A held text by its number, and a cell's.
    std::string_view textOf(quint32 id) const;
    std::string_view textAt(size_t at) const;
    int compare(size_t a, size_t b) const;
    // A sort's comparison of one column: its texts by their rank in byte order, each distinct
    // text compared once beforehand instead of at every step of the sort (a drug's name on each
    // of its batches); the rest as compare().
    struct ColumnOrder {
        size_t column;
        std::vector<quint32> ranks; // by text id; empty: the column holds no text
    };
    ColumnOrder columnOrder(size_t column) const;
    int compare(const ColumnOrder& order, size_t row1, size_t row2) const;
    // The column's cells as one number each that sorts as compare() does, where one kind of cell
    // fills the column (texts by rank, whole numbers, whole cents; NULLs where the engine puts
    // them), reversed for a descending order; nothing for a column of other or mixed kinds.
    std::optional<std::vector<qint32>> sortKeys(const ColumnOrder& order, bool descending) const;
    // The rows of `ties` by one or two such keys, equal rows in the order of `ties`: sorted as one
    // array of keys and places (nothing for more keys). Comparing rows at their cells, scattered
    // over the whole result, cost a visit to memory at every step of a long sort.
    std::optional<std::vector<int>> byKeys(std::vector<std::vector<qint32>> keys, const std::vector<int>& ties) const;
    // The order of an ORDER BY list of the result's columns (nothing when it cannot be done here).
    std::optional<std::vector<int>> ordered(const QString& orderBy) const;
    static bool textsSortByBytes(const QSqlDatabase& db);
    // read, the engine's text order already known (asked once per read).
    static std::shared_ptr<const HeldRows> readWith(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error,
                                                    bool textsByBytes);

    QSqlRecord m_record;
    int m_rows = 0;
    bool m_nullsLast = false;
    bool m_textsByBytes = true;
    // How a column's stored texts and integers are read back: the driver's type for it (PostgreSQL).
    std::vector<int> m_types;
    Blocks<quint32> m_cells; // row by row
    Blocks<quint64> m_wide;  // numbers that do not fit a cell (their bits)
    Blocks<quint64> m_texts; // where each text lies among the bytes (a repeated one kept once)
    TextBlocks m_bytes;      // the texts
    std::vector<ColumnTexts> m_columnTexts; // per column while rows are read
    Blocks<QVariant, 4096> m_driverValues; // values kept as the driver gave them
    std::vector<qint8> m_stampSpecs;       // per column: the time spec of its Stamps, -1 none yet
    std::vector<int> m_order;             // the statement's order where it was made here
};

Q_DECLARE_METATYPE(std::shared_ptr<const HeldRows>)

// A list's rows from held rows, in the order of the row numbers given.
std::unique_ptr<StreamSource> HeldSource(std::shared_ptr<const HeldRows> rows, std::vector<int> order);
