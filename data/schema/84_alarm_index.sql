-- The start-up alarm's counts (and the lists they open). The expiry lists read the batches of a
-- range of months with their key and drug from this index alone.
CREATE INDEX ix_StockInfo_ValidTime_Batch ON StockInfo (ValidTime, Stock_Index, Drug_ID);
-- The drugs with a minimum stock level, without a pass over the whole dictionary.
CREATE INDEX ix_DrugInfo_LowLevel ON DrugInfo (LowLevel, Drug_ID) WHERE LowLevel>0;
-- The expiry counts from indexes alone: the storage rows of a range of months (their copied
-- expiry month and drug) less those without stock in it. Neither changes when a sale lowers a
-- row's stock (a row enters the second only when it runs out).
CREATE INDEX ix_StorageInfo_ValidTime ON StorageInfo (ValidTime, Drug_ID);
CREATE INDEX ix_StorageInfo_NoStock_Valid ON StorageInfo (ValidTime, Drug_ID, StockAmount) WHERE (StockAmount>0) IS NOT TRUE;
