#pragma once
// Every message box and modal dialog of the program goes through here, so that tests can
// record messages, answer questions from a script and never block on a modal window.
#include <QMessageBox>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QWidget;

namespace Msg {

enum class Kind { Error, Info, Warning, Question };

// Failure or wrong input: caption "错误", error icon.
void error(const QString& text, const QString& caption = QStringLiteral("错误"));
// Hint: caption "提示", information icon.
void info(const QString& text, const QString& caption = QStringLiteral("提示"));
// Warning icon, caption "提示" unless given.
void warning(const QString& text, const QString& caption = QStringLiteral("提示"));
// Questions go on only on OK or Yes.
bool askOkCancel(const QString& text, const QString& caption = QStringLiteral("提示"));
bool askYesNo(const QString& text, const QString& caption = QStringLiteral("提示"));
// General form: returns the button pressed.
QMessageBox::StandardButton show(Kind kind, const QString& text, const QString& caption,
                                 QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The box show() runs (its icon, caption, text and buttons; wide enough for its caption).
std::unique_ptr<QMessageBox> makeBox(Kind kind, const QString& text, const QString& caption, QMessageBox::StandardButtons buttons,
                                     QWidget* parent = nullptr);

// Runs a modal dialog (exec) unless a test has installed a handler.
int execModal(QDialog* dialog);

// Test recorder: while installed, messages are recorded and questions answered from the
// script (the default answer is OK/Yes); modal dialogs go to the modal handler, or are
// rejected without being shown when none is set. A recorded box takes the focus away from
// the focused field and gives it back, as a real box does.
struct Record {
    Kind kind;
    QString caption;
    QString text;
};

class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<Record> records;
    std::deque<QMessageBox::StandardButton> answers;
    std::function<int(QDialog*)> modalHandler;

    void answer(QMessageBox::StandardButton b) { answers.push_back(b); }
    QStringList texts() const;
    QString last() const { return records.empty() ? QString() : records.back().text; }
    void clear() { records.clear(); }
};

} // namespace Msg
