-- Drug master data.

CREATE TABLE DrugInfo (
  Drug_ID @AUTO,
  DrugName @TEXT,
  SecondName @TEXT,
  DrugSpec @TEXT,
  DrugUnit @TEXT,
  DrugType @TEXT,
  DrugType1 @TEXT,
  DrugKind @TEXT,
  MedicamentType @TEXT,
  Manufacturer @TEXT,
  PassNo @TEXT,
  RegisterNo @TEXT,
  AllowNo @TEXT,
  Bacteria @TEXT,
  DrugApply @TEXT,
  PY_Code @TEXT,
  PY_Code_Sec @TEXT,
  D_Code @TEXT,
  Item_Code @TEXT,
  LowLevel @INT,
  ValidTime @INT,
  IsRecipe @INT DEFAULT 0,
  DrugNation @INT DEFAULT 1,
  IsNew @INT DEFAULT 0,
  IsPoison @INT DEFAULT 0,
  IsSpecial @INT DEFAULT 0,
  frmMft @INT DEFAULT 0,
  HaveRegBand @TEXT,
  IsQualified @TEXT,
  IsChecked @INT DEFAULT 0,
  IsActive @INT DEFAULT 0,
  IsHerbal @INT DEFAULT 0
);
-- The code indexes carry the two flags every dictionary search tests, so the dictionary's count
-- of a broad key reads the indexes alone instead of each matching drug's row.
CREATE INDEX ix_DrugInfo_PY_Code_Flags ON DrugInfo (@CI(PY_Code), IsHerbal, IsChecked);
CREATE INDEX ix_DrugInfo_PY_Code_Sec_Flags ON DrugInfo (@CI(PY_Code_Sec), IsHerbal, IsChecked);
CREATE INDEX ix_DrugInfo_D_Code_Flags ON DrugInfo (@CI(D_Code), IsHerbal, IsChecked);
CREATE INDEX ix_DrugInfo_Item_Code_Flags ON DrugInfo (@CI(Item_Code), IsHerbal, IsChecked);
-- Exact-name lookups (duplicate test, contract lines, quality files) and the name order of lists.
CREATE INDEX ix_DrugInfo_DrugName ON DrugInfo (DrugName);

-- The drugs a chain-store branch may see (filled by head office, only emptied here).
CREATE TABLE StorageLowLevel (
  Drug_ID @INT
);
CREATE INDEX ix_StorageLowLevel_Drug_ID ON StorageLowLevel (Drug_ID);

-- Character table for pinyin and Wubi codes: one row per character, filled by the builder.
CREATE TABLE Chinese (
  cn @TEXT PRIMARY KEY,
  qp @TEXT,
  wb @TEXT
);

-- Components of a compound drug (DrugInfo rows with IsHerbal 1), rewritten as a whole set.
CREATE TABLE Mixture (
  Herbal_ID @INT,
  Drug_ID @INT,
  DrugAmount @REAL
);
CREATE INDEX ix_Mixture_Herbal_ID ON Mixture (Herbal_ID);
CREATE INDEX ix_Mixture_Drug_ID ON Mixture (Drug_ID);

-- Split-unit setting of a drug sold in parts.
CREATE TABLE DrugPart (
  Part_ID @AUTO,
  Drug_ID @INT,
  PartName @TEXT,
  PartSpec @TEXT,
  PartAmount @REAL,
  DrugUnit @TEXT
);
-- One setting per drug.
CREATE UNIQUE INDEX ux_DrugPart_Drug_ID ON DrugPart (Drug_ID);

-- Suppliers with their licences and open balance (Receive: owed to the store, Pay: owed by it).
CREATE TABLE SupplyerInfo (
  Supplyer_ID @AUTO,
  Name @TEXT,
  py_code @TEXT,
  d_code @TEXT,
  Receive @REAL DEFAULT 0,
  Pay @REAL DEFAULT 0,
  tel @TEXT,
  zip_code @TEXT,
  address @TEXT,
  busiscope @TEXT,
  C_Man @TEXT,
  C_ManID @TEXT,
  C_ManShangGang @INT DEFAULT 0,
  C_ManWeiTuo @INT DEFAULT 0,
  C_ManMemo @TEXT,
  L_No @TEXT,
  L_RegisterAdd @TEXT,
  L_BusiAdd @TEXT,
  L_Manager @TEXT,
  L_Busiscope @TEXT,
  L_ValidTime @TEXT,
  L_DepartMent @TEXT,
  Mg @TEXT,
  SL_No @TEXT,
  SL_SaleMode @TEXT,
  SL_ValidTime @TEXT,
  SL_Department @TEXT,
  FR_Book @TEXT,
  FR_BookVTime @DATETIME,
  Educate @TEXT,
  L_Image @TEXT,
  SL_Image @TEXT,
  Credit @REAL DEFAULT 0,
  Abbr_Name @TEXT
);
CREATE INDEX ix_SupplyerInfo_py_code ON SupplyerInfo (@CI(py_code));
CREATE INDEX ix_SupplyerInfo_d_code ON SupplyerInfo (@CI(d_code));
CREATE INDEX ix_SupplyerInfo_Name ON SupplyerInfo (Name);

-- Manufacturers (drugs store the name, not the number).
CREATE TABLE ManufactureInfo (
  manu_ID @AUTO,
  Manu_Name @TEXT,
  zip_code @TEXT,
  address @TEXT,
  tel @TEXT,
  py_code @TEXT,
  d_code @TEXT,
  product_range @TEXT,
  comment @TEXT,
  MftPassNo @TEXT
);
CREATE INDEX ix_ManufactureInfo_py_code ON ManufactureInfo (@CI(py_code));
CREATE INDEX ix_ManufactureInfo_Manu_Name ON ManufactureInfo (Manu_Name);

-- Customers and members. d_code holds the member card number, looked up exactly at the till.
CREATE TABLE Customer (
  Customer_ID @AUTO,
  Name @TEXT,
  py_code @TEXT,
  d_code @TEXT,
  Tel @TEXT,
  Address @TEXT,
  Receive @REAL DEFAULT 0,
  Pay @REAL DEFAULT 0,
  Credit @REAL DEFAULT 0,
  Discount @REAL DEFAULT 100,
  type @INT DEFAULT 0,
  type1 @INT DEFAULT 0
);
CREATE INDEX ix_Customer_py_code ON Customer (@CI(py_code));
CREATE INDEX ix_Customer_d_code ON Customer (d_code);
CREATE INDEX ix_Customer_Name ON Customer (Name);

-- Small lookup lists: the lists' duplicate messages rely on the unique names.
CREATE TABLE DrugType (
  Type_ID @AUTO,
  Name @TEXT
);
CREATE UNIQUE INDEX ux_DrugType_Name ON DrugType (Name);

CREATE TABLE DrugType1 (
  Type_ID @AUTO,
  Parent @INT,
  Name @TEXT
);
CREATE UNIQUE INDEX ux_DrugType1_Parent_Name ON DrugType1 (Parent, Name);

CREATE TABLE DrugKind (
  Type_ID @AUTO,
  Name @TEXT
);
CREATE UNIQUE INDEX ux_DrugKind_Name ON DrugKind (Name);

CREATE TABLE DrugUnit (
  Unit_ID @AUTO,
  Name @TEXT
);
CREATE UNIQUE INDEX ux_DrugUnit_Name ON DrugUnit (Name);

CREATE TABLE MedicamentType (
  MedicamentType_ID @AUTO,
  Name @TEXT
);
CREATE UNIQUE INDEX ux_MedicamentType_Name ON MedicamentType (Name);

-- Storage places. isCabinet: 1 store room, 0 counter. A place copied from an older
-- database without a kind counts as a store room, hence the default.
CREATE TABLE Cabinet (
  Cabinet_ID @AUTO,
  Name @TEXT,
  CType @TEXT,
  isCabinet @INT DEFAULT 1
);
CREATE UNIQUE INDEX ux_Cabinet_Name ON Cabinet (Name);

-- First-time supplier approval, one per supplier.
CREATE TABLE SupplyerCheck (
  Supplyer_ID @INT,
  CheckDate @DATETIME,
  Oper_ID @TEXT,
  Check1_ID @TEXT,
  Check2_ID @TEXT,
  Check3_ID @TEXT,
  SupplyerName @TEXT,
  Address @TEXT,
  Manager @TEXT,
  BusinessMan @TEXT,
  Tel @TEXT,
  EnterpriseType @TEXT,
  RegisterMoney @REAL,
  EnterpriseKind @TEXT,
  YYZZNo @TEXT,
  YYZZValidTime @TEXT,
  XKZNo @TEXT,
  XKZValidTime @TEXT,
  BusinessRange @TEXT,
  QulitySystem @TEXT,
  Service @TEXT,
  Aplly @TEXT,
  ManagerMemo @TEXT,
  DepartMemo @TEXT,
  GeneralMMemo @TEXT,
  Memo @TEXT,
  GMPbook @TEXT,
  GMPvtime @DATETIME,
  GSPbook @TEXT,
  GSPvtime @DATETIME
);
CREATE UNIQUE INDEX ux_SupplyerCheck_Supplyer_ID ON SupplyerCheck (Supplyer_ID);
CREATE INDEX ix_SupplyerCheck_CheckDate ON SupplyerCheck (CheckDate);

-- First-time drug approvals (found by drug name, strength (规格) and manufacturer).
CREATE TABLE DrugCheck (
  Drug_ID @INT,
  CheckTime @DATETIME,
  Oper_ID @TEXT,
  MagegerCheckID @TEXT,
  DrugName @TEXT,
  DrugSpec @TEXT,
  Manufacturer @TEXT,
  MedicamentType @TEXT,
  DrugUnit @TEXT,
  DrugType @TEXT,
  DrugApply @TEXT,
  PassNo @TEXT,
  ValidTime @INT,
  RegisterNo @TEXT,
  AllowNo @TEXT,
  XingNeng @TEXT,
  CheckType @TEXT,
  StorageRequire @TEXT,
  Quality @TEXT,
  Package @TEXT,
  BiaoQian @TEXT,
  ShuoMingShu @TEXT,
  WuJiaPiJian @TEXT,
  ZhiJianZheng @TEXT,
  RenZhengZhengShu @TEXT,
  QualityAsure @TEXT,
  JianYanBaoGaoShu @TEXT,
  QuilityS @TEXT,
  ManagerS @TEXT,
  ImportNo @TEXT
);
CREATE INDEX ix_DrugCheck_Drug_ID ON DrugCheck (Drug_ID);
CREATE INDEX ix_DrugCheck_CheckTime ON DrugCheck (CheckTime);
CREATE INDEX ix_DrugCheck_DrugName ON DrugCheck (DrugName);
-- PostgreSQL counts a dictionary search's drugs one code at a time from these alone (its
-- index-only scans need the columns inside upper() themselves, and every code a count tests).
@PG CREATE INDEX ix_DrugInfo_PY_Code_Codes ON DrugInfo (upper(PY_Code) text_pattern_ops, IsHerbal, IsChecked, Drug_ID, PY_Code, PY_Code_Sec, Item_Code, D_Code);
@PG CREATE INDEX ix_DrugInfo_PY_Code_Sec_Codes ON DrugInfo (upper(PY_Code_Sec) text_pattern_ops, IsHerbal, IsChecked, Drug_ID, PY_Code, PY_Code_Sec, Item_Code, D_Code);
@PG CREATE INDEX ix_DrugInfo_Item_Code_Codes ON DrugInfo (upper(Item_Code) text_pattern_ops, IsHerbal, IsChecked, Drug_ID, PY_Code, PY_Code_Sec, Item_Code, D_Code);
@PG CREATE INDEX ix_DrugInfo_D_Code_Codes ON DrugInfo (upper(D_Code) text_pattern_ops, IsHerbal, IsChecked, Drug_ID, PY_Code, PY_Code_Sec, Item_Code, D_Code);
