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
#include "FormBinder.h"
#include "ListColumn.h"
#include "QueryList.h"
#include "RegisterTable.h"

#include <QSqlRecord>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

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
    } texts;
    bool canAdd = true;
    bool canModify = true;
    bool canDelete = true;
    // Rows once written are never changed nor deleted (records, logs).
    bool insertOnly = false;
    // Prints what the list shows; a 打印 button when set.
    std::function<void(const QueryList&)> report = nullptr;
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

    // The list statement and its order (defaults: the spec's).
    void setListQuery(const QString& sql, const Sql::Binds& binds = {}, const QString& order = QString());
    bool reload();

    // Before anything else of a write: returns false (after its own message) to stop.
    void setPrecondition(std::function<bool(Action)> pre) { m_precondition = std::move(pre); }
    // Before a write: may refuse (the problem's message shown, its field focused; an empty
    // message shows nothing) or add bound values (e.g. a parent key). key is invalid on add.
    using Check = std::function<std::optional<FormBinder::Problem>(Action, FormBinder::Values&, const QVariant& key)>;
    void setCheck(Check check) { m_check = std::move(check); }
    // Before a delete, after the question: a refusal message or an empty text.
    using DeleteCheck = std::function<QString(const QVariant& key, const QSqlRecord& row)>;
    void setDeleteCheck(DeleteCheck check) { m_deleteCheck = std::move(check); }
    // After a write went through (key of the row; invalid when a new key is not known).
    void setAfterWrite(std::function<void(Action, const QVariant& key)> after) { m_afterWrite = std::move(after); }

    // The chosen row's key (invalid: none chosen).
    QVariant chosenKey() const { return m_chosenKey; }
    // Fields back to their defaults, no row chosen.
    void resetForm();
    void resetButtons();
    // Hides the editing buttons (chain-client lock).
    void setEditingLocked(bool locked);

    QPushButton* btnAdd = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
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

private:
    bool collect(Action action, FormBinder::Values& values);
    bool reportResult(RegisterResult result);
    void chooseRow(int row);

    RegisterSpec m_spec;
    FormBinder m_form;
    QString m_sql;
    Sql::Binds m_binds;
    QString m_order;
    QVariant m_chosenKey;
    QSqlRecord m_chosenRow;
    std::function<bool(Action)> m_precondition;
    Check m_check;
    DeleteCheck m_deleteCheck;
    std::function<void(Action, const QVariant&)> m_afterWrite;
};
