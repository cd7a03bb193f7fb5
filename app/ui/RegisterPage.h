#pragma once
// A register screen declared by its table: entry fields (FormBinder), 添加/修改/删除 with their
// messages, and the list of rows. A page is a declaration:
//     RegisterSpec spec;
//     spec.table = {"DrugUnit", "Unit_ID", "Name"};                 // key, unique column
//     spec.fields = {{"Name", "药品单位", FieldKind::Text, {}, {}, "请填写药品单位!"}};
//     spec.listColumns = {{"Name", "单位", 220}};
//     spec.texts.duplicate = "该单位已经存在,请检查!";
//     spec.texts.deleteQuestion = "是否真的删除该种类？";
//     auto* page = new RegisterPage(spec, this);
// A row chosen in the list loads into the fields and becomes the row that 修改 and 删除 act
// on (the key remembered when chosen, cleared on reset); the hooks add a screen's own checks.
//
// Records and logs (a reading, a finding, a destruction) are registers too:
//     spec.table = {"Environment", QString()};     // no key: rows are never addressed singly
//     spec.insertOnly = true;                      // no 修改/删除 (showLockedButtons: shown, disabled)
//     spec.captions.add = "纪录";                  // the buttons' words
//     spec.captions.reset = "取消";                // a reset button (Esc presses it: escResets)
//     spec.fields = {{"RecDate", "纪录日期", FieldKind::Auto, {}, {}, {}, picker, false, {}, true}};
//                                                  // keep: reset and a chosen row leave it alone
//     field.group = "库房温湿度纪录：";             // fields of a group sit in a titled box
//     spec.texts.writeFailed = {"数据库连接失败!...", "提示", Msg::Kind::Error};
//     spec.texts.listFailed = {...};               // empty text: the standard failure report
//     spec.reportDef = [] { return MyReportDef(); };  // 打印: exactly the listed rows, previewed
//                                                  // also when there are none (a card layout
//                                                  // prints one card per row)
//     page->setWriter(...);                        // a write of the screen's own (a transaction)
// A screen's own pieces fit in: field.chained = false keeps a field off the Enter path (a
// search field), texts.addFailed/modifyFailed/deleteFailed give one action its own failure
// text, addButton() and addBelowFields() place the screen's buttons and rows, label(column)
// gives a field's label, chosenByEnter() how the row was taken (masterdata/BaseInfoSupplier.cpp).
#include "FormBinder.h"
#include "ListColumn.h"
#include "Msg.h"
#include "QueryList.h"
#include "RegisterTable.h"
#include "Report.h"

#include <QHash>
#include <QSqlRecord>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class EnterChain;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;

// One entry field of a register page: the bound column, its label, and optionally the
// widget (else a line edit is made).
struct RegisterField {
    QString column;
    QString label;
    FieldKind kind = FieldKind::Auto;
    QVariant defaultValue = QVariant();
    QString badMessage = QString();
    QString requiredMessage = QString();
    QWidget* widget = nullptr;
    bool write = true;
    // The titled box the field sits in (empty: the page's own grid), in order of first use.
    QString group = QString();
    // Reset and a chosen row leave the field as it is (date pickers that keep their day).
    bool keep = false;
    // Shown right of the widget (a hint such as a reference range); not bound.
    QWidget* beside = nullptr;
    // False: Enter neither stops at nor leaves from this field (a search field that hands
    // Enter to its list, a field the keyboard path passes by).
    bool chained = true;
};

// A message box of a register: its text, caption and icon. An empty text stands for the data
// module's standard failure report ("数据库连接出错,请检查!").
struct RegisterMessage {
    QString text = QString();
    QString caption = QStringLiteral("错误");
    Msg::Kind kind = Msg::Kind::Error;
    void show() const;
};

struct RegisterSpec {
    RegisterTable table;
    std::vector<RegisterField> fields;
    std::vector<ListColumn> listColumns;
    QString listSql = QString(); // empty: every row of the table
    Sql::Binds listBinds = {};
    QString listOrder = QString(); // empty: the key column
    struct Texts {
        QString duplicate;                 // the unique value is taken
        QString deleteQuestion;            // empty: delete without asking
        QString inUse = QStringLiteral("数据库中存在该记录相关的记录，为了数据的完整性，你不能删除该记录！");
        QString notChosen = QString();     // 修改/删除 with no chosen row (empty: nothing shown)
        RegisterMessage writeFailed;       // a write failed (nothing reloaded, fields kept)
        // A failed add, modify or delete with a message of its own (else writeFailed).
        std::optional<RegisterMessage> addFailed = std::nullopt;
        std::optional<RegisterMessage> modifyFailed = std::nullopt;
        std::optional<RegisterMessage> deleteFailed = std::nullopt;
        RegisterMessage listFailed;        // the list or the print's rows could not be read
    } texts;
    // The buttons' words; an empty word hides that button (reset: no reset button).
    struct Captions {
        QString add = QStringLiteral("添加");
        QString modify = QStringLiteral("修改");
        QString del = QStringLiteral("删除");
        QString reset = QString();
        QString print = QStringLiteral("打印");
    } captions;
    // Esc anywhere on the page presses the reset button.
    bool escResets = false;
    // Insert-only registers show 修改/删除 disabled instead of hiding them.
    bool showLockedButtons = false;
    // Fields per row of each grid, and of the groups (by title) whose grids differ.
    int fieldsPerRow = 3;
    std::vector<std::pair<QString, int>> groupFieldsPerRow = {};
    // A row chosen in the list fills the fields (off: choosing only picks the row for the
    // buttons, e.g. a history list under an entry that is taken from another list).
    bool loadChosenRow = true;
    bool canAdd = true;
    bool canModify = true;
    bool canDelete = true;
    // Rows once written are never changed nor deleted (records, logs).
    bool insertOnly = false;
    // Prints what the list shows; a 打印 button when set.
    std::function<void(const QueryList&)> report = nullptr;
    // The layout of the print of exactly the listed rows (same statement, values and order);
    // a 打印 button when set. The print is previewed also when the list is empty.
    std::function<Rpt::ReportDef()> reportDef = nullptr;
    // Fields side by side in one row with the buttons (a one-field lookup list).
    bool oneLine = false;
};

class RegisterPage : public QWidget {
    Q_OBJECT
public:
    enum class Action { Add, Modify, Delete };

    explicit RegisterPage(const RegisterSpec& spec, QWidget* parent = nullptr);

    const RegisterSpec& spec() const { return m_spec; }
    FormBinder& form() { return m_form; }
    QWidget* field(const QString& column) const { return m_form.widget(column); }
    // The label the page made for a field (nullptr for none).
    QLabel* label(const QString& column) const { return m_labels.value(column.toLower()); }
    // A screen's own button in the button row, before another of the row (else at its end).
    void addButton(QPushButton* button, QPushButton* before = nullptr);
    // A screen's own row under the fields, above the buttons (check boxes, choices).
    void addBelowFields(QWidget* row);

    // The list statement and its order (defaults: the spec's).
    void setListQuery(const QString& sql, const Sql::Binds& binds = {}, const QString& order = QString());
    // The list statement made afresh at each reload from the screen's own filters (an entry
    // date, a chosen room); it replaces what setListQuery set.
    struct ListQuery {
        QString sql;
        Sql::Binds binds;
        QString order;
    };
    void setListSource(std::function<ListQuery()> source) { m_listSource = std::move(source); }
    // Runs the list statement; false after texts.listFailed (the list stays empty).
    bool reload();

    // Before anything else of a write: returns false (after its own message) to stop.
    void setPrecondition(std::function<bool(Action)> pre) { m_precondition = std::move(pre); }
    // Before a write: may refuse (the problem's message shown, its field focused; an empty
    // message shows nothing, for a check that showed its own, but still focuses the field)
    // or add bound values (e.g. a parent key). key is invalid on add.
    using Check = std::function<std::optional<FormBinder::Problem>(Action, FormBinder::Values&, const QVariant& key)>;
    void setCheck(Check check) { m_check = std::move(check); }
    // Before a delete, after the question: a refusal message or an empty text.
    using DeleteCheck = std::function<QString(const QVariant& key, const QSqlRecord& row)>;
    void setDeleteCheck(DeleteCheck check) { m_deleteCheck = std::move(check); }
    // After a write went through (key of the row; invalid when a new key is not known).
    void setAfterWrite(std::function<void(Action, const QVariant& key)> after) { m_afterWrite = std::move(after); }
    // A write of the screen's own in place of the table's statement (several statements in
    // one transaction, a relative stock change). Ok goes on as a table write does; a refusal
    // shows its problem as a check does (message, field focused); any other result shows
    // texts.writeFailed. Nothing is reloaded and the fields are kept unless Ok.
    struct WriteOutcome {
        RegisterResult result = RegisterResult::Ok;
        std::optional<FormBinder::Problem> refusal = std::nullopt;
        // A writer whose data function only says whether it wrote.
        static WriteOutcome of(bool written) { return {written ? RegisterResult::Ok : RegisterResult::Failed}; }
    };
    using Writer = std::function<WriteOutcome(Action, const FormBinder::Values&, const QVariant& key)>;
    void setWriter(Writer writer) { m_writer = std::move(writer); }

    // The Enter order of the fields (a screen links its own steps into it, e.g. into a list).
    EnterChain* enterChain() const { return m_chain; }
    // The print of the listed rows (reportDef); nothing when there is no layout or the rows
    // cannot be read.
    std::optional<Rpt::Report> report() const;
    // Previews it (texts.listFailed when the rows cannot be read).
    bool print();

    // The chosen row's key (invalid: none chosen).
    QVariant chosenKey() const { return m_chosenKey; }
    // Whether the last row was chosen by Enter in the list (else by the mouse).
    bool chosenByEnter() const { return m_chosenByEnter; }
    // Fields back to their defaults (kept fields stay), no row chosen; the reset button.
    void resetForm();
    void resetButtons();
    // Hides the editing buttons (chain-client lock).
    void setEditingLocked(bool locked);

    QPushButton* btnAdd = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnPrint = nullptr;
    QueryList* list = nullptr;

signals:
    // A row was chosen in the list (row -1 for an empty list).
    void rowChosen(int row);
    // A write succeeded (the list is reloaded).
    void changed(RegisterPage::Action action);

public slots:
    void addClick();
    void modifyClick();
    void deleteClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool collect(Action action, FormBinder::Values& values);
    bool write(Action action, const FormBinder::Values& values, const QVariant& key, QVariant* newKey);
    bool reportResult(Action action, RegisterResult result);
    void chooseRow(int row);
    void report(const FormBinder::Problem& problem) const;

    RegisterSpec m_spec;
    FormBinder m_form;
    FormBinder m_clearable; // the fields that reset and a chosen row fill (not kept ones)
    EnterChain* m_chain = nullptr;
    Writer m_writer;
    std::function<ListQuery()> m_listSource;
    QString m_sql;
    Sql::Binds m_binds;
    QString m_order;
    QVariant m_chosenKey;
    bool m_chosenByEnter = false;
    QSqlRecord m_chosenRow;
    QHash<QString, QLabel*> m_labels;
    QHBoxLayout* m_buttonRow = nullptr;
    std::function<bool(Action)> m_precondition;
    Check m_check;
    DeleteCheck m_deleteCheck;
    std::function<void(Action, const QVariant&)> m_afterWrite;
};
