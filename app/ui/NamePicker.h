#pragma once
// Usage:
//     auto* p = new NamePicker(NamePicker::suppliers(), this);
//     p->setNextAfterPick(nextField);   // key() holds Supplyer_ID
#include <QLineEdit>
#include <QPointer>
#include <QVariant>

class QListWidget;

// A name field with a pop-up list of matches searched by pinyin code. The field keeps what
// was typed when nothing is picked (key() is then invalid).
class NamePicker : public QLineEdit {
    Q_OBJECT
public:
    struct Source {
        QString table;   // e.g. "ManufactureInfo"
        QString keyCol;  // e.g. "manu_ID"
        QString nameCol; // e.g. "Manu_Name"
        QString codeCol = QStringLiteral("py_code");
        QString codeCol2; // a second code searched the same way (empty: none)
    };
    static Source suppliers();
    static Source manufacturers();

    explicit NamePicker(const Source& source, QWidget* parent = nullptr);
    QVariant key() const { return m_key; }
    // Sets the text (and key) without searching.
    void setPicked(const QVariant& key, const QString& name);
    void clearPicked();
    bool popupVisible() const;
    QListWidget* popupList() const { return m_popup; }
    // Where the focus goes after a pick (else it stays in the field).
    void setNextAfterPick(QWidget* w) { m_nextAfterPick = w; }
    // Where Enter in the field goes when no pop-up is shown, also from an empty field (else
    // nowhere).
    void setNextWithoutPopup(QWidget* w) { m_nextWithoutPopup = w; }
    // Runs the search for a code prefix and shows the pop-up (hides it for an empty text).
    bool search(const QString& code);

signals:
    void picked(const QVariant& key, const QString& name);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void pickCurrent();
    void hidePopup();

    Source m_src;
    QVariant m_key;
    QListWidget* m_popup;
    QPointer<QWidget> m_nextAfterPick;
    QPointer<QWidget> m_nextWithoutPopup;
};
