#pragma once
// A search field: emits searchRequested(text) on key-up of every editing key (IsEditKey);
// Enter, Return and Down in a non-empty field hand the focus to its list (setList). A
// QueryList with setSearchField() sends editing keys back to the field, so typing goes on
// where it belongs.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPointer>

class SearchEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchEdit(QWidget* parent = nullptr);
    // The list that Enter, Return and Down hand the focus to (when the text is not empty).
    void setList(QAbstractItemView* list) { m_list = list; }
    QAbstractItemView* list() const { return m_list; }

signals:
    // Key-up of an editing key: the text to search for.
    void searchRequested(const QString& text);
    // Enter/Return/Down in a non-empty field, after the focus went to the list (if any).
    void movedToList();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    QPointer<QAbstractItemView> m_list;
};
