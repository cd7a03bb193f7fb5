// Every registered screen, every page of it, walked from the keyboard as the staff work: from
// the start of each Enter path (each Enter chain's first field, and the field a page puts the
// focus in), Enter again and again until the path reaches its action. A walk is made twice:
// with the fields as they are (an empty optional field must not stop the path) and with a
// "1" typed into each empty field it passes. It fails where Enter in a field that the path
// reached goes nowhere (no move, no message, no list read), and where Enter on a focused
// button does not press it. The walker itself is proved on a small screen broken on purpose.
#include "LayoutCheck.h"
#include "ScreenTour.h"

#include "EnterChain.h"
#include "Msg.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QDialog>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using ScreenTour::settle;

namespace {

// Paths that stop on purpose, as "screen|control where Enter goes nowhere" (printed, never
// hidden), with the reason.
const QStringList KnownStops = {
    // The supplier's Enter path ends in 经营范围 and 负责人, where Enter does nothing: the
    // licence's validity and the drug licence are reached by Tab or the mouse.
    QStringLiteral("TfrmBaseInfo|edtLBusiscope"),
    // A sale line is in the return list once: Enter in 退货数量 for a line taken again adds
    // nothing (the walk takes the first line twice).
    QStringLiteral("TfrmReturn|edtReturnAmount"),
};

// The longest path walked: a path that has neither stopped nor acted by then is not a stall.
constexpr int MaxSteps = 40;

bool isInput(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly();
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

bool usable(const QWidget* w)
{
    return w && w->isEnabled() && w->isVisibleTo(w->window()) && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
}

// What a key may do without moving the focus: a list read again or grown, a row taken into
// the fields.
class Activity {
public:
    explicit Activity(QWidget* window)
        : m_window(window)
        , m_texts(texts(window))
    {
        for (QAbstractItemModel* m : window->findChildren<QAbstractItemModel*>()) {
            m_links << QObject::connect(m, &QAbstractItemModel::modelReset, [this] { ++m_lists; });
            m_links << QObject::connect(m, &QAbstractItemModel::rowsInserted, [this] { ++m_lists; });
        }
    }
    ~Activity()
    {
        for (const QMetaObject::Connection& c : m_links)
            QObject::disconnect(c);
    }
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;
    bool seen() const { return m_lists > 0 || texts(m_window) != m_texts; }

private:
    static QStringList texts(QWidget* window)
    {
        QStringList out;
        for (const QLineEdit* e : window->findChildren<QLineEdit*>())
            out << e->text();
        return out;
    }

    QWidget* m_window;
    QStringList m_texts;
    QList<QMetaObject::Connection> m_links;
    int m_lists = 0;
};

// A dialog whose Enter presses a button that opens the system's file chooser (a modal window
// of the platform, which no recorder answers).
bool opensFileChooser(QWidget* window)
{
    if (!qobject_cast<QDialog*>(window))
        return false;
    for (const QPushButton* b : window->findChildren<QPushButton*>())
        if ((b->isDefault() || b->autoDefault()) && b->text().contains(QStringLiteral("浏览")))
            return true;
    return false;
}

// Where a walk found a fault: what is wrong and the path to it (the last control is where).
struct Stop {
    QString fault;
    QStringList path;
};

// One walk from start. Returns the stop, or nothing when the path acted (a button pressed, a
// list read, a row taken), answered with a message, reached a list with nothing to take, left
// the window, or is not an Enter path at all (the first Enter goes nowhere).
std::optional<Stop> walk(QWidget* window, QWidget* start, bool fill)
{
    Msg::Recorder rec;
    for (int i = 0; i < MaxSteps; ++i)
        rec.answer(QMessageBox::Cancel); // questions are declined: nothing is deleted or sent
    start->setFocus(Qt::TabFocusReason);
    settle();
    if (QApplication::focusWidget() != start)
        return std::nullopt;
    QStringList path;
    int moves = 0;
    for (int step = 0; step < MaxSteps; ++step) {
        QWidget* at = QApplication::focusWidget();
        if (!at || at->window() != window)
            return std::nullopt;
        path << LayoutCheck::controlName(at);
        if (auto* button = qobject_cast<QPushButton*>(at)) {
            // A button that opens the system's file chooser is as far as a walk goes.
            if (button->text().contains(QStringLiteral("浏览")))
                return std::nullopt;
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            QTest::keyClick(button, Qt::Key_Return);
            settle();
            if (clicked.isEmpty())
                return Stop{QStringLiteral("Enter on the focused button does nothing"), path};
            return std::nullopt;
        }
        if (auto* list = qobject_cast<QAbstractItemView*>(at); list && (!list->model() || list->model()->rowCount() == 0))
            return std::nullopt;
        if (auto* e = qobject_cast<QLineEdit*>(at); fill && e && !e->isReadOnly() && e->text().isEmpty())
            QTest::keyClicks(e, QStringLiteral("1"));
        const size_t messages = rec.records.size();
        const QPointer<QWidget> was(at);
        bool acted = false;
        {
            const Activity activity(window);
            QTest::keyClick(at, Qt::Key_Return);
            settle();
            acted = activity.seen();
        }
        if (rec.records.size() > messages)
            return std::nullopt;
        if (!was || QApplication::focusWidget() != was) {
            ++moves;
            continue;
        }
        if (acted || moves == 0)
            return std::nullopt;
        return Stop{QStringLiteral("Enter goes nowhere"), path};
    }
    return std::nullopt;
}

// Where the Enter paths of a page start: each chain's first usable field under root, and the
// input the page has put the focus in.
QList<QWidget*> starts(QWidget* root, QWidget* window)
{
    QList<QWidget*> out;
    for (EnterChain* chain : window->findChildren<EnterChain*>()) {
        for (QWidget* w : chain->fields()) {
            if (!usable(w) || (w != root && !root->isAncestorOf(w)))
                continue;
            if (!out.contains(w))
                out << w;
            break;
        }
    }
    QWidget* focused = QApplication::focusWidget();
    if (usable(focused) && isInput(focused) && (focused == root || root->isAncestorOf(focused)) && !out.contains(focused))
        out << focused;
    return out;
}

// A small screen with an Enter path, broken on purpose or not: a field that keeps Enter to
// itself, and a button the path ends on that Enter presses or (broken) does not.
class PathScreen : public QWidget {
public:
    explicit PathScreen(bool broken)
    {
        auto* lay = new QVBoxLayout(this);
        first = new QLineEdit(this);
        first->setObjectName(QStringLiteral("edtFirst"));
        stuck = new QLineEdit(this);
        stuck->setObjectName(QStringLiteral("edtStuck"));
        save = new QPushButton(QStringLiteral("保存"), this);
        save->setObjectName(QStringLiteral("btnSave"));
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(stuck), static_cast<QWidget*>(save)})
            lay->addWidget(w);
        auto* chain = InstallEnterChain({first, stuck, save}, this);
        if (broken)
            chain->link(stuck, [this]() -> QWidget* { return stuck->text().isEmpty() ? nullptr : save; });
    }
    QLineEdit* first;
    QLineEdit* stuck;
    QPushButton* save;
};

} // namespace

class TestEnterWalk : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Msg::Recorder> m_rec;
    QStringList m_faults; // "where|control|fault"

    void walkPage(const QString& where, QWidget* root, QWidget* window)
    {
        if (opensFileChooser(window))
            return;
        // Keys and the focus reach the window the user works in.
        if (QApplication::activeWindow() != window) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
        }

        for (QWidget* start : starts(root, window)) {
            for (bool fill : {false, true}) {
                if (!usable(start))
                    continue;
                const std::optional<Stop> stop = walk(window, start, fill);
                if (stop)
                    m_faults << where + QLatin1Char('|') + stop->path.last() + QLatin1Char('|') + (fill ? QStringLiteral("filled, ") : QStringLiteral("as shown, "))
                                    + stop->fault + QStringLiteral(": ") + stop->path.join(QStringLiteral(" > "));
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ScreenTour::setUp());
        m_rec = std::make_unique<Msg::Recorder>();
    }

    void cleanupTestCase() { m_rec.reset(); }

    // The walker finds a path that stops in an empty field, and passes the same path mended;
    // Enter on the button at the end presses it (the shared rule).
    void walkerFindsAStop()
    {
        for (bool broken : {true, false}) {
            PathScreen s(broken);
            s.show();
            s.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&s));
            QSignalSpy saved(s.save, &QAbstractButton::clicked);
            const std::optional<Stop> empty = walk(&s, s.first, false);
            QCOMPARE(empty.has_value(), broken);
            if (empty)
                QCOMPARE(empty->path, (QStringList{QStringLiteral("edtFirst"), QStringLiteral("edtStuck")}));
            QCOMPARE(saved.size(), broken ? 0 : 1);
            s.stuck->clear();
            QVERIFY2(!walk(&s, s.first, true), broken ? "filled" : "mended");
            QCOMPARE(saved.size(), broken ? 1 : 2);
        }
    }

    void everyScreen_data() { ScreenTour::addScreenRows(); }

    void everyScreen()
    {
        QFETCH(QString, screen);
        const qsizetype before = m_faults.size();
        const QString failed = ScreenTour::visitScreen(screen, *m_rec, [&](const QString& where, QWidget* root, QWidget* window) {
            walkPage(where, root, window);
        });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        for (qsizetype i = before; i < m_faults.size(); ++i)
            qInfo("%s", qPrintable(m_faults[i].section(QLatin1Char('|'), 0, 0) + QStringLiteral(": ") + m_faults[i].section(QLatin1Char('|'), 2)));
    }

    // Every stop above fails here, unless listed as known (then printed, and a listed pair
    // that no longer stops must leave the list).
    void noUnknownStops()
    {
        QStringList unknown;
        QSet<QString> knownSeen;
        for (const QString& f : std::as_const(m_faults)) {
            const QString pair = f.section(QLatin1Char('|'), 0, 0).section(QLatin1Char(' '), 0, 0) + QLatin1Char('|') + f.section(QLatin1Char('|'), 1, 1);
            if (KnownStops.contains(pair)) {
                knownSeen << pair;
                qInfo("known: %s", qPrintable(f));
                continue;
            }
            unknown << f.section(QLatin1Char('|'), 0, 0) + QStringLiteral(": ") + f.section(QLatin1Char('|'), 2);
        }
        for (const QString& pair : KnownStops)
            if (!knownSeen.contains(pair))
                unknown << pair + QStringLiteral(": listed as known but no longer stops, take it off the list");
        QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("\n") + unknown.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestEnterWalk)
#include "test_enter_walk.moc"
