#pragma once
// The database location dialog "数据库配置" of a client workstation: points the data source
// "DrugDBClient" at a database file, remembers the path and switches the program to it.
#include <QDialog>

class QLineEdit;
class QPushButton;

class Tfrm_DBConfig : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_DBConfig(QWidget* parent = nullptr);

    QLineEdit* edt_FileName;
    QPushButton* BtnSelect; // 浏览
    QPushButton* BitBtn1;   // 设置数据库
    QPushButton* BitBtn2;   // 测试联接
    QPushButton* BitBtn3;   // 取消

    void FormShow();
    void BtnSelectClick();
    // Registers the data source for the file in the field and remembers the path.
    bool BitBtn1Click();
    // Tests the file in the field on a connection of its own and, when it answers, switches
    // the program to it (after logging out).
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool registerPath(const QString& path);
};

// The single instance, created on first use.
Tfrm_DBConfig* frm_DBConfig();
