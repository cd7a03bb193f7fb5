-- Opened-pack lines summed per pack for a period: the sales statistics read each pack's lines
-- of the period from this index alone (through the plain pack index every line was a look-up
-- into the table).
CREATE INDEX ix_PartSaleDetail_Part_ID_Sums ON PartSaleDetail (Part_ID, SaleTime, Sale_ID, Oper_ID, SaleOnce, SaleAmount, OutPrice, InPrice, OutPrice1);
-- The statistics by drug walk the dictionary in name order; PostgreSQL's name index does not hold
-- the key the list orders by next (SQLite's holds it as the row id).
@PG CREATE INDEX ix_DrugInfo_DrugName_Id ON DrugInfo (DrugName, Drug_ID);
