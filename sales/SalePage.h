#pragma once
// The base of every page of the sale screen (TfrmSale in Sale.h holds the pages): the shared
// session, the focus moves after a message and the small pieces all pages use.
#include "sales/SaleSession.h"

#include <QWidget>

#include <functional>
#include <initializer_list>

class QEvent;
class QLineEdit;
class QueryList;

// A page of the sale screen.
class TSalePage : public QWidget {
    Q_OBJECT
public:
    explicit TSalePage(SaleSession* session, QWidget* parent = nullptr);
    SaleSession& session() const { return *m_session; }
    // Each time the screen is shown, after the shared lists were read and the open lines
    // reloaded: the page's own preparation (searches, slots, fields).
    virtual void formShow() {}
    // The page's code field (Enter in the print boxes goes there).
    virtual QWidget* codeField() const { return nullptr; }

protected:
    // Moves the focus after a message: a price typed stays in its field, which empties only
    // when the cashier leaves it.
    void focusAfterMessage(QWidget* w);
    // Whether a focus-out of a price field is the cashier leaving it (a message box, a pop-up
    // or a move after a message is not).
    bool leavesPrice(QEvent* e) const;
    // A read or write that failed: logged, and the connection's message shown.
    static void databaseFailed(const QString& error);
    // The page's eventFilter sees the keys of these fields.
    void filterKeys(std::initializer_list<QWidget*> fields);
    // Enter on a row of the list (not a click) runs take.
    void whenRowEntered(QueryList* list, std::function<void()> take);

private:
    SaleSession* m_session;
    bool m_movingAfterMessage = false;
};

// Whether a key event is Enter or Return.
bool IsEnterKey(QEvent* e);
// Read-only field of a sale page.
QLineEdit* SaleReadOnlyEdit(QWidget* parent, const char* name);
