-- Rows the delivered database must contain.
INSERT INTO VersionInfo (Name, Content) VALUES ('StoreName', '');
INSERT INTO VersionInfo (Name, Content) VALUES ('Address', '');
INSERT INTO VersionInfo (Name, Content) VALUES ('Tel', '');
INSERT INTO VersionInfo (Name, Content) VALUES ('ButtonBar', '1');

-- Stock-out kinds, read in table order. 赠送出库 is the one kind that needs no recipient.
INSERT INTO StockOutType (OutType_ID, Name) VALUES (1, '普通出库');
INSERT INTO StockOutType (OutType_ID, Name) VALUES (2, '报损出库');
INSERT INTO StockOutType (OutType_ID, Name) VALUES (3, '赠送出库');
INSERT INTO StockOutType (OutType_ID, Name) VALUES (4, '调拨出库');
INSERT INTO StockOutType (OutType_ID, Name) VALUES (5, '退货出库');
INSERT INTO StockOutType (OutType_ID, Name) VALUES (6, '其它');

-- Department rights templates: the rights each department's daily work needs.
-- The owner adjusts them in the template dialog.
INSERT INTO PowerSet (Depart, Sale, SaleSum, StockIn, StockOut, ChangePrice, InOutQry, StorageQry, VTimeQry, StockInQry, StockOutQry, Didect, Sys, DrugReturn, CbtYangHu, CbtChange, CbtTemp) VALUES ('采购部', 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0);
INSERT INTO PowerSet (Depart, Sale, SaleSum, StockIn, StockOut, ChangePrice, InOutQry, StorageQry, VTimeQry, StockInQry, StockOutQry, Didect, Sys, DrugReturn, CbtYangHu, CbtChange, CbtTemp) VALUES ('质检部', 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1);
INSERT INTO PowerSet (Depart, Sale, SaleSum, StockIn, StockOut, ChangePrice, InOutQry, StorageQry, VTimeQry, StockInQry, StockOutQry, Didect, Sys, DrugReturn, CbtYangHu, CbtChange, CbtTemp) VALUES ('销售部', 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0);
INSERT INTO PowerSet (Depart, Sale, SaleSum, StockIn, StockOut, ChangePrice, InOutQry, StorageQry, VTimeQry, StockInQry, StockOutQry, Didect, Sys, DrugReturn, CbtYangHu, CbtChange, CbtTemp) VALUES ('库管部', 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1);

-- The sums hold every line until the first login moves their mark to the start of its day.
INSERT INTO SumMark (Through) VALUES ('9999-12-31 00:00:00');
