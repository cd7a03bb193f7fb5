#pragma once
// The drug dictionary's pages "配置药品" (compound drugs and their components) and "拆零设置"
// (split-unit settings). Each page is its own widget; the screen prepares them when shown.
#include "MixtureData.h"

#include <QVariant>
#include <QWidget>

#include <vector>

class DrugPicker;
class NamePicker;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QueryList;
class SearchEdit;

class TDrugDictCompoundPage : public QWidget {
    Q_OBJECT
public:
    explicit TDrugDictCompoundPage(QWidget* parent = nullptr);
    // The boxes filled, the page cleared, the compound list opened.
    void prepare(bool chainClient);

    bool QueryCompoundDrugs();
    bool QueryComponentDrugs();
    void ClearCompoundFields();
    QVariant currentCompound() const { return m_compound; }
    const std::vector<CompoundComponent>& components() const { return m_parts; }

    SearchEdit* edtPY2;      // 拼音编码 (search and the compound's code)
    QLineEdit* edtName2;     // 通用名
    QLineEdit* edtSpec2;     // 规  格
    QComboBox* cbbType2;     // 种类
    NamePicker* Edt_FactPY2; // 生产商
    QLineEdit* edtApply2;    // 适用症状
    QLineEdit* edtItem2;     // 条形码
    QComboBox* CBUnit2;      // 单  位
    QComboBox* cbbMedicamentType2; // 剂型
    SearchEdit* edtCode2;    // 五笔编码 (search only)
    QLineEdit* edtWubi2;     // hidden: the name's Wubi code, saved
    QCheckBox* cbxRecipe2;   // hidden "OTC"
    QCheckBox* cbxNation2;   // hidden "进口"
    QCheckBox* cbxPoison2;   // hidden "毒麻"
    QPushButton* bbtAdd2;
    QPushButton* bbtModify2;
    QPushButton* bbtDelete2;
    QueryList* dbgHerbal;

    DrugPicker* compPicker;  // component search field and list
    QLineEdit* edtCompName;  // 药品名称 (read-only)
    QLabel* lblCompUnit;
    QLineEdit* edtCompAmount; // 药品数量
    QPushButton* btnCompAdd;
    QPushButton* btnCompDelete;
    QTableWidget* lstComponents;

public slots:
    void bbtAdd2Click();
    void bbtModify2Click();
    void bbtDelete2Click();
    void btnCompAddClick();
    void btnCompDeleteClick();

private:
    void loadCompound(int row);
    void takeComponent(bool setAmount);
    void showComponents();
    void resetComponentEntry();
    CompoundFields fields() const;
    void focusProblem(const FieldProblem& p);
    // A compound without a unit only after the user agrees (the unit box gets the focus when not).
    bool unitAccepted(const CompoundFields& f);

    QVariant m_compound;
    bool m_chainClient = false;
    std::vector<CompoundComponent> m_parts;
    int m_compId = 0;
    QString m_compSpec;
};

class TDrugDictSplitPage : public QWidget {
    Q_OBJECT
public:
    explicit TDrugDictSplitPage(QWidget* parent = nullptr);
    void prepare(bool chainClient);

    bool QuerySplitDrugs();
    bool QuerySplitSettings();
    void ClearSplitFields();
    int currentDrug() const { return m_drugId; }

    SearchEdit* edtPY3;      // 拼音编码
    QLineEdit* edtName3;
    QLineEdit* edtSpec3;
    QLineEdit* edtUnit3;
    QCheckBox* cbxRecipe3;   // OTC (read-only)
    QLineEdit* edtPartName;
    QLineEdit* edtPartSpec;
    QComboBox* CBPartUnit;
    QLineEdit* edtPartAmount;
    QPushButton* btnSplitAdd;    // 确定
    QPushButton* btnSplitModify; // 修改
    QPushButton* btnSplitDelete; // 删除
    QueryList* dbgSplit;
    QueryList* dbgSplitDrug;

public slots:
    void btnSplitAddClick();
    void btnSplitModifyClick();
    void btnSplitDeleteClick();

private:
    void chooseDrug(int row);
    void chooseSplit(int row);
    bool check();
    void afterWrite(bool keepAdd);

    int m_drugId = 0;
    bool m_chainClient = false;
};
