#pragma once
// A read-only list on a query model. Columns are declared in a short table:
//     list->setColumns({{"Name", "名称", 160},
//                       {"Pay", "应付", 70, ColFmt::Money},
//                       {"IsSpecial", "特殊药品", 60, ColFmt::Tick}});
// and the statement is given without ORDER BY, its user values bound:
//     list->setQuery("select * from SupplyerInfo where " + DM().dialect().ciLike("py_code", ":py"),
//                    {{":py", text + "%"}}, "Name");
// A title click keeps (column, direction) as state (first ascending, then alternating) and
// re-runs the same statement with that order; refresh() re-runs it as it stands.
// rowChosen(row, byEnter) fires on a mouse press or Enter (row -1 on an empty list);
// value("Field") reads the current row. Rows stream in pages as the list scrolls, on both
// engines, and only a window of them is held (StreamModel); statement()/binds() give the rows
// to a print.
// Failures are reported through Notice::failed unless setReportErrors(false).
#include "ColumnFit.h"
#include "ListQueryModel.h"
#include "Report.h"
#include "Notice.h"

#include <QPointer>
#include <QSqlRecord>
#include <QTableView>
#include <QVariant>

class HeldRows;
struct BesideRead;
class QHeaderView;
class QTimer;

// The height a list needs to show its titles and n rows under a horizontal scroll bar.
int ListHeightForRows(const QTableView* list, int rows);

class QueryList : public QTableView {
    Q_OBJECT
public:
    explicit QueryList(QWidget* parent = nullptr);
    ~QueryList() override;

    // Never squeezed below three rows: a shorter list hides what it is there to show.
    QSize minimumSizeHint() const override;

    void setColumns(const std::vector<ListColumn>& cols);
    // Sets the statement (no ORDER BY) and its bound values, then runs it. defaultOrder is the
    // ORDER BY text used until a title is clicked (empty: unsorted). Returns false, after
    // reporting, when the statement fails; the list is then empty.
    bool setQuery(const QString& sql, const BindList& binds = {}, const QString& defaultOrder = QString());
    // The same with the whole statement of setWholeQuery set before the first run: a list the user
    // has sorted by a title runs that one, not the first-rows statement over every row.
    bool setQuery(const QString& sql, const BindList& binds, const QString& defaultOrder, const QString& wholeSql,
                  const BindList& wholeBinds);
    // The same rows by a second statement (no ORDER BY) that gives them all sooner where the
    // first one gives its first rows sooner: it serves the list once a title sorts it, and a
    // print. Forgotten by the next setQuery.
    void setWholeQuery(const QString& sql, const BindList& binds);
    // The same rows by a statement (no ORDER BY) that reads them all sooner, for a print alone
    // where the list has no whole statement: read as the engine gives them and put in the list's
    // order in memory. Forgotten by the next setQuery.
    void setPrintQuery(const QString& sql, const BindList& binds);
    // Runs the current statement again with the current order.
    bool refresh();
    // Empties the list and forgets the statement.
    void clearQuery();
    // Reporting of failures: on by default (Notice::failed); off leaves it to the caller.
    void setReportErrors(bool on) { m_reportErrors = on; }
    QString lastError() const { return m_lastError; }
    // The user gave up the last read the list waited for (a run, a sort, a print's rows): the
    // list shows what it showed, and nothing is to be reported.
    bool cancelled() const { return m_cancelled || m_gaveUp; }

    // Sort state: the clicked column (-1 = the default order) and its direction. A title sort
    // lasts across new statements, except one with a whole statement, which starts in its
    // own order.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortDirection() const { return m_sortOrder; }
    // Sorts as a title click would (column of the declared table); runs the statement.
    bool sortBy(int column, Qt::SortOrder order);
    // The ORDER BY text now in force (empty when unsorted).
    QString orderClause() const;
    // The statement as last run (with its ORDER BY) and its bound values.
    QString statement() const;
    const BindList& binds() const { return sortedWhole() ? m_wholeBinds : m_binds; }
    // The statement and values that give every row in the list's order soonest (a print).
    QString wholeStatement() const;
    const BindList& wholeBinds() const { return m_wholeSql.isEmpty() ? m_binds : m_wholeBinds; }

    // A list with a whole statement holds its rows in memory once they are all wanted: a sort
    // by a title then orders them in memory instead of grouping them again, and a print takes
    // them. holdWholeBeside reads them now beside the window (RunOnKeptConnection) while the
    // list shows its first rows (rowsHeld tells when they are in); else they are read on the
    // program's connection when first wanted. Forgotten with the statement (setQuery, refresh).
    void holdWholeBeside();
    // PostgreSQL: the work memory (MB) a read of every row beside the window groups in; 0 leaves
    // the server's. More than the server's only where the whole statement needs it: with more,
    // the planner may hash what it would otherwise walk in order.
    void setWholeWorkMemory(int megabytes) { m_wholeWorkMemory = megabytes; }
    // The held rows (read now when read is true and they are not held yet, or waited for when
    // holdWholeBeside is reading them; either with 取消, which stops that read); nothing without
    // a whole statement, or when the read fails or the user gave it up (*error then says why).
    std::shared_ptr<const HeldRows> heldRows(bool read = true, QString* error = nullptr) const;
    // Lets go of the held rows (their memory is wanted, or the list stays hidden): a sort or a
    // print reads them again, and a list that showed them reads them again when shown.
    // HeldBound.h calls it; a list whose screen closed, or that stays hidden, calls it itself.
    void letGoHeldRows();
    // Every row the list shows, in its order, for a print (the held rows where there are any;
    // else the statement read without a driver record per value); nothing on failure.
    std::optional<Rpt::DataSet> listedRows(QString* error = nullptr) const;

    ListQueryModel* listModel() const { return m_model; }
    // All rows of the result, read to the end (the window keeps only the last pages).
    int rowCountAll();
    bool isEmpty() const { return m_model->rowCount() == 0; }
    int currentRowIndex() const;
    // Value of a result field in the current row (invalid when there is none).
    QVariant value(const QString& field) const;
    QVariant valueAt(int row, const QString& field) const;
    QSqlRecord currentRecord() const;
    // Moves the current row to the first row whose field equals value; false when none.
    bool locate(const QString& field, const QVariant& value);
    // Makes a row current (fetching rows up to it as needed); ignored beyond the last row.
    void selectRowIndex(int row);

    // Editing keys typed in the list go back to this field.
    void setSearchField(QWidget* field) { m_searchField = field; }

    // Rows of the first read on PostgreSQL (0: a page of the streamed list); the rest follow
    // as the list scrolls.
    void setFirstRows(int n) { m_firstRows = n; }
    // Rows read at a time on both engines (0: a page of the streamed list), for a list run on
    // every keystroke: it reads little more than a screenful before it shows. The list still
    // holds as many rows in memory.
    void setPageRows(int n) { m_pageRows = n; }
    // Rows the first read of a run takes (from the two settings above and the engine).
    int firstReadRows() const;
    // True while only the first rows of a longer result have been read (PostgreSQL with
    // setFirstRows).
    bool partial() const;
    // Reads to the end of the result, keeping the current row.
    void fetchAll();

signals:
    // A mouse press on the list or Enter in it: the current row (-1: the list is empty).
    void rowChosen(int row, bool byEnter);
    // The current row changed (keys, clicks, locate, refresh).
    void currentRowChanged(int row);
    // The statement ran again (new rows).
    void refreshed();
    // The rows holdWholeBeside read are held (error empty), or their read failed.
    void rowsHeld(const QString& error);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    bool run();
    void onHeaderClicked(int section);
    // The held rows' order for the list's sort now; nothing when a column's sort key is not
    // among their fields.
    std::optional<std::vector<int>> heldOrder(const HeldRows& rows) const;
    void forgetHeldRows();
    void stopBesideRead();
    void setHeld(std::shared_ptr<const HeldRows> rows) const;
    void keepWhileHidden() const;

    ListQueryModel* m_model;
    QString m_sql;
    BindList m_binds;
    QString m_defaultOrder;
    bool sortedWhole() const { return m_sortColumn >= 0 && !m_wholeSql.isEmpty(); }
    QString m_wholeSql;
    BindList m_wholeBinds;
    QString m_printSql;
    BindList m_printBinds;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_reportErrors = true;
    QString m_lastError;
    QPointer<QWidget> m_searchField;
    int m_firstRows = 0;
    int m_pageRows = 0;
    int m_wholeWorkMemory = 0;
    mutable std::shared_ptr<const HeldRows> m_held;
    int m_heldSerial = 0; // a read on its way belongs to this statement
    int m_besideSerial = -1; // the statement whose rows are being read beside the window
    std::shared_ptr<BesideRead> m_beside; // that read: stopped once it is no longer wanted
    mutable bool m_gaveUp = false; // the user gave up the last read of the held rows
    bool m_cancelled = false;      // the user gave up the last run (the list kept what it showed)
    bool m_showsHeld = false;      // the model shows the held rows
    bool m_readOnShow = false;     // they were let go meanwhile: read again when shown
    QTimer* m_hidden;              // lets go of the held rows when the list stays hidden
    bool m_everShown = false;
};
