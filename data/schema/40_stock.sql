-- Stock and storage.

-- Receipt lines. Stock_Index is "yyyymmddhhnnss" + line number "001".., one row per key.
-- ValidTime is the expiry month "yyyymm", ProductDate "yyyy-mm-dd", both compared as text.
-- Conclusion NULL: awaiting inspection, "合格": accepted, "不合格": rejected.
CREATE TABLE StockInfo (
  Stock_Index @TEXT NOT NULL,
  Drug_ID @INT,
  Supplyer_ID @INT,
  Oper_ID @TEXT,
  Oper_ID2 @TEXT,
  StockDate @DATETIME,
  StockAmount @REAL,
  StockPrice @REAL,
  ProductDate @TEXT,
  ProductNo @TEXT,
  ValidTime @TEXT,
  TicketNo @TEXT,
  StockNo @TEXT,
  Cabinet @TEXT,
  Book @TEXT,
  Quality @TEXT,
  Package @TEXT,
  Conclusion @TEXT
);
CREATE UNIQUE INDEX ux_StockInfo_Stock_Index ON StockInfo (Stock_Index);
CREATE INDEX ix_StockInfo_Drug_ID ON StockInfo (Drug_ID, Stock_Index);
CREATE INDEX ix_StockInfo_Supplyer_ID ON StockInfo (Supplyer_ID);
CREATE INDEX ix_StockInfo_StockDate ON StockInfo (StockDate);
-- A place's batches with their drug and price: the change table finds the older stock outs
-- without a place through them from the index alone.
CREATE INDEX ix_StockInfo_Cabinet_Batch ON StockInfo (Cabinet, Stock_Index, Drug_ID, StockPrice);
CREATE INDEX ix_StockInfo_Oper_ID ON StockInfo (Oper_ID);

-- Stock of one receipt line at one storage place. IsActive 0 = frozen by storage care.
-- Every writer sets IsActive 1: rows copied from an older database without the column stay sellable.
-- Drug_ID, StockPrice, Conclusion and ValidTime copy the receipt line's (kept by the triggers in
-- 70_storage_batch.sql, never written by the program), so the price list finds a drug's rows with
-- their margin in one index, and the stock totals and expiry counts read the storage rows alone.
CREATE TABLE StorageInfo (
  AutoIndex @AUTO,
  Stock_Index @TEXT,
  Cabinet @TEXT,
  StockAmount @REAL,
  OutPrice @REAL,
  OutPrice1 @REAL,
  OutPrice2 @REAL,
  OutPrice3 @REAL,
  OutPrice4 @REAL,
  PFPrice @REAL,
  IsActive @INT DEFAULT 1,
  Drug_ID @INT,
  StockPrice @REAL,
  Conclusion @TEXT,
  ValidTime @TEXT
);
-- Every sale and receipt changes StockAmount, and each index that holds it is more pages the
-- commit writes for every line (the commit's time grows with the pages it writes): a batch's
-- rows are found through the indexes that lead with Stock_Index in 47_moves_index.sql and
-- 64_search2_index.sql, and a drug's through ix_StorageInfo_Drug_ID_Stock (which holds the
-- amount last, for the totals). Only the exhausted rows are looked for by amount (the clean-up),
-- so only they are in this index (its condition is the clean-up's own, Money::sqlExhausted).
CREATE INDEX ix_StorageInfo_Exhausted ON StorageInfo (StockAmount) WHERE StockAmount<0.00005;
CREATE INDEX ix_StorageInfo_Cabinet ON StorageInfo (Cabinet);

-- Supplier account movements, never updated.
CREATE TABLE SupplyerDetail (
  Supplyer_ID @INT,
  StockDate @DATETIME,
  AmountTotal @REAL,
  Discount @REAL,
  Cash @REAL,
  ActionMemo @TEXT,
  Oper_ID @TEXT
);
CREATE INDEX ix_SupplyerDetail_Supplyer_ID ON SupplyerDetail (Supplyer_ID);
CREATE INDEX ix_SupplyerDetail_StockDate ON SupplyerDetail (StockDate);

-- Stock-out kinds (seeded, never written by the program).
CREATE TABLE StockOutType (
  OutType_ID @INT PRIMARY KEY,
  Name @TEXT
);

-- Stock outs. StockOutType holds StockOutType.OutType_ID. Cabinet is the place of the storage
-- row taken; NULL in rows of older databases (they count at the batch's receiving place).
CREATE TABLE StockOutInfo (
  AutoIndex @AUTO,
  Stock_Index @TEXT,
  Supplyer_ID @INT,
  StockOutType @INT,
  Oper_ID @TEXT,
  StockOutDate @DATETIME,
  StockOutAmount @REAL,
  StockOutPrice @REAL,
  ActionMemo @TEXT,
  OutPrice @REAL,
  Cabinet @TEXT
);
-- A batch's stock outs with their day, amount and place, read from the index alone (the change
-- table's stock outs without a place after a period long past: 0.87 s at ten years through the
-- rows, 0.18 s from the indexes).
CREATE INDEX ix_StockOutInfo_Stock_Index_Out ON StockOutInfo (Stock_Index, StockOutDate, StockOutAmount, Cabinet);
CREATE INDEX ix_StockOutInfo_Supplyer_ID ON StockOutInfo (Supplyer_ID);
CREATE INDEX ix_StockOutInfo_StockOutDate ON StockOutInfo (StockOutDate);
CREATE INDEX ix_StockOutInfo_Oper_ID ON StockOutInfo (Oper_ID);

-- Purchase plan lines, edited in place by the plan grid.
CREATE TABLE StockPlan (
  AutoIndex @AUTO,
  Drug_ID @INT,
  DrugName @TEXT,
  DrugSpec @TEXT,
  DrugUnit @TEXT,
  Manufacturer @TEXT,
  PassNo @TEXT,
  MedicamentType @TEXT,
  StockPrice @REAL,
  SupplyerName @TEXT,
  Request_Time @DATETIME,
  StorageAmount @REAL,
  Plan_time @DATETIME,
  StockAmount @REAL,
  ValidTime @DATETIME
);
CREATE INDEX ix_StockPlan_Drug_ID ON StockPlan (Drug_ID);
CREATE INDEX ix_StockPlan_SupplyerName ON StockPlan (SupplyerName);

-- Purchase contracts. PactNo is "yyyymmddhhnnss" of the moment the dialog opened.
CREATE TABLE Pact (
  PactNo @TEXT NOT NULL,
  PactDate @DATETIME,
  SupplyerID @INT,
  FromMan @TEXT,
  CheckMan @TEXT,
  BuildMan @TEXT,
  ZhaiYao @TEXT,
  ShuoMing @TEXT
);
CREATE UNIQUE INDEX ux_Pact_PactNo ON Pact (PactNo);
CREATE INDEX ix_Pact_PactDate ON Pact (PactDate);
CREATE INDEX ix_Pact_SupplyerID ON Pact (SupplyerID);

-- Contract lines: one per drug and contract.
CREATE TABLE PactDrug (
  PactNo @TEXT,
  Drug_ID @INT,
  Amount @REAL,
  Price @REAL
);
CREATE UNIQUE INDEX ux_PactDrug_PactNo_Drug_ID ON PactDrug (PactNo, Drug_ID);
CREATE INDEX ix_PactDrug_Drug_ID ON PactDrug (Drug_ID);

-- Moves between storage places. AutoIndex is the StorageInfo row created at the target,
-- not a key of this table.
CREATE TABLE CabinetChangeInfo (
  Stock_Index @TEXT,
  Drug_ID @INT,
  Cabinet1 @TEXT,
  Cabinet2 @TEXT,
  AutoIndex @INT,
  ChangeDate @DATETIME,
  Amount @REAL,
  Price @REAL
);
CREATE INDEX ix_CabinetChangeInfo_Drug_ID ON CabinetChangeInfo (Drug_ID);
CREATE INDEX ix_CabinetChangeInfo_AutoIndex ON CabinetChangeInfo (AutoIndex);
CREATE INDEX ix_CabinetChangeInfo_ChangeDate ON CabinetChangeInfo (ChangeDate);
CREATE INDEX ix_CabinetChangeInfo_Cabinet1 ON CabinetChangeInfo (Cabinet1);
CREATE INDEX ix_CabinetChangeInfo_Cabinet2 ON CabinetChangeInfo (Cabinet2);

-- Stock corrections. Stock_Index here is "10" + "yyyymmddhhnnss", not a receipt line.
CREATE TABLE InferiorStockInfo (
  Stock_Index @TEXT,
  StockDate @DATETIME,
  Drug_ID @INT,
  Oper_ID @TEXT,
  StockAmount @REAL,
  StockPrice @REAL,
  ProductNo @TEXT,
  ValidTime @TEXT,
  ActionMemo @TEXT,
  Cabinet @TEXT
);
CREATE INDEX ix_InferiorStockInfo_Drug_ID ON InferiorStockInfo (Drug_ID);
CREATE INDEX ix_InferiorStockInfo_StockDate ON InferiorStockInfo (StockDate);
CREATE INDEX ix_InferiorStockInfo_Cabinet ON InferiorStockInfo (Cabinet);
CREATE INDEX ix_InferiorStockInfo_Oper_ID ON InferiorStockInfo (Oper_ID);

-- Retail price changes.
CREATE TABLE ChangePriceLog (
  ChangeDate @DATETIME,
  Drug_ID @INT,
  Stock_Index @TEXT,
  PriceBefore @REAL,
  PriceAfter @REAL,
  StockAmount @REAL,
  Oper_ID @TEXT
);
CREATE INDEX ix_ChangePriceLog_ChangeDate ON ChangePriceLog (ChangeDate);
CREATE INDEX ix_ChangePriceLog_Drug_ID ON ChangePriceLog (Drug_ID);
CREATE INDEX ix_ChangePriceLog_Stock_Index ON ChangePriceLog (Stock_Index);
CREATE INDEX ix_ChangePriceLog_Oper_ID ON ChangePriceLog (Oper_ID);

-- Storage care records.
CREATE TABLE StorageCheck (
  AutoIndex @AUTO,
  CheckDate @DATETIME,
  Drug_ID @INT,
  Storage_Index @INT,
  Stock_Index @TEXT,
  StorageAmount @REAL,
  StorageAddress @TEXT,
  ValidTime @TEXT,
  ProductNo @TEXT,
  Oper_ID @TEXT,
  Package @TEXT,
  ActionMemo1 @TEXT,
  ActionMemo2 @TEXT,
  Reason @TEXT
);
CREATE INDEX ix_StorageCheck_CheckDate ON StorageCheck (CheckDate);
CREATE INDEX ix_StorageCheck_Drug_ID ON StorageCheck (Drug_ID);
CREATE INDEX ix_StorageCheck_Storage_Index ON StorageCheck (Storage_Index);
CREATE INDEX ix_StorageCheck_Stock_Index ON StorageCheck (Stock_Index);
CREATE INDEX ix_StorageCheck_Oper_ID ON StorageCheck (Oper_ID);

-- Scratch table of the warehouse change table. Each connection gets a TEMP copy made from
-- this statement, so it stays one plain statement without keys or indexes.
CREATE TABLE InOutInfo (
  Drug_ID @INT,
  DrugName @TEXT,
  DrugSpec @TEXT,
  DrugKind @TEXT,
  Manufacturer @TEXT,
  SAmount @REAL,
  SSumprice @REAL,
  STAmount @REAL,
  STSumprice @REAL,
  OAmount @REAL,
  OSumprice @REAL,
  SalAmount @REAL,
  SalSumprice @REAL,
  BAmount @REAL,
  BSumPrice @REAL,
  Amount @REAL
);
