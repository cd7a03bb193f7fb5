-- Retail sales: open lines, opened-pack stock, prescriptions, stored sale lines,
-- customer account movements, returns and the statistics scratch table.

-- Open sale lines of every till. Storage_Index is a StorageInfo row for whole packs,
-- a PartStorageInfo row for opened packs (IsPart=1) and the compound's Drug_ID for
-- herbal lines. ChuFangHao, ShenHeRen1 and ShenHeRen2 are left empty by the program;
-- they stay so that rows of older databases keep their values when copied over.
CREATE TABLE SaleTemp (
  AutoIndex @AUTO,
  Storage_Index @INT,
  Drug_ID @INT,
  Oper_ID @TEXT,
  Sale_ID @TEXT,
  Cabinet @TEXT,
  Manufacturer @TEXT,
  ProductNo @TEXT,
  SaleAmount @REAL,
  SaleOnce @INT,
  InPrice @REAL,
  OutPrice @REAL,
  OutPrice1 @REAL,
  SaleTime @DATETIME,
  IsPart @INT DEFAULT 0,
  ChuFangHao @TEXT,
  ShenHeRen1 @TEXT,
  ShenHeRen2 @TEXT
);
CREATE INDEX ix_SaleTemp_Oper_ID ON SaleTemp (Oper_ID);
CREATE INDEX ix_SaleTemp_Storage_Index ON SaleTemp (Storage_Index);

-- The batches a herbal compound's open line takes its doses from: one row per storage row,
-- written with the line (Line_Index = SaleTemp.AutoIndex) and removed with it. Settlement
-- lowers exactly these rows; rows whose line has gone count for nothing.
CREATE TABLE SaleTempHerbal (
  AutoIndex @AUTO,
  Line_Index @INT,
  Storage_Index @INT,
  Drug_ID @INT,
  Amount @REAL,
  InPrice @REAL,
  OutPrice @REAL
);
CREATE INDEX ix_SaleTempHerbal_Line_Index ON SaleTempHerbal (Line_Index);
CREATE INDEX ix_SaleTempHerbal_Storage_Index ON SaleTempHerbal (Storage_Index);

-- Opened-pack stock: one row per opening, in parts.
CREATE TABLE PartStorageInfo (
  AutoIndex @AUTO,
  Stock_Index @TEXT,
  Cabinet @TEXT,
  InPrice @REAL,
  OutPrice @REAL,
  StockAmount @REAL
);
CREATE INDEX ix_PartStorageInfo_Stock_Index ON PartStorageInfo (Stock_Index);
CREATE INDEX ix_PartStorageInfo_Cabinet ON PartStorageInfo (Cabinet);

-- Scratch list of the prescription being registered (each connection gets its own
-- temporary copy; AutoIndex addresses the line that is changed or removed).
CREATE TABLE RecipeTemp (
  AutoIndex @AUTO,
  Stock_Index @TEXT,
  SaleAmount @REAL,
  SalePrice @REAL
);

-- Registered prescriptions: TicketNo is the registration time and the key,
-- IntoIndex the serial number the database hands out.
CREATE TABLE RecipeLog (
  IntoIndex @AUTO,
  TicketNo @TEXT,
  RecDate @DATETIME,
  CustomerName @TEXT,
  YearOld @TEXT,
  Gender @TEXT,
  Address @TEXT,
  RecipeSource @TEXT,
  Doctor @TEXT,
  ShenHeRen @TEXT,
  FaYaoRen @TEXT,
  Memo @TEXT,
  Total @REAL
);
CREATE UNIQUE INDEX ux_RecipeLog_TicketNo ON RecipeLog (TicketNo);
CREATE INDEX ix_RecipeLog_RecDate ON RecipeLog (RecDate);

-- ValidTime is the batch's expiry month as text ("yyyymm").
CREATE TABLE RecipeLogDetail (
  TicketNo @TEXT,
  Drug_ID @INT,
  Amount @REAL,
  ProductNo @TEXT,
  ValidTime @TEXT,
  SalePrice @REAL
);
CREATE INDEX ix_RecipeLogDetail_TicketNo ON RecipeLogDetail (TicketNo);
CREATE INDEX ix_RecipeLogDetail_Drug_ID ON RecipeLogDetail (Drug_ID);

-- Stored sale lines of whole packs and herbal compounds, and the negative rows of
-- customer returns. All lines of one sale share TicketNo, so it is not unique.
-- Customer_ID stays NULL on walk-in lines (lists test "is NULL"): no default.
-- ChuFangHao, ShenHeRen1, ShenHeRen2: legacy columns, kept for copied old rows.
CREATE TABLE SaleDetail (
  AutoIndex @AUTO,
  TicketNo @TEXT,
  SaleTime @DATETIME,
  Drug_ID @INT,
  ProductNo @TEXT,
  SaleAmount @REAL,
  SaleOnce @INT,
  InPrice @REAL,
  OutPrice @REAL,
  OutPrice1 @REAL,
  Customer_ID @INT,
  Oper_ID @TEXT,
  Sale_ID @TEXT,
  Discount @REAL,
  Cabinet @TEXT,
  ChuFangHao @TEXT,
  ShenHeRen1 @TEXT,
  ShenHeRen2 @TEXT
);
-- Plain index: the settlement's test whether a ticket number is taken, and
-- "TicketNo<'8'"; the case-insensitive one serves the returns' prefix search.
-- Filters on person, customer or place always come with a period, which the
-- SaleTime index narrows well enough; the drug index carries SaleTime second.
-- Those two, with the columns the sums read, are in 52_salesta_index.sql.
CREATE INDEX ix_SaleDetail_TicketNo ON SaleDetail (TicketNo);
CREATE INDEX ix_SaleDetail_TicketNo_CI ON SaleDetail (@CI(TicketNo));
-- The warehouse change table sums a place's lines since a day (a year is a million lines):
-- read from this index alone, in place and time order (the line's number after the time: see
-- 52_salesta_index.sql).
CREATE INDEX ix_SaleDetail_Cabinet_SaleTime_Line ON SaleDetail (Cabinet, SaleTime, AutoIndex, Drug_ID, SaleAmount, SaleOnce, InPrice, OutPrice);

-- Stored sale lines of opened-pack parts.
CREATE TABLE PartSaleDetail (
  AutoIndex @AUTO,
  TicketNo @TEXT,
  SaleTime @DATETIME,
  Part_ID @INT,
  ProductNo @TEXT,
  SaleAmount @REAL,
  SaleOnce @INT,
  InPrice @REAL,
  OutPrice @REAL,
  OutPrice1 @REAL,
  Customer_ID @INT,
  Oper_ID @TEXT,
  Sale_ID @TEXT,
  Discount @REAL
);
CREATE INDEX ix_PartSaleDetail_TicketNo ON PartSaleDetail (TicketNo);
CREATE INDEX ix_PartSaleDetail_Part_ID ON PartSaleDetail (Part_ID, SaleTime);

-- Named-customer account movements: one row per settlement, no key.
CREATE TABLE CustomerDetail (
  SaleDate @DATETIME,
  Customer_ID @INT,
  AmountTotal @REAL,
  Discount @REAL,
  Cash @REAL,
  ActionMemo @TEXT,
  Oper_ID @TEXT
);
CREATE INDEX ix_CustomerDetail_Customer_ID ON CustomerDetail (Customer_ID, SaleDate);

-- Customer returns awaiting or past inspection; Conclusion stays NULL until
-- inspected (the list tests "is null"): no default. A return put back into stock keeps the
-- batch and place of the storage row it raised (NULL for other outcomes and older rows).
CREATE TABLE ReturnDrug (
  AutoIndex @AUTO,
  Drug_ID @INT,
  inPrice @REAL,
  Amount @REAL,
  ReturnTime @DATETIME,
  ReturnPrice @REAL,
  Discount @REAL,
  Conclusion @TEXT,
  Oper_ID @TEXT,
  Stock_Index @TEXT,
  Cabinet @TEXT
);
CREATE INDEX ix_ReturnDrug_ReturnTime ON ReturnDrug (ReturnTime);
CREATE INDEX ix_ReturnDrug_Drug_ID ON ReturnDrug (Drug_ID);

-- Scratch table of the sales statistics (each connection gets its own temporary
-- copy); no key.
CREATE TABLE SaleStaTemp (
  Drug_ID @INT,
  Oper_ID @TEXT,
  AmountSum @REAL,
  SaleSum @REAL,
  Profit @REAL,
  DiscountSum @REAL
);
