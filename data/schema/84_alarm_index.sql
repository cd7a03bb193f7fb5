-- The start-up alarm's counts (and the lists they open). The expiry lists read the batches of a
-- range of months with their key and drug from this index alone.
CREATE INDEX ix_StockInfo_ValidTime_Batch ON StockInfo (ValidTime, Stock_Index, Drug_ID);
-- The drugs with a minimum stock level, without a pass over the whole dictionary.
CREATE INDEX ix_DrugInfo_LowLevel ON DrugInfo (LowLevel, Drug_ID) WHERE LowLevel>0;
